// Reading and writing the clipboard text of a large block, each next to the plain split and join that
// pastes and copies did before fields could be quoted.

#include "clipboard_text.h"
#include "table_generator.h"

#include <QString>
#include <QStringList>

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

void BM_ReadClipboardText(benchmark::State &state)
{
    const QString &text = block_text(int(state.range(0)), int(state.range(1)));
    for (auto _ : state) {
        ClipboardBlock block = read_clipboard_text(text);
        benchmark::DoNotOptimize(block.rows.data());
    }
    set_bytes_processed(state, text.size());
}

// Floor: lines at LF, fields at tabs, with no look at quotes or line break kinds.
void BM_FloorSplitLinesAndFields(benchmark::State &state)
{
    const QString &text = block_text(int(state.range(0)), int(state.range(1)));
    for (auto _ : state) {
        QList<QStringList> rows;
        for (const QString &line : text.split(u'\n'))
            rows.append(line.split(u'\t'));
        benchmark::DoNotOptimize(rows.data());
    }
    set_bytes_processed(state, text.size());
}

void BM_ClipboardTextOf(benchmark::State &state)
{
    const QString &text = block_text(int(state.range(0)), int(state.range(1)));
    const QList<QStringList> rows = read_clipboard_text(text).rows;
    for (auto _ : state) {
        QString written = clipboard_text_of(rows);
        benchmark::DoNotOptimize(written.data());
    }
    set_bytes_processed(state, text.size());
}

// Floor: fields joined by tabs and rows by LF, with no look at what a field holds.
void BM_FloorJoinFieldsAndLines(benchmark::State &state)
{
    const QString &text = block_text(int(state.range(0)), int(state.range(1)));
    const QList<QStringList> rows = read_clipboard_text(text).rows;
    for (auto _ : state) {
        QStringList lines;
        lines.reserve(rows.size());
        for (const QStringList &row : rows)
            lines.append(row.join(u'\t'));
        QString written = lines.join(u'\n');
        benchmark::DoNotOptimize(written.data());
    }
    set_bytes_processed(state, text.size());
}

void block_sizes(benchmark::internal::Benchmark *b)
{
    b->Args({1000, 30})->Args({50000, 50})->Unit(benchmark::kMillisecond);
}

} // namespace

BENCHMARK(BM_ReadClipboardText)->Apply(block_sizes);
BENCHMARK(BM_FloorSplitLinesAndFields)->Apply(block_sizes);
BENCHMARK(BM_ClipboardTextOf)->Apply(block_sizes);
BENCHMARK(BM_FloorJoinFieldsAndLines)->Apply(block_sizes);
