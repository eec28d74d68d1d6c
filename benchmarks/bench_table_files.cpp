// Reading and writing table files, each next to the floor of the plain work underneath it, on as many
// threads as the work itself uses.

#include "bench_support.h"
#include "file_io.h"
#include "file_parser.h"
#include "parallel_parts.h"
#include "table_generator.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <string>
#include <vector>

namespace {

const QByteArray &table_bytes(int rows, int columns)
{
    static std::map<std::pair<int, int>, QByteArray> cache;
    QByteArray &bytes = cache[{rows, columns}];
    if (bytes.isEmpty())
        bytes = generate_table_bytes(rows, columns);
    return bytes;
}

void set_bytes_processed(benchmark::State &state, qsizetype bytes)
{
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes);
}

// Reading as opening a table does: decode, split, infer the kinds and store every cell by its column.
void BM_Read(benchmark::State &state)
{
    const QByteArray &bytes = table_bytes(int(state.range(0)), int(state.range(1)));
    for (auto _ : state) {
        ParseResult result = parse_table_bytes(bytes);
        if (!result.table)
            state.SkipWithError("not read");
        benchmark::DoNotOptimize(result.table->table.row_count());
        // The table is freed outside the timed region, as a read table is kept.
        state.PauseTiming();
        result = {};
        state.ResumeTiming();
    }
    set_bytes_processed(state, bytes.size());
}

// Floor: the same bytes split into every column's texts, on as many threads as the reader uses; nothing
// decoded, checked or read as a number.
void BM_FloorSplitColumnTextsAllCores(benchmark::State &state)
{
    const QByteArray &bytes = table_bytes(int(state.range(0)), int(state.range(1)));
    const int parts = int(parallel_part_count(size_t(bytes.size()), 1));
    for (auto _ : state) {
        const auto cells = split_into_column_texts(bytes, int(state.range(1)), parts);
        benchmark::DoNotOptimize(cells.data());
    }
    set_bytes_processed(state, bytes.size());
    state.counters["threads"] = parts;
}

// Reference, no floor: the same split on one thread into one QString per field.
void BM_RefSplitToQStringsOneThread(benchmark::State &state)
{
    const QByteArray &bytes = table_bytes(int(state.range(0)), int(state.range(1)));
    const size_t expected = size_t(state.range(0) + 1) * size_t(state.range(1));
    for (auto _ : state) {
        const std::vector<QString> fields = split_to_qstrings(bytes, expected);
        benchmark::DoNotOptimize(fields.data());
    }
    set_bytes_processed(state, bytes.size());
}

// The table the window hands the writer: every cell a text.
TableData text_table(int rows, int columns)
{
    return cell_text_table(parse_table_bytes(table_bytes(rows, columns)).table->table);
}

// Writing as the editor does: encode and check every text, then replace the file in one rename.
void BM_Write(benchmark::State &state)
{
    const TableData table = text_table(int(state.range(0)), int(state.range(1)));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.txt"));
    qsizetype size = 0;
    for (auto _ : state) {
        const EncodeResult encoded = encode_table(table);
        size = encoded.bytes->size();
        if (replace_file_contents(path, *encoded.bytes))
            state.SkipWithError("write failed");
    }
    set_bytes_processed(state, size);
}

// The encoding part of writing alone: checking and converting every text.
void BM_Encode(benchmark::State &state)
{
    const TableData table = text_table(int(state.range(0)), int(state.range(1)));
    for (auto _ : state) {
        const EncodeResult encoded = encode_table(table);
        benchmark::DoNotOptimize(encoded.bytes->data());
    }
}

// Floor: write the same bytes with one write to a plain file and, when `synced`, sync it to disk, as
// every save of the editor is before it counts.
void floor_write(benchmark::State &state, bool synced)
{
    const QByteArray bytes = *encode_table(text_table(int(state.range(0)), int(state.range(1)))).bytes;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.txt"));
    for (auto _ : state) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered) ||
            file.write(bytes) != bytes.size() || (synced && ::fsync(file.handle()) != 0))
            state.SkipWithError("write failed");
    }
    set_bytes_processed(state, bytes.size());
}

void BM_FloorWrite(benchmark::State &state)
{
    floor_write(state, false);
}

void BM_FloorWriteSynced(benchmark::State &state)
{
    floor_write(state, true);
}

void table_sizes(benchmark::internal::Benchmark *b)
{
    b->Args({1000, 300})->Args({20000, 60})->Args({200000, 50})->Unit(benchmark::kMillisecond);
}

// Work split over every core: wall time, and the CPU time of all threads.
void threaded_table_sizes(benchmark::internal::Benchmark *b)
{
    table_sizes(b);
    b->MeasureProcessCPUTime()->UseRealTime();
}

} // namespace

BENCHMARK(BM_Read)->Apply(threaded_table_sizes);
BENCHMARK(BM_FloorSplitColumnTextsAllCores)->Apply(threaded_table_sizes);
BENCHMARK(BM_RefSplitToQStringsOneThread)->Apply(table_sizes);
BENCHMARK(BM_Write)->Apply(threaded_table_sizes);
BENCHMARK(BM_Encode)->Apply(threaded_table_sizes);
BENCHMARK(BM_FloorWrite)->Apply(table_sizes);
BENCHMARK(BM_FloorWriteSynced)->Apply(table_sizes);
