#include "custom_widgets/clean_table_view.h"

#include "custom_widgets/custom_header_view.h"
#include "custom_widgets/no_hover_delegate.h"
#include "custom_widgets/overlay_table_view.h"
#include "custom_widgets/prompter.h"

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

    // A printable key starts editing with itself as the new text, as in a spreadsheet.
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed);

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
    // A right-click on a pane's cell opens the grid's menu for that cell, acting on the shared selection.
    pane->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(pane, &QWidget::customContextMenuRequested, this, [this, pane](const QPoint &position) {
        _exec_context_menu(pane->indexAt(position), pane->viewport()->mapToGlobal(position));
    });
    if (custom_header) {
        auto *header = new CustomHeaderView(Qt::Horizontal, pane);
        pane->setHorizontalHeader(header);
        header->setSectionResizeMode(QHeaderView::Fixed);
        // Without a frame of its own the pane's viewport is exactly as tall as the grid's, so both
        // scroll to the same offset also at the end of the table, where it depends on that height.
        pane->setFrameShape(QFrame::NoFrame);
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

    // The colour maps are keyed by column position: every change of the columns moves the colours back
    // onto the columns that bear the names.
    rebuild_column_color_map_from_config();
    for (auto signal : {&QAbstractItemModel::columnsInserted, &QAbstractItemModel::columnsRemoved})
        connect(model, signal, this, &CleanTableView::rebuild_column_color_map_from_config,
                Qt::UniqueConnection);
    connect(model, &QAbstractItemModel::columnsMoved, this,
            &CleanTableView::rebuild_column_color_map_from_config, Qt::UniqueConnection);
    connect(model, &QAbstractItemModel::modelReset, this,
            &CleanTableView::rebuild_column_color_map_from_config, Qt::UniqueConnection);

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
        // The frozen first column is never hidden: the pane shows it over the grid's own.
        show_column_in_view(0);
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
        frozen_column_view->setGeometry(frame + row_numbers, frame, _frozen_column_width,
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

void CleanTableView::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_R && event->modifiers().testFlag(Qt::ControlModifier)) {
        // Ctrl+R selects the current cell's column, Ctrl+Shift+R its row, as the context menu shows.
        if (const QModelIndex current = currentIndex(); current.isValid()) {
            if (event->modifiers().testFlag(Qt::ShiftModifier))
                emit select_row_requested(current.row());
            else
                emit select_column_requested(current.column());
        }
        event->accept();
        return;
    }
    if (_hold_typed_key(event)) {
        event->accept();
        return;
    }
    if (_handle_navigation_key(event)) {
        event->accept();
        return;
    }
    // Backspace on a cell empties it into a new editor, as in a spreadsheet.
    if (event->key() == Qt::Key_Backspace && !(event->modifiers() & ~Qt::KeypadModifier) &&
        state() != EditingState && currentIndex().isValid() && edit(currentIndex(), AnyKeyPressed, event)) {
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
