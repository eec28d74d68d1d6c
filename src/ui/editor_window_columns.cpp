// Hiding columns from view: they stay in the table, in the file and in every operation that names them.

#include "editor_window.h"

#include "custom_widgets/clean_table_view.h"

void EditorWindow::hide_current_column()
{
    CleanTableView *view = tableView;
    if (!view)
        return;
    const QModelIndex current = view->currentIndex();
    if (!current.isValid() || !view->hide_column_in_view(current.column()))
        return;
    // The current cell moves off the hidden column, to the nearest shown one on its right, else left.
    const int columns = view->model()->columnCount();
    for (int step : {1, -1}) {
        for (int column = current.column() + step; column >= 0 && column < columns; column += step) {
            if (!view->isColumnHidden(column)) {
                view->_move_to(view->model()->index(current.row(), column), false);
                return;
            }
        }
    }
}

void EditorWindow::show_all_columns()
{
    if (CleanTableView *view = tableView)
        view->show_all_columns();
}
