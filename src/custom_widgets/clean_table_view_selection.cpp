// Selection and movement in the grid as a spreadsheet behaves: every keyboard move selects the cell it
// reaches, Shift extends from one anchor, Ctrl+arrows jump over blocks of filled cells, typing starts
// editing, and clicks and drags in the frozen panes select through the grid with the same anchor.

#include "custom_widgets/clean_table_view.h"

#include "custom_widgets/overlay_table_view.h"

#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScopedValueRollback>
#include <QScrollBar>

#include <algorithm>

namespace {

// Where a view's scroll bars stand, to put them back: a new current cell scrolls the view to it on its
// own, which a cell already in sight in a frozen pane must not do.
class ScrollPosition {
public:
    explicit ScrollPosition(const QAbstractScrollArea *area)
        : area_(area), horizontal_(area->horizontalScrollBar()->value()),
          vertical_(area->verticalScrollBar()->value())
    {
    }
    void restore() const
    {
        area_->horizontalScrollBar()->setValue(horizontal_);
        area_->verticalScrollBar()->setValue(vertical_);
    }

private:
    const QAbstractScrollArea *area_;
    int horizontal_;
    int vertical_;
};

} // namespace

std::optional<QAbstractItemView::CursorAction> CleanTableView::_navigation_action(int key)
{
    switch (key) {
    case Qt::Key_Up:
        return QAbstractItemView::MoveUp;
    case Qt::Key_Down:
        return QAbstractItemView::MoveDown;
    case Qt::Key_Left:
        return QAbstractItemView::MoveLeft;
    case Qt::Key_Right:
        return QAbstractItemView::MoveRight;
    case Qt::Key_Home:
        return QAbstractItemView::MoveHome;
    case Qt::Key_End:
        return QAbstractItemView::MoveEnd;
    case Qt::Key_PageUp:
        return QAbstractItemView::MovePageUp;
    case Qt::Key_PageDown:
        return QAbstractItemView::MovePageDown;
    default:
        return std::nullopt;
    }
}

void CleanTableView::keyboardSearch(const QString &)
{
    // Typing edits the current cell; it never jumps to another cell that starts with the typed text.
}

bool CleanTableView::_cell_filled(int row, int column) const
{
    const QAbstractItemModel *current = model();
    return current && !current->index(row, column, rootIndex()).data(Qt::DisplayRole).toString().isEmpty();
}

QModelIndex CleanTableView::_block_edge(const QModelIndex &from, int row_step, int column_step) const
{
    const QAbstractItemModel *current = model();
    const int rows = current->rowCount(rootIndex());
    const int columns = current->columnCount(rootIndex());
    // One step to the next cell the user can see: hidden rows and columns are passed over, so a jump
    // never lands on a cell out of sight. False at the table's edge.
    auto step = [&](int &row, int &column) {
        int r = row;
        int c = column;
        do {
            r += row_step;
            c += column_step;
            if (r < 0 || c < 0 || r >= rows || c >= columns)
                return false;
        } while (isRowHidden(r) || isColumnHidden(c));
        row = r;
        column = c;
        return true;
    };
    int row = from.row();
    int column = from.column();
    int next_row = row;
    int next_column = column;
    if (!step(next_row, next_column))
        return from;
    // Inside a block of filled cells, to its last cell; otherwise to the next filled cell, or the edge.
    const bool in_block = _cell_filled(row, column) && _cell_filled(next_row, next_column);
    row = next_row;
    column = next_column;
    while (in_block || !_cell_filled(row, column)) {
        if (!step(next_row, next_column) || (in_block && !_cell_filled(next_row, next_column)))
            break;
        row = next_row;
        column = next_column;
    }
    return current->index(row, column, rootIndex());
}

QModelIndex CleanTableView::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers)
{
    QModelIndex next;
    const QModelIndex current = currentIndex();
    const bool jump = modifiers.testFlag(Qt::ControlModifier) && current.isValid() && model();
    if (jump && cursorAction == MoveUp)
        next = _block_edge(current, -1, 0);
    else if (jump && cursorAction == MoveDown)
        next = _block_edge(current, 1, 0);
    else if (jump && cursorAction == MoveLeft)
        next = _block_edge(current, 0, -1);
    else if (jump && cursorAction == MoveRight)
        next = _block_edge(current, 0, 1);
    else
        next = QTableView::moveCursor(cursorAction, modifiers);
    // The table view would consider a cell under the first-column pane visible and not scroll to it.
    if (next.isValid() && next.column() > 0 && next.column() <= current.column()) {
        const QRect rect = visualRect(next);
        if (rect.left() < _frozen_column_width)
            horizontalScrollBar()->setValue(horizontalScrollBar()->value() + rect.left() -
                                            _frozen_column_width);
    }
    return next;
}

void CleanTableView::_select_block(const QModelIndex &from, const QModelIndex &to)
{
    QItemSelectionModel *selection = selectionModel();
    if (!selection || !from.isValid() || !to.isValid())
        return;
    const QAbstractItemModel *current = model();
    const QModelIndex top_left =
        current->index(std::min(from.row(), to.row()), std::min(from.column(), to.column()), rootIndex());
    const QModelIndex bottom_right =
        current->index(std::max(from.row(), to.row()), std::max(from.column(), to.column()), rootIndex());
    selection->select(QItemSelection(top_left, bottom_right), QItemSelectionModel::ClearAndSelect);
}

void CleanTableView::_move_to(const QModelIndex &to, bool extend, bool scroll)
{
    QItemSelectionModel *selection = selectionModel();
    if (!selection || !to.isValid())
        return;
    const ScrollPosition before(this);
    if (extend && _anchor.isValid()) {
        const QScopedValueRollback hold(_holding_anchor, true);
        selection->setCurrentIndex(to, QItemSelectionModel::NoUpdate);
        _select_block(_anchor, to);
    } else {
        selection->setCurrentIndex(to, QItemSelectionModel::ClearAndSelect);
        _anchor = to;
    }
    if (scroll)
        scrollTo(to);
    else
        before.restore(); // not pulled back to column A or row 1
}

bool CleanTableView::_handle_navigation_key(QKeyEvent *event)
{
    const int key = event->key();
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    const QModelIndex current = currentIndex();
    QAbstractItemModel *current_model = model();
    if (!current_model)
        return false;

    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        // The editor is written into the cell recorded on it and closed before the current cell moves,
        // so the move neither commits it again nor into the cell it moves to.
        if (is_editing())
            _finish_current_inline_editor();
        const int step = modifiers.testFlag(Qt::ShiftModifier) ? -1 : 1;
        if (current.isValid()) {
            const int row = current.row() + step;
            if (row >= 0 && row < current_model->rowCount(rootIndex()))
                _move_to(current_model->index(row, current.column(), rootIndex()), false);
        }
        return true;
    }
    if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
        if (current.isValid())
            _move_to(moveCursor(key == Qt::Key_Tab ? MoveRight : MoveLeft, Qt::NoModifier), false);
        return true;
    }
    const std::optional<CursorAction> action = _navigation_action(key);
    if (!action)
        return false;
    if (!current.isValid()) {
        // Without a current cell a move starts at the first cell.
        _move_to(current_model->index(0, 0, rootIndex()), false);
        return true;
    }
    _move_to(moveCursor(*action, modifiers), modifiers.testFlag(Qt::ShiftModifier));
    return true;
}

void CleanTableView::mousePressEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    const bool left = event->button() == Qt::LeftButton;
    const bool extend =
        left && event->modifiers().testFlag(Qt::ShiftModifier) && index.isValid() && _anchor.isValid();
    {
        // A Shift+click keeps the anchor of the last plain click or move, wherever it happened.
        const QScopedValueRollback hold(_holding_anchor, _holding_anchor || extend);
        QTableView::mousePressEvent(event);
    }
    if (extend)
        _select_block(_anchor, index);
    if (left && index.isValid() && !event->modifiers().testFlag(Qt::ControlModifier))
        _start_pointer_selection();
}

void CleanTableView::mouseMoveEvent(QMouseEvent *event)
{
    QTableView::mouseMoveEvent(event);
    if (_pointer_selecting && event->buttons().testFlag(Qt::LeftButton))
        _drag_selection_to(event->globalPosition().toPoint());
}

void CleanTableView::mouseReleaseEvent(QMouseEvent *event)
{
    QTableView::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton)
        _end_pointer_selection();
}

void CleanTableView::_start_pointer_selection()
{
    _pointer_selecting = true;
    _holding_anchor = true;
}

void CleanTableView::_end_pointer_selection()
{
    if (!_pointer_selecting)
        return;
    _pointer_selecting = false;
    _holding_anchor = false;
}

QModelIndex CleanTableView::_cell_at_global(const QPoint &global, bool *in_pane) const
{
    // The panes lie over the grid: a point over a shown pane means the pane's cell.
    for (OverlayTableView *pane : {frozen_row_view, frozen_column_view}) {
        if (pane->isHidden())
            continue;
        const QPoint local = pane->viewport()->mapFromGlobal(global);
        if (pane->viewport()->rect().contains(local)) {
            if (in_pane)
                *in_pane = true;
            return pane->indexAt(local);
        }
    }
    if (in_pane)
        *in_pane = false;
    // Beyond the viewport's edges the nearest cell inside, one further on where the table goes on, so
    // that dragging past an edge scrolls.
    const QPoint local = viewport()->mapFromGlobal(global);
    const QRect area = viewport()->rect();
    const int x = std::clamp(local.x(), area.left(), area.right());
    const int y = std::clamp(local.y(), area.top(), area.bottom());
    int row = rowAt(y);
    int column = columnAt(x);
    if (row < 0 || column < 0)
        return {};
    const int rows = model()->rowCount(rootIndex());
    const int columns = model()->columnCount(rootIndex());
    row = std::clamp(row + (local.y() > area.bottom()) - (local.y() < area.top()), 0, rows - 1);
    column = std::clamp(column + (local.x() > area.right()) - (local.x() < area.left()), 0, columns - 1);
    return model()->index(row, column, rootIndex());
}

void CleanTableView::_drag_selection_to(const QPoint &global)
{
    bool in_pane = false;
    const QModelIndex index = _cell_at_global(global, &in_pane);
    if (!index.isValid() || !_anchor.isValid() || !selectionModel())
        return;
    const ScrollPosition before(this);
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    _select_block(_anchor, index);
    if (in_pane)
        before.restore();
    else
        scrollTo(index);
}

bool CleanTableView::_pane_mouse_event(OverlayTableView *pane, QMouseEvent *event)
{
    QItemSelectionModel *selection = selectionModel();
    if (!selection || !model())
        return false;
    const QModelIndex index = pane->indexAt(event->position().toPoint());
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (!index.isValid())
            return true;
        setFocus(Qt::MouseFocusReason);
        if (event->button() == Qt::RightButton) {
            // The menu acts on the selection: a click outside it selects the clicked cell first.
            if (!selection->isSelected(index))
                _move_to(index, false, false);
            return true;
        }
        if (event->button() != Qt::LeftButton)
            return true;
        if (event->modifiers().testFlag(Qt::ShiftModifier) && _anchor.isValid()) {
            _move_to(index, true, false);
        } else if (event->modifiers().testFlag(Qt::ControlModifier)) {
            const ScrollPosition before(this);
            selection->setCurrentIndex(index, QItemSelectionModel::Toggle);
            before.restore();
            _anchor = index;
            return true;
        } else {
            _move_to(index, false, false);
        }
        _start_pointer_selection();
        return true;
    case QEvent::MouseMove:
        if (_pointer_selecting && event->buttons().testFlag(Qt::LeftButton))
            _drag_selection_to(event->globalPosition().toPoint());
        return true;
    case QEvent::MouseButtonRelease:
        if (event->button() == Qt::LeftButton)
            _end_pointer_selection();
        return true;
    case QEvent::MouseButtonDblClick:
        // A pane opens no editor: its cell is edited from the grid (F2 or typing once it is current).
        if (event->button() == Qt::LeftButton && index.isValid())
            _move_to(index, false, false);
        return true;
    default:
        return false;
    }
}

void CleanTableView::_remember_anchor(const QModelIndex &current)
{
    if (!_holding_anchor)
        _anchor = current;
}
