// Whole-table operations in the window: Copy All, Paste All and Replace All, each next to the part of
// its work that no grid can avoid (building the clipboard text, reading it, searching every cell).

#include "bench_support.h"
#include "clipboard_text.h"
#include "custom_widgets/clean_table_view.h"
#include "editor_window.h"
#include "parallel_parts.h"
#include "scripted_prompter.h"
#include "search_replace_dialog.h"
#include "table_generator.h"
#include "table_model.h"
#include "text_search.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLineEdit>

#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

/** A window with the generated table open, asking its questions of a prompter that answers nothing. */
struct OpenWindow {
    OpenWindow(int rows, int columns) : table(rows, columns)
    {
        window.set_prompter(std::make_unique<ScriptedPrompter>());
        window._load_file_path(table.path());
        if (!window.grid_model())
            qFatal("the benchmark table did not open");
    }
    TableFile table;
    EditorWindow window;
};

/** The generated table's text as a clipboard holds it: LF line ends, no final line break. */
QString clipboard_block(int rows, int columns, bool with_header)
{
    QString text = QString::fromLatin1(generate_table_bytes(rows, columns));
    text.remove(u'\r');
    text.chop(1);
    if (!with_header)
        text.remove(0, text.indexOf(u'\n') + 1);
    return text;
}

void BM_CopyAll(benchmark::State &state)
{
    OpenWindow open(int(state.range(0)), int(state.range(1)));
    open.window.select_all();
    PeakMemory memory;
    for (auto _ : state) {
        open.window.copy_selection();
        benchmark::DoNotOptimize(QApplication::clipboard()->text().size());
    }
    memory.report(state);
    state.counters["cells"] = double(state.range(0)) * double(state.range(1));
}

// Floor: the characters Copy All puts on the clipboard written once into a new text, on as many
// threads as Copy uses; nothing read from the grid.
void BM_FloorWriteCopiedCharacters(benchmark::State &state)
{
    OpenWindow open(int(state.range(0)), int(state.range(1)));
    open.window.select_all();
    open.window.copy_selection();
    const QByteArray latin1 = QApplication::clipboard()->text().toLatin1();
    const int parts = int(parallel_part_count(size_t(state.range(0) * state.range(1)), size_t(1) << 20));
    for (auto _ : state) {
        const QString text = write_characters(latin1, parts);
        benchmark::DoNotOptimize(text.data());
    }
    state.counters["threads"] = parts;
}

// Pastes the whole table over itself shifted down by a row (its header lands in row 0), then the table
// as it was: every paste changes nearly every cell.
void BM_PasteAll(benchmark::State &state)
{
    const int rows = int(state.range(0));
    const int columns = int(state.range(1));
    OpenWindow open(rows, columns);
    const QString blocks[2] = {clipboard_block(rows, columns, true), clipboard_block(rows, columns, false)};
    open.window.tableView->setCurrentIndex(open.window.grid_model()->index(0, 0));
    qint64 pastes = 0;
    PeakMemory memory;
    for (auto _ : state) {
        state.PauseTiming();
        QApplication::clipboard()->setText(blocks[pastes++ % 2]);
        state.ResumeTiming();
        open.window.paste_selection();
    }
    if (open.window.grid_text(0, 0) != (pastes % 2 ? u"col0"_s : blocks[1].section(u'\t', 0, 0)))
        state.SkipWithError("not pasted");
    memory.report(state);
    state.counters["cells"] = double(rows) * double(columns);
}

// Floor: reading the clipboard text into fields, which every paste does before it writes a cell.
void BM_FloorPasteAllRead(benchmark::State &state)
{
    const QString text = clipboard_block(int(state.range(0)), int(state.range(1)), true);
    for (auto _ : state) {
        const ClipboardFields fields = read_clipboard_fields(text);
        benchmark::DoNotOptimize(fields.ends.data());
    }
}

/** A Replace All dialog of `window`, case insensitive as it opens. */
struct ReplaceAll {
    explicit ReplaceAll(EditorWindow &window) : dialog(&window) {}
    void run(const QString &search, const QString &replacement)
    {
        dialog.search_input->setText(search);
        dialog.replace_input->setText(replacement);
        dialog.replace_all();
    }
    SearchReplaceDialog dialog;
};

// "itm" by "item" and back: the generated identifiers fill a fifth of the cells.
void BM_ReplaceAll(benchmark::State &state)
{
    OpenWindow open(int(state.range(0)), int(state.range(1)));
    ReplaceAll replace(open.window);
    auto &prompter = static_cast<ScriptedPrompter &>(open.window.prompter());
    qint64 runs = 0;
    PeakMemory memory;
    for (auto _ : state) {
        if (runs++ % 2 == 0)
            replace.run(u"itm"_s, u"item"_s);
        else
            replace.run(u"item"_s, u"itm"_s);
    }
    memory.report(state);
    if (prompter.shown.isEmpty())
        state.SkipWithError("nothing replaced");
    else
        state.counters["cells_replaced"] = prompter.shown.last().text.section(u' ', 1, 1).toDouble();
}

// Floor: the stored texts of every text column searched for "itm" in one pass over each column's bytes,
// letter case aside, on one thread as Replace All runs; no cell's text made, nothing written back.
void BM_FloorSearchStoredTexts(benchmark::State &state)
{
    OpenWindow open(int(state.range(0)), int(state.range(1)));
    const TableData &table = *open.window.grid_model()->table();
    qsizetype found = 0;
    for (auto _ : state) {
        found = 0;
        for (qsizetype c = 0; c < table.column_count(); ++c) {
            const TableColumn &column = table.column_cells(c);
            if (column.kind() != ColumnKind::Text)
                continue;
            const std::string_view bytes = column.utf8_buffer();
            for (size_t at = 0; at + 3 <= bytes.size(); ++at) {
                found += (bytes[at] | 0x20) == 'i' && (bytes[at + 1] | 0x20) == 't' &&
                         (bytes[at + 2] | 0x20) == 'm';
            }
        }
        benchmark::DoNotOptimize(found);
    }
    state.counters["found"] = double(found);
}

// Copy All makes its text on a worker thread: wall time, and the CPU time of all threads.
void bulk_sizes(benchmark::internal::Benchmark *b)
{
    b->Args({20000, 60})->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
}

// 16.8 million cells, once each: the whole operation, not its floor.
void wide_size(benchmark::internal::Benchmark *b)
{
    b->Args({30000, 560})
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond)
        ->MeasureProcessCPUTime()
        ->UseRealTime();
}

} // namespace

BENCHMARK(BM_CopyAll)->Apply(bulk_sizes);
BENCHMARK(BM_CopyAll)->Apply(wide_size);
BENCHMARK(BM_FloorWriteCopiedCharacters)->Apply(bulk_sizes);
BENCHMARK(BM_FloorWriteCopiedCharacters)->Apply(wide_size);
BENCHMARK(BM_PasteAll)->Apply(bulk_sizes);
BENCHMARK(BM_PasteAll)->Apply(wide_size);
BENCHMARK(BM_FloorPasteAllRead)->Apply(bulk_sizes);
BENCHMARK(BM_ReplaceAll)->Apply(bulk_sizes)->Args({200000, 50});
BENCHMARK(BM_ReplaceAll)->Apply(wide_size);
BENCHMARK(BM_FloorSearchStoredTexts)->Apply(bulk_sizes)->Args({200000, 50});
