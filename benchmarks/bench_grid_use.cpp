// Using an open table: painting one screen of the grid after a scroll, next to the lean floor's view,
// and saving from the grid, timed by its steps.

#include "bench_support.h"
#include "custom_widgets/clean_table_view.h"
#include "editor_window.h"
#include "file_parser.h"

#include <QApplication>
#include <QFile>
#include <QPixmap>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableView>

#include <optional>

#include <benchmark/benchmark.h>

namespace {

// Scrolls `view` to another place in each iteration and paints it whole, headers included.
void paint_screens(benchmark::State &state, QAbstractItemView *view)
{
    QScrollBar *bar = view->verticalScrollBar();
    qint64 step = 0;
    for (auto _ : state) {
        bar->setValue(int((++step * 7919) % qMax(1, bar->maximum())));
        const QPixmap screen = view->grab();
        benchmark::DoNotOptimize(screen.cacheKey());
    }
}

double cells_shown(const QTableView *view)
{
    return double(view->rowAt(view->viewport()->height() - 1) - view->rowAt(0) + 1) *
           (view->columnAt(view->viewport()->width() - 1) - view->columnAt(0) + 1);
}

// One screen of the grid: the window's own grid of an opened table, 1200 x 800 window.
void BM_PaintScreen(benchmark::State &state)
{
    const TableFile table(int(state.range(0)), int(state.range(1)));
    EditorWindow window;
    window.resize(1200, 800);
    window.show();
    window._load_file_path(table.path());
    QApplication::processEvents();
    paint_screens(state, window.tableView);
    state.counters["cells_shown"] = cells_shown(window.tableView);
}

// The same screen with a filter and a sort on: every cell the grid paints goes through the row map.
void BM_PaintScreenFilteredSorted(benchmark::State &state)
{
    const TableFile table(int(state.range(0)), int(state.range(1)));
    EditorWindow window;
    window.resize(1200, 800);
    window.show();
    window._load_file_path(table.path());
    if (!window._apply_row_view({QStringLiteral("col0 > 20000"), {{QStringLiteral("col2"), false}}}))
        state.SkipWithError("the view was refused");
    QApplication::processEvents();
    paint_screens(state, window.tableView);
    state.counters["rows_shown"] = double(window.tableView->model()->rowCount());
    state.counters["cells_shown"] = cells_shown(window.tableView);
}

// Filtering or sorting the window's grid as View > Filter Rows… and the sort entries do, the grid laid out
// again included; each iteration starts from the unfiltered grid. The core's share is bench_row_view's.
void run_window_view(benchmark::State &state, const RowView &view)
{
    const TableFile table(200000, 50);
    EditorWindow window;
    window.resize(1200, 800);
    window.show();
    window._load_file_path(table.path());
    QApplication::processEvents();
    for (auto _ : state) {
        state.PauseTiming();
        window._apply_row_view({});
        QApplication::processEvents();
        state.ResumeTiming();
        if (!window._apply_row_view(view))
            state.SkipWithError("the view was refused");
        QApplication::processEvents();
    }
    state.counters["rows_shown"] = double(window.tableView->model()->rowCount());
}

void BM_WindowFilter(benchmark::State &state)
{
    run_window_view(state, {QStringLiteral("col0 > 50000 and col5 < 20000"), {}});
}

// Conditional arithmetic as the prompt asks the window for it: every whole number of one column where a
// condition on it holds (about nine rows in ten) multiplied, the grid's cells written. Each run starts
// from the file's table, opened again outside the timed region.
void BM_WindowConditionalMath(benchmark::State &state)
{
    const TableFile table(200000, 50);
    EditorWindow window;
    window.resize(1200, 800);
    window.show();
    const ConditionalMathRequest request{QStringLiteral("col0 > 9999"), QStringLiteral("multiply"), 2.0, {0}};
    const auto open_afresh = [&] {
        if (window.editorTabs->count() > 0) {
            window.on_tab_close(0);
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            window.documents().forget_closed_tables();
        }
        window._load_file_path(table.path());
        QApplication::processEvents();
    };
    QString first;
    for (auto _ : state) {
        state.PauseTiming();
        open_afresh();
        first = window.grid_text(0, 0).value_or(QString());
        state.ResumeTiming();
        window.handle_conditional_math(request);
        QApplication::processEvents();
    }
    if (window.grid_text(0, 0) == first)
        state.SkipWithError("nothing multiplied");
}

void BM_WindowSortWhole(benchmark::State &state)
{
    run_window_view(state, {QString(), {{QStringLiteral("col0"), false}}});
}

void BM_WindowSortText(benchmark::State &state)
{
    run_window_view(state, {QString(), {{QStringLiteral("col2"), false}}});
}

// Floor: the same screen of a plain table view over the lean model, sized like the window's grid.
void BM_FloorPaintLeanScreen(benchmark::State &state)
{
    const TableFile table(int(state.range(0)), int(state.range(1)));
    QFile file(table.path());
    file.open(QIODevice::ReadOnly);
    const size_t expected = size_t(state.range(0) + 1) * size_t(state.range(1));
    LeanTableModel model(split_to_qstrings(file.readAll(), expected), int(state.range(1)));
    QTableView view;
    view.resize(1000, 760);
    view.setModel(&model);
    view.show();
    QApplication::processEvents();
    paint_screens(state, &view);
}

// Saving from the grid as the window does, without the backup: the grid's shown texts encoded in parts
// on the worker threads while the parts made are written beside the file, synced and renamed over it.
// BM_FloorWrite and BM_FloorWriteSynced are the floors.
void BM_SaveFromGrid(benchmark::State &state)
{
    const TableFile table(int(state.range(0)), int(state.range(1)));
    EditorWindow window;
    window._load_file_path(table.path());
    const QString out = table.path() + QStringLiteral(".out");
    for (auto _ : state) {
        if (!window._write_grid(out, false).written)
            state.SkipWithError("save failed");
    }
}

// The encoding part of saving from the grid alone, into memory.
void BM_EncodeGrid(benchmark::State &state)
{
    const TableFile table(int(state.range(0)), int(state.range(1)));
    EditorWindow window;
    window._load_file_path(table.path());
    for (auto _ : state) {
        const std::optional<EncodeResult> encoded = window._encode_grid();
        if (!encoded || !encoded->bytes)
            state.SkipWithError("encoding failed");
    }
}

// The table get_data_from_table builds from the grid (tab changes and closes use it), on its own.
void BM_TableFromGrid(benchmark::State &state)
{
    const TableFile table(int(state.range(0)), int(state.range(1)));
    EditorWindow window;
    window._load_file_path(table.path());
    for (auto _ : state) {
        const std::optional<TableData> texts = window.get_data_from_table();
        benchmark::DoNotOptimize(texts->row_count());
    }
}

// Select All and Clear Contents in the window: every cell of the grid emptied, with its undo entries.
// Opening the table and closing the window are outside the timed region.
void BM_SelectAllClear(benchmark::State &state)
{
    const TableFile table(int(state.range(0)), int(state.range(1)));
    std::optional<EditorWindow> window;
    for (auto _ : state) {
        state.PauseTiming();
        window.reset();
        window.emplace();
        window->_load_file_path(table.path());
        window->select_all();
        state.ResumeTiming();
        window->clear_selection();
        state.PauseTiming();
        if (window->grid_text(0, 1) != QString())
            state.SkipWithError("not cleared");
        state.ResumeTiming();
    }
    window.reset(); // the timed loop has ended
    state.counters["cells"] = double(state.range(0)) * double(state.range(1));
}

void screen_sizes(benchmark::internal::Benchmark *b)
{
    b->Args({200000, 50})->Unit(benchmark::kMillisecond);
}

// Saving encodes on every core: wall time, and the CPU time of all threads.
void save_sizes(benchmark::internal::Benchmark *b)
{
    b->Args({1000, 300})->Args({20000, 60})->Args({200000, 50})->Unit(benchmark::kMillisecond);
    b->MeasureProcessCPUTime()->UseRealTime();
}

} // namespace

BENCHMARK(BM_PaintScreen)->Apply(screen_sizes);
BENCHMARK(BM_PaintScreenFilteredSorted)->Apply(screen_sizes);
BENCHMARK(BM_FloorPaintLeanScreen)->Apply(screen_sizes);
BENCHMARK(BM_WindowFilter)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WindowSortWhole)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WindowConditionalMath)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_WindowSortText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveFromGrid)->Apply(save_sizes);
BENCHMARK(BM_EncodeGrid)->Apply(save_sizes);
BENCHMARK(BM_TableFromGrid)->Apply(save_sizes);
BENCHMARK(BM_SelectAllClear)->Args({20000, 60})->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SelectAllClear)->Args({30000, 560})->Unit(benchmark::kMillisecond)->Iterations(1);
