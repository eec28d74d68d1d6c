// Inserting and deleting rows and columns of the current document. The grid's model changes the table
// with it; the undo history is moved along so that its entries stay on their cells.

#include "editor_window.h"

#include "console.h"
#include "custom_widgets/clean_table_view.h"
#include "table_model.h"

#include <algorithm>
#include <set>

using namespace Qt::StringLiterals;

namespace {

QString default_column_name(int position)
{
    return u"NewColumn"_s + QString::number(position);
}

} // namespace

void EditorWindow::_insert_row_at_position(int position)
{
    TableModel *model = grid_model();
    if (!model)
        return;
    position = std::clamp(position, 0, model->rowCount());
    model->insertRows(position, 1);
    undo_stack().shift_rows(position, 1);
    print_line(u"Inserted new row at position %1"_s.arg(position));
}

void EditorWindow::insert_row_above()
{
    if (const QModelIndex current = _current_cell(); current.isValid())
        _insert_row_at_position(current.row());
    else
        _insert_first_row();
}

void EditorWindow::insert_row_below()
{
    if (const QModelIndex current = _current_cell(); current.isValid())
        _insert_row_at_position(current.row() + 1);
    else
        _insert_first_row();
}

void EditorWindow::_insert_first_row()
{
    // Only a table without rows has no current cell to insert at; its first cell becomes current.
    TableModel *model = grid_model();
    CleanTableView *view = tableView;
    if (!model || !view || model->rowCount() != 0 || model->columnCount() == 0)
        return;
    _insert_row_at_position(0);
    view->_move_to(model->index(0, 0), false);
}

void EditorWindow::insert_rows_above(int count)
{
    const QModelIndex current = _current_cell();
    TableModel *model = grid_model();
    if (!current.isValid() || !model || count < 1)
        return;
    // One insertion of the whole block gives the rows that inserting one at a time would, without moving
    // the rows below once per new row.
    const int position = current.row();
    model->insertRows(position, count);
    undo_stack().shift_rows(position, count);
    for (int i = 0; i < count; ++i)
        print_line(u"Inserted new row at position %1"_s.arg(position));
    print_line(u"Inserted %1 rows above %2"_s.arg(count).arg(position));
}

void EditorWindow::insert_rows_below(int count)
{
    const QModelIndex current = _current_cell();
    TableModel *model = grid_model();
    if (!current.isValid() || !model || count < 1)
        return;
    const int row = current.row();
    model->insertRows(row + 1, count);
    undo_stack().shift_rows(row + 1, count);
    for (int i = 0; i < count; ++i)
        print_line(u"Inserted new row at position %1"_s.arg(row + 1 + i));
    print_line(u"Inserted %1 rows below %2"_s.arg(count).arg(row));
}

void EditorWindow::delete_row()
{
    const QModelIndexList cells = _selected_cells();
    TableModel *model = grid_model();
    if (cells.isEmpty() || !model)
        return;
    std::set<int, std::greater<>> rows;
    for (const QModelIndex &cell : cells)
        rows.insert(cell.row());
    const int count = int(rows.size());
    if (count > 1 &&
        !prompter().ask_yes_no(u"Delete Rows"_s, u"Are you sure you want to delete %1 rows?"_s.arg(count)))
        return;
    // From the bottom up, each run of adjacent rows in one removal.
    for (auto it = rows.cbegin(); it != rows.cend();) {
        int first = *it;
        int run = 1;
        for (++it; it != rows.cend() && *it == first - 1; ++it) {
            --first;
            ++run;
        }
        model->removeRows(first, run);
        undo_stack().shift_rows(first, -run);
    }
    print_line(u"Deleted %1 row(s)"_s.arg(count));
}

void EditorWindow::_insert_column_at_position(int position)
{
    TableModel *model = grid_model();
    if (!model)
        return;
    position = std::clamp(position, 0, model->columnCount());
    const std::optional<QString> typed =
        prompter().ask_text(u"Insert Column"_s, u"Enter column name:"_s, default_column_name(position));
    if (!typed || typed->trimmed().isEmpty())
        return;
    const QString name = typed->trimmed();
    model->insert_named_column(position, name);
    undo_stack().shift_columns(position, 1);
    print_line(u"Inserted new column '%1' at position %2"_s.arg(name).arg(position));
}

void EditorWindow::_insert_n_columns(int position, int count)
{
    TableModel *model = grid_model();
    if (!model || count < 1)
        return;
    position = std::clamp(position, 0, model->columnCount());
    model->insertColumns(position, count);
    undo_stack().shift_columns(position, count);
}

void EditorWindow::insert_column_left()
{
    if (const QModelIndex current = _current_cell(); current.isValid())
        _insert_column_at_position(current.column());
}

void EditorWindow::insert_column_right()
{
    if (const QModelIndex current = _current_cell(); current.isValid())
        _insert_column_at_position(current.column() + 1);
}

void EditorWindow::insert_columns_left(int count)
{
    const QModelIndex current = _current_cell();
    if (!current.isValid() || !grid_model())
        return;
    _insert_n_columns(current.column(), count);
    print_line(u"Inserted %1 columns left of %2"_s.arg(count).arg(current.column()));
}

void EditorWindow::insert_columns_right(int count)
{
    const QModelIndex current = _current_cell();
    if (!current.isValid() || !grid_model())
        return;
    const int column = current.column();
    _insert_n_columns(column + 1, count);
    print_line(u"Inserted %1 columns right of %2"_s.arg(count).arg(column));
}

void EditorWindow::delete_column()
{
    const QModelIndex current = _current_cell();
    TableModel *model = grid_model();
    if (!current.isValid() || !model)
        return;
    const int column = current.column();
    const QVariant header = model->headerData(column, Qt::Horizontal, Qt::DisplayRole);
    const QString name = header.isValid() ? header.toString() : u"Column %1"_s.arg(column);
    if (!prompter().ask_yes_no(u"Delete Column"_s,
                               u"Are you sure you want to delete column '%1'?"_s.arg(name)))
        return;
    model->removeColumns(column, 1);
    undo_stack().shift_columns(column, -1);
    print_line(u"Deleted column '%1'"_s.arg(name));
}
