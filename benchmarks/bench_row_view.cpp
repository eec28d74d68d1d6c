// The rows of a filtered or sorted view of a 200,000 x 50 table, each next to the floor of the plain work
// underneath it: one pass over the filtered columns, a stable sort of keys already extracted.

#include "file_parser.h"
#include "row_view.h"
#include "table_generator.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <numeric>

using namespace Qt::StringLiterals;

namespace {

constexpr int kRows = 200000;
constexpr int kColumns = 50;

// Generated columns by their index modulo 5: 0 whole numbers, 2 short identifiers (texts).
constexpr qsizetype kWhole = 0;
constexpr qsizetype kOtherWhole = 5;
constexpr qsizetype kText = 2;

const TableData &table()
{
    static const TableData read = parse_table_bytes(generate_table_bytes(kRows, kColumns)).table->table;
    return read;
}

void run_view(benchmark::State &state, const RowView &view)
{
    const TableData &data = table();
    size_t shown = 0;
    for (auto _ : state) {
        const RowViewResult result = view_rows(data, view);
        shown = result.rows.size();
        benchmark::DoNotOptimize(result.rows.data());
    }
    state.counters["rows_shown"] = double(shown);
}

// A filter of two comparisons; about one row in ten matches, in the first evaluation.
void BM_RowViewFilter(benchmark::State &state)
{
    run_view(state, {u"col0 > 50000 and col5 < 20000"_s, {}});
}

// Floor: one pass over the same two columns, comparing the stored whole numbers directly.
void BM_FloorFilterPass(benchmark::State &state)
{
    const TableData &data = table();
    for (auto _ : state) {
        std::vector<qsizetype> rows;
        for (qsizetype row = 0; row < data.row_count(); ++row) {
            if (std::get<qint64>(data.cell(row, kWhole)) > 50000 &&
                std::get<qint64>(data.cell(row, kOtherWhole)) < 20000)
                rows.push_back(row);
        }
        benchmark::DoNotOptimize(rows.data());
    }
}

void BM_RowViewSortWhole(benchmark::State &state)
{
    run_view(state, {QString(), {{u"col0"_s, false}}});
}

// Floor: a stable sort of row numbers by the column's whole numbers, extracted before timing.
void BM_FloorStableSortWhole(benchmark::State &state)
{
    const TableData &data = table();
    std::vector<qint64> keys;
    for (qsizetype row = 0; row < data.row_count(); ++row)
        keys.push_back(std::get<qint64>(data.cell(row, kWhole)));
    for (auto _ : state) {
        std::vector<qsizetype> rows(keys.size());
        std::iota(rows.begin(), rows.end(), qsizetype(0));
        std::stable_sort(rows.begin(), rows.end(),
                         [&](qsizetype a, qsizetype b) { return keys[size_t(a)] < keys[size_t(b)]; });
        benchmark::DoNotOptimize(rows.data());
    }
}

void BM_RowViewSortText(benchmark::State &state)
{
    run_view(state, {QString(), {{u"col2"_s, false}}});
}

// Floor: a stable sort of row numbers by views of the column's texts in UTF-16 order, extracted before
// timing.
void BM_FloorStableSortText(benchmark::State &state)
{
    const TableData &data = table();
    std::vector<QStringView> keys;
    for (qsizetype row = 0; row < data.row_count(); ++row)
        keys.push_back(std::get<QString>(data.cell(row, kText)));
    for (auto _ : state) {
        std::vector<qsizetype> rows(keys.size());
        std::iota(rows.begin(), rows.end(), qsizetype(0));
        std::stable_sort(rows.begin(), rows.end(),
                         [&](qsizetype a, qsizetype b) { return keys[size_t(a)] < keys[size_t(b)]; });
        benchmark::DoNotOptimize(rows.data());
    }
}

} // namespace

BENCHMARK(BM_RowViewFilter)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FloorFilterPass)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RowViewSortWhole)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FloorStableSortWhole)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RowViewSortText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FloorStableSortText)->Unit(benchmark::kMillisecond);
