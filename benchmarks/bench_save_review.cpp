// Reviewing what a save would change: reading the file afresh with its own texts, listing the changes
// against the grid's texts, and showing the list; counting the cells a plain save rewrites as a file
// opens; each next to the plain read of the same file.

#include "bench_support.h"
#include "file_parser.h"
#include "review_changes_dialog.h"
#include "save_review.h"
#include "table_generator.h"
#include "table_model.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTableView>

#include <benchmark/benchmark.h>

namespace {

// A grid over the table as opened, with every 97th row's first cell edited and one row inserted near
// the top, so that every later row is matched by its place in the file rather than its own.
void BM_ReviewChanges(benchmark::State &state)
{
    const TableFile file(int(state.range(0)), int(state.range(1)));
    TableModel model(std::make_shared<TableData>(read_txt_file(file.path())->table));
    StructuralEdits edits(model.rowCount(), model.columnCount());
    model.insertRows(1, 1);
    edits.insert_rows(1, 1);
    for (int r = 0; r < model.rowCount(); r += 97)
        model.set_shown_text(r, 0, QStringLiteral("edited"));
    const SavedTexts saved{model.table()->columns(), model.rowCount(),
                           [&model](qsizetype r, qsizetype c, QString &storage) -> const QString & {
                               storage = model.shown_text(int(r), int(c));
                               return storage;
                           },
                           model.table().get(), model.shown_text_overrides()};
    size_t listed = 0;
    // Wall-clock parts of the last run: the read, the listing, and showing the list.
    double read_ms = 0;
    double list_ms = 0;
    double show_ms = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        std::optional<ReadTable> read = read_txt_file(file.path(), nullptr, ReadCells::ValuesAndFileTexts);
        read_ms = double(clock.nsecsElapsed()) / 1e6;
        clock.restart();
        std::vector<SaveChange> changes = save_changes(read->table, *read->file_texts, saved, edits);
        read.reset();
        list_ms = double(clock.nsecsElapsed()) / 1e6;
        clock.restart();
        listed = changes.size();
        ReviewChangesDialog dialog(QStringLiteral("table.txt"), std::move(changes), QString());
        dialog.show();
        QApplication::processEvents();
        show_ms = double(clock.nsecsElapsed()) / 1e6;
    }
    state.counters["read_ms"] = read_ms;
    state.counters["list_ms"] = list_ms;
    state.counters["show_ms"] = show_ms;
    state.counters["changes"] = double(listed);
}

// The floor: the plain read of the same file, as opening does it.
void BM_FloorReadValues(benchmark::State &state)
{
    const TableFile file(int(state.range(0)), int(state.range(1)));
    for (auto _ : state)
        benchmark::DoNotOptimize(read_txt_file(file.path())->table.row_count());
}

// Opening's read with the count of the cells a plain save rewrites, next to the floor above.
void BM_ReadValuesCountingRewrites(benchmark::State &state)
{
    const TableFile file(int(state.range(0)), int(state.range(1)));
    qsizetype rewritten = 0;
    for (auto _ : state)
        rewritten = *read_txt_file(file.path(), nullptr, ReadCells::ValuesCountingRewrites)->rewritten_cells;
    state.counters["rewritten"] = double(rewritten);
}

void review_sizes(benchmark::internal::Benchmark *b)
{
    b->Args({20000, 60})->Args({200000, 50})->Unit(benchmark::kMillisecond);
}

} // namespace

BENCHMARK(BM_ReviewChanges)->Apply(review_sizes);
BENCHMARK(BM_FloorReadValues)->Apply(review_sizes);
BENCHMARK(BM_ReadValuesCountingRewrites)->Apply(review_sizes);
