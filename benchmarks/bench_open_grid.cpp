// Opening a table into a grid as the window does, next to the lean floor (a minimal table model over
// the split texts) and to building one item object per cell from strings that are already split.

#include "bench_support.h"
#include "editor_window.h"
#include "table_generator.h"

#include <QApplication>
#include <QFile>
#include <QStandardItemModel>
#include <QTableView>

#include <benchmark/benchmark.h>

namespace {

// Read, build the model, show it, and let the event loop run once.
void BM_OpenIntoGrid(benchmark::State &state)
{
    const TableFile table(int(state.range(0)), int(state.range(1)));
    {
        EditorWindow window;
        window.resize(1200, 800);
        window.show();
        QApplication::processEvents();
        double peak = 0;
        double bytes_per_cell = 0;
        for (auto _ : state) {
            window._load_file_path(table.path());
            QApplication::processEvents();
            state.PauseTiming();
            // Closing builds a table of the grid's texts, which is no part of opening: the peak is taken
            // before the first close.
            if (peak == 0) {
                peak = peak_rss_mib();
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
        state.counters["peak_rss_MiB"] = peak;
        state.counters["bytes_per_cell"] = bytes_per_cell;
    }
}

// Floor: read the bytes, split them into one flat vector of texts, a minimal table model over it, set
// on a table view of the window's grid size, shown, and one event pass.
void BM_FloorLeanModel(benchmark::State &state)
{
    const TableFile table(int(state.range(0)), int(state.range(1)));
    const int columns = int(state.range(1));
    const size_t expected = size_t(state.range(0) + 1) * size_t(columns);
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
    report_peak_memory(state);
}

// Floor: a QStandardItemModel of one item per cell from strings already split.
void BM_FloorBuildModel(benchmark::State &state)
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
    report_peak_memory(state);
}

void grid_sizes(benchmark::internal::Benchmark *b)
{
    b->Args({1000, 300})->Args({20000, 60})->Args({200000, 50})->Unit(benchmark::kMillisecond)->Iterations(3);
}

// The item-object floor takes gigabytes and many seconds at 200,000 x 50; the two smaller shapes show
// what it costs.
void item_model_sizes(benchmark::internal::Benchmark *b)
{
    b->Args({1000, 300})->Args({20000, 60})->Unit(benchmark::kMillisecond)->Iterations(3);
}

} // namespace

BENCHMARK(BM_OpenIntoGrid)->Apply(grid_sizes);
BENCHMARK(BM_FloorLeanModel)->Apply(grid_sizes);
BENCHMARK(BM_FloorBuildModel)->Apply(item_model_sizes);
