// The grid's crosshair guides: the current and hovered cells, the lines over the cells of the grid and
// its panes, and the bands on the headers.

#include "custom_widgets/clean_table_view.h"

#include "custom_widgets/custom_header_view.h"
#include "custom_widgets/overlay_table_view.h"

#include <QItemSelectionModel>
#include <QMouseEvent>
#include <QPainter>

void CleanTableView::setSelectionModel(QItemSelectionModel *selectionModel)
{
    QTableView::setSelectionModel(selectionModel);
    // setModel installs a new selection model for every model: the guides must follow the one in use.
    if (_tracked_selection_model && _tracked_selection_model != selectionModel) {
        disconnect(_tracked_selection_model, &QItemSelectionModel::currentChanged, this,
                   &CleanTableView::_on_current_changed);
        disconnect(_tracked_selection_model, &QItemSelectionModel::currentChanged, this,
                   &CleanTableView::_remember_anchor);
    }
    _tracked_selection_model = selectionModel;
    if (selectionModel) {
        connect(selectionModel, &QItemSelectionModel::currentChanged, this,
                &CleanTableView::_on_current_changed, Qt::UniqueConnection);
        connect(selectionModel, &QItemSelectionModel::currentChanged, this, &CleanTableView::_remember_anchor,
                Qt::UniqueConnection);
        _selection_conn_made = true;
    }
    _on_current_changed(currentIndex(), QModelIndex());
    _anchor = currentIndex();
}

void CleanTableView::_repaint_guides()
{
    viewport()->update();
    frozen_column_view->viewport()->update();
    frozen_row_view->viewport()->update();
}

void CleanTableView::_highlight_guide_sections()
{
    // The first-row pane keeps the standard header, which has no band.
    if (auto *header = qobject_cast<CustomHeaderView *>(horizontalHeader()))
        header->setHighlightedSection(_guide_col());
    if (auto *header = qobject_cast<CustomHeaderView *>(frozen_column_view->horizontalHeader()))
        header->setHighlightedSection(_guide_col());
    if (auto *header = qobject_cast<CustomHeaderView *>(verticalHeader()))
        header->setHighlightedSection(_guide_row());
}

void CleanTableView::setCrosshairGuidesEnabled(bool enabled)
{
    _show_crosshair_guides = enabled;
    for (QHeaderView *header :
         {horizontalHeader(), verticalHeader(), frozen_column_view->horizontalHeader()}) {
        if (auto *custom = qobject_cast<CustomHeaderView *>(header))
            custom->setCrosshairGuidesEnabled(enabled);
    }
    _repaint_guides();
}

void CleanTableView::setCrosshairColor(const QColor &color)
{
    _crosshair_color = color;
    _repaint_guides();
}

void CleanTableView::setCrosshairWidth(int width)
{
    _crosshair_width = qMax(1, width);
    _repaint_guides();
}

void CleanTableView::setCrosshairHoverEnabled(bool enabled)
{
    _hover_enabled = enabled;
    if (!enabled) {
        _hover_row = _hover_col = -1;
        _on_current_changed(currentIndex(), QModelIndex());
    } else {
        _repaint_guides();
    }
}

void CleanTableView::_on_current_changed(const QModelIndex &current, const QModelIndex &previous)
{
    Q_UNUSED(previous);
    if (current.isValid()) {
        _current_row = current.row();
        _current_col = current.column();
    } else {
        _current_row = _current_col = -1;
    }
    _highlight_guide_sections();
    _repaint_guides();
}

bool CleanTableView::eventFilter(QObject *watched, QEvent *event)
{
    // Watches the three viewports for the pointer; every event goes on to its receiver.
    QTableView *view = nullptr;
    if (watched == viewport())
        view = this;
    else if (frozen_column_view && watched == frozen_column_view->viewport())
        view = frozen_column_view;
    else if (frozen_row_view && watched == frozen_row_view->viewport())
        view = frozen_row_view;

    if (view && event->type() == QEvent::MouseMove && _show_crosshair_guides && _hover_enabled) {
        const auto *move = static_cast<QMouseEvent *>(event);
        const QModelIndex cell = view->indexAt(move->position().toPoint());
        if (cell.isValid()) {
            // A pane stands for the grid's first column (first row), whatever it would report itself.
            _hover_row = view == frozen_row_view ? 0 : cell.row();
            _hover_col = view == frozen_column_view ? 0 : cell.column();
            _highlight_guide_sections();
            _repaint_guides();
        }
    } else if (view && event->type() == QEvent::Leave) {
        _hover_row = _hover_col = -1;
        _on_current_changed(currentIndex(), QModelIndex());
    }
    return QTableView::eventFilter(watched, event);
}

void CleanTableView::paintEvent(QPaintEvent *event)
{
    QTableView::paintEvent(event);
    if (!_show_crosshair_guides || !model())
        return;
    const int row = _guide_row();
    const int column = _guide_col();
    if (row < 0 || column < 0)
        return;

    const QRect rect = visualRect(model()->index(row, column, rootIndex()));
    if (rect.isValid() && viewport()->isVisible()) {
        QPainter painter(viewport());
        painter.setPen(QPen(_crosshair_color, _crosshair_width));
        painter.drawLine(rect.left(), 0, rect.left(), viewport()->height());
        painter.drawLine(0, rect.top(), viewport()->width(), rect.top());
    }
    // The vertical header's width can change with the row count without any resize reaching the
    // grid; placing the panes at every repaint keeps them on their strips. Placing a pane where it
    // already is changes nothing.
    _update_geometries();
}
void CleanTableView::_draw_row_guide(QPainter &painter)
{
    try {
        const int row = _guide_row();
        if (!_show_crosshair_guides || !model() || row < 0)
            return;
        const QRect rect = frozen_column_view->visualRect(model()->index(row, 0, rootIndex()));
        if (!rect.isValid())
            return;
        painter.setPen(QPen(_crosshair_color, _crosshair_width));
        painter.drawLine(0, rect.top(), frozen_column_view->viewport()->width(), rect.top());
    } catch (...) {
        // A guide that cannot be drawn is left out; the pane's cells are already painted.
    }
}

void CleanTableView::_draw_column_guide(QPainter &painter)
{
    try {
        const int column = _guide_col();
        if (!_show_crosshair_guides || !model() || column < 0)
            return;
        const QRect rect = frozen_row_view->visualRect(model()->index(0, column, rootIndex()));
        if (!rect.isValid())
            return;
        painter.setPen(QPen(_crosshair_color, _crosshair_width));
        painter.drawLine(rect.left(), 0, rect.left(), frozen_row_view->viewport()->height());
    } catch (...) {
        // A guide that cannot be drawn is left out; the pane's cells are already painted.
    }
}
