// Opening a table into a grid as the window does, next to its floor (the bytes read and split into
// every column's texts on every core) and to two references that are no floors: a minimal table model
// over one QString per field, made on one thread, and one item object per cell.

#include "bench_support.h"
#include "editor_window.h"
#include "parallel_parts.h"
#include "table_generator.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QStandardItemModel>
#include <QTableView>

#include <optional>

#include <benchmark/benchmark.h>

namespace {

// Read, build the model, show it, and let the event loop run once. The reading runs on every core: the
// figures are wall time and the CPU time of all threads.
void BM_OpenIntoGrid(benchmark::State &state)
{
    const TableFile table(int(state.range(0)), int(state.range(1)));
    {
        EditorWindow window;
        window.resize(1200, 800);
        window.show();
        QApplication::processEvents();
        std::optional<PeakMemory> memory(std::in_place);
        double bytes_per_cell = 0;
        for (auto _ : state) {
            window._load_file_path(table.path());
            QApplication::processEvents();
            state.PauseTiming();
            // The peak of the first opening; closing builds a table of the grid's texts, which is no part
            // of opening.
            if (memory) {
                memory->report(state);
                memory.reset();
                const TableData &cells = *window.data_frame;
                bytes_per_cell =
                    double(cells.memory_bytes()) / double(cells.row_count() * cells.column_count());
            }
            window.on_tab_close(0);
            QApplication::processEvents();
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            window.documents().forget_closed_tables(); // the closed tab's table would stay for the whole run
            state.ResumeTiming();
        }
        state.counters["bytes_per_cell"] = bytes_per_cell;
    }
}

// Floor: the file's bytes read and split into every column's texts, on as many threads as the reader
// uses; nothing decoded, checked or read as a number, and no grid.
void BM_FloorReadSplitColumnTextsAllCores(benchmark::State &state)
{
    const TableFile table(int(state.range(0)), int(state.range(1)));
    const int parts = int(parallel_part_count(size_t(QFileInfo(table.path()).size()), 1));
    PeakMemory memory;
    for (auto _ : state) {
        QFile file(table.path());
        if (!file.open(QIODevice::ReadOnly))
            state.SkipWithError("read failed");
        const auto cells = split_into_column_texts(file.readAll(), int(state.range(1)), parts);
        benchmark::DoNotOptimize(cells.data());
    }
    memory.report(state);
    state.counters["threads"] = parts;
}

// Reference, no floor: read the bytes, split them on one thread into one flat vector of QStrings, a
// minimal table model over it, set on a table view of the window's grid size, shown, and one event pass.
void BM_RefLeanModelOneThread(benchmark::State &state)
{
    const TableFile table(int(state.range(0)), int(state.range(1)));
    const int columns = int(state.range(1));
    const size_t expected = size_t(state.range(0) + 1) * size_t(columns);
    PeakMemory memory;
    for (auto _ : state) {
        QFile file(table.path());
        if (!file.open(QIODevice::ReadOnly))
            state.SkipWithError("read failed");
        auto model = std::make_unique<LeanTableModel>(split_to_qstrings(file.readAll(), expected), columns);
        auto view = std::make_unique<QTableView>();
        view->resize(1000, 760);
        view->setModel(model.get());
        view->show();
        QApplication::processEvents();
        state.PauseTiming();
        view.reset();
        model.reset();
        state.ResumeTiming();
    }
    memory.report(state);
}

// Reference, no floor: a QStandardItemModel of one item per cell from strings already split.
void BM_RefItemModel(benchmark::State &state)
{
    const QByteArray bytes = generate_table_bytes(int(state.range(0)), int(state.range(1)));
    const QList<QByteArray> lines = bytes.split('\n');
    QList<QStringList> rows;
    for (const QByteArray &line : lines) {
        if (line.isEmpty())
            continue;
        QStringList fields;
        for (const QByteArray &field : line.chopped(line.endsWith('\r') ? 1 : 0).split('\t'))
            fields.append(QString::fromLatin1(field));
        rows.append(fields);
    }
    const QStringList header = rows.takeFirst();
    PeakMemory memory;
    for (auto _ : state) {
        QStandardItemModel model(int(rows.size()), int(header.size()));
        model.setHorizontalHeaderLabels(header);
        for (int r = 0; r < rows.size(); ++r) {
            const QStringList &row = rows[r];
            for (int c = 0; c < row.size(); ++c)
                model.setItem(r, c, new QStandardItem(row[c]));
        }
        benchmark::DoNotOptimize(&model);
    }
    memory.report(state);
}

void grid_sizes(benchmark::internal::Benchmark *b)
{
    b->Args({1000, 300})->Args({20000, 60})->Args({200000, 50})->Unit(benchmark::kMillisecond)->Iterations(3);
}

void threaded_grid_sizes(benchmark::internal::Benchmark *b)
{
    grid_sizes(b);
    b->MeasureProcessCPUTime()->UseRealTime();
}

// The item-object reference takes gigabytes and many seconds at 200,000 x 50; the two smaller shapes show
// what it costs.
void item_model_sizes(benchmark::internal::Benchmark *b)
{
    b->Args({1000, 300})->Args({20000, 60})->Unit(benchmark::kMillisecond)->Iterations(3);
}

} // namespace

BENCHMARK(BM_OpenIntoGrid)->Apply(threaded_grid_sizes);
BENCHMARK(BM_FloorReadSplitColumnTextsAllCores)->Apply(threaded_grid_sizes);
BENCHMARK(BM_RefLeanModelOneThread)->Apply(grid_sizes);
BENCHMARK(BM_RefItemModel)->Apply(item_model_sizes);
