#include "custom_widgets/clean_table_view.h"

#include "custom_widgets/custom_header_view.h"
#include "custom_widgets/no_hover_delegate.h"
#include "custom_widgets/overlay_table_view.h"

#include <QItemSelection>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>

#include <chrono>
#include <exception>

namespace {

/** "ctv_{microseconds of the clock modulo 10^6}_{address modulo 10^4}": differs between grids. */
QString make_view_id(const void *address)
{
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
    return QStringLiteral("ctv_%1_%2").arg(micros % 1000000).arg(reinterpret_cast<quintptr>(address) % 10000);
}

/**
 * Makes a pane's scroll bar and the grid's drive each other. A pane's viewport can be a few pixels
 * shorter or narrower than the grid's, so its range may reach one step further: when the grid cannot
 * follow, the pane is put back where the grid stopped, so the two never drift apart.
 */
void link_scroll_bars(QScrollBar *grid_bar, QScrollBar *pane_bar)
{
    QObject::connect(grid_bar, &QAbstractSlider::valueChanged, pane_bar, &QAbstractSlider::setValue);
    QObject::connect(pane_bar, &QAbstractSlider::valueChanged, grid_bar, [grid_bar, pane_bar](int value) {
        grid_bar->setValue(value);
        if (grid_bar->value() != value)
            pane_bar->setValue(grid_bar->value());
    });
}

} // namespace

CleanTableView::CleanTableView(QWidget *parent) : QTableView(parent)
{
    // The store, the colour maps and every member with a plain initial value are set up by their
    // initialisers, in declaration order, before this body runs.
    _view_id = make_view_id(this);

    _base_delegate = new NoHoverDelegate(this);
    setItemDelegate(_base_delegate);

    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);

    frozen_column_view = new OverlayTableView(this);
    _configure_pane(frozen_column_view, true);
    frozen_row_view = new OverlayTableView(this);
    _configure_pane(frozen_row_view, false);

    setHorizontalHeader(new CustomHeaderView(Qt::Horizontal, this));
    setVerticalHeader(new CustomHeaderView(Qt::Vertical, this));

    // The panes must lie above the viewport and the headers created before them; the first-row pane
    // ends on top.
    frozen_column_view->raise();
    frozen_row_view->raise();

    _link_scroll_bars();

    connect(horizontalHeader(), &QHeaderView::sectionResized, this,
            &CleanTableView::_update_frozen_views_column_width);
    connect(verticalHeader(), &QHeaderView::sectionResized, this,
            &CleanTableView::_update_frozen_column_row_height);
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, &CleanTableView::_sync_header_heights);
    connect(verticalHeader(), &QHeaderView::sectionResized, this, &CleanTableView::_sync_header_heights);

    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, &CleanTableView::show_context_menu);

    setSelectionBehavior(QAbstractItemView::SelectItems);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    // The frozen pane covers the first column strip of the viewport; scrolling by whole columns would
    // leave whichever column comes first hidden under it, and the left-arrow correction works in pixels.
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);

    // Connected before anyone else can connect, so the grid's own selection runs before the window's.
    connect(this, &CleanTableView::select_column_requested, this, &CleanTableView::select_column);
    connect(this, &CleanTableView::select_row_requested, this, &CleanTableView::select_row);

    viewport()->setMouseTracking(true);
    viewport()->installEventFilter(this);

    // setItemDelegate connected the delegate's commitData and closeEditor to the view's own handlers
    // first; these run after them.
    connect(_base_delegate, &QAbstractItemDelegate::commitData, this, &CleanTableView::_on_delegate_commit);
    connect(_base_delegate, &QAbstractItemDelegate::closeEditor, this, &CleanTableView::_on_delegate_close);
}

CleanTableView::~CleanTableView() = default;

void CleanTableView::_configure_pane(OverlayTableView *pane, bool custom_header)
{
    // Every cell painter of the widget belongs to the grid, the panes' included.
    pane->setItemDelegate(new NoHoverDelegate(this));
    pane->setFocusPolicy(Qt::NoFocus);
    pane->setEditTriggers(QAbstractItemView::NoEditTriggers);
    pane->verticalHeader()->hide();
    if (custom_header) {
        auto *header = new CustomHeaderView(Qt::Horizontal, pane);
        pane->setHorizontalHeader(header);
        header->setSectionResizeMode(QHeaderView::Fixed);
    }
    // Never shown, the scroll bars still hold the pane's scroll position, which is linked to the grid's.
    pane->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    pane->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The scroll bars are linked by value, so a pane must count in the grid's units.
    pane->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    pane->hide();
}

void CleanTableView::_link_scroll_bars()
{
    link_scroll_bars(verticalScrollBar(), frozen_column_view->verticalScrollBar());
    link_scroll_bars(horizontalScrollBar(), frozen_row_view->horizontalScrollBar());
}

void CleanTableView::setModel(QAbstractItemModel *model)
{
    QTableView::setModel(model);
    if (!model)
        return;

    for (OverlayTableView *pane : {frozen_column_view, frozen_row_view}) {
        pane->setModel(model);
        pane->setSelectionModel(selectionModel());
    }

    if (!_selection_conn_made && selectionModel()) {
        connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
                &CleanTableView::_on_current_changed);
        _selection_conn_made = true;
    }

    for (OverlayTableView *pane : {frozen_column_view, frozen_row_view}) {
        pane->viewport()->setMouseTracking(true);
        pane->viewport()->installEventFilter(this);
    }

    frozen_column_view->setOverlayCallback([this](QPainter &painter) { _draw_row_guide(painter); });
    frozen_row_view->setOverlayCallback([this](QPainter &painter) { _draw_column_guide(painter); });

    // A new model, or sections added to it, come up visible in the panes' headers. Connected after the
    // panes took the model, so their headers have counted the new sections when this runs.
    connect(model, &QAbstractItemModel::columnsInserted, this, &CleanTableView::_keep_panes_to_first_sections,
            Qt::UniqueConnection);
    connect(model, &QAbstractItemModel::rowsInserted, this, &CleanTableView::_keep_panes_to_first_sections,
            Qt::UniqueConnection);
    connect(model, &QAbstractItemModel::columnsMoved, this, &CleanTableView::_keep_panes_to_first_sections,
            Qt::UniqueConnection);
    connect(model, &QAbstractItemModel::rowsMoved, this, &CleanTableView::_keep_panes_to_first_sections,
            Qt::UniqueConnection);
    connect(model, &QAbstractItemModel::modelReset, this, &CleanTableView::_keep_panes_to_first_sections,
            Qt::UniqueConnection);
    connect(model, &QAbstractItemModel::layoutChanged, this, &CleanTableView::_keep_panes_to_first_sections,
            Qt::UniqueConnection);
    _keep_panes_to_first_sections();
}

void CleanTableView::_keep_panes_to_first_sections()
{
    QAbstractItemModel *current = model();
    if (!current)
        return;
    if (!frozen_column_view->isHidden()) {
        const int columns = current->columnCount(rootIndex());
        for (int column = 1; column < columns; ++column)
            frozen_column_view->setColumnHidden(column, true);
        frozen_column_view->setColumnHidden(0, false);
    }
    if (!frozen_row_view->isHidden()) {
        const int rows = current->rowCount(rootIndex());
        for (int row = 1; row < rows; ++row)
            frozen_row_view->setRowHidden(row, true);
        frozen_row_view->setRowHidden(0, false);
    }
}

void CleanTableView::set_first_column_frozen(bool frozen)
{
    QAbstractItemModel *current = model();
    if (!current || current->columnCount(rootIndex()) == 0)
        frozen = false;

    _frozen_column_width = frozen ? columnWidth(0) : 0;
    frozen_column_view->setVisible(frozen);

    if (frozen) {
        const int columns = current->columnCount(rootIndex());
        for (int column = 1; column < columns; ++column)
            frozen_column_view->setColumnHidden(column, true);
        frozen_column_view->setColumnHidden(0, false);
        frozen_column_view->setColumnWidth(0, columnWidth(0));
        const int rows = current->rowCount(rootIndex());
        for (int row = 0; row < rows; ++row) {
            const int height = rowHeight(row);
            if (frozen_column_view->rowHeight(row) != height)
                frozen_column_view->setRowHeight(row, height);
        }
        _sync_header_heights();
    }
    _update_geometries();
}

void CleanTableView::set_first_row_frozen(bool frozen)
{
    QAbstractItemModel *current = model();
    if (!current || current->rowCount(rootIndex()) == 0)
        frozen = false;

    _frozen_row_height = frozen ? rowHeight(0) : 0;
    frozen_row_view->setVisible(frozen);

    if (frozen) {
        const int rows = current->rowCount(rootIndex());
        for (int row = 1; row < rows; ++row)
            frozen_row_view->setRowHidden(row, true);
        frozen_row_view->setRowHidden(0, false);
        frozen_row_view->setRowHeight(0, rowHeight(0));
        const int columns = current->columnCount(rootIndex());
        for (int column = 0; column < columns; ++column) {
            const int width = columnWidth(column);
            if (frozen_row_view->columnWidth(column) != width)
                frozen_row_view->setColumnWidth(column, width);
        }
        _sync_header_heights();
    }
    _update_geometries();
}

void CleanTableView::_update_geometries()
{
    // "Shown" here is the pane's own state (frozen or not), which holds also while the grid itself is
    // not on screen, e.g. in a tab that is not current.
    const int frame = frameWidth();
    if (!frozen_row_view->isHidden()) {
        frozen_row_view->setGeometry(frame + verticalHeader()->width() + _frozen_column_width, frame,
                                     viewport()->width(), _frozen_row_height);
    }
    if (!frozen_column_view->isHidden()) {
        const int row_numbers = verticalHeader()->isHidden() ? 0 : verticalHeader()->width();
        frozen_column_view->setGeometry(frame + row_numbers, 0, _frozen_column_width,
                                        viewport()->height() + horizontalHeader()->height());
    }
}

void CleanTableView::_update_frozen_views_column_width(int logicalIndex, int oldSize, int newSize)
{
    if (!frozen_row_view->isHidden())
        frozen_row_view->setColumnWidth(logicalIndex, newSize);
    if (!frozen_column_view->isHidden() && logicalIndex == 0) {
        frozen_column_view->setColumnWidth(0, newSize);
        if (oldSize != newSize) {
            _frozen_column_width = newSize;
            _update_geometries();
        }
    }
}

void CleanTableView::_update_frozen_column_row_height(int logicalIndex, int oldSize, int newSize)
{
    if (!frozen_column_view->isHidden())
        frozen_column_view->setRowHeight(logicalIndex, newSize);
    if (!frozen_row_view->isHidden() && logicalIndex == 0) {
        frozen_row_view->setRowHeight(0, newSize);
        if (oldSize != newSize) {
            _frozen_row_height = newSize;
            _update_geometries();
        }
    }
}

void CleanTableView::_sync_header_heights()
{
    const int height = horizontalHeader()->height();
    frozen_column_view->horizontalHeader()->setFixedHeight(height);
    frozen_row_view->horizontalHeader()->setFixedHeight(height);
    _update_geometries();
}

void CleanTableView::resizeEvent(QResizeEvent *event)
{
    QTableView::resizeEvent(event);
    _update_geometries();
}

QModelIndex CleanTableView::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers)
{
    const QModelIndex next = QTableView::moveCursor(cursorAction, modifiers);
    // The table view would consider a cell under the first-column pane visible and not scroll to it.
    if (cursorAction == QAbstractItemView::MoveLeft && next.isValid() && next.column() > 0) {
        const QRect rect = visualRect(next);
        if (rect.left() < _frozen_column_width)
            horizontalScrollBar()->setValue(horizontalScrollBar()->value() + rect.left() -
                                            _frozen_column_width);
    }
    return next;
}

void CleanTableView::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        // An open editor is left to the item view: making another cell current below commits it into
        // the cell it was opened on and closes it.
        const QModelIndex current = currentIndex();
        QAbstractItemModel *current_model = model();
        if (current.isValid() && current_model &&
            current.row() + 1 < current_model->rowCount(current.parent())) {
            const QModelIndex below =
                current_model->index(current.row() + 1, current.column(), current.parent());
            setCurrentIndex(below);
            if (event->modifiers() == Qt::NoModifier && selectionModel())
                selectionModel()->select(below, QItemSelectionModel::ClearAndSelect);
        }
        event->accept();
        return;
    }
    if (key == Qt::Key_R && event->modifiers().testFlag(Qt::ControlModifier)) {
        const QModelIndex current = currentIndex();
        if (current.isValid())
            emit select_column_requested(current.column());
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

void CleanTableView::select_column(int column)
{
    QAbstractItemModel *current = model();
    if (!current || !selectionModel())
        return;
    const int rows = current->rowCount(rootIndex());
    if (rows == 0 || column < 0 || column >= current->columnCount(rootIndex()))
        return;
    const QItemSelection cells(current->index(0, column, rootIndex()),
                               current->index(rows - 1, column, rootIndex()));
    selectionModel()->select(cells, QItemSelectionModel::Select);
}

void CleanTableView::select_row(int row)
{
    QAbstractItemModel *current = model();
    if (!current || !selectionModel())
        return;
    const int columns = current->columnCount(rootIndex());
    if (columns == 0 || row < 0 || row >= current->rowCount(rootIndex()))
        return;
    const QItemSelection cells(current->index(row, 0, rootIndex()),
                               current->index(row, columns - 1, rootIndex()));
    selectionModel()->select(cells, QItemSelectionModel::Select);
}

void CleanTableView::show_context_menu(const QPoint &position)
{
    Q_UNUSED(position);
}

void CleanTableView::_update_all_viewports()
{
    QWidget *surfaces[] = {
        viewport(),
        frozen_column_view ? frozen_column_view->viewport() : nullptr,
        frozen_row_view ? frozen_row_view->viewport() : nullptr,
        horizontalHeader() ? horizontalHeader()->viewport() : nullptr,
        frozen_column_view ? frozen_column_view->horizontalHeader()->viewport() : nullptr,
        frozen_row_view ? frozen_row_view->horizontalHeader()->viewport() : nullptr,
    };
    for (QWidget *surface : surfaces) {
        if (surface)
            surface->update();
    }
}

void CleanTableView::_repaint_guides()
{
    viewport()->update();
    frozen_column_view->viewport()->update();
    frozen_row_view->viewport()->update();
}

bool CleanTableView::_is_debug_enabled()
{
    try {
        const ordered_json value = config_manager.get_setting(QStringLiteral("debug_mode_enabled"), false);
        return value.is_boolean() && value.get<bool>();
    } catch (...) {
        return false;
    }
}

void CleanTableView::temporarily_disable_editing(int ms)
{
    if (_saved_edit_triggers)
        return;
    _saved_edit_triggers = editTriggers();
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Parented to the grid: a grid destroyed during the hold takes the pending restore with it.
    QTimer::singleShot(ms, this, &CleanTableView::_restore_edit_triggers);
}

void CleanTableView::_restore_edit_triggers()
{
    if (!_saved_edit_triggers)
        return;
    setEditTriggers(*_saved_edit_triggers);
    _saved_edit_triggers.reset();
}

void CleanTableView::setCrosshairGuidesEnabled(bool enabled)
{
    _show_crosshair_guides = enabled;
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

void CleanTableView::_on_delegate_commit(QWidget *editor)
{
    Q_UNUSED(editor);
}

void CleanTableView::_on_delegate_close(QWidget *editor, QAbstractItemDelegate::EndEditHint hint)
{
    Q_UNUSED(editor);
    Q_UNUSED(hint);
}
