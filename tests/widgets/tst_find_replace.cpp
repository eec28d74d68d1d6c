// Find and replace through the dialog's own fields and buttons: the reading order and wrapping of
// "Find Next", the case rule, literal replacement texts, "Replace All" with its report and its undo.

#include "custom_widgets/clean_table_view.h"
#include "search_replace_dialog.h"

#include "window_fixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace Qt::StringLiterals;

// Checks the search dialog from the outside, in a real window that the fixture builds anew for
// each case. A test usually goes through open(), which loads a table, shows the dialog and fills
// its fields; it then clicks buttons or presses keys and compares what the window holds
// afterwards. Results are read from the current cell, from both the grid and the data frame behind
// it, and from the messages that the fixture's prompter recorded. The _data functions supply the
// rows for the test of the same name, and init() and cleanup() bracket each of those rows with the
// fixture's enter() and leave().
class TestFindReplace : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void dialog_layout();
    void ctrl_f_opens_the_dialog();
    void find_next_data();
    void find_next();
    void no_match_reported_from_a_later_position();
    void replace_data();
    void replace();
    void replace_without_a_current_cell();
    void replace_all_data();
    void replace_all();
    void replace_all_undo_keeps_the_last_ten();
    void reopening_keeps_texts_and_starts_over();
    void text_being_typed_is_searched_and_never_restored();
    void return_finds_next_whichever_button_was_clicked_data();
    void return_finds_next_whichever_button_was_clicked();
    void fields_keep_one_line();

private:
    /** Opens a table and the dialog, fills the dialog's fields; the dialog. */
    SearchReplaceDialog *open(const QByteArray &table, const QString &search, const QString &replacement = {},
                              bool case_sensitive = false);
    // The current cell as zero-based "row,column", or "none". Text makes a failed comparison
    // readable and lets the data rows state their expected path as plain strings.
    QString current_cell() const;

    // One object serves all the cases of this class, so what a case sets up in it has to end with
    // leave() in cleanup().
    WindowFixture fixture_;
};

void TestFindReplace::init()
{
    // Qt Test runs init() before each test function and each data row, so this is in force for
    // every one of them.
    fail_on_qt_warnings();
    fixture_.enter();
}

void TestFindReplace::cleanup()
{
    fixture_.leave();
}

// Returns null when the table does not open. QVERIFY cannot be used here, since it returns without
// a value, so every caller checks the pointer itself before touching the dialog.
SearchReplaceDialog *TestFindReplace::open(const QByteArray &table, const QString &search,
                                           const QString &replacement, bool case_sensitive)
{
    fixture_.make_window();
    if (!fixture_.open_table_for_editing(u"t.txt"_s, table))
        return nullptr;
    fixture_.window->show_search_replace();
    // The window keeps the dialog, so the pointer stays usable after the dialog is closed and
    // shown again.
    SearchReplaceDialog *dialog = fixture_.window->search_dialog;
    // Typed as the user pastes them: QTest types only Latin-1 keys.
    dialog->search_input->insert(search);
    dialog->replace_input->insert(replacement);
    // Space flips the box, so it is pressed only when the state differs from the wanted one;
    // pressing it regardless would clear a box that is already checked.
    if (case_sensitive != dialog->case_sensitive->isChecked())
        QTest::keyClick(dialog->case_sensitive, Qt::Key_Space);
    return dialog;
}

QString TestFindReplace::current_cell() const
{
    const QModelIndex index = fixture_.window->tableView->currentIndex();
    return index.isValid() ? u"%1,%2"_s.arg(index.row()).arg(index.column()) : u"none"_s;
}

void TestFindReplace::dialog_layout()
{
    SearchReplaceDialog *dialog = open("a\nb\n", QString());
    QVERIFY(dialog);
    QCOMPARE(dialog->windowTitle(), u"Search and Replace"_s);
    QVERIFY(dialog->isModal());
    QCOMPARE(dialog->size(), QSize(400, 150));
    // Collecting the texts of all labels makes the comparison fail on an added, missing or
    // reordered label, not just on a changed text. The buttons are treated the same way below.
    QStringList labels;
    for (const QLabel *label : dialog->findChildren<QLabel *>())
        labels.append(label->text());
    QCOMPARE(labels, (QStringList{u"Search for:"_s, u"Replace with:"_s}));
    QCOMPARE(dialog->case_sensitive->text(), u"Case sensitive"_s);
    QVERIFY(!dialog->case_sensitive->isChecked());
    QStringList buttons;
    for (const QPushButton *button : dialog->findChildren<QPushButton *>())
        buttons.append(button->text());
    QCOMPARE(buttons, (QStringList{u"Find Next"_s, u"Replace"_s, u"Replace All"_s, u"Close"_s}));

    // The dialog is hidden by its own button here; the Escape key is covered by the shortcut test.
    QTest::mouseClick(dialog->close_button, Qt::LeftButton);
    QVERIFY(!dialog->isVisible());
}

// Sends the shortcut to the grid itself instead of using open(), which calls show_search_replace()
// directly and so would pass even if the key did nothing.
void TestFindReplace::ctrl_f_opens_the_dialog()
{
    EditorWindow &w = fixture_.make_window();
    CleanTableView *view = fixture_.open_table_for_editing(u"t.txt"_s, "v\nfoo\nbar\n");
    QVERIFY(view);
    QTest::keyClick(view, Qt::Key_F, Qt::ControlModifier);
    QVERIFY(w.search_dialog);
    QVERIFY(w.search_dialog->isVisible());
    // QWidget::focusWidget() names the child that holds the focus within the dialog, so typing can
    // start at once without a click.
    QCOMPARE(w.search_dialog->focusWidget(), w.search_dialog->search_input);

    // Return in the search field is "Find Next".
    QTest::keyClicks(w.search_dialog->search_input, u"bar"_s);
    QTest::keyClick(w.search_dialog->search_input, Qt::Key_Return);
    // Rows are counted without the header line: "v" is the header, "foo" is row 0 and "bar" is row
    // 1.
    QCOMPARE(current_cell(), u"1,0"_s);
    QTest::keyClick(w.search_dialog, Qt::Key_Escape);
    QVERIFY(!w.search_dialog->isVisible());
}

// The length of "visited" decides how often the button is clicked, so a row that wants to show
// wrapping lists more steps than the table has matches.
void TestFindReplace::find_next_data()
{
    QTest::addColumn<QByteArray>("table");
    QTest::addColumn<QString>("search");
    QTest::addColumn<bool>("case_sensitive");
    QTest::addColumn<QStringList>("visited"); // the current cell after each "Find Next"
    // Each entry reads "kind: title | text". An empty list means that no message at all may
    // appear, not even on wrapping.
    QTest::addColumn<QStringList>("messages");

    // The matches lie at 0,1 and 3,0, so the order of the visits tells the two directions apart:
    // row by row meets 0,1 first, while column by column would meet 3,0 first.
    const QByteArray two_matches = "a\tb\nx\tfind\nx\tx\nx\tx\nfind\tx\n";
    QTest::newRow("wraps around in reading order")
        << two_matches << u"find"_s << false << QStringList{u"0,1"_s, u"3,0"_s, u"0,1"_s, u"3,0"_s}
        << QStringList();
    // After the match at 1,1 the search runs through the rest of the table, wraps and arrives at
    // the same cell again. It counts as found, so "not found" must not be shown.
    QTest::newRow("single match found again") << QByteArray("a\tb\nx\tx\nx\tonly\n") << u"only"_s << false
                                              << QStringList{u"1,1"_s, u"1,1"_s, u"1,1"_s} << QStringList();
    // "xaby" shows that a part of the cell is enough and "AB" that case is ignored. The cell "b"
    // is no match, so the third step wraps to 0,0.
    QTest::newRow("case ignored") << QByteArray("a\nxaby\nAB\nb\n") << u"ab"_s << false
                                  << QStringList{u"0,0"_s, u"1,0"_s, u"0,0"_s} << QStringList();
    QTest::newRow("case sensitive") << QByteArray("a\nxaby\nAB\nb\n") << u"ab"_s << true
                                    << QStringList{u"0,0"_s, u"0,0"_s} << QStringList();
    // The byte C9 followed by a line break is not valid UTF-8, so the file has to be read in a
    // single-byte encoding, where it is the capital É. Matching it with "é" needs case rules that
    // reach beyond ASCII.
    QTest::newRow("letters beyond ASCII")
        << QByteArray("a\nx\nCAF\xc9\n") << u"café"_s << false << QStringList{u"1,0"_s} << QStringList();
    // Each press reports again; a failed search does not silence the next one.
    QTest::newRow("no match anywhere")
        << QByteArray("a\tb\nx\ty\n") << u"zz"_s << false << QStringList{u"none"_s, u"none"_s}
        << QStringList{u"inform: Search | 'zz' not found."_s, u"inform: Search | 'zz' not found."_s};
    QTest::newRow("only the other case")
        << QByteArray("a\nABC\n") << u"abc"_s << true << QStringList{u"none"_s}
        << QStringList{u"inform: Search | 'abc' not found."_s};
    // The only "find" is in the header line, which becomes the column's name and is not part of
    // the searched cells.
    QTest::newRow("header names are not cells")
        << QByteArray("find\nx\n") << u"find"_s << false << QStringList{u"none"_s}
        << QStringList{u"inform: Search | 'find' not found."_s};
}

void TestFindReplace::find_next()
{
    QFETCH(QByteArray, table);
    QFETCH(QString, search);
    QFETCH(bool, case_sensitive);
    QFETCH(QStringList, visited);
    QFETCH(QStringList, messages);

    SearchReplaceDialog *dialog = open(table, search, QString(), case_sensitive);
    QVERIFY(dialog);
    // A failed search leaves the current cell where it was. The rows that expect "none" therefore
    // need a start without one, or an already current cell would be reported instead.
    fixture_.window->tableView->selectionModel()->clearCurrentIndex();
    QStringList seen;
    for (qsizetype i = 0; i < visited.size(); ++i) {
        QTest::mouseClick(dialog->find_next_button, Qt::LeftButton);
        seen.append(current_cell());
    }
    QCOMPARE(seen, visited);
    QCOMPARE(fixture_.prompter->summaries(), messages);
    // The rows with messages are those that found nothing, so there is no found cell whose
    // selection could be checked.
    if (!messages.isEmpty())
        return;
    // The found cell is the only selected one.
    const QModelIndexList selected = fixture_.window->tableView->selectionModel()->selectedIndexes();
    QCOMPARE(selected, QModelIndexList{fixture_.window->tableView->currentIndex()});
}

// Covers a failed search that starts in the middle of the table: the part above the start must be
// searched too before the failure is reported.
void TestFindReplace::no_match_reported_from_a_later_position()
{
    SearchReplaceDialog *dialog = open("v\nabc\nx\n", u"abc"_s);
    QVERIFY(dialog);
    QTest::mouseClick(dialog->find_next_button, Qt::LeftButton);
    // The match is at 0,0 and the table has a single column, so the next cell in reading order is
    // 1,0. The stored position is where the next search starts, not where the last match was.
    QCOMPARE(dialog->current_row, 1);
    dialog->search_input->clear();
    QTest::keyClicks(dialog->search_input, u"zz"_s);
    QTest::mouseClick(dialog->find_next_button, Qt::LeftButton);
    // Exactly one message: going past the end and starting again from the top is not reported
    // separately.
    QCOMPARE(fixture_.prompter->summaries(), QStringList{u"inform: Search | 'zz' not found."_s});
    // The failure keeps the last match as the current cell but moves the search position back to
    // the first cell, so the two are checked separately.
    QCOMPARE(current_cell(), u"0,0"_s);
    QCOMPARE(dialog->current_row, 0);
    QCOMPARE(dialog->current_col, 0);
}

void TestFindReplace::replace_data()
{
    QTest::addColumn<QString>("cell");
    QTest::addColumn<QString>("search");
    QTest::addColumn<QString>("replacement");
    QTest::addColumn<bool>("case_sensitive");
    QTest::addColumn<QString>("result");

    QTest::newRow("every occurrence, case ignored") << u"aAa"_s << u"a"_s << u"b"_s << false << u"bbb"_s;
    QTest::newRow("every exact occurrence") << u"aAa"_s << u"a"_s << u"b"_s << true << u"bAb"_s;
    // The raw strings hold backslash and "n" as two characters, not a line break. Group references
    // such as \1 or $& would be expanded by a pattern replacement; here they must arrive in the
    // cell unchanged.
    QTest::newRow("backslashes and dollars literal")
        << u"x-y"_s << u"-"_s << uR"(\1$1$0\\$&\n)"_s << false << uR"(x\1$1$0\\$&\ny)"_s;
    // As a pattern "a.c" would also match "abc" and give "X X"; as plain text it matches only the
    // second word.
    QTest::newRow("pattern characters in the search literal")
        << u"abc a.c"_s << u"a.c"_s << u"X"_s << false << u"abc X"_s;
    QTest::newRow("empty replacement removes") << u"1,2,,3"_s << u","_s << QString() << false << u"123"_s;
    // After a match the search goes on behind it: "aaaa" holds "aa" at 0 and at 2, which gives two
    // replacements, not three.
    QTest::newRow("not overlapping, left to right") << u"aaaa"_s << u"aa"_s << u"b"_s << false << u"bb"_s;
    // The first two letters match with case ignored and become "-"; the single "A" left over is
    // too short to match.
    QTest::newRow("odd run") << u"AaA"_s << u"aa"_s << u"-"_s << false << u"-A"_s;
    // The inserted text is not searched again. Otherwise the "a" in each new "aa" would match once
    // more and the cell would never stop growing.
    QTest::newRow("replacement holding the search") << u"ab"_s << u"a"_s << u"aa"_s << false << u"aab"_s;
    QTest::newRow("no match leaves the cell") << u"abc"_s << u"z"_s << u"y"_s << false << u"abc"_s;
}

void TestFindReplace::replace()
{
    QFETCH(QString, cell);
    QFETCH(QString, search);
    QFETCH(QString, replacement);
    QFETCH(bool, case_sensitive);
    QFETCH(QString, result);

    // The same text goes into both columns of one row, so the neighbour would change as well if
    // Replace reached beyond the current cell.
    SearchReplaceDialog *dialog =
        open("h\tother\n" + cell.toUtf8() + "\t" + cell.toUtf8() + "\n", search, replacement, case_sensitive);
    QVERIFY(dialog);
    EditorWindow &w = *fixture_.window;
    // The cell is chosen directly and Find Next is not pressed first: Replace works on the current
    // cell, however it became current.
    w.tableView->setCurrentIndex(w.tableView->model()->index(0, 0));
    QTest::mouseClick(dialog->replace_button, Qt::LeftButton);

    QCOMPARE(w.grid_text(0, 0), result);
    // The grid's text and the stored value are compared separately, as a replacement that reached
    // only one of them would look right on screen or in the file but not in both.
    QCOMPARE(cell_text(w.data_frame->cell(0, 0)), result);
    QCOMPARE(w.grid_text(0, 1), cell); // only the current cell
    QCOMPARE(current_cell(), u"0,0"_s);
    QCOMPARE(fixture_.prompter->shown.size(), 0);
    // An undo entry holds row, column, old text and new text. When the text comes out unchanged,
    // no entry may appear, or an undo step would do nothing visible.
    const QList<UndoCommand> expected =
        result == cell ? QList<UndoCommand>() : QList<UndoCommand>{{0, 0, cell, result}};
    QCOMPARE(w.undo_stack().undo_stack, expected);
}

void TestFindReplace::replace_without_a_current_cell()
{
    SearchReplaceDialog *dialog = open("h\nabc\n", u"a"_s, u"b"_s);
    QVERIFY(dialog);
    // The cell holds the searched "a", so falling back to the first cell would show as "bbc".
    fixture_.window->tableView->selectionModel()->clearCurrentIndex();
    QTest::mouseClick(dialog->replace_button, Qt::LeftButton);
    QCOMPARE(fixture_.window->grid_text(0, 0), u"abc"_s);
}

void TestFindReplace::replace_all_data()
{
    QTest::addColumn<QByteArray>("table");
    QTest::addColumn<QString>("search");
    QTest::addColumn<QString>("replacement");
    QTest::addColumn<QStringList>("cells"); // row by row after the replacement
    QTest::addColumn<QStringList>("messages");

    // "1", "11" and "21" are three changed cells, although they hold four times the digit 1. The
    // message gives the number of cells.
    QTest::newRow("cells counted, not occurrences")
        << QByteArray("a\tb\n1\t5\n11\t21\n") << u"1"_s << u"2"_s
        << QStringList{u"2"_s, u"5"_s, u"22"_s, u"22"_s}
        << QStringList{u"inform: Replace All | Replaced 3 occurrence(s)."_s};
    QTest::newRow("nothing to replace")
        << QByteArray("a\tb\n1\t5\n") << u"9"_s << u"2"_s << QStringList{u"1"_s, u"5"_s} << QStringList();
    // With case ignored "a" matches the "A" of "Ab" and is replaced by "A", so the text stays
    // equal. Such a cell is not counted, and with a count of zero no message is shown.
    QTest::newRow("a match replaced by itself changes nothing")
        << QByteArray("a\nAb\n") << u"a"_s << u"A"_s << QStringList{u"Ab"_s} << QStringList();
    QTest::newRow("empty search does nothing")
        << QByteArray("a\nx\n") << QString() << u"y"_s << QStringList{u"x"_s} << QStringList();
}

void TestFindReplace::replace_all()
{
    QFETCH(QByteArray, table);
    QFETCH(QString, search);
    QFETCH(QString, replacement);
    QFETCH(QStringList, cells);
    QFETCH(QStringList, messages);

    SearchReplaceDialog *dialog = open(table, search, replacement);
    QVERIFY(dialog);
    // A search position in the middle must not limit Replace All: in the first table the "1" at
    // 0,0 lies before 1,1 and still has to become "2".
    dialog->current_row = 1;
    dialog->current_col = 1;
    QTest::mouseClick(dialog->replace_all_button, Qt::LeftButton);

    EditorWindow &w = *fixture_.window;
    QStringList shown;
    QStringList stored;
    for (int r = 0; r < w.data_frame->row_count(); ++r) {
        for (int c = 0; c < w.data_frame->column_count(); ++c) {
            // grid_text() gives an optional, which is dereferenced unchecked: each row and column
            // of the data frame is expected to exist in the grid too.
            shown.append(*w.grid_text(r, c));
            stored.append(cell_text(w.data_frame->cell(r, c)));
        }
    }
    QCOMPARE(shown, cells);
    QCOMPARE(stored, cells);
    QCOMPARE(fixture_.prompter->summaries(), messages);
    QCOMPARE(dialog->current_row, 1); // the search position stays
    QCOMPARE(dialog->current_col, 1);
}

// Each replaced cell is an undo step of its own and the stack holds ten of them, so a replacement
// in 15 cells can be undone only in part.
void TestFindReplace::replace_all_undo_keeps_the_last_ten()
{
    QByteArray table = "v\n";
    for (int i = 0; i < 15; ++i)
        table += "old" + QByteArray::number(i) + "\n";
    SearchReplaceDialog *dialog = open(table, u"old"_s, u"new"_s);
    QVERIFY(dialog);
    QTest::mouseClick(dialog->replace_all_button, Qt::LeftButton);
    QCOMPARE(fixture_.prompter->summaries(),
             QStringList{u"inform: Replace All | Replaced 15 occurrence(s)."_s});
    dialog->close();

    EditorWindow &w = *fixture_.window;
    // One more than the stack holds: the eleventh call finds nothing left and must change nothing.
    for (int i = 0; i < 11; ++i)
        w.undo();
    for (int row = 0; row < 15; ++row) {
        // Cells are replaced from the top, so the ten remembered steps are rows 5 to 14, which get
        // "old" back. The steps of rows 0 to 4 were pushed out, and those rows keep "new".
        const QString expected = (row < 5 ? u"new"_s : u"old"_s) + QString::number(row);
        QCOMPARE(*w.grid_text(row, 0), expected);
        QCOMPARE(cell_text(w.data_frame->cell(row, 0)), expected);
    }
}

void TestFindReplace::reopening_keeps_texts_and_starts_over()
{
    SearchReplaceDialog *dialog = open("v\nx\nfind\nfind\n", u"find"_s, u"kept"_s, true);
    QVERIFY(dialog);
    QTest::mouseClick(dialog->find_next_button, Qt::LeftButton);
    QTest::mouseClick(dialog->find_next_button, Qt::LeftButton);
    QCOMPARE(current_cell(), u"2,0"_s);
    QTest::mouseClick(dialog->close_button, Qt::LeftButton);

    EditorWindow &w = *fixture_.window;
    w.show_search_replace();
    // Showing the dialog again reuses the same object, which is how its texts and the check box
    // survive the closing.
    QCOMPARE(w.search_dialog, dialog);
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->search_input->text(), u"find"_s);
    QCOMPARE(dialog->replace_input->text(), u"kept"_s);
    QVERIFY(dialog->case_sensitive->isChecked());
    QCOMPARE(dialog->focusWidget(), dialog->search_input);
    QTest::mouseClick(dialog->find_next_button, Qt::LeftButton);
    QCOMPARE(current_cell(), u"1,0"_s);
}

// Opening the dialog while a cell is being edited puts the typed text into its cell first: it is found
// and replaced like any other, and the editor cannot write its older text over a replacement later.
void TestFindReplace::text_being_typed_is_searched_and_never_restored()
{
    // open() is of no use here, because the cell editor has to be open before the dialog appears.
    fixture_.make_window();
    CleanTableView *view = fixture_.open_table_for_editing(u"t.txt"_s, "name\nx\nx\n");
    QVERIFY(view);
    fixture_.set_current(0, 0);
    view->edit(fixture_.cell(0, 0));
    auto *editor = view->findChild<QLineEdit *>();
    QVERIFY(editor && editor->isVisible());
    // The text is now only in the editor; the model still holds "x" until the editor is committed.
    editor->setText(u"x1"_s);

    fixture_.window->show_search_replace();
    SearchReplaceDialog *dialog = fixture_.window->search_dialog;
    dialog->search_input->insert(u"x"_s);
    dialog->replace_input->insert(u"y"_s);
    QTest::mouseClick(dialog->replace_all_button, Qt::LeftButton);
    dialog->close();
    view->commit_open_editors(); // what leaving the cell would do with an editor still open

    // "x1" became "y1", so the typed text had reached the cell before the replacement. An "x1"
    // here would mean that the editor wrote its own text back afterwards.
    QCOMPARE(fixture_.grid_rows(), (QList<QStringList>{{u"y1"_s}, {u"y"_s}}));
    QCOMPARE(fixture_.table_rows(), (QList<QStringList>{{u"y1"_s}, {u"y"_s}}));
    QCOMPARE(fixture_.prompter->summaries(),
             QStringList{u"inform: Replace All | Replaced 2 occurrence(s)."_s});
}

void TestFindReplace::return_finds_next_whichever_button_was_clicked_data()
{
    QTest::addColumn<QString>("button");
    QTest::newRow("Replace All") << u"Replace All"_s;
    QTest::newRow("Replace") << u"Replace"_s;
    QTest::newRow("Close") << u"Close"_s;
}

// In a QDialog a push button that takes the focus can become the default one, which Return then
// presses. Clicking a button first and reopening the dialog shows that Return does not stick to
// it.
void TestFindReplace::return_finds_next_whichever_button_was_clicked()
{
    QFETCH(QString, button);
    SearchReplaceDialog *dialog = open("v\nfoo\nbar\nfoo\n", u"foo"_s, u"X"_s);
    QVERIFY(dialog);
    EditorWindow &w = *fixture_.window;
    QTest::mouseClick(dialog->find_next_button, Qt::LeftButton);
    for (QPushButton *clicked : dialog->findChildren<QPushButton *>()) {
        if (clicked->text() == button)
            QTest::mouseClick(clicked, Qt::LeftButton);
    }
    dialog->close();
    // Replace All has just reported its result; clearing the record lets the check at the end
    // expect no message at all.
    fixture_.prompter->shown.clear();
    // Starts away from "bar" at 1,0, so reaching that cell can only come from the search.
    fixture_.set_current(2, 0);
    // Taken after the click, since Replace and Replace All have already turned "foo" into "X" by
    // then.
    const QList<QStringList> before = fixture_.grid_rows();

    // Reopened, new texts typed, Return: the next match is found, nothing is replaced.
    w.show_search_replace();
    QVERIFY(dialog->isVisible());
    dialog->search_input->selectAll();
    QTest::keyClicks(dialog->search_input, u"bar"_s);
    dialog->replace_input->setFocus();
    dialog->replace_input->selectAll();
    QTest::keyClicks(dialog->replace_input, u"Y"_s);
    QTest::keyClick(dialog->replace_input, Qt::Key_Return);
    QCOMPARE(current_cell(), u"1,0"_s);
    // Return is tried from the other field as well. Had either press replaced something, "bar"
    // would now be "Y" and differ from the earlier rows.
    QTest::keyClick(dialog->search_input, Qt::Key_Return);
    QCOMPARE(fixture_.grid_rows(), before);
    QCOMPARE(fixture_.prompter->summaries(), QStringList());
    // Still visible, so Return did not press Close either.
    QVERIFY(dialog->isVisible());
}

void TestFindReplace::fields_keep_one_line()
{
    SearchReplaceDialog *dialog = open("v\nfoo\n", u"foo"_s);
    QVERIFY(dialog);
    // A paste of several lines or of a tab becomes one line of spaces, so no cell ever gets a tab or a
    // line break from a replacement.
    dialog->replace_input->insert(u"a\tb\r\nc\nd"_s);
    // The pair \r\n counts as one break and gives one space, not two.
    QCOMPARE(dialog->replace_input->text(), u"a b c d"_s);
    // insert() replaces the selection; without selecting first, the new text would be added to the
    // "foo" already there.
    dialog->search_input->selectAll();
    dialog->search_input->insert(u"f\too"_s);
    QCOMPARE(dialog->search_input->text(), u"f oo"_s);
}

// Creates the QApplication that widgets need and runs the slots. The .moc include has to follow
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestFindReplace)
#include "tst_find_replace.moc"
