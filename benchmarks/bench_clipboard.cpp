// The clipboard text of a large block as Copy and Paste in the window make and read it: the grid's
// blocks_clipboard_text (on every core) and read_clipboard_fields, each next to a floor that does less of
// the same work on as many threads.

#include "bench_support.h"
#include "clipboard_text.h"
#include "file_parser.h"
#include "parallel_parts.h"
#include "table_generator.h"
#include "table_model.h"

#include <QString>

#include <benchmark/benchmark.h>

#include <map>

using namespace Qt::StringLiterals;

namespace {

/** A block of game-like cells as copy writes it: rows of tab-separated fields, each row ending in LF. */
const QString &block_text(int rows, int columns)
{
    static std::map<std::pair<int, int>, QString> cache;
    QString &text = cache[{rows, columns}];
    if (text.isEmpty()) {
        text = QString::fromLatin1(generate_table_bytes(rows, columns));
        text.remove(u'\r');
    }
    return text;
}

void set_bytes_processed(benchmark::State &state, qsizetype characters)
{
    state.SetBytesProcessed(int64_t(state.iterations()) * characters * qsizetype(sizeof(QChar)));
}

/** A grid's model over the generated table read as the editor reads it. */
struct GridOf {
    GridOf(int rows, int columns)
        : model(std::make_shared<TableData>(
              std::move(parse_table_bytes(generate_table_bytes(rows, columns)).table->table)))
    {
    }
    TableModel model;
};

// What Paste reads the clipboard's text into before it writes a cell: where each field ends, row by row.
void BM_ReadClipboardFields(benchmark::State &state)
{
    const QString &text = block_text(int(state.range(0)), int(state.range(1)));
    for (auto _ : state) {
        const ClipboardFields fields = read_clipboard_fields(text);
        benchmark::DoNotOptimize(fields.ends.data());
    }
    set_bytes_processed(state, text.size());
}

// Floor: where every field ends (4 bytes each, as Paste keeps them), found at tabs and line feeds with no
// look at quotes or CR, in as many parts cut at line feeds on as many threads as Paste reads them.
void BM_FloorEndsOfFieldsAllCores(benchmark::State &state)
{
    const QString &text = block_text(int(state.range(0)), int(state.range(1)));
    const size_t parts = parallel_part_count(size_t(text.size()), size_t(1) << 20);
    const char16_t *begin = reinterpret_cast<const char16_t *>(text.utf16());
    std::vector<qsizetype> cuts(parts + 1, text.size());
    cuts[0] = 0;
    for (size_t p = 1; p < parts; ++p)
        cuts[p] = text.indexOf(u'\n', text.size() * qsizetype(p) / qsizetype(parts)) + 1;
    for (auto _ : state) {
        std::vector<std::vector<quint32>> ends(parts);
        for_each_part(parts, [&](size_t p) {
            std::vector<quint32> &part = ends[p];
            part.reserve(size_t(cuts[p + 1] - cuts[p]));
            const char16_t *row = begin + cuts[p];
            for (const char16_t *at = row; at < begin + cuts[p + 1]; ++at) {
                if (*at == u'\t' || *at == u'\n')
                    part.push_back(quint32(at - row));
                if (*at == u'\n')
                    row = at + 1;
            }
        });
        benchmark::DoNotOptimize(ends.data());
    }
    state.counters["threads"] = double(parts);
    set_bytes_processed(state, text.size());
}

// What Copy makes of a selection of the whole grid: every shown text, quoted where needed.
void BM_BlocksClipboardText(benchmark::State &state)
{
    const GridOf grid(int(state.range(0)), int(state.range(1)));
    const QList<CellBlock> all{{0, 0, grid.model.rowCount() - 1, grid.model.columnCount() - 1}};
    qsizetype size = 0;
    for (auto _ : state) {
        qsizetype cells = 0;
        const QString text = grid.model.blocks_clipboard_text(all, &cells);
        size = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    set_bytes_processed(state, size);
}

// Floor: the characters of that text written once into a new text, on as many threads; nothing read
// from the grid.
void BM_FloorWriteCopiedCharacters(benchmark::State &state)
{
    const GridOf grid(int(state.range(0)), int(state.range(1)));
    const QList<CellBlock> all{{0, 0, grid.model.rowCount() - 1, grid.model.columnCount() - 1}};
    const QByteArray latin1 = grid.model.blocks_clipboard_text(all, nullptr).toLatin1();
    const int parts = int(parallel_part_count(size_t(state.range(0) * state.range(1)), size_t(1) << 20));
    for (auto _ : state) {
        const QString text = write_characters(latin1, parts);
        benchmark::DoNotOptimize(text.data());
    }
    set_bytes_processed(state, latin1.size());
}

void block_sizes(benchmark::internal::Benchmark *b)
{
    b->Args({1000, 30})
        ->Args({50000, 50})
        ->Unit(benchmark::kMillisecond)
        ->MeasureProcessCPUTime()
        ->UseRealTime();
}

} // namespace

BENCHMARK(BM_ReadClipboardFields)->Apply(block_sizes);
BENCHMARK(BM_FloorEndsOfFieldsAllCores)->Apply(block_sizes);
BENCHMARK(BM_BlocksClipboardText)->Apply(block_sizes);
BENCHMARK(BM_FloorWriteCopiedCharacters)->Apply(block_sizes);
