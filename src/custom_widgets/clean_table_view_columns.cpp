// Hidden columns: the grid leaves them out of view, while they stay in the model and the file.

#include "custom_widgets/clean_table_view.h"

#include "custom_widgets/overlay_table_view.h"

bool CleanTableView::can_hide_column(int column) const
{
    const QAbstractItemModel *current = model();
    if (!current || column < 0 || column >= current->columnCount(rootIndex()))
        return false;
    // The frozen pane draws column 0 over the grid's first strip; with the grid's column 0 gone, the
    // pane would cover the column after it.
    return !(column == 0 && !frozen_column_view->isHidden());
}

bool CleanTableView::hide_column_in_view(int column)
{
    if (!can_hide_column(column))
        return false;
    // The first-row pane keeps its columns in step with the grid's also while it is not shown, so that
    // freezing the first row later lines the two up.
    setColumnHidden(column, true);
    frozen_row_view->setColumnHidden(column, true);
    _update_all_viewports();
    return true;
}

void CleanTableView::show_column_in_view(int column)
{
    if (!isColumnHidden(column))
        return;
    setColumnHidden(column, false);
    frozen_row_view->setColumnHidden(column, false);
    _update_all_viewports();
}

void CleanTableView::show_all_columns()
{
    const QAbstractItemModel *current = model();
    for (int column = 0; current && column < current->columnCount(rootIndex()); ++column)
        show_column_in_view(column);
}

int CleanTableView::hidden_column_count() const
{
    const QAbstractItemModel *current = model();
    int hidden = 0;
    for (int column = 0; current && column < current->columnCount(rootIndex()); ++column) {
        if (isColumnHidden(column))
            ++hidden;
    }
    return hidden;
}
