// The grid acts where the user looks: keys move the selection with the current cell, Shift extends it
// from one anchor shared by the grid and its frozen pane, Ctrl+arrows jump over blocks, typing edits,
// and the pane stays aligned with the grid to the last pixel.

#include "custom_widgets/overlay_table_view.h"
#include "window_fixture.h"

#include <QApplication>
#include <QLineEdit>
#include <QScrollBar>
#include <QTabWidget>
#include <QTreeWidget>

using namespace Qt::StringLiterals;

namespace {

// Six rows of six columns with blocks of filled and empty cells; column 0 lies under the frozen pane.
const QByteArray table = "id\tname\ttype\tlvl\tnote\tx\n"
                         "1\ta\tfire\t5\t\tq\n"
                         "2\tb\tfire\t6\t\t\n"
                         "3\tc\t\t7\tn\t\n"
                         "4\td\tice\t8\tn\t\n"
                         "5\te\tice\t\t\t\n"
                         "6\tf\tice\t10\t\t\n";

// Gives an index as comparable text, so that a failed check prints the two cells.
QString cell_name(const QModelIndex &index)
{
    return index.isValid() ? u"%1,%2"_s.arg(index.row()).arg(index.column()) : u"none"_s;
}

/** The selection as "r1,c1:r2,c2" when it is exactly that rectangle, else the cells it holds. */
QString selection_name(const QItemSelectionModel *selection)
{
    const QModelIndexList cells = selection->selectedIndexes();
    if (cells.isEmpty())
        return u"none"_s;
    // The limits start beyond both ends, so the first cell sets all four of them.
    int top = INT_MAX, left = INT_MAX, bottom = -1, right = -1;
    for (const QModelIndex &cell : cells) {
        top = std::min(top, cell.row());
        left = std::min(left, cell.column());
        bottom = std::max(bottom, cell.row());
        right = std::max(right, cell.column());
    }
    // The cells fill their bounding rectangle exactly when their number equals its area. Cells 1,1
    // and 2,2 alone span four places but are two, so they are reported as scattered.
    if (qsizetype(bottom - top + 1) * (right - left + 1) != cells.size())
        return u"%1 scattered cells"_s.arg(cells.size());
    return u"%1,%2:%3,%4"_s.arg(top).arg(left).arg(bottom).arg(right);
}

} // namespace

// Each case starts with a new window; open() then loads a table and freezes its first column, so
// the grid and its pane are both on screen. Mouse input goes through click(), which picks the one
// that is visible at the cell, while keys go to the grid itself. Results are compared as text from
// cell_name() and selection_name(), always read from the grid, even when the pane took the click.
class TestGridNavigation : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void keys_data();
    void keys();
    void clicks_share_one_anchor_data();
    void clicks_share_one_anchor();
    void delete_after_ctrl_end_clears_the_last_cell_only();
    void ctrl_arrows_pass_over_hidden_columns_data();
    void ctrl_arrows_pass_over_hidden_columns();
    void typing_starts_editing_data();
    void typing_starts_editing();
    void selected_cells_of_a_coloured_column_are_highlighted();
    void pane_rows_line_up_with_the_grid_data();
    void pane_rows_line_up_with_the_grid();
    void shown_grid_takes_the_focus();
    void table_without_rows_gets_a_row_data();
    void table_without_rows_gets_a_row();

private:
    CleanTableView *open(const QByteArray &content = table);
    void click(int row, int column, Qt::KeyboardModifiers modifiers = {});
    std::unique_ptr<WindowFixture> fixture_;
};

void TestGridNavigation::init()
{
    fail_on_qt_warnings();
    fixture_ = std::make_unique<WindowFixture>();
    fixture_->enter();
    fixture_->make_window();
}

void TestGridNavigation::cleanup()
{
    fixture_.reset();
}

// Opens the table first and freezes the column afterwards, as the pane belongs to the view just
// opened. Null means that the table did not open; callers check it.
CleanTableView *TestGridNavigation::open(const QByteArray &content)
{
    CleanTableView *view = fixture_->open_table_for_editing(u"t.txt"_s, content);
    if (!view)
        return nullptr;
    fixture_->window->toggle_freeze_first_column(true);
    return view;
}

void TestGridNavigation::click(int row, int column, Qt::KeyboardModifiers modifiers)
{
    CleanTableView *view = fixture_->window->tableView;
    const QModelIndex index = fixture_->cell(row, column);
    // Column 0 lies under the frozen pane, which takes the click.
    QAbstractItemView *target = column == 0 ? static_cast<QAbstractItemView *>(view->frozen_column_view)
                                            : static_cast<QAbstractItemView *>(view);
    // Item views receive mouse events on their viewport, and visualRect() is in that viewport's
    // coordinates, so rectangle and viewport must come from the same view.
    QTest::mouseClick(target->viewport(), Qt::LeftButton, modifiers, target->visualRect(index).center());
}

// The points hold row and column, in that order, not x and y. The expected cells follow from the
// table at the top: column 3, for example, is filled in rows 0 to 3, empty in row 4 and filled in
// row 5.
void TestGridNavigation::keys_data()
{
    QTest::addColumn<QPoint>("start"); // (row, column)
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("selection");

    QTest::newRow("down") << QPoint(0, 1) << QStringList{u"Down"_s} << u"1,1"_s << u"1,1:1,1"_s;
    // The last cell is 5,5 although it is empty: the end is that of the table, not of the filled
    // part.
    QTest::newRow("ctrl+end selects the last cell")
        << QPoint(1, 2) << QStringList{u"Ctrl+End"_s} << u"5,5"_s << u"5,5:5,5"_s;
    QTest::newRow("ctrl+home") << QPoint(3, 3) << QStringList{u"Ctrl+Home"_s} << u"0,0"_s << u"0,0:0,0"_s;
    QTest::newRow("home and end") << QPoint(2, 3) << QStringList{u"Home"_s} << u"2,0"_s << u"2,0:2,0"_s;
    QTest::newRow("end") << QPoint(2, 3) << QStringList{u"End"_s} << u"2,5"_s << u"2,5:2,5"_s;
    // All six rows fit on one page, so the key stops at the last row.
    QTest::newRow("page down") << QPoint(0, 1) << QStringList{u"PgDown"_s} << u"5,1"_s << u"5,1:5,1"_s;
    QTest::newRow("shift extends") << QPoint(1, 1) << QStringList{u"Shift+Down"_s, u"Shift+Right"_s}
                                   << u"2,2"_s << u"1,1:2,2"_s;
    // The anchor stays at 2,2 while the current cell goes 3,2, then 2,2, then 1,2. The row added
    // below is dropped again and the selection now grows upwards.
    QTest::newRow("shift back over the anchor")
        << QPoint(2, 2) << QStringList{u"Shift+Down"_s, u"Shift+Up"_s, u"Shift+Up"_s} << u"1,2"_s
        << u"1,2:2,2"_s;
    QTest::newRow("ctrl+shift+end extends to the end")
        << QPoint(1, 1) << QStringList{u"Ctrl+Shift+End"_s} << u"5,5"_s << u"1,1:5,5"_s;
    // Column 0 is shown by the pane, yet the selection continues into it as one rectangle.
    QTest::newRow("shift+left into the pane")
        << QPoint(2, 1) << QStringList{u"Shift+Left"_s} << u"2,0"_s << u"2,0:2,1"_s;
    QTest::newRow("shift+right out of the pane")
        << QPoint(4, 0) << QStringList{u"Shift+Right"_s} << u"4,1"_s << u"4,0:4,1"_s;
    QTest::newRow("ctrl+down to the block's end")
        << QPoint(0, 3) << QStringList{u"Ctrl+Down"_s} << u"3,3"_s << u"3,3:3,3"_s;
    // The first jump ends at row 3, the last of the block; the second passes the empty row 4 and
    // lands on row 5.
    QTest::newRow("ctrl+down over a gap to the next block")
        << QPoint(0, 3) << QStringList{u"Ctrl+Down"_s, u"Ctrl+Down"_s} << u"5,3"_s << u"5,3:5,3"_s;
    QTest::newRow("ctrl+down at the edge stays")
        << QPoint(5, 3) << QStringList{u"Ctrl+Down"_s} << u"5,3"_s << u"5,3:5,3"_s;
    // Column 4 is filled only in rows 2 and 3, so the jump from row 0 stops where the block
    // begins, not where it ends.
    QTest::newRow("ctrl+down from an empty cell to the next filled")
        << QPoint(0, 4) << QStringList{u"Ctrl+Down"_s} << u"2,4"_s << u"2,4:2,4"_s;
    // Row 3 is filled and nothing below it is, so there is no next block and the jump goes to the
    // last row.
    QTest::newRow("ctrl+down past the last filled cell to the edge")
        << QPoint(3, 4) << QStringList{u"Ctrl+Down"_s} << u"5,4"_s << u"5,4:5,4"_s;
    QTest::newRow("ctrl+right through a row")
        << QPoint(0, 0) << QStringList{u"Ctrl+Right"_s, u"Ctrl+Right"_s} << u"0,5"_s << u"0,5:0,5"_s;
    QTest::newRow("ctrl+right stops at the block's end")
        << QPoint(0, 0) << QStringList{u"Ctrl+Right"_s} << u"0,3"_s << u"0,3:0,3"_s;
    // Rows 0 and 1 of column 2 hold "fire" and row 2 is empty, so the block ends at 1,2. With
    // Shift the start stays as the anchor.
    QTest::newRow("ctrl+shift+down extends over the block")
        << QPoint(0, 2) << QStringList{u"Ctrl+Shift+Down"_s} << u"1,2"_s << u"0,2:1,2"_s;
    // Upwards the block is rows 5, 4 and 3; row 2 is empty, so the jump stops at 3,2.
    QTest::newRow("ctrl+up") << QPoint(5, 2) << QStringList{u"Ctrl+Up"_s} << u"3,2"_s << u"3,2:3,2"_s;
    // The neighbour at column 4 is empty, so the jump crosses it and takes the first filled cell
    // behind, column 3.
    QTest::newRow("ctrl+left") << QPoint(0, 5) << QStringList{u"Ctrl+Left"_s} << u"0,3"_s << u"0,3:0,3"_s;
    QTest::newRow("tab and shift+tab")
        << QPoint(1, 1) << QStringList{u"Tab"_s, u"Tab"_s, u"Shift+Tab"_s} << u"1,2"_s << u"1,2:1,2"_s;
    // Return goes down a row and Shift+Return up: rows 3, 4, then 3. Neither opens an editor,
    // which the last check of keys() confirms.
    QTest::newRow("return and shift+return")
        << QPoint(2, 2) << QStringList{u"Return"_s, u"Return"_s, u"Shift+Return"_s} << u"3,2"_s
        << u"3,2:3,2"_s;
}

void TestGridNavigation::keys()
{
    QFETCH(QPoint, start);
    QFETCH(QStringList, keys);
    QFETCH(QString, current);
    QFETCH(QString, selection);
    CleanTableView *view = open();
    QVERIFY(view);
    click(start.x(), start.y());
    // Confirms that the click arrived, also when the pane took it; otherwise a wrong start would
    // look like a fault of the keys.
    QCOMPARE(cell_name(view->currentIndex()), cell_name(fixture_->cell(start.x(), start.y())));
    for (const QString &key : keys) {
        const QKeyCombination combination = QKeySequence::fromString(key)[0];
        // The keys go to the grid even when the start cell lies in the pane, as the grid holds the
        // focus after such a click too.
        QTest::keyClick(view, combination.key(), combination.keyboardModifiers());
    }
    QCOMPARE(cell_name(view->currentIndex()), current);
    QCOMPARE(selection_name(view->selectionModel()), selection);
    QVERIFY(!view->is_editing());
}

void TestGridNavigation::clicks_share_one_anchor_data()
{
    QTest::addColumn<QList<QPoint>>("clicks"); // the first plain, the others with Shift
    QTest::addColumn<QString>("keys");         // then, with Shift
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("selection");
    QTest::newRow("grid, then shift+click in the pane")
        << QList<QPoint>{{2, 2}, {5, 0}} << QString() << u"5,0"_s << u"2,0:5,2"_s;
    QTest::newRow("pane, then shift+click in the grid")
        << QList<QPoint>{{2, 0}, {5, 3}} << QString() << u"5,3"_s << u"2,0:5,3"_s;
    QTest::newRow("pane, then shift+down") << QList<QPoint>{{4, 0}} << u"Down"_s << u"5,0"_s << u"4,0:5,0"_s;
    // The anchor stays at 1,1 through both Shift clicks. Had the click at 3,0 moved it, the last
    // one would give 2,0:3,4.
    QTest::newRow("shift+clicks keep the first anchor")
        << QList<QPoint>{{1, 1}, {3, 0}, {2, 4}} << QString() << u"2,4"_s << u"1,1:2,4"_s;
    // Shift+Right moves the current cell from 3,0 to 3,1 while the anchor remains 1,3, so the
    // rectangle shrinks from the left to columns 1 to 3.
    QTest::newRow("shift+click, then shift+key from the same anchor")
        << QList<QPoint>{{1, 3}, {3, 0}} << u"Right"_s << u"3,1"_s << u"1,1:3,3"_s;
}

void TestGridNavigation::clicks_share_one_anchor()
{
    QFETCH(QList<QPoint>, clicks);
    QFETCH(QString, keys);
    QFETCH(QString, current);
    QFETCH(QString, selection);
    CleanTableView *view = open();
    QVERIFY(view);
    // Only the first click is plain and sets the anchor; the later ones extend from it.
    for (qsizetype i = 0; i < clicks.size(); ++i)
        click(clicks[i].x(), clicks[i].y(), i == 0 ? Qt::NoModifier : Qt::ShiftModifier);
    if (!keys.isEmpty())
        QTest::keyClick(view, QKeySequence::fromString(keys)[0].key(), Qt::ShiftModifier);
    QCOMPARE(cell_name(view->currentIndex()), current);
    QCOMPARE(selection_name(view->selectionModel()), selection);
    // The grid keeps the focus even if the last click landed in the pane, so the next key reaches
    // it.
    QCOMPARE(QApplication::focusWidget(), view);
}

// The click selects 0,1 before Ctrl+End moves on. If that selection stayed behind, Delete would
// also clear the "2".
void TestGridNavigation::delete_after_ctrl_end_clears_the_last_cell_only()
{
    CleanTableView *view = open("a\tb\tc\n1\t2\t3\n4\t5\t6\n7\t8\t9\n");
    QVERIFY(view);
    click(0, 1);
    QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(view, Qt::Key_Delete);
    fixture_->window->save_file();
    // Only the "9" is gone; the tab before it remains, so the row keeps its three fields. The file
    // is written with \r\n line ends.
    QCOMPARE(read_bytes(fixture_->dir->file(u"t.txt"_s)),
             QByteArray("a\tb\tc\r\n1\t2\t3\r\n4\t5\t6\r\n7\t8\t\r\n"));
}

void TestGridNavigation::ctrl_arrows_pass_over_hidden_columns_data()
{
    QTest::addColumn<QPoint>("start");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("current");
    // Columns "type" (2) and "note" (4) are hidden: a jump lands only on cells in sight.
    QTest::newRow("a hidden empty cell ends no block") << QPoint(0, 0) << u"Ctrl+Right"_s << u"0,5"_s;
    // Column 4 is hidden and column 5 is empty, so no filled cell in sight lies to the right and
    // the jump ends at the edge.
    QTest::newRow("to the edge past a hidden gap") << QPoint(1, 3) << u"Ctrl+Right"_s << u"1,5"_s;
    // With the hidden columns left out, 5, 3, 1 and 0 are all filled in row 0 and form one block,
    // which ends at column 0.
    QTest::newRow("back through the block") << QPoint(0, 5) << u"Ctrl+Left"_s << u"0,0"_s;
    // Column 4 of this row holds "n" but is hidden, so the jump goes on to the "7" in column 3.
    QTest::newRow("over a hidden filled cell") << QPoint(2, 5) << u"Ctrl+Left"_s << u"2,3"_s;
    QTest::newRow("over a hidden filled cell, on the next row") << QPoint(3, 5) << u"Ctrl+Left"_s << u"3,3"_s;
}

void TestGridNavigation::ctrl_arrows_pass_over_hidden_columns()
{
    QFETCH(QPoint, start);
    QFETCH(QString, key);
    QFETCH(QString, current);
    CleanTableView *view = open();
    QVERIFY(view);
    QVERIFY(view->hide_column_in_view(2));
    QVERIFY(view->hide_column_in_view(4));
    click(start.x(), start.y());
    const QKeyCombination combination = QKeySequence::fromString(key)[0];
    QTest::keyClick(view, combination.key(), combination.keyboardModifiers());
    QCOMPARE(cell_name(view->currentIndex()), current);
    QVERIFY(!view->isColumnHidden(view->currentIndex().column()));
}

void TestGridNavigation::typing_starts_editing_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("text");
    // The cell already holds "b", so an editor that kept the old text would end with "bb".
    QTest::newRow("a letter replaces the text") << u"b"_s << u"b"_s;
    QTest::newRow("several keys") << u"xyz"_s << u"xyz"_s;
    // The space must open the editor like a letter and stay in front of the text, neither trimmed
    // nor taken as a selection key.
    QTest::newRow("a space") << u" k"_s << u" k"_s;
}

void TestGridNavigation::typing_starts_editing()
{
    QFETCH(QString, typed);
    QFETCH(QString, text);
    CleanTableView *view = open();
    QVERIFY(view);
    click(1, 1);
    // Only the first key goes to the grid. It opens the editor, which then has the focus and takes
    // the remaining keys; for a single letter nothing is left to send.
    QTest::keyClicks(view, typed.left(1));
    QVERIFY(view->is_editing());
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    QVERIFY(editor);
    QTest::keyClicks(editor, typed.mid(1));
    QTest::keyClick(editor, Qt::Key_Return);
    QCOMPARE(fixture_->window->grid_text(1, 1), std::optional(text));
    // Return commits the text and moves one row down.
    QCOMPARE(cell_name(view->currentIndex()), u"2,1"_s);
    // Typing on a cell of the pane's column edits that cell too, never another that starts with the key.
    click(3, 0);
    QTest::keyClicks(view, u"9"_s);
    QVERIFY(view->is_editing());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(fixture_->window->grid_text(3, 0), std::optional(u"9"_s));
}

void TestGridNavigation::selected_cells_of_a_coloured_column_are_highlighted()
{
    // Written before the table is opened, so that the colour is in place when the columns are set
    // up.
    fixture_->write_settings(R"({"column_color_overrides": {"type": {"bg": "#FF00FF"}}})");
    CleanTableView *view = open();
    QVERIFY(view);
    const QColor highlight = view->palette().color(QPalette::Active, QPalette::Highlight);
    click(2, 2);
    // The selection is finished in the pane, so this also covers a rectangle that spans both
    // views.
    click(5, 0, Qt::ShiftModifier);
    QCOMPARE(selection_name(view->selectionModel()), u"2,0:5,2"_s);
    const QImage image = view->viewport()->grab().toImage();
    // This cell is inside the selection but is neither the current one nor one that was clicked.
    // The cell compared with it is in the same column, above the selection.
    const QModelIndex selected = fixture_->cell(4, 2);
    const QModelIndex unselected = fixture_->cell(1, 2);
    // A point of each cell's background, clear of its text and of the grid lines.
    auto background = [&](const QModelIndex &index) {
        const QRect rect = view->visualRect(index);
        return image.pixelColor(rect.right() - 3, rect.center().y());
    };
    // The column's own colour has to show first, or the highlight below would prove nothing about
    // which of the two wins.
    QCOMPARE(background(unselected), QColor(0xFF, 0x00, 0xFF));
    QVERIFY2(background(selected) != QColor(0xFF, 0x00, 0xFF), qPrintable(background(selected).name()));
    QCOMPARE(background(selected), highlight);
}

void TestGridNavigation::pane_rows_line_up_with_the_grid_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("1200x800") << QSize(1200, 800);
    QTest::newRow("900x613") << QSize(900, 613);
}

void TestGridNavigation::pane_rows_line_up_with_the_grid()
{
    QFETCH(QSize, size);
    fixture_->window->resize(size);
    QByteArray big = "name\tlvl\n";
    for (int row = 0; row < 50'000; ++row)
        big += "n" + QByteArray::number(row) + '\t' + QByteArray::number(row) + '\n';
    CleanTableView *view = open(big);
    QVERIFY(view);
    QCoreApplication::processEvents();
    QScrollBar *bar = view->verticalScrollBar();
    // The top, the middle and the very end of the scroll range; the end matters because an offset
    // between the two views could show only there.
    for (const int value : {0, bar->maximum() / 2, bar->maximum()}) {
        bar->setValue(value);
        // Lets pending layout and scrolling finish in both views before positions are read.
        QCoreApplication::processEvents();
        const int first = view->rowAt(0);
        // Two rows at the top edge and the one at the bottom edge of the viewport. Rows are looked
        // up by position, since the scroll value need not be a row number.
        for (const int row : {first, first + 1, view->rowAt(view->viewport()->height() - 1)}) {
            // Each viewport has its own origin, so both corners are converted to the grid widget's
            // coordinates before they are compared.
            const QPoint pane_top = view->frozen_column_view->viewport()->mapTo(
                view, view->frozen_column_view->visualRect(fixture_->cell(row, 0)).topLeft());
            const QPoint grid_top =
                view->viewport()->mapTo(view, view->visualRect(fixture_->cell(row, 1)).topLeft());
            QCOMPARE(pane_top.y(), grid_top.y());
            // Equal tops alone would not be enough: a different height would shift the rows that
            // follow.
            QCOMPARE(view->frozen_column_view->rowHeight(row), view->rowHeight(row));
        }
    }
}

void TestGridNavigation::shown_grid_takes_the_focus()
{
    EditorWindow &w = *fixture_->window;
    fixture_->dir->write(u"a.txt"_s, "x\n1\n2\n");
    fixture_->dir->write(u"b.txt"_s, "y\n3\n");
    // The focus is put elsewhere first, so that finding it on the grid shows that opening the
    // files moved it.
    w.workspaceTree->setFocus();
    w.open_paths({fixture_->dir->file(u"a.txt"_s), fixture_->dir->file(u"b.txt"_s)});
    QCOMPARE(QApplication::focusWidget(), w.tableView.data());
    QCOMPARE(cell_name(w.tableView->currentIndex()), u"0,0"_s);
    w.tableView->setCurrentIndex(fixture_->cell(0, 0));

    // Back to the first tab: its grid takes the keys, at its own current cell.
    CleanTableView *a = w._view_at(0);
    // The current cell is set while the other tab is in front, to check that showing this one does
    // not reset it to 0,0.
    a->setCurrentIndex(a->model()->index(1, 0));
    w.workspaceTree->setFocus();
    w.editorTabs->setCurrentIndex(0);
    QCOMPARE(QApplication::focusWidget(), a);
    QCOMPARE(cell_name(a->currentIndex()), u"1,0"_s);
    // The grid not only has the focus but acts from its own cell: one row up from 1,0.
    QTest::keyClick(a, Qt::Key_Up);
    QCOMPARE(cell_name(a->currentIndex()), u"0,0"_s);
}

// Entries are named by their full menu text, in which "&" marks the shortcut letter. A count of 0
// stands for entries that insert a single row without asking.
void TestGridNavigation::table_without_rows_gets_a_row_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<int>("rows"); // 0: the entry asks for no number
    QTest::newRow("row above") << u"Insert Row &Above"_s << 0;
    QTest::newRow("row below") << u"Insert Row &Below"_s << 0;
    QTest::newRow("rows above") << u"Insert &Rows Above…"_s << 3;
    QTest::newRow("rows below") << u"Insert R&ows Below…"_s << 2;
}

void TestGridNavigation::table_without_rows_gets_a_row()
{
    QFETCH(QString, entry);
    QFETCH(int, rows);
    EditorWindow &w = *fixture_->window;
    CleanTableView *view = open("a\tb\n1\t2\n");
    QVERIFY(view);
    click(0, 1);
    // Deleting the row asks for confirmation, so the answer has to be queued before delete_row()
    // is called.
    fixture_->prompter->yes_no.enqueue(true);
    w.delete_row();
    QCOMPARE(w.grid_model()->rowCount(), 0);
    // Without rows there is no cell to click, so the menu is built for an invalid index and its
    // insert entries must still be enabled.
    std::unique_ptr<QMenu> menu = view->_build_context_menu(QModelIndex());
    QAction *insert = find_menu_action(menu.get(), entry);
    QVERIFY(insert);
    QVERIFY(insert->isEnabled());
    if (rows > 0)
        fixture_->prompter->ints.enqueue(rows);
    insert->trigger();
    // A count of 0 means that no number was asked for, and then one row is inserted.
    const int expected = std::max(rows, 1);
    QCOMPARE(w.grid_model()->rowCount(), expected);
    // The new rows give the table a current cell again, so keys work without a click.
    QCOMPARE(cell_name(view->currentIndex()), u"0,0"_s);
    w.save_file();
    // The columns survive the loss of all rows: the header is kept, and each new row is saved as
    // two empty fields, a lone tab. With 3 rows the line "\t\r\n" appears three times.
    QCOMPARE(read_bytes(fixture_->dir->file(u"t.txt"_s)),
             "a\tb\r\n" + QByteArray("\t\r\n").repeated(expected));
}

QTEST_MAIN(TestGridNavigation)
#include "tst_grid_navigation.moc"
