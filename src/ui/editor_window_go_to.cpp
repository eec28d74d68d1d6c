// Go to Column and Go to Row: finding a place in a big table by a column's name or a row's number.

#include "editor_window.h"

#include "custom_widgets/clean_table_view.h"
#include "go_to_popup.h"
#include "table_model.h"

#include <QLineEdit>
#include <QStatusBar>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

/** Opens a popup for `target` over the top middle of `view`'s cells; the popup, or none without a model. */
GoToPopup *open_popup(GoToPopup::Target target, CleanTableView *view, QWidget *parent)
{
    const auto *model = qobject_cast<const TableModel *>(view->model());
    if (!model)
        return nullptr;
    QStringList names;
    for (int column = 0; column < model->columnCount(); ++column)
        names.append(model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString());
    auto *popup = new GoToPopup(target, names, model->file_row_count(), parent);
    popup->adjustSize();
    const QWidget *cells = view->viewport();
    popup->move(cells->mapToGlobal(QPoint(std::max(0, (cells->width() - popup->width()) / 2), 8)));
    popup->show();
    popup->line_edit()->setFocus();
    return popup;
}

/** Opens the window's popup for `target`, closing one already open. */
void show_go_to(EditorWindow &window, GoToPopup::Target target)
{
    CleanTableView *view = window.tableView;
    if (!view)
        return;
    // A text still being typed goes into its cell before the current cell moves away from it.
    view->commit_open_editors();
    if (window.go_to_popup)
        window.go_to_popup->close();
    window.go_to_popup = open_popup(target, view, &window);
    if (!window.go_to_popup)
        return;
    // A popup raises only the signal of its own target.
    QObject::connect(window.go_to_popup, &GoToPopup::column_chosen, &window, &EditorWindow::go_to_column);
    QObject::connect(window.go_to_popup, &GoToPopup::row_chosen, &window, &EditorWindow::go_to_row);
}

} // namespace

void EditorWindow::show_go_to_column()
{
    show_go_to(*this, GoToPopup::Target::Column);
}

void EditorWindow::show_go_to_row()
{
    show_go_to(*this, GoToPopup::Target::Row);
}

void EditorWindow::go_to_column(int column)
{
    CleanTableView *view = tableView;
    const QAbstractItemModel *model = view ? view->model() : nullptr;
    if (!model || column < 0 || column >= model->columnCount() || model->rowCount() == 0)
        return;
    // A column the user asks for by name is one they want to see.
    view->show_column_in_view(column);
    const int row = std::max(0, view->currentIndex().row());
    view->_move_to(model->index(row, column), false);
    view->select_column(column);
    view->setFocus();
}

void EditorWindow::go_to_row(int row)
{
    CleanTableView *view = tableView;
    const TableModel *model = grid_model();
    if (!view || !model || model->columnCount() == 0)
        return;
    if (model->has_view() && row >= 0 && row < model->file_row_count() && model->grid_row(row) < 0) {
        statusBar()->showMessage(u"Row %1 is hidden by the filter"_s.arg(row + 1), 5000);
        return;
    }
    row = model->grid_row(row);
    if (row < 0)
        return;
    int column = std::max(0, view->currentIndex().column());
    // Without a current cell, the row is shown from its first column the user can see.
    while (!view->currentIndex().isValid() && column + 1 < model->columnCount() &&
           view->isColumnHidden(column))
        ++column;
    view->_move_to(model->index(row, column), false);
    view->setFocus();
}
