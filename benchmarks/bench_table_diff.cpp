// Reading a table's file texts, comparing two tables and counting the cells a save rewrites, each next
// to the floor of one pass comparing the same texts.

#include "bench_support.h"
#include "file_parser.h"
#include "table_diff.h"
#include "table_generator.h"

#include <benchmark/benchmark.h>

#include <map>

namespace {

const QByteArray &table_bytes(int rows, int columns)
{
    static std::map<std::pair<int, int>, QByteArray> cache;
    QByteArray &bytes = cache[{rows, columns}];
    if (bytes.isEmpty())
        bytes = generate_table_bytes(rows, columns);
    return bytes;
}

// Every 997th row gets a changed text in one column: a few hundred differences in a large table.
constexpr int kChangedRowStep = 997;
constexpr int kChangedColumn = 7;

QString changed_text(int row)
{
    return QStringLiteral("changed%1").arg(row);
}

TableData read_texts(int rows, int columns)
{
    return parse_table_bytes(table_bytes(rows, columns), nullptr, ReadCells::FileTexts).table->table;
}

// Two tables read apart, so that no cell of one shares its text with the other. With `rows_removed`,
// the second lacks two rows near the top, so that no row below them stands where it stood.
std::pair<TableData, TableData> table_pair(int rows, int columns, bool rows_removed)
{
    std::pair<TableData, TableData> pair{read_texts(rows, columns), read_texts(rows, columns)};
    for (int r = 0; r < rows; r += kChangedRowStep)
        pair.second.set_cell(r, kChangedColumn, changed_text(r));
    if (rows_removed)
        pair.second.remove_row(1, 2);
    return pair;
}

void BM_ReadFileTexts(benchmark::State &state)
{
    const QByteArray &bytes = table_bytes(int(state.range(0)), int(state.range(1)));
    for (auto _ : state) {
        const ParseResult result = parse_table_bytes(bytes, nullptr, ReadCells::FileTexts);
        benchmark::DoNotOptimize(result.table->table.row_count());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes.size());
}

void BM_ReadValuesAndFileTexts(benchmark::State &state)
{
    const QByteArray &bytes = table_bytes(int(state.range(0)), int(state.range(1)));
    for (auto _ : state) {
        const ParseResult result = parse_table_bytes(bytes, nullptr, ReadCells::ValuesAndFileTexts);
        benchmark::DoNotOptimize(result.table->file_texts->row_count());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes.size());
}

// Comparing two tables by position: columns matched by name, every shared cell compared.
void BM_CompareTables(benchmark::State &state)
{
    const auto [old_table, new_table] = table_pair(int(state.range(0)), int(state.range(1)), false);
    for (auto _ : state) {
        const DiffResult result = compare_tables(old_table, new_table);
        benchmark::DoNotOptimize(result.differences->cells.size());
    }
}

// Rows matched by the texts of a column in which most keys stand twice or more, two rows removed.
void BM_CompareTablesByKey(benchmark::State &state)
{
    const auto [old_table, new_table] = table_pair(int(state.range(0)), int(state.range(1)), true);
    for (auto _ : state) {
        const DiffResult result = compare_tables(old_table, new_table, QStringLiteral("col0"));
        benchmark::DoNotOptimize(result.differences->cells.size());
    }
}

// Floor: one pass comparing two flat lists of the same texts, each read apart.
void BM_FloorCompareTexts(benchmark::State &state)
{
    const int rows = int(state.range(0));
    const int columns = int(state.range(1));
    const size_t expected = size_t(rows + 1) * size_t(columns);
    const std::vector<QString> old_texts = split_to_qstrings(table_bytes(rows, columns), expected);
    std::vector<QString> new_texts = split_to_qstrings(table_bytes(rows, columns), expected);
    for (int r = 0; r < rows; r += kChangedRowStep)
        new_texts[size_t(r + 1) * size_t(columns) + kChangedColumn] = changed_text(r);
    for (auto _ : state) {
        size_t differing = 0;
        for (size_t i = 0; i < old_texts.size(); ++i)
            differing += old_texts[i] != new_texts[i];
        benchmark::DoNotOptimize(differing);
    }
}

// How many cells an unedited save rewrites: every cell's text by the cell text rule against the file's.
void BM_RewrittenCellCount(benchmark::State &state)
{
    const ParseResult read = parse_table_bytes(table_bytes(int(state.range(0)), int(state.range(1))), nullptr,
                                               ReadCells::ValuesAndFileTexts);
    for (auto _ : state)
        benchmark::DoNotOptimize(rewritten_cell_count(*read.table->file_texts, read.table->table));
}

void table_sizes(benchmark::internal::Benchmark *b)
{
    b->Args({1000, 300})->Args({20000, 60})->Args({200000, 50})->Unit(benchmark::kMillisecond);
}

} // namespace

BENCHMARK(BM_ReadFileTexts)->Apply(table_sizes);
BENCHMARK(BM_ReadValuesAndFileTexts)->Apply(table_sizes);
BENCHMARK(BM_CompareTables)->Apply(table_sizes);
BENCHMARK(BM_CompareTablesByKey)->Apply(table_sizes);
BENCHMARK(BM_FloorCompareTexts)->Apply(table_sizes);
BENCHMARK(BM_RewrittenCellCount)->Apply(table_sizes);
