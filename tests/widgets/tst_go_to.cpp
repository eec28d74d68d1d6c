// Go to Column and Go to Row, driven with keys: Ctrl+G opens the popup, typing completes over the
// column names by any part in any case, Return goes there and Escape goes nowhere.

#include "go_to_popup.h"
#include "window_fixture.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QLineEdit>

using namespace Qt::StringLiterals;

namespace {

/** Sixty columns "c0".."c59" with MinDam at 45 and MaxDam at 50, far right of an 800-pixel window. */
QByteArray wide_table()
{
    QStringList names;
    for (int column = 0; column < 60; ++column)
        names.append(u"c%1"_s.arg(column));
    // Set after the loop, so "c45" and "c50" do not exist. MinDam stands before MaxDam, which
    // decides which one a shared part such as "dam" finds first.
    names[45] = u"MinDam"_s;
    names[50] = u"MaxDam"_s;
    QByteArray content = names.join(u'\t').toUtf8() + '\n';
    for (int row = 1; row <= 8; ++row) {
        QStringList cells;
        // Each cell gets its own number, for example 103 for the first row's column 3.
        for (int column = 0; column < 60; ++column)
            cells.append(QString::number(row * 100 + column));
        content += cells.join(u'\t').toUtf8() + '\n';
    }
    return content;
}

/** Whether the cell lies at least partly inside the grid's viewport, right of the frozen pane. */
bool in_view(CleanTableView *view, const QModelIndex &index)
{
    const QRect rect = view->visualRect(index);
    // visualRect() also gives a valid rectangle for a cell that is scrolled away, so validity
    // alone would not show that it is visible.
    return rect.isValid() && rect.intersects(view->viewport()->rect());
}

} // namespace

// Each case gets a new fixture with the wide table open and 2,3 as the current cell. The tests
// read the popup through the window's go_to_popup, which is null once the popup is gone; that is
// how they tell open from closed.
class TestGoTo : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void go_to_column_data();
    void go_to_column();
    void go_to_row_data();
    void go_to_row();
    void column_for_text_data();
    void column_for_text();

private:
    /** Presses `keys` ("Return", "Escape", "Down" or text to type) in the open popup. */
    void press(const QStringList &keys);
    std::unique_ptr<WindowFixture> fixture_;
    CleanTableView *view_ = nullptr;
};

void TestGoTo::init()
{
    fail_on_qt_warnings();
    fixture_ = std::make_unique<WindowFixture>();
    fixture_->enter();
    fixture_->make_window();
    view_ = fixture_->open_table(u"wide.txt"_s, wide_table());
    QVERIFY(view_);
    // The starting point for all cases: "goes nowhere" is checked as still being here, and a jump
    // keeps the row or the column of this cell.
    fixture_->set_current(2, 3);
}

void TestGoTo::cleanup()
{
    fixture_.reset();
}

void TestGoTo::press(const QStringList &keys)
{
    for (const QString &key : keys) {
        // Read again for each key, since the one before may have closed the popup.
        GoToPopup *popup = fixture_->window->go_to_popup;
        if (!popup)
            QFAIL(qPrintable(u"no popup open for the key %1"_s.arg(key)));
        QWidget *target = popup->line_edit();
        // The completer's list takes the keys while it is shown, as it does for the user.
        if (popup->completer() && popup->completer()->popup()->isVisible())
            target = popup->completer()->popup();
        if (key == u"Return"_s)
            QTest::keyClick(target, Qt::Key_Return);
        else if (key == u"Escape"_s)
            QTest::keyClick(target, Qt::Key_Escape);
        else if (key == u"Down"_s)
            QTest::keyClick(target, Qt::Key_Down);
        else
            QTest::keyClicks(target, key);
    }
}

void TestGoTo::go_to_column_data()
{
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<int>("column"); // -1: the current cell stays at 2,3 and no column is selected
    QTest::addColumn<bool>("popup_open");

    QTest::newRow("whole name in another case") << QStringList{u"mindam"_s, u"Return"_s} << 45 << false;
    // Both MinDam and MaxDam contain the text; the lower column, 45, wins.
    QTest::newRow("part of a name, the first that has it")
        << QStringList{u"DAM"_s, u"Return"_s} << 45 << false;
    // The first Down marks MinDam in the list, the second MaxDam.
    QTest::newRow("second completion")
        << QStringList{u"dam"_s, u"Down"_s, u"Down"_s, u"Return"_s} << 50 << false;
    // "c5" is also a part of "c51" and others, but the column with exactly this name is taken.
    QTest::newRow("exact name before a longer one") << QStringList{u"c5"_s, u"Return"_s} << 5 << false;
    QTest::newRow("no such column stays open") << QStringList{u"zzz"_s, u"Return"_s} << -1 << true;
    // The first Escape closes only the completion list, the second the popup itself.
    QTest::newRow("escape goes nowhere") << QStringList{u"maxdam"_s, u"Escape"_s, u"Escape"_s} << -1 << false;
}

void TestGoTo::go_to_column()
{
    QFETCH(QStringList, keys);
    QFETCH(int, column);
    QFETCH(bool, popup_open);

    QTest::keyClick(view_, Qt::Key_G, Qt::ControlModifier);
    QVERIFY(fixture_->window->go_to_popup);
    // Only the column popup completes; the row popup is checked to have no completer.
    QVERIFY(fixture_->window->go_to_popup->completer());
    press(keys);
    // The popup may vanish only once events are processed, so the comparison is repeated until it
    // holds or times out.
    QTRY_COMPARE(bool(fixture_->window->go_to_popup), popup_open);

    const QModelIndex current = view_->currentIndex();
    if (column < 0) {
        QCOMPARE(current, fixture_->cell(2, 3));
        QCOMPARE(view_->selectionModel()->selectedIndexes().size(), 1);
        return;
    }
    // The jump changes the column and keeps row 2.
    QCOMPARE(current, fixture_->cell(2, column));
    QVERIFY(view_->selectionModel()->isColumnSelected(column));
    QVERIFY(in_view(view_, current));
    QCOMPARE(fixture_->window->focusWidget(), static_cast<QWidget *>(view_));
}

void TestGoTo::go_to_row_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("row"); // -1: the current cell stays at 2,3

    // The typed number counts from 1, the model from 0: "1" is row 0 and "8" is row 7, the last.
    QTest::newRow("first row as the row header numbers it") << u"1"_s << 0;
    QTest::newRow("last row") << u"8"_s << 7;
    QTest::newRow("zero is no row") << u"0"_s << -1;
    QTest::newRow("past the last row") << u"9"_s << -1;
    QTest::newRow("not a number") << u"x"_s << -1;
}

void TestGoTo::go_to_row()
{
    QFETCH(QString, typed);
    QFETCH(int, row);

    QTest::keyClick(view_, Qt::Key_G, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(fixture_->window->go_to_popup);
    QVERIFY(!fixture_->window->go_to_popup->completer());
    press({typed, u"Return"_s});

    QTRY_COMPARE(bool(fixture_->window->go_to_popup), row < 0);
    QCOMPARE(view_->currentIndex(), fixture_->cell(row < 0 ? 2 : row, 3));
    // Unlike a column, the row is not selected as a whole: one cell is selected, not sixty.
    QCOMPARE(view_->selectionModel()->selectedIndexes().size(), 1);
}

void TestGoTo::column_for_text_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("column"); // -1 for none

    QTest::newRow("empty names nothing") << u"  "_s << -1;
    QTest::newRow("surrounding spaces ignored") << u" lvl "_s << 1;
    // "subtype" at 2 contains the text and comes first, yet "type" at 3 equals it and wins.
    QTest::newRow("equal in any case wins over contains") << u"TYPE"_s << 3;
    QTest::newRow("first that contains") << u"y"_s << 2;
    // With case ignored both "Name" at 0 and "name" at 4 are equal to the text, and the exact
    // spelling gets no preference.
    QTest::newRow("duplicate name: the first") << u"name"_s << 0;
}

void TestGoTo::column_for_text()
{
    QFETCH(QString, text);
    QFETCH(int, column);
    const QStringList names = {u"Name"_s, u"lvl"_s, u"subtype"_s, u"type"_s, u"name"_s};
    // The result is an optional; -1 stands in for "no column" so that one integer column can hold
    // both outcomes.
    QCOMPARE(GoToPopup::column_for_text(names, text).value_or(-1), column);
}

QTEST_MAIN(TestGoTo)
#include "tst_go_to.moc"
