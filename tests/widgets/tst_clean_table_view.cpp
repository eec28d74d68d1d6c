/*
 * Checks a table view whose first column can be frozen: a second, overlaid view then shows column
 * 0 while the grid scrolls beneath it. The tests build a grid, show it, freeze the column, act on
 * one of the two views and compare the other with it, in widths, scroll values, selection or
 * painted pixels. Both views share one model and one selection model, so a click in the pane has
 * to show up in the grid. Keyboard moves, header clicks, whole-row and whole-column selection, the
 * timed editing hold and the debug setting are tested as well. The debug setting comes from
 * config.json in the working directory, which is therefore a scratch directory, emptied of that
 * file after each test row.
 */
#include "custom_widgets/clean_table_view.h"
#include "custom_widgets/custom_header_view.h"
#include "custom_widgets/overlay_table_view.h"

#include "grid_fixture.h"
#include "test_support.h"

#include <QDir>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QWheelEvent>
#include <QtTest>

#include <memory>

using namespace Qt::StringLiterals;
using namespace grid_fixture;

namespace {

/** Where the first-column pane belongs, in grid coordinates. */
QRect expected_column_pane_rect(CleanTableView *view)
{
    // Asks isHidden(), not isVisible(): only an explicit hide counts, so the answer does not
    // depend on the window being on screen. The height is viewport plus column header, which
    // leaves a horizontal scroll bar uncovered. With a frame of 1, row numbers 30 wide and a
    // frozen width of 90, the pane starts at (31, 1) and is 90 wide.
    const int frame = view->frameWidth();
    const int row_numbers = view->verticalHeader()->isHidden() ? 0 : view->verticalHeader()->width();
    return {frame + row_numbers, frame, view->_frozen_column_width,
            view->viewport()->height() + view->horizontalHeader()->height()};
}

} // namespace

// Qt Test runs initTestCase() once, and init() and cleanup() around every data row. A slot ending
// in _data supplies the rows for the slot of the same name, so the two names must be kept in step,
// as must the column names and types that QFETCH reads back.
class TestCleanTableView : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void freezing_first_column_data();
    void freezing_first_column();
    void freezing_without_columns_data();
    void freezing_without_columns();
    void pane_keeps_to_first_column_when_columns_are_added();
    void pane_follows_column_and_row_resizes();
    void pane_follows_row_number_width();
    void scrolling_is_linked_both_ways();
    void return_moves_down_data();
    void return_moves_down();
    void return_in_editor_writes_the_edited_cell();
    void ctrl_r_requests_current_column_data();
    void ctrl_r_requests_current_column();
    void whole_column_and_row_are_added_data();
    void whole_column_and_row_are_added();
    void left_arrow_scrolls_column_out_from_under_pane_data();
    void left_arrow_scrolls_column_out_from_under_pane();
    void clicking_pane_selects_grid_cell_without_editor();
    void clicking_pane_keeps_the_grid_scrolled_data();
    void clicking_pane_keeps_the_grid_scrolled();
    void pane_shows_first_column_over_scrolled_grid();
    void pane_draws_row_guide_data();
    void pane_draws_row_guide();
    void header_right_click_reports_section_data();
    void header_right_click_reports_section();
    void header_click_selects_column();
    void editing_hold_is_not_extended();
    void debug_setting_data();
    void debug_setting();

private:
    // Lives as long as the test object, because the process's working directory points into it
    // from initTestCase() on.
    ScratchDir workdir_;
};

void TestCleanTableView::init()
{
    fail_on_qt_warnings();
}

void TestCleanTableView::initTestCase()
{
    // Every grid reads config.json from the working directory.
    QVERIFY(QDir::setCurrent(workdir_.path()));
}

// Runs after each data row, so a config.json written for one row of debug_setting() cannot reach
// the next test. When there is no file the removal just fails, and that result is ignored on
// purpose.
void TestCleanTableView::cleanup()
{
    QFile::remove(workdir_.file(u"config.json"_s));
}

void TestCleanTableView::freezing_first_column_data()
{
    QTest::addColumn<bool>("row_numbers_shown");
    QTest::addColumn<bool>("frozen_before_shown");
    QTest::newRow("row numbers shown") << true << false;
    QTest::newRow("row numbers hidden") << false << false;
    // Freezing before the first show means the pane is set up before the grid has its final
    // layout, so its place has to be corrected once the grid is shown.
    QTest::newRow("frozen before the grid is shown") << true << true;
}

void TestCleanTableView::freezing_first_column()
{
    QFETCH(bool, row_numbers_shown);
    QFETCH(bool, frozen_before_shown);

    Grid grid = make_grid(50, 8);
    // The grid object owns the view; this raw pointer is valid only while `grid` is in scope.
    ProbeView *view = grid.view.get();
    // Sizes are changed before freezing, so the pane has to take over sizes that already exist and
    // cannot rely on resize signals alone. Rows 3 and 17 get heights of their own so that the row
    // comparison below does not pass on equal defaults.
    view->setColumnWidth(0, 90);
    view->setRowHeight(3, 41);
    view->setRowHeight(17, 12);
    if (!row_numbers_shown)
        view->verticalHeader()->hide();

    if (frozen_before_shown)
        view->set_first_column_frozen(true);
    QVERIFY(show_and_wait(view));
    if (!frozen_before_shown)
        view->set_first_column_frozen(true);
    // Lets pending layout events run before any geometry is read.
    QCoreApplication::processEvents();

    OverlayTableView *pane = view->frozen_column_view;
    QVERIFY(pane->isVisible());
    QVERIFY(view->frozen_row_view->isHidden());
    // Sharing the selection model is what makes a click in the pane move the grid's current cell;
    // with a selection model of its own the pane would highlight cells the grid knows nothing of.
    QCOMPARE(pane->model(), view->model());
    QCOMPARE(pane->selectionModel(), view->selectionModel());

    QCOMPARE(view->_frozen_column_width, 90);
    QCOMPARE(pane->columnWidth(0), 90);
    QVERIFY(!pane->isColumnHidden(0));
    // The pane is a table view on the full model and shows column 0 alone because columns 1 to 7
    // are hidden in it.
    for (int column = 1; column < 8; ++column)
        QVERIFY2(pane->isColumnHidden(column), qPrintable(u"column %1 shown in the pane"_s.arg(column)));
    for (int row = 0; row < 50; ++row)
        QCOMPARE(pane->rowHeight(row), view->rowHeight(row));

    QCOMPARE(pane->horizontalHeader()->height(), view->horizontalHeader()->height());
    QCOMPARE(pane->geometry(), expected_column_pane_rect(view));
    // The pane's header stands where the grid's is, and its first row where the grid's first row is.
    QCOMPARE(pane->viewport()->mapTo(view, QPoint(0, 0)).y(),
             view->viewport()->mapTo(view, QPoint(0, 0)).y());

    // Unfreezing must also bring the width back to 0, since other geometry, such as where a column
    // counts as covered, is measured from it.
    view->set_first_column_frozen(false);
    QVERIFY(pane->isHidden());
    QCOMPARE(view->_frozen_column_width, 0);
}

void TestCleanTableView::freezing_without_columns_data()
{
    QTest::addColumn<bool>("with_model");
    QTest::newRow("model without columns") << true;
    QTest::newRow("no model") << false;
}

void TestCleanTableView::freezing_without_columns()
{
    QFETCH(bool, with_model);

    // Five rows but no columns, so there is no first column to freeze. Declared before the view so
    // that it is destroyed after it.
    QStandardItemModel model(5, 0);
    CleanTableView view;
    if (with_model)
        view.setModel(&model);
    view.resize(300, 200);
    QVERIFY(show_and_wait(&view));
    const QRect before = view.frozen_column_view->geometry();

    view.set_first_column_frozen(true);
    // Called directly to show that a geometry update with nothing to freeze leaves the pane's
    // rectangle alone, with a model or without one.
    view._update_geometries();

    QVERIFY(view.frozen_column_view->isHidden());
    QCOMPARE(view._frozen_column_width, 0);
    QCOMPARE(view.frozen_column_view->geometry(), before);
}

void TestCleanTableView::pane_keeps_to_first_column_when_columns_are_added()
{
    Grid grid = make_grid(10, 4);
    QVERIFY(show_and_wait(grid.view.get()));
    grid.view->set_first_column_frozen(true);
    OverlayTableView *pane = grid.view->frozen_column_view;

    // One column goes in the middle, one in front of the frozen column and one at the end: 4 + 3 =
    // 7. The insertion at 0 is the hard case: the old first column becomes column 1 and has to be
    // hidden, while the new column 0 has to be the one shown. No events are processed in between,
    // so the pane must react to the model's signals at once.
    grid.model->insertColumn(2);
    grid.model->insertColumn(0);
    grid.model->appendColumn({});

    QCOMPARE(grid.model->columnCount(), 7);
    QVERIFY(!pane->isColumnHidden(0));
    for (int column = 1; column < 7; ++column)
        QVERIFY2(pane->isColumnHidden(column), qPrintable(u"column %1 shown in the pane"_s.arg(column)));
}

void TestCleanTableView::pane_follows_column_and_row_resizes()
{
    Grid grid = make_grid(30, 6);
    ProbeView *view = grid.view.get();
    QVERIFY(show_and_wait(view));
    view->set_first_column_frozen(true);
    OverlayTableView *pane = view->frozen_column_view;
    // Kept to show that a wider first column changes the pane's width and nothing else about its
    // place.
    const QPoint origin = pane->pos();
    const int pane_height = pane->height();

    view->setColumnWidth(0, 140);
    QCOMPARE(view->_frozen_column_width, 140);
    QCOMPARE(pane->columnWidth(0), 140);
    QCOMPARE(pane->width(), 140);
    QCOMPARE(pane->pos(), origin);
    QCOMPARE(pane->height(), pane_height);

    // A column other than the first must not touch the frozen width.
    view->setColumnWidth(3, 200);
    QCOMPARE(view->_frozen_column_width, 140);
    QCOMPARE(pane->width(), 140);

    view->setRowHeight(4, 45);
    QCOMPARE(pane->rowHeight(4), 45);
    // Row 5 starts where row 4 ends, so equal tops show that the new height of row 4 moved the
    // rows below it by the same amount in both views.
    QCOMPARE(pane->visualRect(grid.at(5, 0)).top(), view->visualRect(grid.at(5, 0)).top());
}

void TestCleanTableView::pane_follows_row_number_width()
{
    Grid grid = make_grid(9, 3);
    ProbeView *view = grid.view.get();
    QVERIFY(show_and_wait(view));
    view->set_first_column_frozen(true);
    const int narrow = view->verticalHeader()->width();

    // Takes the grid from 9 rows to 1,000, whose longer labels need a wider row header. The header
    // and then the pane may adjust only once events run, hence the QTRY checks.
    grid.model->insertRows(9, 991);
    QTRY_VERIFY(view->verticalHeader()->width() > narrow);
    QTRY_COMPARE(view->frozen_column_view->geometry(), expected_column_pane_rect(view));
}

void TestCleanTableView::scrolling_is_linked_both_ways()
{
    Grid grid = make_grid(200, 5);
    ProbeView *view = grid.view.get();
    QVERIFY(show_and_wait(view));
    view->set_first_column_frozen(true);
    OverlayTableView *pane = view->frozen_column_view;
    QCoreApplication::processEvents();
    QCOMPARE(view->verticalScrollBar()->value(), 0);

    const QPoint inside = pane->visualRect(grid.at(1, 0)).center();
    // An angle delta of -120 is one wheel notch downwards. The event goes to the pane's viewport,
    // since that is the widget of a scroll area which receives wheel input.
    QWheelEvent wheel(inside, pane->viewport()->mapToGlobal(inside), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(pane->viewport(), &wheel);
    QVERIFY(view->verticalScrollBar()->value() > 0);
    QCOMPARE(pane->verticalScrollBar()->value(), view->verticalScrollBar()->value());
    // Equal scroll values alone would not prove equal rows if the two views differed in range or
    // row height, so the row at the top edge is compared too.
    QCOMPARE(pane->rowAt(0), view->rowAt(0));

    // Now the other direction, grid to pane. The scroll bar limits the sum to its maximum, so the
    // step cannot overshoot.
    view->verticalScrollBar()->setValue(view->verticalScrollBar()->value() + 40);
    QCOMPARE(pane->verticalScrollBar()->value(), view->verticalScrollBar()->value());
    QCOMPARE(pane->rowAt(0), view->rowAt(0));

    // At the very end the pane may reach further than the grid; it is held where the grid stops.
    pane->verticalScrollBar()->setValue(pane->verticalScrollBar()->maximum());
    QCOMPARE(pane->verticalScrollBar()->value(), view->verticalScrollBar()->value());
    QCOMPARE(view->verticalScrollBar()->value(), view->verticalScrollBar()->maximum());
}

void TestCleanTableView::return_moves_down_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("start_row");
    QTest::addColumn<int>("expected_row");
    QTest::newRow("return") << int(Qt::Key_Return) << 3 << 4;
    QTest::newRow("enter") << int(Qt::Key_Enter) << 3 << 4;
    // The grid has ten rows, so row 9 is the last and there is nowhere to move to.
    QTest::newRow("return on the last row") << int(Qt::Key_Return) << 9 << 9;
    QTest::newRow("enter on the last row") << int(Qt::Key_Enter) << 9 << 9;
}

void TestCleanTableView::return_moves_down()
{
    QFETCH(int, key);
    QFETCH(int, start_row);
    QFETCH(int, expected_row);

    Grid grid = make_grid(10, 4);
    ProbeView *view = grid.view.get();
    QVERIFY(show_and_wait(view));
    view->setCurrentIndex(grid.at(start_row, 2));
    // Selects something besides the current cell, so the two outcomes can be told apart. From row
    // 3 the move to (4, 2) replaces the selection with that one cell; from row 9 nothing moves and
    // column 1 must remain selected.
    view->select_column(1);
    const QModelIndexList before = view->selectionModel()->selectedIndexes();

    QTest::keyClick(view, Qt::Key(key));

    QCOMPARE(view->currentIndex(), grid.at(expected_row, 2));
    if (expected_row != start_row)
        QCOMPARE(view->selectionModel()->selectedIndexes(), QModelIndexList{grid.at(expected_row, 2)});
    else
        QCOMPARE(view->selectionModel()->selectedIndexes(), before);
}

void TestCleanTableView::return_in_editor_writes_the_edited_cell()
{
    Grid grid = make_grid(10, 4);
    ProbeView *view = grid.view.get();
    QVERIFY(show_and_wait(view));
    view->activateWindow();
    view->setCurrentIndex(grid.at(4, 2));
    view->edit(grid.at(4, 2));
    QVERIFY(view->editing());
    // An item view makes its editors children of its viewport, which is where this one is looked
    // for.
    auto *editor = view->viewport()->findChild<QLineEdit *>();
    QVERIFY(editor);
    // Attached after the editor opens, so that it counts only the writes caused by Return.
    QSignalSpy changes(grid.model.get(), &QStandardItemModel::itemChanged);

    editor->selectAll();
    QTest::keyClicks(editor, u"42"_s);
    QTest::keyClick(editor, Qt::Key_Return);

    // The item delegate may commit on a queued call after the key press, so the new text is waited
    // for.
    QTRY_COMPARE(grid.model->item(4, 2)->text(), u"42"_s);
    // Return both commits and moves down to row 5. If the move came first and the text were
    // written to the then current cell, "42" would land here.
    QCOMPARE(grid.model->item(5, 2)->text(), u"r5c2"_s);
    QCOMPARE(view->currentIndex(), grid.at(5, 2));
    QVERIFY(!view->editing());
    // One commit and no more: a second write of the same text would leave the cell looking right
    // but still be counted.
    QCOMPARE(changes.count(), 1);
}

void TestCleanTableView::ctrl_r_requests_current_column_data()
{
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("with_current");
    QTest::newRow("ctrl") << int(Qt::ControlModifier) << true;
    QTest::newRow("ctrl shift") << int(Qt::ControlModifier | Qt::ShiftModifier) << true;
    QTest::newRow("ctrl without current cell") << int(Qt::ControlModifier) << false;
    QTest::newRow("ctrl shift without current cell") << int(Qt::ControlModifier | Qt::ShiftModifier) << false;
}

void TestCleanTableView::ctrl_r_requests_current_column()
{
    QFETCH(int, modifiers);
    QFETCH(bool, with_current);
    // Ctrl+Shift+R selects the row, as the context menu's "Select Row" shows.
    const bool row = modifiers & Qt::ShiftModifier;

    Grid grid = make_grid(6, 5);
    ProbeView *view = grid.view.get();
    QVERIFY(show_and_wait(view));
    // clear() drops the current index as well as the selection, so the rows without a current cell
    // really have none.
    view->selectionModel()->clear();
    if (with_current)
        view->setCurrentIndex(grid.at(2, 3));
    QSignalSpy column_requests(view, &CleanTableView::select_column_requested);
    QSignalSpy row_requests(view, &CleanTableView::select_row_requested);

    QTest::keyClick(view, Qt::Key_R, Qt::KeyboardModifiers(modifiers));

    if (with_current) {
        QCOMPARE(column_requests.count(), row ? 0 : 1);
        QCOMPARE(row_requests.count(), row ? 1 : 0);
        // Reads the first argument of the first emission: for the cell (2, 3) that is row 2 with
        // Shift held and column 3 without.
        QCOMPARE((row ? row_requests : column_requests).at(0).at(0).toInt(), row ? 2 : 3);
        // The grid's own selection runs on the request: the whole column (row) is selected, the cell stays
        // current.
        QCOMPARE(view->selectionModel()->selectedIndexes().size(), row ? 5 : 6);
        // The grid has 6 rows and 5 columns, so a full row is 5 cells and a full column 6. The
        // current cell (2, 3) lies in both and adds nothing to the count.
        QVERIFY(row ? view->selectionModel()->isRowSelected(2, QModelIndex())
                    : view->selectionModel()->isColumnSelected(3, QModelIndex()));
        QCOMPARE(view->currentIndex(), grid.at(2, 3));
    } else {
        QCOMPARE(column_requests.count() + row_requests.count(), 0);
        QVERIFY(!view->selectionModel()->hasSelection());
    }
}

void TestCleanTableView::whole_column_and_row_are_added_data()
{
    QTest::addColumn<bool>("column");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("expected_added");
    QTest::newRow("column") << true << 7 << 5 << 7;
    QTest::newRow("row") << false << 7 << 5 << 5;
    QTest::newRow("column of a model without rows") << true << 0 << 5 << 0;
    QTest::newRow("row of a model without columns") << false << 7 << 0 << 0;
}

void TestCleanTableView::whole_column_and_row_are_added()
{
    QFETCH(bool, column);
    QFETCH(int, rows);
    QFETCH(int, columns);
    QFETCH(int, expected_added);

    Grid grid = make_grid(rows, columns);
    ProbeView *view = grid.view.get();
    QItemSelectionModel *selection = view->selectionModel();
    // A model without rows or columns has no cell to point at. Otherwise (1, 1) and (5, 4) are
    // used because neither lies in row 2 or column 2: the cells added later are then all new, and
    // the sum of `before` and `expected_added` is exact.
    if (rows > 0 && columns > 0) {
        view->setCurrentIndex(grid.at(1, 1));
        selection->select(grid.at(5, 4), QItemSelectionModel::Select);
    }
    const QModelIndexList before = selection->selectedIndexes();
    const QModelIndex current = view->currentIndex();

    if (column)
        view->select_column(2);
    else
        view->select_row(2);

    // The call adds to the selection; cells selected earlier must survive it.
    for (const QModelIndex &index : before)
        QVERIFY(selection->isSelected(index));
    QCOMPARE(view->currentIndex(), current);
    QCOMPARE(selection->selectedIndexes().size(), before.size() + expected_added);
    if (expected_added > 0) {
        if (column)
            QVERIFY(selection->isColumnSelected(2, QModelIndex()));
        else
            QVERIFY(selection->isRowSelected(2, QModelIndex()));
    }
}

void TestCleanTableView::left_arrow_scrolls_column_out_from_under_pane_data()
{
    QTest::addColumn<int>("scroll_mode");
    QTest::newRow("scrolling by columns") << int(QAbstractItemView::ScrollPerItem);
    QTest::newRow("scrolling by pixels") << int(QAbstractItemView::ScrollPerPixel);
}

void TestCleanTableView::left_arrow_scrolls_column_out_from_under_pane()
{
    QFETCH(int, scroll_mode);

    Grid grid = make_grid(10, 12, {500, 300});
    ProbeView *view = grid.view.get();
    view->setHorizontalScrollMode(QAbstractItemView::ScrollMode(scroll_mode));
    // Column 1 has to be wider than the pane. When scrolling by columns it can only start at the
    // pane's left edge, and at 100 wide it would span 0 to 99 and be covered entirely; at 150 it
    // reaches 149 and sticks out.
    for (int column = 0; column < 12; ++column)
        view->setColumnWidth(column, column == 1 ? 150 : 100);
    QVERIFY(show_and_wait(view));
    view->set_first_column_frozen(true);
    QCOMPARE(view->_frozen_column_width, 100);

    view->setCurrentIndex(grid.at(3, 2));
    // Column 1 starts under the pane and ends right of it.
    view->horizontalScrollBar()->setValue(scroll_mode == QAbstractItemView::ScrollPerItem ? 1 : 60);
    // By columns, a value of 1 puts column 1 at 0 to 149. By pixels, a value of 60 puts it at 40
    // to 189. Either way the pane, 0 to 99, covers only its beginning, a state in which the column
    // is partly visible and could be taken for needing no scroll.
    const QRect under = view->visualRect(grid.at(3, 1));
    QVERIFY(under.left() < view->_frozen_column_width);
    QVERIFY(under.right() >= view->_frozen_column_width);

    QTest::keyClick(view, Qt::Key_Left);

    QCOMPARE(view->currentIndex(), grid.at(3, 1));
    const QRect moved = view->visualRect(grid.at(3, 1));
    // Column 0 is 100 wide, so with the grid scrolled fully back column 1 starts at 100, exactly
    // where the pane ends.
    QCOMPARE(moved.left(), view->_frozen_column_width);
    const QRect pane = view->frozen_column_view->geometry();
    // The same check in the view's own coordinates, against the pane's real position.
    // QRect::right() is the last pixel inside, hence the + 1.
    QCOMPARE(view->viewport()->mapTo(view, moved.topLeft()).x(), pane.right() + 1);
}

void TestCleanTableView::clicking_pane_selects_grid_cell_without_editor()
{
    Grid grid = make_grid(20, 5);
    ProbeView *view = grid.view.get();
    QVERIFY(show_and_wait(view));
    view->set_first_column_frozen(true);
    OverlayTableView *pane = view->frozen_column_view;
    // Starts in another row and column, so the click must change both.
    view->setCurrentIndex(grid.at(2, 3));

    const QPoint cell = pane->visualRect(grid.at(6, 0)).center();
    QTest::mouseClick(pane->viewport(), Qt::LeftButton, Qt::NoModifier, cell);

    QCOMPARE(view->currentIndex(), grid.at(6, 0));
    QCOMPARE(view->selectionModel()->selectedIndexes(), QModelIndexList{grid.at(6, 0)});

    QTest::mouseDClick(pane->viewport(), Qt::LeftButton, Qt::NoModifier, cell);
    QCoreApplication::processEvents();
    QVERIFY(!view->editing());
    // The search is recursive, so it also finds an editor opened in the pane, which editing() on
    // the grid might not tell of.
    QVERIFY(view->findChildren<QLineEdit *>().isEmpty());
}

void TestCleanTableView::clicking_pane_keeps_the_grid_scrolled_data()
{
    QTest::addColumn<QString>("click");
    QTest::newRow("click") << u"click"_s;
    QTest::newRow("right click") << u"right"_s;
    QTest::newRow("double click") << u"double"_s;
    QTest::newRow("ctrl click") << u"ctrl"_s;
}

void TestCleanTableView::clicking_pane_keeps_the_grid_scrolled()
{
    QFETCH(QString, click);
    Grid grid = make_grid(50, 12, {300, 200}, false);
    ProbeView *view = grid.view.get();
    for (int column = 0; column < 12; ++column)
        view->setColumnWidth(column, 80);
    QVERIFY(show_and_wait(view));
    view->set_first_column_frozen(true);
    view->update_scroll_ranges();
    // Twelve columns of 80 make 960 pixels in a view 300 wide, so column 0 is well out of the
    // grid's sight. Making a cell current normally scrolls an item view to it, which here would
    // throw the grid back to the left on every click in the pane.
    view->horizontalScrollBar()->setValue(view->horizontalScrollBar()->maximum());
    view->verticalScrollBar()->setValue(5);
    QCoreApplication::processEvents();
    const int scrolled_to = view->horizontalScrollBar()->value();
    QVERIFY(scrolled_to > 0);

    OverlayTableView *pane = view->frozen_column_view;
    const QPoint cell = pane->visualRect(grid.at(7, 0)).center();
    // The right button is only pressed, not released; the press alone has to select the cell
    // without scrolling.
    if (click == u"right"_s)
        QTest::mousePress(pane->viewport(), Qt::RightButton, Qt::NoModifier, cell);
    else if (click == u"double"_s)
        QTest::mouseDClick(pane->viewport(), Qt::LeftButton, Qt::NoModifier, cell);
    else
        QTest::mouseClick(pane->viewport(), Qt::LeftButton,
                          click == u"ctrl"_s ? Qt::ControlModifier : Qt::NoModifier, cell);
    QCoreApplication::processEvents();
    QCOMPARE(view->currentIndex(), grid.at(7, 0));
    QCOMPARE(view->horizontalScrollBar()->value(), scrolled_to);
    QCOMPARE(view->verticalScrollBar()->value(), 5);
    // Only the plain click goes on to the Shift+click below; the other rows are done.
    if (click != u"click"_s)
        return;

    // The clicked cell is the anchor: Shift+click in the scrolled grid selects from it.
    QCOMPARE(view->_anchor, QPersistentModelIndex(grid.at(7, 0)));
    const int last = view->model()->columnCount() - 1;
    const QRect target = view->visualRect(grid.at(9, last));
    // Checked first because a click at a point outside the viewport would not hit the target cell.
    QVERIFY(view->viewport()->rect().contains(target.center()));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ShiftModifier, target.center());
    // Rows 7 to 9 across all columns: 3 * 12 = 36 cells. An anchor left at some other cell would
    // give a different block.
    QCOMPARE(view->selectionModel()->selectedIndexes().size(), 3 * 12);
    QVERIFY(view->selectionModel()->isSelected(grid.at(7, 0)));
    QVERIFY(view->selectionModel()->isSelected(grid.at(9, last)));
    QCOMPARE(view->horizontalScrollBar()->value(), scrolled_to);
}

void TestCleanTableView::pane_shows_first_column_over_scrolled_grid()
{
    Grid grid = make_grid(50, 10, {300, 200}, false);
    ProbeView *view = grid.view.get();
    for (int column = 0; column < 10; ++column)
        view->setColumnWidth(column, 80);
    QVERIFY(show_and_wait(view));
    view->set_first_column_frozen(true);
    view->update_scroll_ranges();
    view->horizontalScrollBar()->setValue(view->horizontalScrollBar()->maximum());
    QCoreApplication::processEvents();

    // The grid's own column 0 has scrolled out of sight.
    QVERIFY(view->visualRect(grid.at(2, 0)).right() < 0);

    const QImage image = grab_image(view);
    OverlayTableView *pane = view->frozen_column_view;
    // The image shows the whole view, so points in either viewport are first mapped to the view's
    // coordinates.
    const QPoint in_pane = pane->viewport()->mapTo(view, pane->visualRect(grid.at(2, 0)).center());
    QCOMPARE(image.pixel(in_pane), column_colour(0).rgb());

    // Right of the pane, the scrolled grid shows the column that lies there.
    const int x_in_viewport = view->_frozen_column_width + 20;
    const int beside = view->columnAt(x_in_viewport);
    // Unscrolled, x = 80 + 20 = 100 would fall in column 1, which spans 80 to 159. A higher column
    // proves that the grid under the pane is scrolled, so the colour check says something.
    QVERIFY(beside > 1);
    const QPoint right_of_pane = view->viewport()->mapTo(
        view, QPoint(x_in_viewport, view->visualRect(grid.at(2, beside)).center().y()));
    QCOMPARE(image.pixel(right_of_pane), column_colour(beside).rgb());
}

void TestCleanTableView::pane_draws_row_guide_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<int>("expected_row");
    QTest::newRow("current cell") << u"current"_s << 5;
    QTest::newRow("mouse over the pane") << u"hover"_s << 8;
    QTest::newRow("mouse wins over current cell") << u"current and hover"_s << 8;
    QTest::newRow("guides off") << u"guides off"_s << -1;
}

void TestCleanTableView::pane_draws_row_guide()
{
    QFETCH(QString, source);
    QFETCH(int, expected_row);

    const QColor magenta(255, 0, 255);
    Grid grid = make_grid(20, 5, {400, 400}, false);
    ProbeView *view = grid.view.get();
    view->setCrosshairColor(magenta);
    QVERIFY(show_and_wait(view));
    view->set_first_column_frozen(true);
    OverlayTableView *pane = view->frozen_column_view;
    // Drops any current cell, so in the hover row the mouse is the only source of a guide.
    view->selectionModel()->clear();

    // The "guides off" row sets a current cell too: the guide is then missing because of the
    // switch, not for lack of a cell to mark.
    if (source.contains(u"current"_s) || source == u"guides off"_s)
        view->setCurrentIndex(grid.at(5, 3));
    if (source.contains(u"hover"_s)) {
        const QPoint over = pane->visualRect(grid.at(8, 0)).center();
        QMouseEvent move(QEvent::MouseMove, over, pane->viewport()->mapToGlobal(over), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(pane->viewport(), &move);
        // The pane's mouse position is recorded in the grid's own fields, so both views can draw
        // their guides from one state.
        QCOMPARE(view->_hover_row, 8);
        QCOMPARE(view->_hover_col, 0);
    }
    if (source == u"guides off"_s)
        view->setCrosshairGuidesEnabled(false);
    // Only the guide is magenta: keep the selection highlight out of the pane.
    view->selectionModel()->clearSelection();

    const QImage image = grab_image(pane);
    const int x = pane->viewport()->width() / 2;
    // Row 5 holds the current cell, row 8 the mouse, and row 10 neither. With an expected row of
    // -1 none of the three may be magenta.
    for (int row : {5, 8, 10}) {
        const QPoint top = pane->viewport()->mapTo(pane, QPoint(x, pane->visualRect(grid.at(row, 0)).top()));
        // Compares in both directions: the expected row must have the guide on its top pixel line
        // and the others must not. With a current cell and the mouse together, row 8 passes only
        // if row 5 is left plain.
        QCOMPARE(image.pixel(top) == magenta.rgb(), row == expected_row);
    }
}

void TestCleanTableView::header_right_click_reports_section_data()
{
    QTest::addColumn<int>("column");
    QTest::newRow("over section 1") << 1;
    QTest::newRow("right of the last section") << -1;
}

void TestCleanTableView::header_right_click_reports_section()
{
    QFETCH(int, column);

    Grid grid = make_grid(4, 3, {500, 200});
    ProbeView *view = grid.view.get();
    QVERIFY(show_and_wait(view));
    auto *header = qobject_cast<CustomHeaderView *>(view->horizontalHeader());
    QVERIFY(header);
    QSignalSpy clicks(header, &CustomHeaderView::rightClicked);

    // Aims at the middle of the section, or 20 pixels past the end of the last one; length() is
    // the total of all section sizes. The view is made 500 wide to leave empty header there.
    const int x = column >= 0 ? header->sectionViewportPosition(column) + header->sectionSize(column) / 2
                              : header->length() + 20;
    const QPoint position(x, header->height() / 2);
    // The context menu event is built and sent directly, so the test does not depend on how a
    // platform turns a right click into one.
    QContextMenuEvent request(QContextMenuEvent::Mouse, position, header->viewport()->mapToGlobal(position));
    QCoreApplication::sendEvent(header->viewport(), &request);

    QCOMPARE(clicks.count(), 1);
    QCOMPARE(clicks.at(0).at(0).toInt(), column);
}

void TestCleanTableView::header_click_selects_column()
{
    Grid grid = make_grid(6, 4, {500, 300});
    CleanTableView *view = grid.view.get();
    QVERIFY(show_and_wait(view));
    QHeaderView *header = view->horizontalHeader();
    QSignalSpy clicks(header, &QHeaderView::sectionClicked);

    // The middle of the section is used because a press close to its border would start a resize
    // instead of a click.
    const QPoint section(header->sectionViewportPosition(2) + header->sectionSize(2) / 2,
                         header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, section);

    QCOMPARE(clicks.count(), 1);
    QCOMPARE(clicks.at(0).at(0).toInt(), 2);
    QVERIFY(view->selectionModel()->isColumnSelected(2, QModelIndex()));
}

void TestCleanTableView::editing_hold_is_not_extended()
{
    Grid grid = make_grid(5, 3);
    ProbeView *view = grid.view.get();
    QVERIFY(show_and_wait(view));
    const QAbstractItemView::EditTriggers triggers = view->editTriggers();
    QCOMPARE(triggers, QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                           QAbstractItemView::AnyKeyPressed);

    view->temporarily_disable_editing(300);
    QCOMPARE(view->editTriggers(), QAbstractItemView::NoEditTriggers);
    QVERIFY(view->_saved_edit_triggers.has_value());
    // Comes while the hold is active, when the view's triggers are already NoEditTriggers. Saving
    // those over the stored ones would leave the grid uneditable for good after the hold.
    view->temporarily_disable_editing(20000);

    const QPoint cell = view->visualRect(grid.at(1, 1)).center();
    // A double click is one of the triggers checked above, so without the hold it would open an
    // editor.
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, cell);
    QVERIFY(!view->editing());

    // The second call neither restarted nor extended the hold: it ends with the first timer.
    QTRY_COMPARE_WITH_TIMEOUT(view->editTriggers(), triggers, 5000);
    // The saved value doubles as the sign that a hold is active; it must be empty again for a
    // later hold to start.
    QVERIFY(!view->_saved_edit_triggers.has_value());
}

void TestCleanTableView::debug_setting_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("expected");
    // A null QByteArray stands for "write no file" and is told from file contents by isNull() in
    // the test.
    QTest::newRow("no file") << QByteArray() << false;
    QTest::newRow("true") << QByteArray(R"({"settings": {"debug_mode_enabled": true}})") << true;
    QTest::newRow("false") << QByteArray(R"({"settings": {"debug_mode_enabled": false}})") << false;
    // Read by the same truth rule as the window's reads.
    QTest::newRow("text true") << QByteArray(R"({"settings": {"debug_mode_enabled": "true"}})") << true;
    QTest::newRow("number") << QByteArray(R"({"settings": {"debug_mode_enabled": 1}})") << true;
    QTest::newRow("zero") << QByteArray(R"({"settings": {"debug_mode_enabled": 0}})") << false;
    QTest::newRow("empty text") << QByteArray(R"({"settings": {"debug_mode_enabled": ""}})") << false;
    QTest::newRow("null") << QByteArray(R"({"settings": {"debug_mode_enabled": null}})") << false;
    // The text breaks off inside the value, so it does not parse; the setting then counts as off.
    QTest::newRow("malformed") << QByteArray(R"({"settings": {"debug_mode_enabled": tr)") << false;
}

void TestCleanTableView::debug_setting()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, expected);

    // Written before the grid is made, so the file is in place whether the grid reads it when
    // built or when asked.
    if (!file.isNull())
        workdir_.write(u"config.json"_s, file);
    CleanTableView view;
    QCOMPARE(view._is_debug_enabled(), expected);
}

QTEST_MAIN(TestCleanTableView)
#include "tst_clean_table_view.moc"
