// The grid's cells, change tracking and undo/redo of cell edits.

#include "editor_window.h"

#include "custom_widgets/clean_table_view.h"
#include "file_parser.h"
#include "table_model.h"

#include <algorithm>

namespace {

bool holds_cell(const TableModel *model, int row, int col)
{
    return model && row >= 0 && col >= 0 && row < model->rowCount() && col < model->columnCount();
}

} // namespace

UndoStack &EditorWindow::undo_stack()
{
    if (!current_file_path)
        return spare_undo_stack_;
    return undo_histories.history_for(*current_file_path);
}

TableModel *EditorWindow::grid_model() const
{
    CleanTableView *view = tableView;
    return view ? qobject_cast<TableModel *>(view->model()) : nullptr;
}

std::optional<QString> EditorWindow::grid_text(int row, int col) const
{
    const TableModel *model = grid_model();
    if (!holds_cell(model, row, col))
        return std::nullopt;
    return model->shown_text(row, col);
}

bool EditorWindow::set_grid_text(int row, int col, const QString &text)
{
    TableModel *model = grid_model();
    return holds_cell(model, row, col) && model->set_shown_text(row, col, text);
}

bool EditorWindow::store_cell_text(int row, int col, const QString &text)
{
    TableModel *model = grid_model();
    if (!holds_cell(model, row, col))
        return false;
    model->store_value(row, col, model->entered_value(col, text));
    return true;
}

bool EditorWindow::store_cell_value(int row, int col, const CellValue &value)
{
    TableModel *model = grid_model();
    if (!holds_cell(model, row, col))
        return false;
    model->store_value(row, col, value);
    return true;
}

void EditorWindow::clear_grid_blocks(const QList<CellBlock> &blocks)
{
    TableModel *model = grid_model();
    if (!model)
        return;
    UndoStack &history = undo_stack();
    const TrackingPause pause(_tracking_changes);
    for (UndoCommand &entry : model->clear_blocks(blocks, std::max<long long>(history.max_size, 0)))
        history.push(std::move(entry));
}

QString EditorWindow::grid_clipboard_text(const QList<CellBlock> &blocks, qsizetype *cells) const
{
    if (const TableModel *model = grid_model())
        return model->blocks_clipboard_text(blocks, cells);
    if (cells)
        *cells = 0;
    return {};
}

qsizetype EditorWindow::paste_grid_texts(int top, int left, const ClipboardFields &rows)
{
    return _write_grid_cells(
        [&](TableModel &model, long long keep) { return model.paste_texts(top, left, rows, keep); });
}

qsizetype
EditorWindow::rewrite_grid_texts(const std::function<std::optional<QString>(const QString &)> &rewrite)
{
    return _write_grid_cells(
        [&](TableModel &model, long long keep) { return model.rewrite_texts(rewrite, keep); });
}

qsizetype EditorWindow::_write_grid_cells(const std::function<BulkChange(TableModel &, long long)> &write)
{
    TableModel *model = grid_model();
    if (!model)
        return 0;
    UndoStack &history = undo_stack();
    // The model writes the cells itself; its one notification must not reach change tracking, which
    // would record every cell of the block again.
    const TrackingPause pause(_tracking_changes);
    BulkChange change = write(*model, std::max<long long>(history.max_size, 0));
    for (UndoCommand &entry : change.kept)
        history.push(std::move(entry));
    return change.changed;
}

QString EditorWindow::_path_for_model(const QAbstractItemModel *model) const
{
    for (auto it = _tabs.cbegin(); it != _tabs.cend(); ++it) {
        if (it.value()->model() == model)
            return it.key();
    }
    return {};
}

void EditorWindow::on_item_changed(const QModelIndex &top_left, const QModelIndex &bottom_right)
{
    if (!_tracking_changes || !top_left.isValid() || !bottom_right.isValid())
        return;
    // The change is mirrored into the table of the document whose grid shows the cell, which is the
    // current one whenever the user edits.
    const QString path = _path_for_model(top_left.model());
    CleanTableView *view = _tabs.value(path);
    auto *model = view ? qobject_cast<TableModel *>(view->model()) : nullptr;
    if (!model)
        return;
    for (int row = top_left.row(); row <= bottom_right.row(); ++row) {
        for (int col = top_left.column(); col <= bottom_right.column(); ++col)
            _track_cell_change(*model, path, row, col);
    }
}

void EditorWindow::_track_cell_change(TableModel &model, const QString &path, int row, int col)
{
    const TableData &table = *model.table();
    if (row >= table.row_count() || col >= table.column_count())
        return;
    const QString new_value = model.shown_text(row, col);
    const QString old_value = cell_text(table.cell(row, col));
    if (old_value == new_value)
        return;
    undo_histories.history_for(path).push({row, col, old_value, new_value});
    model.store_value(row, col, model.entered_value(col, new_value));
}

void EditorWindow::_apply_history_entry(const std::optional<UndoCommand> &entry, bool forward)
{
    if (!entry)
        return;
    _tracking_changes = false;
    const QString &text = forward ? entry->new_value : entry->old_value;
    if (set_grid_text(entry->row, entry->col, text))
        store_cell_text(entry->row, entry->col, text);
    _tracking_changes = true;
}

void EditorWindow::undo()
{
    _apply_history_entry(undo_stack().undo(), false);
}

void EditorWindow::redo()
{
    _apply_history_entry(undo_stack().redo(), true);
}
