// Hidden columns: View > Hide Column hides them from view only; they are saved, named by
// conditions and target columns, kept in step in the first-row pane, and the frozen first column stays.

#include "custom_widgets/overlay_table_view.h"
#include "go_to_popup.h"
#include "search_replace_dialog.h"
#include "window_fixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLineEdit>
#include <QStatusBar>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// Columns are numbered from 0: id, name, lvl, type, dmg. The lines end in \n here, while the saved
// files below are expected with \r\n.
const QByteArray kTable = "id\tname\tlvl\ttype\tdmg\n"
                          "1\ta\t5\tfire\t10\n"
                          "2\tb\t12\tice\t20\n"
                          "3\tc\t15\tfire\t30\n";

/** What a test does to the window once lvl (column 2) is hidden and every cell is selected. */
using Operation = std::function<void(WindowFixture &)>;

// Opens the dialog and fills both fields but starts no search; the caller picks find_next(),
// replace_current() or replace_all().
void search(WindowFixture &f, const QString &find, const QString &replace)
{
    f.window->show_search_replace();
    SearchReplaceDialog *dialog = f.window->search_dialog;
    dialog->search_input->setText(find);
    dialog->replace_input->setText(replace);
}

} // namespace

class TestHiddenColumns : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void hidden_columns_saved_and_named_data();
    void hidden_columns_saved_and_named();
    void hide_current_column_data();
    void hide_current_column();
    void panes_follow_and_show_all_restores();
    void go_to_a_hidden_column_shows_it();
    void hidden_columns_are_out_of_reach_data();
    void hidden_columns_are_out_of_reach();
    void replace_all_notes_what_it_did_not_search();

private:
    /** Hides `column` through View > Hide Column, with a cell of it current. */
    void hide(int column);
    // Owns the window for one test run. view_ is a plain pointer obtained from it, set in init()
    // and good until cleanup() resets the fixture.
    std::unique_ptr<WindowFixture> fixture_;
    CleanTableView *view_ = nullptr;
};

void TestHiddenColumns::init()
{
    fail_on_qt_warnings();
    fixture_ = std::make_unique<WindowFixture>();
    fixture_->enter();
    fixture_->make_window();
    // The steps build on each other: the fixture is entered, then the window made, then the table
    // opened in it. If the QVERIFY below fails, QTest skips the test function, so the tests use
    // view_ without checking it.
    view_ = fixture_->open_table(u"t.txt"_s, kTable);
    QVERIFY(view_);
}

void TestHiddenColumns::cleanup()
{
    fixture_.reset();
}

void TestHiddenColumns::hide(int column)
{
    // hide_current_column() takes no argument and works from the current cell, so a cell of the
    // wanted column is made current first. Calling this again for another column moves the current
    // cell to row 0 of that one.
    fixture_->set_current(0, column);
    fixture_->window->hide_current_column();
}

void TestHiddenColumns::hidden_columns_saved_and_named_data()
{
    QTest::addColumn<QList<int>>("hidden");
    QTest::addColumn<QString>("condition");
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("targets"); // as typed in the target columns prompt
    QTest::addColumn<QByteArray>("saved");

    // lvl is hidden but still decides the rows: 12 and 15 pass, 5 does not. So dmg goes from 20 to
    // 21 and from 30 to 31, and the first row keeps 10.
    QTest::newRow("condition on a hidden column")
        << QList<int>{2} << u"lvl > 10"_s << u"increment"_s << u"dmg"_s
        << QByteArray("id\tname\tlvl\ttype\tdmg\r\n1\ta\t5\tfire\t10\r\n2\tb\t12\tice\t21\r\n"
                      "3\tc\t15\tfire\t31\r\n");
    // Both targets are hidden, and they are named in a different order from the columns. The two
    // fire rows change: lvl 5 to 4 and 15 to 14, dmg 10 to 9 and 30 to 29. The ice row stays as it
    // was.
    QTest::newRow("hidden target column")
        << QList<int>{2, 4} << u"type == 'fire'"_s << u"decrement"_s << u"dmg, lvl"_s
        << QByteArray("id\tname\tlvl\ttype\tdmg\r\n1\ta\t4\tfire\t9\r\n2\tb\t12\tice\t20\r\n"
                      "3\tc\t14\tfire\t29\r\n");
    // The condition reads the one column still shown and the target is hidden: lvl goes from 12 to
    // 13 in the row with id 2.
    QTest::newRow("every column but the first hidden")
        << QList<int>{1, 2, 3, 4} << u"id == 2"_s << u"increment"_s << u"lvl"_s
        << QByteArray("id\tname\tlvl\ttype\tdmg\r\n1\ta\t5\tfire\t10\r\n2\tb\t13\tice\t20\r\n"
                      "3\tc\t15\tfire\t30\r\n");
}

void TestHiddenColumns::hidden_columns_saved_and_named()
{
    QFETCH(QList<int>, hidden);
    QFETCH(QString, condition);
    QFETCH(QString, operation);
    QFETCH(QString, targets);
    QFETCH(QByteArray, saved);

    for (int column : hidden)
        hide(column);
    for (int column = 0; column < 5; ++column)
        QCOMPARE(view_->isColumnHidden(column), hidden.contains(column));

    // Nothing selected, so the prompt asks for the target columns by name.
    view_->selectionModel()->clear();
    // The answers are queued before the call, in the order the prompts ask for them: condition,
    // operation, target columns.
    for (const QString &answer : {condition, operation, targets})
        fixture_->prompter->texts.enqueue(answer);
    view_->_prompt_conditional_math();
    fixture_->window->save_file();

    // The whole list is compared, so an extra dialog, such as a warning about a hidden column,
    // would fail here too.
    QCOMPARE(fixture_->prompter->summaries(),
             (QStringList{u"ask_text: Conditional Math | Condition (e.g., primeevil == 1):"_s,
                          u"ask_item: Operation | Choose operation:"_s,
                          u"ask_text: Target Columns | Column names (comma separated):"_s}));
    QCOMPARE(read_bytes(fixture_->dir->file(u"t.txt"_s)), saved);
    // Neither the arithmetic nor the save may show a hidden column or hide another one.
    for (int column = 0; column < 5; ++column)
        QCOMPARE(view_->isColumnHidden(column), hidden.contains(column));
}

void TestHiddenColumns::hide_current_column_data()
{
    QTest::addColumn<bool>("frozen");
    QTest::addColumn<QList<int>>("hide"); // the columns hidden in turn, each made current first
    QTest::addColumn<QList<int>>("hidden");
    QTest::addColumn<int>("current_column"); // in row 0, after the last one

    QTest::newRow("a column; the next one becomes current") << false << QList<int>{2} << QList<int>{2} << 3;
    QTest::newRow("the last column; the one left of it") << false << QList<int>{4} << QList<int>{4} << 3;
    // Column 3 goes first, then 2. The next column to the right of 2 is hidden by then, so the
    // current cell moves on to 4.
    QTest::newRow("over hidden columns to the next shown")
        << false << QList<int>{3, 2} << QList<int>{2, 3} << 4;
    QTest::newRow("the first column while not frozen") << false << QList<int>{0} << QList<int>{0} << 1;
    // Hiding is refused for the frozen column: nothing is hidden and the current cell stays in
    // column 0.
    QTest::newRow("the frozen first column stays") << true << QList<int>{0} << QList<int>{} << 0;
}

void TestHiddenColumns::hide_current_column()
{
    QFETCH(bool, frozen);
    QFETCH(QList<int>, hide);
    QFETCH(QList<int>, hidden);
    QFETCH(int, current_column);

    fixture_->window->toggle_freeze_first_column(frozen);
    // The fetched list named hide covers the member function of that name, hence this->.
    for (int column : hide)
        this->hide(column);
    for (int column = 0; column < 5; ++column)
        QCOMPARE(view_->isColumnHidden(column), hidden.contains(column));
    QCOMPARE(view_->currentIndex(), fixture_->cell(0, current_column));
    // The selection moves along with the current cell; the hidden cell must not stay selected.
    QCOMPARE(view_->selectionModel()->selectedIndexes(), QModelIndexList{fixture_->cell(0, current_column)});
}

void TestHiddenColumns::panes_follow_and_show_all_restores()
{
    hide(0);
    hide(3);
    // The first-row pane is a view with its own column state, so hiding in the grid has to be
    // repeated there, or the pane's cells would no longer line up with the grid's columns.
    QVERIFY(view_->frozen_row_view->isColumnHidden(3));
    QCOMPARE(view_->hidden_column_count(), 2);

    // Freezing the first column shows it again: the pane draws it over the grid's own.
    fixture_->window->toggle_freeze_first_column(true);
    QVERIFY(!view_->isColumnHidden(0));
    QVERIFY(!view_->frozen_row_view->isColumnHidden(0));
    // Freezing brings back just the first column; column 3, hidden by the user, stays hidden.
    QVERIFY(view_->isColumnHidden(3));

    fixture_->window->show_all_columns();
    QCOMPARE(view_->hidden_column_count(), 0);
    QVERIFY(!view_->frozen_row_view->isColumnHidden(3));
    // None of the steps above, from hiding to showing all again, opens a dialog.
    QCOMPARE(fixture_->prompter->summaries(), QStringList());
}

void TestHiddenColumns::go_to_a_hidden_column_shows_it()
{
    hide(4);
    // Row 1 differs from the row 0 that hide() uses, so the last check can tell that going to a
    // column keeps the current row.
    fixture_->set_current(1, 1);
    fixture_->window->show_go_to_column();
    QVERIFY(fixture_->window->go_to_popup);
    QTest::keyClicks(fixture_->window->go_to_popup->line_edit(), u"dmg"_s);
    QTest::keyClick(fixture_->window->go_to_popup->line_edit(), Qt::Key_Return);
    QVERIFY(!view_->isColumnHidden(4));
    QVERIFY(!view_->frozen_row_view->isColumnHidden(4));
    QCOMPARE(view_->currentIndex(), fixture_->cell(1, 4));
}

void TestHiddenColumns::hidden_columns_are_out_of_reach_data()
{
    QTest::addColumn<Operation>("operation");
    QTest::addColumn<QByteArray>("saved");
    QTest::addColumn<QString>("clipboard"); // after the operation; "-" when it leaves it alone

    // The table as it is saved when an operation changes nothing: same cells, \r\n line ends.
    const QByteArray unchanged = "id\tname\tlvl\ttype\tdmg\r\n1\ta\t5\tfire\t10\r\n2\tb\t12\tice\t20\r\n"
                                 "3\tc\t15\tfire\t30\r\n";
    // Every cell below the header is blank except those of lvl, which kept 5, 12 and 15.
    const QByteArray emptied = "id\tname\tlvl\ttype\tdmg\r\n\t\t5\t\t\r\n\t\t12\t\t\r\n\t\t15\t\t\r\n";
    QTest::newRow("Del") << Operation([](WindowFixture &f) { f.window->clear_selection(); }) << emptied
                         << u"-"_s;
    // The copied text has four fields a line: the hidden lvl is left out altogether, with no empty
    // field in its place.
    QTest::newRow("Cut") << Operation([](WindowFixture &f) { f.window->cut_selection(); }) << emptied
                         << u"1\ta\tfire\t10\n2\tb\tice\t20\n3\tc\tfire\t30\n"_s;
    QTest::newRow("Copy") << Operation([](WindowFixture &f) { f.window->copy_selection(); }) << unchanged
                          << u"1\ta\tfire\t10\n2\tb\tice\t20\n3\tc\tfire\t30\n"_s;
    // Three fields starting at name land in name, type and dmg. The hidden lvl uses up no field
    // and keeps 5 and 12.
    QTest::newRow("paste across the hidden column") << Operation([](WindowFixture &f) {
        QApplication::clipboard()->setText(u"x\ty\tz\nu\tv\tw\n"_s);
        f.set_current(0, 1);
        f.window->paste_selection();
    }) << QByteArray("id\tname\tlvl\ttype\tdmg\r\n1\tx\t5\ty\tz\r\n2\tu\t12\tv\tw\r\n3\tc\t15\tfire\t30\r\n")
                                                    << u"x\ty\tz\nu\tv\tw\n"_s;
    // A single line without a line break at its end, pasted into the last row beside the hidden
    // column: y goes to type and z to dmg, and lvl keeps 15.
    QTest::newRow("paste from the hidden column's left edge")
        << Operation([](WindowFixture &f) {
               QApplication::clipboard()->setText(u"x\ty\tz"_s);
               f.set_current(2, 1);
               f.window->paste_selection();
           })
        << QByteArray(
               "id\tname\tlvl\ttype\tdmg\r\n1\ta\t5\tfire\t10\r\n2\tb\t12\tice\t20\r\n3\tx\t15\ty\tz\r\n")
        << u"x\ty\tz"_s;
    QTest::newRow("arithmetic on the selection")
        << Operation([](WindowFixture &f) {
               // Two of the four cells are in the hidden column and are selected on purpose.
               // Adding 100 turns id 1 into 101 and dmg 10 into 110, while lvl keeps 5 and 12.
               f.select_cells({{0, 0}, {0, 2}, {0, 4}, {1, 2}});
               f.prompter->doubles.enqueue(100);
               f.window->handle_math_action(u"add"_s);
           })
        << QByteArray("id\tname\tlvl\ttype\tdmg\r\n101\ta\t5\tfire\t110\r\n2\tb\t12\tice\t20\r\n3\tc\t15\tfir"
                      "e\t30\r\n")
        << u"-"_s;
    QTest::newRow("conditional arithmetic on the selected columns")
        << Operation([](WindowFixture &f) {
               for (const QString &answer : {u"id > 1"_s, u"increment"_s})
                   f.prompter->texts.enqueue(answer);
               // All cells are selected at this point, lvl's included. In the rows with id 2 and 3
               // the numbers in id and dmg go up by one, the text in name and type is left alone,
               // and so is the hidden lvl.
               f.prompter->yes_no.enqueue(true); // apply to the selected columns
               f.window->tableView->_prompt_conditional_math();
           })
        << QByteArray(
               "id\tname\tlvl\ttype\tdmg\r\n1\ta\t5\tfire\t10\r\n3\tb\t12\tice\t21\r\n4\tc\t15\tfire\t31\r\n")
        << u"-"_s;
    QTest::newRow("Replace All")
        << Operation([](WindowFixture &f) {
               // The 1 is replaced in id and in dmg, where 10 becomes #0. The 1s in lvl's 12 and
               // 15 remain.
               search(f, u"1"_s, u"#"_s);
               f.window->search_dialog->replace_all();
           })
        << QByteArray(
               "id\tname\tlvl\ttype\tdmg\r\n#\ta\t5\tfire\t#0\r\n2\tb\t12\tice\t20\r\n3\tc\t15\tfire\t30\r\n")
        << u"-"_s;
    QTest::newRow("Find Next, then Replace") << Operation([](WindowFixture &f) {
        // 12 occurs in lvl alone, so the search finds nothing, and the replace that follows must
        // not change a cell either.
        search(f, u"12"_s, u"99"_s);
        f.window->search_dialog->find_next();
        QCOMPARE(f.prompter->summaries(), QStringList{u"inform: Search | '12' not found."_s});
        f.window->search_dialog->replace_current();
    }) << unchanged << u"-"_s;
    QTest::newRow("Replace on a hidden current cell") << Operation([](WindowFixture &f) {
        search(f, u"5"_s, u"99"_s);
        // Makes a hidden cell current directly, leaving the selection as it is. Its text, 5,
        // matches the search text exactly, so being hidden is all that keeps it from being
        // replaced.
        f.window->tableView->selectionModel()->setCurrentIndex(f.cell(0, 2), QItemSelectionModel::NoUpdate);
        f.window->search_dialog->replace_current();
    }) << unchanged << u"-"_s;
}

void TestHiddenColumns::hidden_columns_are_out_of_reach()
{
    QFETCH(Operation, operation);
    QFETCH(QByteArray, saved);
    QFETCH(QString, clipboard);
    hide(2);
    QVERIFY(view_->isColumnHidden(2));
    // A marker put there before the operation runs: rows that expect "-" thereby show that the
    // clipboard was not touched.
    QApplication::clipboard()->setText(u"-"_s);
    view_->selectAll();
    operation(*fixture_);
    fixture_->window->save_file();
    QCOMPARE(read_bytes(fixture_->dir->file(u"t.txt"_s)), saved);
    QCOMPARE(QApplication::clipboard()->text(), clipboard);
    QVERIFY(view_->isColumnHidden(2));
    // Other kinds of dialog are allowed, as the Find Next row ends in an "inform" message; a
    // "warn" fails every row.
    for (const ShownDialog &dialog : std::as_const(fixture_->prompter->shown))
        QVERIFY2(dialog.kind != u"warn"_s, qPrintable(dialog.summary()));
}

void TestHiddenColumns::replace_all_notes_what_it_did_not_search()
{
    hide(2);
    // The filter names the hidden lvl and still works: it hides the first row, whose lvl is 5, and
    // leaves those with 12 and 15.
    fixture_->window->_apply_row_view(RowView{u"lvl > 10"_s, {}});
    search(*fixture_, u"fire"_s, u"FIRE"_s);
    fixture_->window->search_dialog->replace_all();
    // Two rows hold "fire", but one is filtered out, so a single occurrence is replaced. What was
    // skipped is told in the status bar and adds no second dialog.
    QCOMPARE(fixture_->prompter->summaries(),
             QStringList{u"inform: Replace All | Replaced 1 occurrence(s)."_s});
    QCOMPARE(fixture_->window->statusBar()->currentMessage(),
             u"Replace All did not search 1 row hidden by the filter and 1 hidden column"_s);
    // The filter is lifted before the cells are compared, so the row it hid can be checked as
    // well: it still reads "fire" in lower case.
    fixture_->window->clear_filter();
    QCOMPARE(fixture_->grid_rows(), (QList<QStringList>{{u"1"_s, u"a"_s, u"5"_s, u"fire"_s, u"10"_s},
                                                        {u"2"_s, u"b"_s, u"12"_s, u"ice"_s, u"20"_s},
                                                        {u"3"_s, u"c"_s, u"15"_s, u"FIRE"_s, u"30"_s}}));
}

QTEST_MAIN(TestHiddenColumns)
#include "tst_hidden_columns.moc"
