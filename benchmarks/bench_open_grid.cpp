// Opening a table into a grid as the window does, next to building the same item model from
// strings that are already split.

#include "console.h"
#include "custom_widgets/clean_table_view.h"
#include "editor_window.h"
#include "table_generator.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QStandardItemModel>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

namespace {

void report_peak_memory(benchmark::State &state)
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_MiB"] = double(usage.ru_maxrss) / 1024.0;
}

// Read, build the model, show it, and let the event loop run once.
void BM_OpenIntoGrid(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString previous = QDir::currentPath();
    QDir::setCurrent(dir.path()); // the window keeps its settings in the working directory
    const QString path = dir.filePath(QStringLiteral("table.txt"));
    {
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(generate_table_bytes(int(state.range(0)), int(state.range(1))));
    }
    const LineSink previous_sink = set_line_sink([](const QString &) {});
    {
        EditorWindow window;
        window.resize(1200, 800);
        window.show();
        QApplication::processEvents();
        for (auto _ : state) {
            window._load_file_path(path);
            QApplication::processEvents();
            state.PauseTiming();
            window.on_tab_close(0);
            QApplication::processEvents();
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            state.ResumeTiming();
        }
    }
    set_line_sink(previous_sink);
    QDir::setCurrent(previous);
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
    b->Args({1000, 300})->Args({20000, 60})->Unit(benchmark::kMillisecond)->Iterations(3);
}

} // namespace

BENCHMARK(BM_OpenIntoGrid)->Apply(grid_sizes);
BENCHMARK(BM_FloorBuildModel)->Apply(grid_sizes);
