// Copy, cut, paste, clearing and column selection through the window, with the system clipboard: what
// lands in the grid and the table, what the undo history records, and the lines printed.

#include "window_fixture.h"

#include <QApplication>
#include <QClipboard>
#include <QStatusBar>

using namespace Qt::StringLiterals;

namespace {

// The tests name cells by number, so the size is part of their meaning: row 6 is the last row and
// column 5 the second to last. A different value would move those edges and change the results
// they expect.
constexpr int kSize = 7;

/** A 7 x 7 table: columns c0..c6, cell (r, c) holding the letter of c and the digit of r ("b3"). */
QByteArray seven_by_seven()
{
    QStringList lines;
    QStringList header;
    for (int c = 0; c < kSize; ++c)
        header.append(u"c%1"_s.arg(c));
    // The header is a line of its own and is not counted as a row, so row 0 is the first line
    // after it and starts with "a0".
    lines.append(header.join(u'\t'));
    for (int r = 0; r < kSize; ++r) {
        QStringList cells;
        for (int c = 0; c < kSize; ++c)
            cells.append(QString(QChar(u'a' + c)) + QString::number(r));
        lines.append(cells.join(u'\t'));
    }
    // Joining puts line feeds between lines but not after the last one, so the final one is added
    // here.
    return (lines.join(u'\n') + u'\n').toUtf8();
}

// Must build the same text as seven_by_seven() does for that cell, since the expected grids and
// undo entries start from it. For example, base_text(2, 1) is "b2".
QString base_text(int row, int col)
{
    return QString(QChar(u'a' + col)) + QString::number(row);
}

/** The 7 x 7 texts after the writes "row,col=text", in order. */
QList<QStringList> after_writes(const QStringList &writes)
{
    QList<QStringList> rows;
    for (int r = 0; r < kSize; ++r) {
        QStringList cells;
        for (int c = 0; c < kSize; ++c)
            cells.append(base_text(r, c));
        rows.append(cells);
    }
    // The place is what stands before the first "=", and the text is everything after it, so a
    // text may hold "=" itself. "5,6=y" puts "y" in row 5, column 6, and "3,2=" empties its cell.
    // Places are not checked, so they must lie within 0 to 6.
    for (const QString &write : writes) {
        const QStringList place = write.section(u'=', 0, 0).split(u',');
        rows[place[0].toInt()][place[1].toInt()] = write.section(u'=', 1);
    }
    return rows;
}

/** The undo entries the writes "row,col=text" record, over the 7 x 7 texts. */
QStringList entries_of(const QStringList &writes)
{
    QStringList entries;
    for (const QString &write : writes) {
        const QStringList place = write.section(u'=', 0, 0).split(u',');
        // The old text comes from the untouched table, not from an earlier write, so a cell may
        // appear only once in the list. "5,5=x" becomes "5,5:f5>x". Passing the four values in one
        // arg() call keeps a "%1" inside a pasted text from being replaced.
        entries.append(u"%1,%2:%3>%4"_s.arg(place[0], place[1], base_text(place[0].toInt(), place[1].toInt()),
                                            write.section(u'=', 1)));
    }
    return entries;
}

} // namespace

// Qt Test runs init() and cleanup() around each test function and again around each data row, so
// no row sees the window or table of another. The tests make the window themselves because some
// must write settings first.
class TestClipboard : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    // Qt Test pairs a slot with its rows by name: the slot with the suffix _data runs first and
    // supplies the rows that the other reads with QFETCH. Renaming one without the other breaks
    // the pair.
    void copy_data();
    void copy();
    void paste_data();
    void paste();
    void paste_refused_data();
    void paste_refused();
    void paste_beyond_the_edges_data();
    void paste_beyond_the_edges();
    void paste_what_was_copied_changes_nothing();
    void copy_then_paste_saves_the_block_data();
    void copy_then_paste_saves_the_block();
    void paste_without_text_or_current_cell();
    void paste_of_spreadsheet_lines_saves_data();
    void paste_of_spreadsheet_lines_saves();
    void undo_of_a_paste();
    void cut();
    void clear_records_only_cells_with_text();
    void clear_keeps_the_newest_entries_the_history_holds();
    void select_all();
    void select_column_data();
    void select_column();
    void keys_reach_the_grid_in_the_window();

private:
    // Declared outside the slots section, because Qt Test would run a private slot as a test.
    CleanTableView *open_seven();

    // Holds a fixture only between init() and cleanup(), and owns it.
    std::unique_ptr<WindowFixture> fixture_;
};

void TestClipboard::init()
{
    fail_on_qt_warnings();
    fixture_ = std::make_unique<WindowFixture>();
    fixture_->enter();
    // The system clipboard is not part of the fixture and outlives it, so text left by an earlier
    // test has to be removed. paste_without_text_or_current_cell() relies on starting with an
    // empty clipboard.
    QApplication::clipboard()->clear();
}

void TestClipboard::cleanup()
{
    // A failing QVERIFY or QCOMPARE returns from the test function at once, so the teardown sits
    // here, where it runs in that case too.
    fixture_.reset();
}

// Makes the window before opening the file in it. Callers check the returned view with QVERIFY so
// that a failed open ends the test there. Tests that need their own settings do not use this, as
// the settings must be written before the window is made.
CleanTableView *TestClipboard::open_seven()
{
    fixture_->make_window();
    return fixture_->open_table(u"seven.txt"_s, seven_by_seven());
}

void TestClipboard::copy_data()
{
    // Throughout these tests a QPoint is a cell with x as the row and y as the column, the reverse
    // of screen coordinates: {1, 2} is row 1, column 2, which holds "c1".
    QTest::addColumn<QList<QPoint>>("cells");
    QTest::addColumn<QString>("clipboard");
    QTest::newRow("2 x 3 block") << QList<QPoint>{{1, 1}, {1, 2}, {1, 3}, {2, 1}, {2, 2}, {2, 3}}
                                 << u"b1\tc1\td1\nb2\tc2\td2\n"_s;
    // The second line is "c1" with no tabs in front for the unselected columns a and b, so the
    // copied text does not keep the columns' offsets.
    QTest::newRow("A1 and C2 on two lines") << QList<QPoint>{{0, 0}, {1, 2}} << u"a0\nc1\n"_s;
    // The cells are selected right to left, yet the text runs left to right. The unselected "b0"
    // between them leaves no empty field.
    QTest::newRow("A1 and C1 on one line, not padded") << QList<QPoint>{{0, 2}, {0, 0}} << u"a0\tc0\n"_s;
    QTest::newRow("rows in ascending order") << QList<QPoint>{{4, 0}, {2, 0}} << u"a2\na4\n"_s;
}

void TestClipboard::copy()
{
    QFETCH(QList<QPoint>, cells);
    QFETCH(QString, clipboard);
    QVERIFY(open_seven());
    fixture_->select_cells(cells);
    CapturedLines printed;
    fixture_->window->copy_selection();
    QCOMPARE(QApplication::clipboard()->text(), clipboard);
    // The count is of cells, not of lines: the 2 x 3 block prints 6.
    QCOMPARE(printed.lines(), QStringList{u"Copied %1 cells to clipboard"_s.arg(cells.size())});
}

void TestClipboard::paste_data()
{
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<QPoint>("anchor");
    QTest::addColumn<QStringList>("writes");

    QTest::newRow("x tab y, z at (5, 5)")
        << u"x\ty\nz"_s << QPoint(5, 5) << QStringList{u"5,5=x"_s, u"5,6=y"_s, u"6,5=z"_s};
    QTest::newRow("two lines of one cell at B5")
        << u"a0\nc1"_s << QPoint(4, 1) << QStringList{u"4,1=a0"_s, u"5,1=c1"_s};
    // Row 6 is the last row, so "p" fits while "q" and "r" have no row to go to and are dropped.
    QTest::newRow("three lines from the last row: only the first")
        << u"p\nq\nr"_s << QPoint(6, 0) << QStringList{u"6,0=p"_s};
    // From column 5 only columns 5 and 6 remain, so each line loses its last two fields. They do
    // not wrap into the next row.
    QTest::newRow("four cells from the second-to-last column: two per line")
        << u"1\t2\t3\t4\n5\t6\t7\t8"_s << QPoint(0, 5)
        << QStringList{u"0,5=1"_s, u"0,6=2"_s, u"1,5=5"_s, u"1,6=6"_s};
    QTest::newRow("final line feed adds no line")
        << u"p\tq\n"_s << QPoint(2, 2) << QStringList{u"2,2=p"_s, u"2,3=q"_s};
    QTest::newRow("CR LF lines") << u"p\tq\r\nr\ts\r\n"_s << QPoint(0, 0)
                                 << QStringList{u"0,0=p"_s, u"0,1=q"_s, u"1,0=r"_s, u"1,1=s"_s};
    QTest::newRow("CR LF lines without a final break")
        << u"p\tq\r\nr\ts"_s << QPoint(0, 0) << QStringList{u"0,0=p"_s, u"0,1=q"_s, u"1,0=r"_s, u"1,1=s"_s};
    QTest::newRow("lone CR ends a line") << u"p\rq"_s << QPoint(3, 3) << QStringList{u"3,3=p"_s, u"4,3=q"_s};
    // The first line feed ends the line "p" and the second ends an empty line, which still counts
    // as one empty cell and so clears row 3.
    QTest::newRow("final line feed twice: an empty line")
        << u"p\n\n"_s << QPoint(2, 2) << QStringList{u"2,2=p"_s, u"3,2="_s};
    QTest::newRow("lone CR at the end") << u"p\r"_s << QPoint(3, 3) << QStringList{u"3,3=p"_s};
    // A leading tab means that the first field is empty. The anchor column is therefore emptied on
    // both lines, and "p" and "q" land one column to its right.
    QTest::newRow("empty first cells: every line from the anchor")
        << u"\tp\n\tq"_s << QPoint(0, 1) << QStringList{u"0,1="_s, u"0,2=p"_s, u"1,1="_s, u"1,2=q"_s};
    QTest::newRow("empty cells empty their targets")
        << u"p\t\tq"_s << QPoint(0, 0) << QStringList{u"0,0=p"_s, u"0,1="_s, u"0,2=q"_s};
    QTest::newRow("empty last cell empties its target")
        << u"3\t"_s << QPoint(1, 1) << QStringList{u"1,1=3"_s, u"1,2="_s};
    QTest::newRow("a space and a line break: the space")
        << u" \n"_s << QPoint(1, 1) << QStringList{u"1,1= "_s};
    // A lone line break is not the same as an empty clipboard: it pastes one empty cell, while an
    // empty clipboard pastes nothing.
    QTest::newRow("only a line break: one empty cell") << u"\n"_s << QPoint(1, 1) << QStringList{u"1,1="_s};
    QTest::newRow("spaces at the ends kept")
        << u" p \t q\n"_s << QPoint(0, 0) << QStringList{u"0,0= p "_s, u"0,1= q"_s};
    // Without the C++ escapes the fields are P1, "q,1", "say ""hi""" and "". The third has doubled
    // quotes inside and is decoded to say "hi". The second and fourth keep their quotes as part of
    // the text.
    QTest::newRow("Copy's quoted field unquoted, other quotes kept")
        << u"P1\t\"q,1\"\t\"say \"\"hi\"\"\"\t\"\"\r\n"_s << QPoint(0, 0)
        << QStringList{u"0,0=P1"_s, u"0,1=\"q,1\""_s, u"0,2=say \"hi\""_s, u"0,3=\"\""_s};
    // Neither field is quoted as a whole: one has its quote in the middle, and the other goes on
    // after the closing quote. Both are taken literally.
    QTest::newRow("quotes inside unquoted fields kept")
        << u"a\"b\t\"c\"d"_s << QPoint(0, 0) << QStringList{u"0,0=a\"b"_s, u"0,1=\"c\"d"_s};
    // The anchor already holds "a0", so writing it again changes nothing and must not add an undo
    // step. That is why the list of writes names only the second cell.
    QTest::newRow("equal texts recorded nowhere") << u"a0\tz"_s << QPoint(0, 0) << QStringList{u"0,1=z"_s};
}

void TestClipboard::paste()
{
    QFETCH(QString, clipboard);
    QFETCH(QPoint, anchor);
    QFETCH(QStringList, writes);
    QVERIFY(open_seven());
    // The anchor is the current cell, not the selection.
    fixture_->select_cells({anchor, {0, 6}});
    QApplication::clipboard()->setText(clipboard);
    CapturedLines printed;
    fixture_->window->paste_selection();

    // One expectation serves both the grid and the table, so a paste that changed only one of them
    // would fail.
    const QList<QStringList> expected = after_writes(writes);
    QCOMPARE(fixture_->grid_rows(), expected);
    QCOMPARE(fixture_->table_rows(), expected);
    QCOMPARE(fixture_->undo_entries(), entries_of(writes));
    // The flag must be true once the paste has returned, not only while it runs.
    QVERIFY(fixture_->window->_tracking_changes);
    // The printed row and column count from 0, unlike the message for a refused paste, which
    // counts from 1.
    QCOMPARE(printed.lines(),
             QStringList{u"Pasted data at row %1, column %2"_s.arg(anchor.x()).arg(anchor.y())});
    QCOMPARE(fixture_->prompter->summaries(), QStringList());
}

void TestClipboard::paste_refused_data()
{
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("details");

    // The row and column are the field's place in the clipboard text, counted from 1, and have
    // nothing to do with the cell that is pasted into.
    const QString cannot =
        u"The clipboard field in row %1, column %2 holds %3, which a table file cannot store. "
        u"Nothing was pasted."_s;
    // The comma in "q,1" is harmless, so the third field is the one reported. The details show its
    // line break as visible backslash letters.
    QTest::newRow("quoted CR LF") << u"P1\t\"q,1\"\t\"multi\r\nline\""_s
                                  << cannot.arg(1).arg(3).arg(u"a line break"_s)
                                  << u"The field's text: multi\\r\\nline"_s;
    QTest::newRow("quoted tab on the second line")
        << u"a\tb\nc\t\"x\ty\"\n"_s << cannot.arg(2).arg(2).arg(u"a tab"_s) << u"The field's text: x\\ty"_s;
    // The tab and line break inside the quotes do not split the field, so it is still row 1,
    // column 1. Both are named in the message, and the doubled quotes appear in the details as
    // single ones.
    QTest::newRow("tab, quotes and CR LF in one field")
        << u"\"a\t\"\"b\"\"\r\nc\"\td"_s << cannot.arg(1).arg(1).arg(u"a tab and a line break"_s)
        << u"The field's text: a\\t\"b\"\\r\\nc"_s;
}

// A field a table file cannot store refuses the whole paste: nothing is written, recorded or printed.
void TestClipboard::paste_refused()
{
    QFETCH(QString, clipboard);
    QFETCH(QString, text);
    QFETCH(QString, details);
    QVERIFY(open_seven());
    // With a current cell set, the paste could go ahead, so the refusal can only come from the
    // clipboard's contents.
    fixture_->set_current(1, 1);
    QApplication::clipboard()->setText(clipboard);
    CapturedLines printed;
    fixture_->window->paste_selection();

    QCOMPARE(fixture_->prompter->summaries(), QStringList{u"warn: Paste | "_s + text});
    // The comparison before this one has established that exactly one message was shown, so
    // first() has an element to return.
    QCOMPARE(fixture_->prompter->shown.first().details, details);
    QCOMPARE(fixture_->grid_rows(), after_writes({}));
    QCOMPARE(fixture_->table_rows(), after_writes({}));
    QVERIFY(fixture_->undo_entries().isEmpty());
    QVERIFY(fixture_->window->_tracking_changes);
    QVERIFY(printed.lines().isEmpty());
}

void TestClipboard::paste_beyond_the_edges_data()
{
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<QPoint>("anchor");
    QTest::addColumn<QString>("message");

    // Each part gives what fitted out of what the clipboard held, and the noun follows the total:
    // "2 of 3 rows" but "1 of 1 column". Both parts appear even if only one direction was cut
    // short.
    const QString beyond = u"Pasted %1 and %2; the rest lies beyond the table"_s;
    QTest::newRow("rows") << u"p\nq\nr\n"_s << QPoint(5, 0)
                          << beyond.arg(u"2 of 3 rows"_s, u"1 of 1 column"_s);
    QTest::newRow("columns") << u"1\t2\t3\t4"_s << QPoint(0, 5)
                             << beyond.arg(u"1 of 1 row"_s, u"2 of 4 columns"_s);
    // Five lines of four fields from (4, 4) meet rows 4 to 6 and columns 4 to 6, so 3 of 5 rows
    // and 3 of 4 columns fit.
    QTest::newRow("both") << u"1\t2\t3\t4\n"_s.repeated(5) << QPoint(4, 4)
                          << beyond.arg(u"3 of 5 rows"_s, u"3 of 4 columns"_s);
    // The lines have one and three fields, and the width is taken from the longer. Columns 5 and 6
    // take two of the three.
    QTest::newRow("the longest line counts")
        << u"p\nq\tr\ts"_s << QPoint(0, 5) << beyond.arg(u"2 of 2 rows"_s, u"2 of 3 columns"_s);
    QTest::newRow("empty fields beyond count too")
        << u"p\t\t\n"_s << QPoint(0, 5) << beyond.arg(u"1 of 1 row"_s, u"2 of 3 columns"_s);
    // Two rows and two columns from (5, 5) end exactly at (6, 6). The expected message is empty,
    // so the paste also has to remove the earlier note.
    QTest::newRow("up to the last cell: no message") << u"p\tq\nr\ts\n"_s << QPoint(5, 5) << QString();
}

void TestClipboard::paste_beyond_the_edges()
{
    QFETCH(QString, clipboard);
    QFETCH(QPoint, anchor);
    QFETCH(QString, message);
    QVERIFY(open_seven());
    fixture_->set_current(anchor.x(), anchor.y());
    // The note of an earlier paste, which must not outlive the next one.
    fixture_->window->statusBar()->showMessage(
        u"Pasted 1 of 2 rows and 1 of 1 column; the rest lies beyond the table"_s);
    QApplication::clipboard()->setText(clipboard);
    fixture_->window->paste_selection();
    QCOMPARE(fixture_->window->statusBar()->currentMessage(), message);
    QCOMPARE(fixture_->prompter->summaries(), QStringList());
}

void TestClipboard::paste_what_was_copied_changes_nothing()
{
    QVERIFY(open_seven());
    // The first cell listed becomes the current one, so the paste goes back to (1, 1), where the
    // block came from.
    fixture_->select_cells({{1, 1}, {1, 2}, {1, 3}, {2, 1}, {2, 2}, {2, 3}});
    fixture_->window->copy_selection();
    CapturedLines printed;
    fixture_->window->paste_selection();
    QCOMPARE(fixture_->grid_rows(), after_writes({}));
    QVERIFY(fixture_->undo_entries().isEmpty());
    QCOMPARE(printed.lines(), QStringList{u"Pasted data at row 1, column 1"_s});
}

// Empty cells at every edge of the block, a cell starting with a quote and cells with spaces at their
// ends; copied and pasted elsewhere, the saved file holds the block again, byte for byte.
void TestClipboard::copy_then_paste_saves_the_block_data()
{
    QTest::addColumn<QPoint>("top_left");
    QTest::addColumn<QPoint>("bottom_right");
    QTest::addColumn<QPoint>("anchor");
    QTest::addColumn<QByteArray>("saved");

    // Rows 0 to 2 of columns a to c land on rows 3 to 5. Column d, with k0 to k5, lies outside the
    // block and shows that nothing spilled over. The file is opened with LF line ends and saved
    // with CR LF.
    QTest::newRow("3 x 3 block") << QPoint(0, 0) << QPoint(2, 2) << QPoint(3, 0)
                                 << QByteArray("a\tb\tc\td\r\n"
                                               "\tx\t\tk0\r\n"
                                               "\"q\"\t\t sp \tk1\r\n"
                                               "\t\t\tk2\r\n"
                                               "\tx\t\tk3\r\n"
                                               "\"q\"\t\t sp \tk4\r\n"
                                               "\t\t\tk5\r\n");
    // Copy ends each line with a line feed, so even a single empty cell gives a text that can be
    // pasted. It replaces the "f" in row 4, column 2 with nothing.
    QTest::newRow("one empty cell") << QPoint(0, 0) << QPoint(0, 0) << QPoint(4, 2)
                                    << QByteArray("a\tb\tc\td\r\n"
                                                  "\tx\t\tk0\r\n"
                                                  "\"q\"\t\t sp \tk1\r\n"
                                                  "\t\t\tk2\r\n"
                                                  "f\tf\tf\tk3\r\n"
                                                  "f\tf\t\tk4\r\n"
                                                  "f\tf\tf\tk5\r\n");
    // Column c holds an empty text, " sp " and an empty text. They land in rows 3 to 5 of column
    // b, with the spaces kept and the "f" on either side untouched.
    QTest::newRow("column ending in two empty cells") << QPoint(0, 2) << QPoint(2, 2) << QPoint(3, 1)
                                                      << QByteArray("a\tb\tc\td\r\n"
                                                                    "\tx\t\tk0\r\n"
                                                                    "\"q\"\t\t sp \tk1\r\n"
                                                                    "\t\t\tk2\r\n"
                                                                    "f\t\tf\tk3\r\n"
                                                                    "f\t sp \tf\tk4\r\n"
                                                                    "f\t\tf\tk5\r\n");
}

void TestClipboard::copy_then_paste_saves_the_block()
{
    QFETCH(QPoint, top_left);
    QFETCH(QPoint, bottom_right);
    QFETCH(QPoint, anchor);
    QFETCH(QByteArray, saved);
    fixture_->make_window();
    CleanTableView *view = fixture_->open_table(u"t.txt"_s, "a\tb\tc\td\n"
                                                            "\tx\t\tk0\n"
                                                            "\"q\"\t\t sp \tk1\n"
                                                            "\t\t\tk2\n"
                                                            "f\tf\tf\tk3\n"
                                                            "f\tf\tf\tk4\n"
                                                            "f\tf\tf\tk5\n");
    QVERIFY(view);
    view->selectionModel()->select(QItemSelection(fixture_->cell(top_left.x(), top_left.y()),
                                                  fixture_->cell(bottom_right.x(), bottom_right.y())),
                                   QItemSelectionModel::ClearAndSelect);
    fixture_->window->copy_selection();
    // Selecting the rectangle does not choose where to paste, so the anchor is set separately.
    // This comes after the copy, which needs the rectangle still selected.
    fixture_->set_current(anchor.x(), anchor.y());
    fixture_->window->paste_selection();
    fixture_->window->save_file();
    QCOMPARE(fixture_->prompter->summaries(), QStringList());
    QCOMPARE(read_bytes(fixture_->dir->file(u"t.txt"_s)), saved);
}

void TestClipboard::paste_without_text_or_current_cell()
{
    QVERIFY(open_seven());
    CapturedLines printed;
    // Each half leaves out one condition: first there is a current cell but no text, then text but
    // no current cell.
    fixture_->set_current(0, 0);
    fixture_->window->paste_selection(); // empty clipboard
    QApplication::clipboard()->setText(u"p"_s);
    // clear() on the selection model drops the current index along with the selection.
    // clearSelection() would keep the current index.
    fixture_->window->tableView->selectionModel()->clear();
    fixture_->window->paste_selection(); // no current cell
    QCOMPARE(fixture_->grid_rows(), after_writes({}));
    QVERIFY(printed.lines().isEmpty());
}

void TestClipboard::paste_of_spreadsheet_lines_saves_data()
{
    QTest::addColumn<QByteArray>("table");
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<QByteArray>("saved");
    const QByteArray numbers = "a\tb\n1\t2\n3\t4\n";
    QTest::newRow("final CR LF") << numbers << u"x\ty\r\nz\tw\r\n"_s
                                 << QByteArray("a\tb\r\nx\ty\r\nz\tw\r\n");
    QTest::newRow("no final break") << numbers << u"x\ty\r\nz\tw"_s << QByteArray("a\tb\r\nx\ty\r\nz\tw\r\n");
    // The clipboard holds "q,1", "say ""hi""", "" and """x". The second and fourth are decoded to
    // say "hi" and "x with a single leading quote, and are saved in that form. The first and third
    // keep their quotes.
    QTest::newRow("quoted fields") << numbers << u"\"q,1\"\t\"say \"\"hi\"\"\"\r\n\"\"\t\"\"\"x\"\r\n"_s
                                   << QByteArray("a\tb\r\n\"q,1\"\tsay \"hi\"\r\n\"\"\t\"x\r\n");
    QTest::newRow("empty edge fields")
        << numbers << u"\tp\r\nq\t\r\n"_s << QByteArray("a\tb\r\n\tp\r\nq\t\r\n");
    // Into text columns, texts the cell text rule shows otherwise are kept as pasted, not as numbers.
    QTest::newRow("number-like texts into text columns")
        << QByteArray("a\tb\nx\ty\nz\tw\n") << u"007\t+5\r\n1.0\t 3\r\n"_s
        << QByteArray("a\tb\r\n007\t+5\r\n1.0\t 3\r\n");
}

void TestClipboard::paste_of_spreadsheet_lines_saves()
{
    QFETCH(QByteArray, table);
    QFETCH(QString, clipboard);
    QFETCH(QByteArray, saved);
    fixture_->make_window();
    QVERIFY(fixture_->open_table(u"t.txt"_s, table));
    fixture_->set_current(0, 0);
    QApplication::clipboard()->setText(clipboard);
    fixture_->window->paste_selection();
    fixture_->window->save_file();
    QCOMPARE(fixture_->prompter->summaries(), QStringList());
    QCOMPARE(read_bytes(fixture_->dir->file(u"t.txt"_s)), saved);
}

// A paste records one entry for each changed cell, not one for the whole block. The first undo
// takes back only "q", the second "p", and redo then brings back "p" first.
void TestClipboard::undo_of_a_paste()
{
    QVERIFY(open_seven());
    fixture_->set_current(1, 1);
    QApplication::clipboard()->setText(u"p\tq"_s);
    fixture_->window->paste_selection();
    fixture_->window->undo();
    QCOMPARE(fixture_->grid_rows(), after_writes({u"1,1=p"_s}));
    fixture_->window->undo();
    QCOMPARE(fixture_->grid_rows(), after_writes({}));
    QCOMPARE(fixture_->table_rows(), after_writes({}));
    fixture_->window->redo();
    QCOMPARE(fixture_->table_rows(), after_writes({u"1,1=p"_s}));
}

void TestClipboard::cut()
{
    QVERIFY(open_seven());
    fixture_->select_cells({{0, 0}, {0, 1}});
    CapturedLines printed;
    fixture_->window->cut_selection();
    // The clipboard still holds the old texts although the cells are empty, so the copy has to
    // come before the clearing. The printed lines follow the same order.
    QCOMPARE(QApplication::clipboard()->text(), u"a0\tb0\n"_s);
    const QStringList writes{u"0,0="_s, u"0,1="_s};
    QCOMPARE(fixture_->grid_rows(), after_writes(writes));
    QCOMPARE(fixture_->table_rows(), after_writes(writes));
    QCOMPARE(fixture_->undo_entries(), entries_of(writes));
    QCOMPARE(printed.lines(), (QStringList{u"Copied 2 cells to clipboard"_s, u"Cleared 2 cells"_s}));
}

void TestClipboard::clear_records_only_cells_with_text()
{
    fixture_->make_window();
    QVERIFY(fixture_->open_table(u"t.txt"_s, "a\tb\tc\tx\ty\n1\t\t3\t\t5\n"));
    fixture_->select_cells({{0, 0}, {0, 1}, {0, 2}, {0, 3}, {0, 4}});
    CapturedLines printed;
    fixture_->window->clear_selection();
    // The cells in columns 1 and 3 were empty already, so they get no undo entry, yet the printed
    // count covers all five selected cells.
    QCOMPARE(fixture_->undo_entries(), (QStringList{u"0,0:1>"_s, u"0,2:3>"_s, u"0,4:5>"_s}));
    QCOMPARE(fixture_->grid_rows(), (QList<QStringList>{{u""_s, u""_s, u""_s, u""_s, u""_s}}));
    QCOMPARE(fixture_->table_rows(), (QList<QStringList>{{u""_s, u""_s, u""_s, u""_s, u""_s}}));
    // The grid shows an empty text, but the table must hold Missing and not an empty string.
    QVERIFY(std::holds_alternative<Missing>(fixture_->window->data_frame->cell(0, 0)));
    QCOMPARE(printed.lines(), QStringList{u"Cleared 5 cells"_s});
    QVERIFY(fixture_->window->_tracking_changes);

    // Without a selection nothing is cleared or printed.
    printed.clear();
    fixture_->window->tableView->selectionModel()->clear();
    fixture_->window->clear_selection();
    fixture_->window->copy_selection();
    QVERIFY(printed.lines().isEmpty());
}

void TestClipboard::clear_keeps_the_newest_entries_the_history_holds()
{
    // Must come before make_window(), so that the window starts with this history limit.
    fixture_->write_settings(R"({"undo_stack_max_size": 3})");
    fixture_->make_window();
    QVERIFY(fixture_->open_table(u"t.txt"_s, "a\tb\tc\n1\t2\t3\n4\t\t6\n7\t8\t\n"));
    // Two overlapping rectangles: the selection keeps them apart as (0,1)-(0,2), (1,2)-(2,2) and
    // (1,0)-(2,1), and the cells are emptied in that order, each once.
    QItemSelectionModel *selection = fixture_->window->tableView->selectionModel();
    // Starts from an empty selection, because the two calls below add to whatever is selected.
    selection->clear();
    selection->select(QItemSelection(fixture_->cell(0, 1), fixture_->cell(2, 2)),
                      QItemSelectionModel::Select);
    selection->select(QItemSelection(fixture_->cell(1, 0), fixture_->cell(2, 1)),
                      QItemSelectionModel::Select);
    fixture_->window->clear_selection();
    QCOMPARE(fixture_->grid_rows(),
             (QList<QStringList>{{u"1"_s, u""_s, u""_s}, {u""_s, u""_s, u""_s}, {u""_s, u""_s, u""_s}}));
    // Six cells are emptied; the history keeps the newest three, in the order they were emptied.
    QCOMPARE(fixture_->undo_entries(), (QStringList{u"1,0:4>"_s, u"2,0:7>"_s, u"2,1:8>"_s}));
    // The three undo steps bring back 8, 7 and 4. The entries for 2, 3 and 6 were pushed out of
    // the history, so those cells stay empty.
    for (int i = 0; i < 3; ++i)
        fixture_->window->undo();
    QCOMPARE(fixture_->grid_rows(),
             (QList<QStringList>{{u"1"_s, u""_s, u""_s}, {u"4"_s, u""_s, u""_s}, {u"7"_s, u"8"_s, u""_s}}));
    QCOMPARE(fixture_->table_rows(), fixture_->grid_rows());
}

void TestClipboard::select_all()
{
    QVERIFY(open_seven());
    fixture_->window->select_all();
    QCOMPARE(fixture_->window->tableView->selectionModel()->selectedIndexes().size(), kSize * kSize);
}

void TestClipboard::select_column_data()
{
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<QList<QPoint>>("selected_before");
    QTest::addColumn<int>("column");
    QTest::addColumn<QList<QPoint>>("selected_after");

    const QList<QPoint> column_b{{0, 1}, {1, 1}, {2, 1}, {3, 1}};
    const QList<QPoint> column_d{{0, 3}, {1, 3}, {2, 3}, {3, 3}};
    // The cell selected before lies in column 3 and is not part of the result: the requested
    // column replaces the old selection.
    QTest::newRow("the column alone") << QByteArray("{}") << QList<QPoint>{{0, 3}} << 1 << column_b;
    // The request names only column 1, but column 3 has a selected cell too, so both columns end
    // up selected in full.
    QTest::newRow("every selected column") << QByteArray(R"({"multi_column_select_all_enabled": true})")
                                           << QList<QPoint>{{1, 1}, {2, 3}} << 1 << column_b + column_d;
    // Column c reads 3, empty, empty, 15 from top to bottom, which leaves rows 0 and 3.
    QTest::newRow("only non-empty cells") << QByteArray(R"({"ignore_empty_cells_on_column_select": true})")
                                          << QList<QPoint>{{0, 0}} << 2 << QList<QPoint>{{0, 2}, {3, 2}};
    QTest::newRow("all cells empty: nothing")
        << QByteArray(R"({"ignore_empty_cells_on_column_select": true})") << QList<QPoint>{{0, 0}} << 4
        << QList<QPoint>{};
}

void TestClipboard::select_column()
{
    QFETCH(QByteArray, settings);
    QFETCH(QList<QPoint>, selected_before);
    QFETCH(int, column);
    QFETCH(QList<QPoint>, selected_after);
    fixture_->write_settings(settings);
    fixture_->make_window();
    CleanTableView *view = fixture_->open_table(u"t.txt"_s, "a\tb\tc\td\te\n1\t2\t3\t4\t\n5\t6\t\t8\t\n"
                                                            "9\t10\t\t12\t\n13\t14\t15\t16\t\n");
    QVERIFY(view);
    fixture_->select_cells(selected_before);
    // As Ctrl+R and the menu raise it: the grid adds the column, then the window settles the selection.
    emit view->select_column_requested(column);

    QList<QPoint> selected;
    for (const QModelIndex &cell : view->selectionModel()->selectedIndexes())
        selected.append({cell.row(), cell.column()});
    // The order of selectedIndexes() depends on how the selection is split into ranges, so the
    // cells are sorted by column and then by row, the order of the expected lists.
    std::sort(selected.begin(), selected.end(),
              [](QPoint a, QPoint b) { return std::pair(a.y(), a.x()) < std::pair(b.y(), b.x()); });
    QCOMPARE(selected, selected_after);
    // With no cell to select, the current cell must be gone as well.
    if (selected_after.isEmpty())
        QVERIFY(!view->selectionModel()->currentIndex().isValid());
}

// Sends real key events to the grid instead of calling the window's methods, so it also covers the
// way from a key to its action. The steps build on each other: each starts from the cells and
// clipboard left by the one before.
void TestClipboard::keys_reach_the_grid_in_the_window()
{
    CleanTableView *view = open_seven();
    QVERIFY(view);
    // Keeps the event loop running for up to 5 seconds until _saved_edit_triggers is empty, and
    // sends no key before that.
    QTRY_VERIFY_WITH_TIMEOUT(!view->_saved_edit_triggers, 5000);
    fixture_->select_cells({{0, 0}, {0, 1}});
    QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), u"a0\tb0\n"_s);
    fixture_->set_current(3, 3);
    QTest::keyClick(view, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(fixture_->grid_rows(), after_writes({u"3,3=a0"_s, u"3,4=b0"_s}));
    fixture_->select_cells({{3, 3}});
    QTest::keyClick(view, Qt::Key_Delete);
    QCOMPARE(fixture_->grid_rows(), after_writes({u"3,3="_s, u"3,4=b0"_s}));
    QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(view->selectionModel()->selectedIndexes().size(), kSize * kSize);
    QTest::keyClick(view, Qt::Key_X, Qt::ControlModifier);
    // The cut acts on the selection made by Ctrl+A just before, so all 49 cells end up empty. A
    // null QString compares equal to an empty one.
    QCOMPARE(fixture_->table_rows(), QList<QStringList>(kSize, QStringList(kSize, QString())));
}

// Provides main() with a QApplication, which widgets and the clipboard need. The moc output is
// included after it because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(TestClipboard)
#include "tst_clipboard.moc"
