// Change tracking and undo/redo of cell edits.

#include "editor_window.h"

#include "custom_widgets/clean_table_view.h"
#include "file_parser.h"

#include <QStandardItemModel>

UndoStack &EditorWindow::undo_stack()
{
    if (!current_file_path)
        return spare_undo_stack_;
    return undo_histories.history_for(*current_file_path);
}

QString EditorWindow::_path_for_model(const QAbstractItemModel *model) const
{
    for (auto it = _tabs.cbegin(); it != _tabs.cend(); ++it) {
        if (it.value()->model() == model)
            return it.key();
    }
    return {};
}

void EditorWindow::_store_cell_text(TableData &table, int row, int col, const QString &text)
{
    if (text.isEmpty())
        table.set_cell(row, col, Missing{});
    else
        table.set_cell(row, col, text);
}

void EditorWindow::on_item_changed(QStandardItem *item)
{
    if (!_tracking_changes || !item)
        return;
    // The change is mirrored into the table of the document whose grid holds the item, which is the
    // current one whenever the user edits.
    const QString path = _path_for_model(item->model());
    const std::shared_ptr<TableData> table = _file_data_cache.value(path);
    if (path.isEmpty() || !table)
        return;
    const int row = item->row();
    const int col = item->column();
    if (row < 0 || col < 0 || row >= table->row_count() || col >= table->column_count())
        return;

    const QString new_value = item->text();
    const QString old_value = cell_text(table->cell(row, col));
    if (old_value == new_value)
        return;
    undo_histories.history_for(path).push({row, col, old_value, new_value});
    _store_cell_text(*table, row, col, new_value);
}

void EditorWindow::_apply_history_entry(const std::optional<UndoCommand> &entry, bool forward)
{
    if (!entry)
        return;
    _tracking_changes = false;
    CleanTableView *view = tableView;
    auto *model = view ? qobject_cast<QStandardItemModel *>(view->model()) : nullptr;
    if (QStandardItem *item = model ? model->item(entry->row, entry->col) : nullptr) {
        const QString &text = forward ? entry->new_value : entry->old_value;
        item->setText(text);
        if (data_frame && entry->row < data_frame->row_count() && entry->col < data_frame->column_count())
            _store_cell_text(*data_frame, entry->row, entry->col, text);
    }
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
