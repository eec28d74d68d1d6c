// The grid's cells, change tracking and undo/redo of cell edits.

#include "editor_window.h"

#include "custom_widgets/clean_table_view.h"
#include "file_parser.h"
#include "long_task.h"
#include "table_model.h"

#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QStatusBar>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// What the bulk writes cost per cell on a modest two-core machine, with room to spare: a write expected to
// outlast the busy dialog's delay shows it before it starts, since it holds the window's thread.
constexpr double kClearNsPerCell = 25;
constexpr double kPasteNsPerCell = 600;
constexpr double kRewriteNsPerCell = 300;

bool holds_cell(const TableModel *model, FileRow row, int col)
{
    return model && row.index >= 0 && col >= 0 && row.index < model->file_row_count() &&
           col < model->columnCount();
}

} // namespace

UndoStack &EditorWindow::undo_stack()
{
    Document *document = current_document();
    return document ? document->undo_stack() : spare_undo_stack_;
}

TableModel *EditorWindow::grid_model() const
{
    CleanTableView *view = tableView;
    return view ? qobject_cast<TableModel *>(view->model()) : nullptr;
}

FileRow EditorWindow::file_row(int row) const
{
    const TableModel *model = grid_model();
    return {model ? model->file_row(row) : -1};
}

std::optional<QString> EditorWindow::grid_text(int row, int col) const
{
    const TableModel *model = grid_model();
    const FileRow shown = file_row(row);
    if (!holds_cell(model, shown, col))
        return std::nullopt;
    return model->shown_text(shown.index, col);
}

bool EditorWindow::set_grid_text(int row, int col, const QString &text)
{
    return set_grid_text(file_row(row), col, text);
}

bool EditorWindow::set_grid_text(FileRow row, int col, const QString &text)
{
    if (_refuse_while_busy())
        return false;
    TableModel *model = grid_model();
    return holds_cell(model, row, col) && model->set_shown_text(row.index, col, text);
}

bool EditorWindow::store_cell_text(int row, int col, const QString &text)
{
    return store_cell_text(file_row(row), col, text);
}

bool EditorWindow::store_cell_text(FileRow row, int col, const QString &text)
{
    if (_refuse_while_busy())
        return false;
    TableModel *model = grid_model();
    if (!holds_cell(model, row, col))
        return false;
    model->store_value(row.index, col, model->entered_value(col, text));
    return true;
}

void EditorWindow::set_grid_cells(const std::vector<CellWrite> &cells)
{
    if (_refuse_while_busy())
        return;
    TableModel *model = grid_model();
    if (!model)
        return;
    // The model's notifications must not reach change tracking, which would record the cells anew.
    const TrackingPause pause(_tracking_changes);
    _guarded(u"Arithmetic"_s, [&] { model->write_cells(cells); });
}

void EditorWindow::clear_grid_blocks(const QList<CellBlock> &blocks)
{
    if (_refuse_while_busy())
        return;
    TableModel *model = grid_model();
    if (!model)
        return;
    qsizetype cells = 0;
    for (const CellBlock &block : blocks)
        cells += qsizetype(block.bottom - block.top + 1) * (block.right - block.left + 1);
    UndoStack &history = undo_stack();
    const TrackingPause pause(_tracking_changes);
    _hold_window_for(
        u"Clearing"_s, u"Clearing %1 cells…"_s.arg(cells), _expect_long(cells, kClearNsPerCell), [&] {
            TableModel::WriteRollback rollback(*model);
            _record_history(history, model->clear_blocks(blocks, std::max<long long>(history.max_size, 0)),
                            rollback);
        });
}

void EditorWindow::_record_history(UndoStack &history, QList<UndoCommand> entries,
                                   TableModel::WriteRollback &rollback)
{
    // Recorded aside and swapped in: a history that cannot take the entries keeps its own, and the
    // cells written go back.
    UndoStack recorded = history;
    for (UndoCommand &entry : entries)
        recorded.push(std::move(entry));
    rollback.commit();
    history = std::move(recorded);
}

QString EditorWindow::grid_clipboard_text(const QList<CellBlock> &blocks, qsizetype *cells)
{
    const TableModel *model = grid_model();
    qsizetype written = 0;
    QString text;
    // The worker only reads the grid's texts, which nothing changes meanwhile: the window takes no input
    // until the text is made.
    if (model) {
        bool made = false;
        const bool finished = _run_long_task(
            u"Copying"_s, u"Copying the selection…"_s, true, [&](const std::atomic<bool> &cancel) {
                text = model->blocks_clipboard_text(blocks, &written, &cancel);
                made = true;
            });
        if (!finished) {
            // Cancelled, or failed with its box shown: the clipboard keeps what it held.
            text.clear();
            written = 0;
            if (made)
                statusBar()->showMessage(u"Copying was cancelled; the clipboard is as it was"_s);
        }
    }
    if (cells)
        *cells = written;
    return text;
}

qsizetype EditorWindow::paste_grid_texts(int top, int left, const ClipboardFields &rows)
{
    const qsizetype cells = rows.field_count();
    return _write_planned_cells(
               u"Pasting"_s, u"Pasting %1 cells…"_s.arg(cells), _expect_long(cells, kPasteNsPerCell),
               [&](const TableModel &model, long long keep, const std::atomic<bool> *cancel) {
                   return model.plan_paste(top, left, rows, keep, cancel);
               })
        .value_or(-1);
}

qsizetype
EditorWindow::rewrite_grid_texts(const std::function<std::optional<QString>(const QString &)> &rewrite)
{
    const TableModel *model = grid_model();
    const qsizetype cells = model ? qsizetype(model->rowCount()) * model->columnCount() : 0;
    std::vector<bool> hidden;
    if (model && _hidden_column_count() > 0) {
        hidden.resize(size_t(model->columnCount()));
        for (int col = 0; col < model->columnCount(); ++col)
            hidden[size_t(col)] = !grid_column_shown(col);
    }
    return _write_planned_cells(
               u"Replacing"_s, u"Replacing in %1 cells…"_s.arg(cells), _expect_long(cells, kRewriteNsPerCell),
               [&](const TableModel &model, long long keep, const std::atomic<bool> *cancel) {
                   return model.plan_rewrite(rewrite, keep, hidden, cancel);
               })
        .value_or(-1);
}

bool EditorWindow::_expect_long(qsizetype cells, double ns_per_cell) const
{
    return cells > 0 && double(cells) * ns_per_cell >= progress_delay_ms * 1e6;
}

void EditorWindow::_hold_window_for(const QString &title, const QString &label, bool long_expected,
                                    const std::function<void()> &work)
{
    // Showing the dialog lets timers run: files other programs change are looked at once the work ended.
    const bool nested = long_task_running_;
    const QScopedValueRollback running(long_task_running_, true);
    documents_.set_checks_paused(true);
    const auto resume = qScopeGuard([&] { documents_.set_checks_paused(nested); });
    _guarded(title, [&] { LongTask{title, label}.run_here(this, long_expected, work); });
}

qsizetype EditorWindow::_write_grid_cells(const QString &title, const QString &label, bool long_expected,
                                          const std::function<BulkChange(TableModel &, long long)> &write)
{
    if (_refuse_while_busy())
        return 0;
    TableModel *model = grid_model();
    if (!model)
        return 0;
    UndoStack &history = undo_stack();
    // The model writes the cells itself; its one notification must not reach change tracking, which
    // would record every cell of the block again.
    const TrackingPause pause(_tracking_changes);
    qsizetype changed = 0;
    _hold_window_for(title, label, long_expected, [&] {
        TableModel::WriteRollback rollback(*model);
        BulkChange change = write(*model, std::max<long long>(history.max_size, 0));
        _record_history(history, std::move(change.kept), rollback);
        changed = change.changed;
    });
    return changed;
}

std::optional<qsizetype> EditorWindow::_write_planned_cells(
    const QString &title, const QString &label, bool long_expected,
    const std::function<BulkPlan(const TableModel &, long long keep, const std::atomic<bool> *cancel)> &plan)
{
    if (_refuse_while_busy())
        return 0;
    TableModel *model = grid_model();
    if (!model)
        return 0;
    const long long keep = std::max<long long>(undo_stack().max_size, 0);
    std::optional<BulkPlan> planned;
    if (long_expected) {
        // Worked out while the window paints: the table is only read until the plan is written below.
        const bool finished = _run_long_task(title, label, true, [&](const std::atomic<bool> &cancel) {
            planned = plan(*model, keep, &cancel);
        });
        // Not finished: cancelled, the plan made in part or not used, or failed (its box was shown).
        if (!finished) {
            if (!planned)
                return 0;
            statusBar()->showMessage(u"%1 was cancelled; no cell changed"_s.arg(title));
            return std::nullopt;
        }
    } else if (!_guarded(title, [&] { planned = plan(*model, keep, nullptr); })) {
        return 0;
    }
    // Writing the plan only swaps columns in: quick, so no dialog.
    return _write_grid_cells(title, label, false, [&](TableModel &written, long long) {
        written.apply_plan(*planned);
        return std::move(planned->change);
    });
}

void EditorWindow::on_item_changed(const QModelIndex &top_left, const QModelIndex &bottom_right)
{
    if (!_tracking_changes || !top_left.isValid() || !bottom_right.isValid())
        return;
    // The change is mirrored into the table of the document whose grid shows the cell, which is the
    // current one whenever the user edits.
    Document *document = documents_.document_for_model(top_left.model());
    TableModel *model = document ? document->model() : nullptr;
    if (!model)
        return;
    for (int row = top_left.row(); row <= bottom_right.row(); ++row) {
        const int shown = model->file_row(row);
        for (int col = top_left.column(); col <= bottom_right.column() && shown >= 0; ++col)
            _track_cell_change(*model, *document, shown, col);
    }
}

void EditorWindow::_track_cell_change(TableModel &model, Document &document, int row, int col)
{
    const TableData &table = *model.table();
    if (row >= table.row_count() || col >= table.column_count())
        return;
    const QString new_value = model.shown_text(row, col);
    const QString old_value = cell_text(table.cell(row, col));
    if (old_value == new_value)
        return;
    document.undo_stack().push({row, col, old_value, new_value});
    model.store_value(row, col, model.entered_value(col, new_value));
}

void EditorWindow::_apply_history_entry(const std::optional<UndoCommand> &entry, bool forward)
{
    if (!entry)
        return;
    _tracking_changes = false;
    const QString &text = forward ? entry->new_value : entry->old_value;
    const FileRow row{entry->row};
    const bool applied = set_grid_text(row, entry->col, text);
    if (applied)
        store_cell_text(row, entry->col, text);
    _tracking_changes = true;

    // In a filtered or sorted grid the cell may lie anywhere: the user is shown what changed. A row the
    // grid no longer shows is changed all the same.
    CleanTableView *view = tableView;
    const TableModel *model = grid_model();
    if (!applied || !view || !model || !model->has_view())
        return;
    if (const int shown = model->grid_row(entry->row); shown >= 0)
        view->_move_to(model->index(shown, entry->col), false);
}

void EditorWindow::undo()
{
    if (_refuse_while_busy())
        return;
    _apply_history_entry(undo_stack().undo(), false);
}

void EditorWindow::redo()
{
    if (_refuse_while_busy())
        return;
    _apply_history_entry(undo_stack().redo(), true);
}
