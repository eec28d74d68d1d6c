// Inserting and deleting rows and columns of the current document. The grid's model changes the table
// with it, and the undo history follows the model's notifications so that its entries stay on their
// cells. In a filtered or sorted grid a row goes in next to the row it is inserted at, in the file as
// on screen.

#include "editor_window.h"

#include "console.h"
#include "custom_widgets/clean_table_view.h"
#include "table_model.h"

#include <algorithm>
#include <set>

using namespace Qt::StringLiterals;

namespace {

// Inserts and deletes rows and columns at the current cell or selection, leaving the change itself
// to the grid's model. Each operation first refuses while the document is busy, then finds its
// place, changes the model and prints what was done. Rows inserted beside a cell need two places,
// one in the grid and one in the file, since a filter or sort makes them differ; columns use one
// position for both. A table without rows has no cell to start from, so the row insertions fall
// back on _insert_first_row.
QString default_column_name(int position)
{
    // Position 2 suggests "NewColumn2"; the name is not checked against the columns already there.
    return u"NewColumn"_s + QString::number(position);
}

} // namespace

namespace {

/** Inserts `count` rows next to grid row `row`, above or below it; the file row of the first, or -1. */
int insert_rows_beside(TableModel &model, int row, bool below, int count)
{
    // With grid row 1 showing file row 5, inserting below passes grid place 2 and file place 6,
    // and inserting above passes 1 and 5. Neither place can be worked out from the other once rows
    // are hidden or reordered.
    const int file_row = model.file_row(row);
    if (file_row < 0 || count < 1)
        return -1;
    const int before = below ? file_row + 1 : file_row;
    return model.insert_file_rows(below ? row + 1 : row, before, count) ? before : -1;
}

} // namespace

void EditorWindow::_insert_row_at_position(int position)
{
    if (_refuse_while_busy())
        return;
    TableModel *model = grid_model();
    if (!model)
        return;
    // A position equal to the row count is kept, which appends the row at the end.
    position = std::clamp(position, 0, model->rowCount());
    model->insertRows(position, 1);
    print_line(u"Inserted new row at position %1"_s.arg(position));
}

void EditorWindow::insert_row_above()
{
    if (_refuse_while_busy())
        return;
    TableModel *model = grid_model();
    const QModelIndex current = _current_cell();
    // Tested before the model is used: _insert_first_row checks for a missing model itself.
    if (!current.isValid()) {
        _insert_first_row();
        return;
    }
    // The printed position is the row's place in the file, which in a filtered or sorted grid is
    // not its place on screen.
    if (const int position = model ? insert_rows_beside(*model, current.row(), false, 1) : -1; position >= 0)
        print_line(u"Inserted new row at position %1"_s.arg(position));
}

void EditorWindow::insert_row_below()
{
    if (_refuse_while_busy())
        return;
    TableModel *model = grid_model();
    const QModelIndex current = _current_cell();
    if (!current.isValid()) {
        _insert_first_row();
        return;
    }
    if (const int position = model ? insert_rows_beside(*model, current.row(), true, 1) : -1; position >= 0)
        print_line(u"Inserted new row at position %1"_s.arg(position));
}

void EditorWindow::_insert_first_row(int count)
{
    if (_refuse_while_busy())
        return;
    // Only a table without rows has no current cell to insert at; its first cell becomes current.
    TableModel *model = grid_model();
    CleanTableView *view = tableView;
    // A table that has rows but no current cell is left alone, as is one without columns, where a
    // row would have no cell to make current.
    if (!model || !view || model->rowCount() != 0 || model->columnCount() == 0 || count < 1)
        return;
    // A single row goes through _insert_row_at_position, which prints its own line; a block is
    // inserted at once and its lines are printed here.
    if (count == 1) {
        _insert_row_at_position(0);
    } else {
        if (!model->insertRows(0, count))
            return;
        for (int i = 0; i < count; ++i)
            print_line(u"Inserted new row at position %1"_s.arg(i));
    }
    // Must follow the insertion: until then the model has no cell at 0, 0.
    view->_move_to(model->index(0, 0), false);
}

void EditorWindow::insert_rows_above(int count)
{
    if (_refuse_while_busy())
        return;
    const QModelIndex current = _current_cell();
    TableModel *model = grid_model();
    if (!current.isValid()) {
        _insert_first_row(count);
        return;
    }
    if (!model || count < 1)
        return;
    // One insertion of the whole block gives the rows that inserting one at a time would, without moving
    // the rows below once per new row.
    const int position = insert_rows_beside(*model, current.row(), false, count);
    if (position < 0)
        return;
    for (int i = 0; i < count; ++i)
        print_line(u"Inserted new row at position %1"_s.arg(position));
    print_line(u"Inserted %1 rows above %2"_s.arg(count).arg(position));
}

void EditorWindow::insert_rows_below(int count)
{
    if (_refuse_while_busy())
        return;
    const QModelIndex current = _current_cell();
    TableModel *model = grid_model();
    if (!current.isValid()) {
        _insert_first_row(count);
        return;
    }
    if (!model || count < 1)
        return;
    const int position = insert_rows_beside(*model, current.row(), true, count);
    if (position < 0)
        return;
    // From file row 5 with a count of 3, the new rows are 6, 7 and 8, and the summary below names
    // row 5 again as position - 1.
    for (int i = 0; i < count; ++i)
        print_line(u"Inserted new row at position %1"_s.arg(position + i));
    print_line(u"Inserted %1 rows below %2"_s.arg(count).arg(position - 1));
}

void EditorWindow::delete_row()
{
    if (_refuse_while_busy())
        return;
    const QModelIndexList cells = _selected_cells();
    TableModel *model = grid_model();
    if (cells.isEmpty() || !model)
        return;
    // Several selected cells of one row count once, and the descending order lets the loop below
    // delete from the bottom.
    std::set<int, std::greater<>> rows;
    for (const QModelIndex &cell : cells)
        rows.insert(cell.row());
    const int count = int(rows.size());
    // A single row is deleted without asking.
    if (count > 1 &&
        !prompter().ask_yes_no(u"Delete Rows"_s, u"Are you sure you want to delete %1 rows?"_s.arg(count)))
        return;
    // From the bottom up, each run of adjacent rows in one removal.
    for (auto it = rows.cbegin(); it != rows.cend();) {
        // Rows 7, 6, 5 and 2 give two removals: three rows from 5, then one from 2. Going upwards,
        // a removal never shifts the rows still to be deleted; first ends as the lowest row of its
        // run, where removeRows starts.
        int first = *it;
        int run = 1;
        for (++it; it != rows.cend() && *it == first - 1; ++it) {
            --first;
            ++run;
        }
        model->removeRows(first, run);
    }
    print_line(u"Deleted %1 row(s)"_s.arg(count));
}

void EditorWindow::_insert_column_at_position(int position)
{
    if (_refuse_while_busy())
        return;
    TableModel *model = grid_model();
    if (!model)
        return;
    position = std::clamp(position, 0, model->columnCount());
    const std::optional<QString> typed =
        prompter().ask_text(u"Insert Column"_s, u"Enter column name:"_s, default_column_name(position));
    // Dismissing the prompt or entering only spaces cancels the insertion.
    if (!typed || typed->trimmed().isEmpty())
        return;
    const QString name = typed->trimmed();
    model->insert_named_column(position, name);
    print_line(u"Inserted new column '%1' at position %2"_s.arg(name).arg(position));
}

// Unlike the single insertion, this asks for no names and leaves them to the model.
void EditorWindow::_insert_n_columns(int position, int count)
{
    if (_refuse_while_busy())
        return;
    TableModel *model = grid_model();
    if (!model || count < 1)
        return;
    position = std::clamp(position, 0, model->columnCount());
    model->insertColumns(position, count);
}

void EditorWindow::insert_column_left()
{
    if (_refuse_while_busy())
        return;
    // The new column takes the current one's position, and the current column moves one to the
    // right.
    if (const QModelIndex current = _current_cell(); current.isValid())
        _insert_column_at_position(current.column());
}

void EditorWindow::insert_column_right()
{
    if (_refuse_while_busy())
        return;
    if (const QModelIndex current = _current_cell(); current.isValid())
        _insert_column_at_position(current.column() + 1);
}

void EditorWindow::insert_columns_left(int count)
{
    if (_refuse_while_busy())
        return;
    const QModelIndex current = _current_cell();
    if (!current.isValid() || !grid_model())
        return;
    _insert_n_columns(current.column(), count);
    // A QModelIndex does not follow insertions, so this still gives the column number from before
    // the new ones came in.
    print_line(u"Inserted %1 columns left of %2"_s.arg(count).arg(current.column()));
}

void EditorWindow::insert_columns_right(int count)
{
    if (_refuse_while_busy())
        return;
    const QModelIndex current = _current_cell();
    if (!current.isValid() || !grid_model())
        return;
    const int column = current.column();
    _insert_n_columns(column + 1, count);
    print_line(u"Inserted %1 columns right of %2"_s.arg(count).arg(column));
}

void EditorWindow::delete_column()
{
    if (_refuse_while_busy())
        return;
    const QModelIndex current = _current_cell();
    TableModel *model = grid_model();
    if (!current.isValid() || !model)
        return;
    // The number and name are taken before the removal, after which the same position would belong
    // to the next column.
    const int column = current.column();
    const QVariant header = model->headerData(column, Qt::Horizontal, Qt::DisplayRole);
    const QString name = header.isValid() ? header.toString() : u"Column %1"_s.arg(column);
    if (!prompter().ask_yes_no(u"Delete Column"_s,
                               u"Are you sure you want to delete column '%1'?"_s.arg(name)))
        return;
    model->removeColumns(column, 1);
    print_line(u"Deleted column '%1'"_s.arg(name));
}
