// Knowing what a save will change: the review of a document's changes against its file, from the File
// menu and from the unsaved-changes question, and the status line of a document a plain save rewrites.

#include "review_changes_dialog.h"
#include "window_fixture.h"

#include <QLabel>
#include <QPushButton>
#include <QTableView>

#include <QMenuBar>
#include <QStatusBar>
#include <QTabWidget>

using namespace Qt::StringLiterals;

// The data-driven tests open a small table, make edits written as short text commands through
// run(), and compare them with what reviewed() reads back as plain lines. The scripted prompter
// answers the window's questions from queues, so an answer has to be enqueued before the call that
// asks for it, and it records the dialogs shown for later checks.
class TestReviewChanges : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    // Qt Test pairs a slot with the one of the same name plus "_data": that one runs first and
    // fills the table, then the test runs once per row, with init() and cleanup() around each row.
    void review_lists_changes_data();
    void review_lists_changes();
    void unsaved_question_offers_review_data();
    void unsaved_question_offers_review();
    void file_that_cannot_be_read();
    void notice_when_opened_data();
    void notice_when_opened();
    void dialog_shows_each_change_on_one_line();
    void revert_selected_data();
    void revert_selected();
    void compare_with_backup_and_revert();
    void restore_backup();

private:
    // Valid only between init() and cleanup(), since both accessors dereference the fixture; the
    // window also has to be made first, which init() does.
    EditorWindow &window() { return *fixture_->window; }
    ScriptedPrompter &prompter() { return *fixture_->prompter; }
    /** Runs edits written as "set ROW COL TEXT", "rows_below ROW N", "delete_row ROW",
     * "columns_right COL N", "delete_column COL", "save" and "outside BYTES" on the current document. */
    void run(const QStringList &edits, const QString &path);
    /** Reviews the current document from the File menu; the changes listed, one line each. */
    QStringList reviewed();

    std::unique_ptr<WindowFixture> fixture_;
};

// Runs before each data row, so edits, queued answers and recorded dialogs do not carry over from
// one row to the next.
void TestReviewChanges::init()
{
    fail_on_qt_warnings();
    fixture_ = std::make_unique<WindowFixture>();
    fixture_->enter();
    fixture_->make_window();
}

void TestReviewChanges::cleanup()
{
    fixture_.reset();
}

// A failing QVERIFY or QFAIL in here returns from run() only. The test is then already marked as
// failed, but the caller goes on with the edits made so far.
void TestReviewChanges::run(const QStringList &edits, const QString &path)
{
    for (const QString &edit : edits) {
        const QString verb = edit.section(u' ', 0, 0);
        // Verbs without a number, such as "save", give 0 here, and so does the text after
        // "outside"; those branches do not use it.
        const int a = edit.section(u' ', 1, 1).toInt();
        if (verb == u"set") {
            // The text is everything from the fourth field on, so it may hold spaces: "set 2 2 21"
            // puts "21" into row 2, column 2, both counted from 0.
            QVERIFY(window().set_grid_text(a, edit.section(u' ', 2, 2).toInt(), edit.section(u' ', 3)));
        } else if (verb == u"rows_below") {
            // Inserting and deleting work from the current cell, so it is set before each of these
            // calls.
            fixture_->set_current(a, 0);
            window().insert_rows_below(edit.section(u' ', 2, 2).toInt());
        } else if (verb == u"delete_row") {
            fixture_->set_current(a, 0);
            window().delete_row();
        } else if (verb == u"columns_right") {
            fixture_->set_current(0, a);
            window().insert_columns_right(edit.section(u' ', 2, 2).toInt());
        } else if (verb == u"delete_column") {
            fixture_->set_current(0, a);
            // Deleting a column asks for confirmation, so the yes is queued first. Deleting the
            // single current row, as above, asks nothing and needs no answer.
            prompter().yes_no.enqueue(true);
            window().delete_column();
        } else if (verb == u"save") {
            window().save_file();
        } else if (verb == u"outside") {
            // Writes straight to the file, behind the window's back. In the edit text a tab is
            // spelled \t and a line end \n, which becomes CR LF in the file.
            write_bytes(
                path, edit.section(u' ', 1).replace(u"\\t"_s, u"\t"_s).replace(u"\\n"_s, u"\r\n"_s).toUtf8());
        } else {
            QFAIL(qPrintable(u"unknown edit "_s + edit));
        }
    }
}

// QVERIFY cannot be used in a function that returns a value, so a failure comes back as a one-line
// list. The caller's comparison then fails and prints that line.
QStringList TestReviewChanges::reviewed()
{
    QAction *action = find_menu_action(window().menubar->actions().first()->menu(), u"&Review Changes…"_s);
    if (!action)
        return {u"no Review Changes entry"_s};
    // The count is taken before triggering, so that an earlier review still in the prompter's list
    // is not mistaken for a new one.
    const qsizetype before = prompter().reviews.size();
    action->trigger();
    if (prompter().reviews.size() != before + 1)
        return {u"no review shown"_s};
    QStringList lines;
    for (const SaveChange &c : prompter().reviews.last()) {
        // The row as the dialog's list shows it.
        const QString row = SaveChangesModel({c}).index(0, 0).data().toString();
        // Passing all five texts to one arg() call substitutes them at once, so a cell text that
        // itself contains something like %2 stays as it is.
        lines.append(
            u"%1|%2|%3|%4|%5"_s.arg(row, c.column, c.disk_text, c.saved_text, save_change_kind_name(c.kind)));
    }
    return lines;
}

void TestReviewChanges::review_lists_changes_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("edits");
    QTest::addColumn<QStringList>("expected"); // row (from 1)|column|on disk|to be saved|changed by

    const QByteArray monsters("name\tlvl\tMinDam\r\nImp\t3\t5\r\nRat\t7\t1\r\nOgre\t12\t20\r\n");
    QTest::newRow("unedited, plain file") << monsters << QStringList{} << QStringList{};
    // The edits are made bottom row first, yet the review must list row 1 before row 3: the order
    // comes from the table, not from the time of editing.
    QTest::newRow("user edits in file order")
        << monsters << QStringList{u"set 2 2 21"_s, u"set 0 0 Devil"_s}
        << QStringList{u"1|name|Imp|Devil|edited"_s, u"3|MinDam|20|21|edited"_s};
    // Opening this file already leaves four cells that a save would write differently: 01 as 1,
    // 2.0 as 2, 1_0 as 10 and 1e3 as 1000. The typed "Bat" has to stay apart from them as an edit,
    // though it shares row 2 with two of them.
    QTest::newRow("the cell text rule's rewrites, beside an edit")
        << QByteArray("name\tlvl\tspeed\r\nImp\t01\t2.0\r\nRat\t1_0\t1e3\r\n")
        << QStringList{u"set 1 0 Bat"_s}
        << QStringList{u"1|lvl|01|1|cell text rule"_s, u"1|speed|2.0|2|cell text rule"_s,
                       u"2|name|Rat|Bat|edited"_s, u"2|lvl|1_0|10|cell text rule"_s,
                       u"2|speed|1e3|1000|cell text rule"_s};
    // The grid goes from Imp, Rat, Ogre to Imp, Bat, Rat, Ogre, and then loses its row 3, which is
    // Ogre. An inserted or deleted row is one change holding the whole row with tabs between its
    // cells. The deleted one has no grid row left, so it is named by its file row, 3.
    QTest::newRow("rows inserted and deleted")
        << monsters << QStringList{u"rows_below 0 1"_s, u"set 1 0 Bat"_s, u"delete_row 3"_s}
        << QStringList{u"2|||Bat\t\t|row inserted"_s, u"file row 3||Ogre\t12\t20||row deleted"_s};
    // With two rows inserted below Imp, Rat stands in grid row 3 and Ogre in row 4, counted from
    // 0. Setting Rat's lvl to the 7 it already holds is no change. Ogre's edit is listed as grid
    // row 5, with file row 3 beside it because the two differ.
    QTest::newRow("edits below inserted rows go by the grid's row")
        << monsters << QStringList{u"rows_below 0 2"_s, u"set 2 0 Bat"_s, u"set 3 1 7"_s, u"set 4 1 13"_s}
        << QStringList{u"2|||\t\t|row inserted"_s, u"3|||Bat\t\t|row inserted"_s,
                       u"5 (file row 3)|lvl|12|13|edited"_s};
    // Once lvl is gone, MinDam is column 1, so the new column lands at position 2 and is named
    // NewColumn2. Column changes have no row and come ahead of the cell changes.
    QTest::newRow("columns inserted and deleted")
        << monsters << QStringList{u"delete_column 1"_s, u"columns_right 1 1"_s, u"set 0 0 Devil"_s}
        << QStringList{u"|lvl|||column deleted"_s, u"|NewColumn2|||column inserted"_s,
                       u"1|name|Imp|Devil|edited"_s};
    // The save makes the inserted row part of the file, so it is no longer listed. Ogre is now the
    // fourth row in both grid and file, and no separate file row is shown.
    QTest::newRow("saved: only what changed since")
        << monsters << QStringList{u"rows_below 0 1"_s, u"save"_s, u"set 3 2 2"_s}
        << QStringList{u"4|MinDam|20|2|edited"_s};
    // The comparison is with the file as it is now, not as it was opened. Rat's lvl, never touched
    // in the grid, counts as edited from 9 to 7, and the Bat row that only the file has counts as
    // deleted, since a save would remove it.
    QTest::newRow("file changed on disk after opening: read afresh")
        << monsters
        << QStringList{u"set 0 0 Devil"_s,
                       u"outside name\\tlvl\\tMinDam\\nImp\\t3\\t5\\nRat\\t9\\t1\\nOgre\\t12\\t20\\nBat\\t1\\t1\\n"_s}
        << QStringList{u"1|name|Imp|Devil|edited"_s, u"2|lvl|9|7|edited"_s,
                       u"file row 4||Bat\t1\t1||row deleted"_s};
}

void TestReviewChanges::review_lists_changes()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, edits);
    QFETCH(QStringList, expected);

    QVERIFY(fixture_->open_table(u"monsters.txt"_s, file));
    const QString path = fixture_->dir->file(u"monsters.txt"_s);
    run(edits, path);
    QCOMPARE(reviewed(), expected);
    // The review is shown under the file's name even when it has no changes to list, as in the
    // first row of the data.
    QCOMPARE(prompter().shown.last().title, u"monsters.txt"_s);
}

void TestReviewChanges::unsaved_question_offers_review_data()
{
    QTest::addColumn<bool>("quitting"); // closing the window rather than the tab

    QTest::newRow("closing the tab") << false;
    QTest::newRow("closing the window") << true;
}

void TestReviewChanges::unsaved_question_offers_review()
{
    QFETCH(bool, quitting);

    QVERIFY(fixture_->open_table(u"a.txt"_s, "x\ty\r\n1\t2\r\n"));
    QVERIFY(window().set_grid_text(0, 1, u"3"_s));
    prompter().shown.clear();
    // Review does not settle the question: once the review has been shown the question is asked
    // again, and the second answer, Cancel, ends it. With only one answer queued the second
    // question would find nothing.
    prompter().unsaved.enqueue(Prompter::UnsavedAnswer::Review);
    prompter().unsaved.enqueue(Prompter::UnsavedAnswer::Cancel);
    if (quitting)
        window().quit();
    else
        window().close_current_tab();

    QStringList kinds;
    for (const ShownDialog &dialog : std::as_const(prompter().shown))
        kinds.append(dialog.kind);
    QCOMPARE(kinds,
             (QStringList{u"ask_unsaved_changes"_s, u"show_save_changes"_s, u"ask_unsaved_changes"_s}));
    QCOMPARE(prompter().reviews.size(), 1);
    QCOMPARE(prompter().reviews.first(),
             (std::vector<SaveChange>{{SaveChange::Edited, 0, u"y"_s, u"2"_s, u"3"_s, 0, 1}}));
    // Cancelling after the review keeps both the window and its tab, whichever of the two was
    // being closed.
    QVERIFY(window().isVisible());
    QCOMPARE(window().editorTabs->count(), 1);
}

void TestReviewChanges::file_that_cannot_be_read()
{
    QVERIFY(fixture_->open_table(u"a.txt"_s, "x\r\n1\r\n"));
    // Removing the file after opening makes the review fail while the document is still whole in
    // the grid. It must end in one warning and no review, rather than a list that treats the file
    // as empty.
    QVERIFY(QFile::remove(fixture_->dir->file(u"a.txt"_s)));
    prompter().shown.clear();
    window().review_changes();
    QCOMPARE(prompter().shown.size(), 1);
    QCOMPARE(prompter().shown.first().summary(), u"warn: Review Changes | Failed to read a.txt!"_s);
    QVERIFY(prompter().reviews.isEmpty());
}

void TestReviewChanges::notice_when_opened_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("message");

    QTest::newRow("plain numbers") << QByteArray("x\ty\r\n1\t2\r\n") << QString();
    QTest::newRow("one rewritten")
        << QByteArray("x\ty\r\n01\t2\r\n")
        << u"Saving will rewrite 1 cell (numbers in their plain form) — File > Review Changes"_s;
    // The count is of cells, not rows: 01, 2.0, 1_0 and 1e3 make 4. The row before it covers the
    // singular wording.
    QTest::newRow("several rewritten")
        << QByteArray("x\ty\r\n01\t2.0\r\n1_0\t1e3\r\n")
        << u"Saving will rewrite 4 cells (numbers in their plain form) — File > Review Changes"_s;
}

void TestReviewChanges::notice_when_opened()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, message);

    QVERIFY(fixture_->open_table(u"a.txt"_s, file));
    QCOMPARE(window().statusBar()->currentMessage(), message);
    // The notice belongs to the status bar alone; opening such a file must not put up a dialog.
    QVERIFY(prompter().shown.isEmpty());
}

void TestReviewChanges::dialog_shows_each_change_on_one_line()
{
    // Rows are given counted from 0 and shown from 1. The edited cell carries file row 2 and grid
    // row 3, which gives "4 (file row 3)"; the rule change has 0 for both and shows just "1". The
    // column change has -1, which leaves its row blank.
    ReviewChangesDialog dialog(u"a.txt"_s,
                               {{SaveChange::ColumnDeleted, -1, u"lvl"_s, {}, {}},
                                {SaveChange::Rule, 0, u"x"_s, u"01"_s, u"1"_s, 0},
                                {SaveChange::RowInserted, 2, {}, {}, u"Bat\t1"_s},
                                {SaveChange::Edited, 2, u"x"_s, u"7"_s, u"8"_s, 3},
                                {SaveChange::RowDeleted, 4, {}, u"Imp\t3"_s, {}}},
                               QString());
    QCOMPARE(dialog.windowTitle(), u"Review Changes — a.txt"_s);
    QCOMPARE(dialog.summary->text(), u"Saving “a.txt” makes 5 changes to the file:"_s);
    const QAbstractItemModel *model = dialog.list->model();
    QList<QStringList> rows;
    // Starting at -1 collects the header texts as the first entry, so headings and rows are
    // checked in one comparison. Tabs within a row's text are expected as arrows, which keeps each
    // change on one line.
    for (int row = -1; row < model->rowCount(); ++row) {
        QStringList fields;
        for (int column = 0; column < model->columnCount(); ++column) {
            fields.append(row < 0 ? model->headerData(column, Qt::Horizontal).toString()
                                  : model->index(row, column).data().toString());
        }
        rows.append(fields);
    }
    QCOMPARE(rows,
             (QList<QStringList>{{u"Row"_s, u"Column"_s, u"On disk"_s, u"To be saved"_s, u"Changed by"_s},
                                 {QString(), u"lvl"_s, QString(), QString(), u"column deleted"_s},
                                 {u"1"_s, u"x"_s, u"01"_s, u"1"_s, u"cell text rule"_s},
                                 {u"3"_s, QString(), QString(), u"Bat  →  1"_s, u"row inserted"_s},
                                 {u"4 (file row 3)"_s, u"x"_s, u"7"_s, u"8"_s, u"edited"_s},
                                 {u"file row 5"_s, QString(), u"Imp  →  3"_s, QString(), u"row deleted"_s}}));

    const ReviewChangesDialog nothing(u"a.txt"_s, {}, QString());
    QCOMPARE(nothing.summary->text(), u"Saving “a.txt” changes nothing in the file."_s);
    QVERIFY(!nothing.revert_button->isEnabled());

    // Against a backup, "Revert Selected" gives the selected changes in list order.
    ReviewChangesDialog backup(u"a.txt"_s,
                               {{SaveChange::Edited, 0, u"x"_s, u"1"_s, u"2"_s, 0, 0},
                                {SaveChange::Edited, 1, u"x"_s, u"3"_s, u"4"_s, 1, 0},
                                {SaveChange::Edited, 2, u"x"_s, u"5"_s, u"6"_s, 2, 0}},
                               u"a_20261218_101010.bak"_s);
    // Given a backup's name, the same dialog changes its title, its two text headings and its
    // summary, because the comparison is then between the backup and the grid.
    QCOMPARE(backup.windowTitle(), u"Compare with Backup — a.txt"_s);
    QCOMPARE(backup.list->model()->headerData(2, Qt::Horizontal).toString(), u"In the backup"_s);
    QCOMPARE(backup.list->model()->headerData(3, Qt::Horizontal).toString(), u"In the grid"_s);
    QCOMPARE(backup.summary->text(),
             u"The grid of “a.txt” differs from the backup “a_20261218_101010.bak” by 3 changes:"_s);
    QVERIFY(!backup.revert_button->isEnabled());
    // The third change is selected before the first, and the Select flag adds to the selection
    // instead of replacing it. chosen_for_revert() must still give 0 before 2.
    backup.list->selectionModel()->select(backup.list->model()->index(2, 0),
                                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
    backup.list->selectionModel()->select(backup.list->model()->index(0, 0),
                                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QVERIFY(backup.revert_button->isEnabled());
    // The dialog is never executed; the click alone has to accept it and leave the chosen
    // positions readable.
    backup.revert_button->click();
    QCOMPARE(backup.result(), int(QDialog::Accepted));
    QCOMPARE(backup.chosen_for_revert(), (std::vector<qsizetype>{0, 2}));
}

void TestReviewChanges::revert_selected_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("edits");
    // The positions in the review of the changes to revert, and the review afterwards.
    QTest::addColumn<QList<qsizetype>>("reverted");
    QTest::addColumn<QStringList>("left");

    const QByteArray monsters("name\tlvl\tMinDam\r\nImp\t3\t5\r\nRat\t7\t1\r\nOgre\t12\t20\r\n");
    // Positions count in the review's order, not the order of editing: 0 is Imp to Devil and 1 is
    // 20 to 21, so reverting 1 leaves Devil.
    QTest::newRow("one of two edited cells")
        << monsters << QStringList{u"set 2 2 21"_s, u"set 0 0 Devil"_s} << QList<qsizetype>{1}
        << QStringList{u"1|name|Imp|Devil|edited"_s};
    // Reverting here means that the file's own spelling, 01 and 2.0, is kept on saving, although
    // the numbers are the same.
    QTest::newRow("cell text rule rewrites, as the file writes them")
        << QByteArray("name\tlvl\tspeed\r\nImp\t01\t2.0\r\n") << QStringList{} << QList<qsizetype>{0, 1}
        << QStringList{};
    QTest::newRow("a deleted row comes back where it stood")
        << monsters << QStringList{u"delete_row 1"_s} << QList<qsizetype>{0} << QStringList{};
    // Ogre's edit is listed at grid row 4 while the inserted row is there. Once that row is gone
    // it moves to row 3, the same as its file row, so the file row is no longer added.
    QTest::newRow("an inserted row goes, the edit below it stays")
        << monsters << QStringList{u"rows_below 0 1"_s, u"set 1 0 Bat"_s, u"set 3 1 13"_s}
        << QList<qsizetype>{0} << QStringList{u"3|lvl|12|13|edited"_s};
    // Both deletions take grid row 1, first Rat and then Ogre, which moved up. The two new rows
    // then stand in the very place where the deleted ones must come back, in their old order.
    QTest::newRow("rows deleted and inserted at one place, all reverted")
        << monsters
        << QStringList{u"delete_row 1"_s, u"delete_row 1"_s, u"rows_below 0 2"_s, u"set 1 0 Bat"_s}
        << QList<qsizetype>{0, 1, 2, 3} << QStringList{};
    QTest::newRow("a deleted column comes back with its texts")
        << monsters << QStringList{u"delete_column 1"_s} << QList<qsizetype>{0} << QStringList{};
    QTest::newRow("an inserted column goes")
        << monsters << QStringList{u"columns_right 0 1"_s, u"set 1 1 x"_s} << QList<qsizetype>{0}
        << QStringList{};
    // The deleted row has to come back with all three texts, although the grid has only two
    // columns before the revert.
    QTest::newRow("a deleted column and a deleted row, together")
        << monsters << QStringList{u"delete_column 2"_s, u"delete_row 0"_s} << QList<qsizetype>{0, 1}
        << QStringList{};
    // The five changes are a deleted column, an inserted column, an edit, an inserted row and a
    // deleted row. Reverting them together shows that taking back one does not shift the place of
    // another.
    QTest::newRow("everything at once")
        << monsters
        << QStringList{u"delete_column 1"_s, u"columns_right 0 1"_s, u"delete_row 2"_s, u"rows_below 0 1"_s,
                       u"set 0 0 Devil"_s}
        << QList<qsizetype>{0, 1, 2, 3, 4} << QStringList{};
}

void TestReviewChanges::revert_selected()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, edits);
    QFETCH(QList<qsizetype>, reverted);
    QFETCH(QStringList, left);

    QVERIFY(fixture_->open_table(u"monsters.txt"_s, file));
    const QString path = fixture_->dir->file(u"monsters.txt"_s);
    run(edits, path);
    prompter().reverts.enqueue(std::vector<qsizetype>(reverted.begin(), reverted.end()));
    // This first review uses up the queued positions and reverts them; the second, with nothing
    // queued, only shows what is left.
    const QStringList before = reviewed();
    QVERIFY2(!before.isEmpty(), "the edits changed nothing to revert");
    QCOMPARE(reviewed(), left);
    // The file itself is untouched, and what is left to save is the grid's.
    QCOMPARE(read_bytes(path), file);
    // A revert counts as an unsaved edit, so the document stays modified even when the review has
    // nothing left to list.
    QVERIFY(window().is_modified(path));
    // Saving writes CR LF line ends, so only a file that already had them can come back byte for
    // byte.
    if (left.isEmpty() && file.contains("\r\n")) {
        // Saved now, the file holds what it held, each byte (its plain-form texts included).
        window().save_file();
        QCOMPARE(read_bytes(path), file);
    }
}

void TestReviewChanges::compare_with_backup_and_revert()
{
    const QByteArray first("name\tlvl\r\nImp\t3\r\nRat\t7\r\n");
    QVERIFY(fixture_->open_table(u"monsters.txt"_s, first));
    const QString path = fixture_->dir->file(u"monsters.txt"_s);
    // Two saves, each backing up the file as it was.
    window().backup_clock = [] { return QDateTime(QDate(2026, 12, 1), QTime(10, 0, 0)); };
    QVERIFY(window().set_grid_text(0, 1, u"4"_s));
    window().save_file();
    // A day later than the first save, so the two backups get different times and a definite
    // order.
    window().backup_clock = [] { return QDateTime(QDate(2026, 12, 2), QTime(10, 0, 0)); };
    QVERIFY(window().set_grid_text(1, 0, u"Bat"_s));
    window().save_file();
    QVERIFY(window().set_grid_text(0, 0, u"Devil"_s));

    // The list: newest first, with rows; comparing the oldest lists the grid's three changes since.
    prompter().backup_choices.enqueue(Prompter::BackupChoice{1, Prompter::BackupAction::Compare});
    // Positions 0 and 2 are Imp to Devil and Rat to Bat; the lvl change between them, 3 to 4, is
    // left alone.
    prompter().reverts.enqueue({0, 2});
    window().compare_with_backup();
    QCOMPARE(prompter().listed_backups.size(), 1);
    const std::vector<Prompter::ListedBackup> &listed = prompter().listed_backups.first();
    QCOMPARE(listed.size(), size_t(2));
    QCOMPARE(listed[0].file.name.left(9), u"monsters_"_s);
    QVERIFY(listed[0].file.modified > listed[1].file.modified);
    // The header line is not counted: the oldest backup holds Imp and Rat, so 2 rows.
    QCOMPARE(listed[1].rows, std::optional<qsizetype>(2));
    QCOMPARE(listed[1].file.size, qint64(first.size()));
    QCOMPARE(prompter().shown.last().text, listed[1].file.name);
    QStringList changes;
    for (const SaveChange &c : prompter().reviews.last())
        changes.append(u"%1|%2|%3|%4"_s.arg(c.saved_row).arg(c.column, c.disk_text, c.saved_text));
    QCOMPARE(changes, (QStringList{u"0|name|Imp|Devil"_s, u"0|lvl|3|4"_s, u"1|name|Rat|Bat"_s}));

    // Reverted: the backup's texts, as unsaved edits that undo takes back one by one.
    QCOMPARE(fixture_->grid_rows(), (QList<QStringList>{{u"Imp"_s, u"4"_s}, {u"Rat"_s, u"7"_s}}));
    QVERIFY(window().is_modified(path));
    // The file still has what the second save wrote. Neither the later "Devil" nor the revert has
    // reached it.
    QCOMPARE(read_bytes(path), QByteArray("name\tlvl\r\nImp\t4\r\nBat\t7\r\n"));
    // The last reverted cell, Rat, goes back to Bat first, while the first one stays Imp: each
    // cell is an undo step of its own.
    window().undo();
    QCOMPARE(fixture_->grid_rows(), (QList<QStringList>{{u"Imp"_s, u"4"_s}, {u"Bat"_s, u"7"_s}}));

    // A file without backups lists none, and nothing is compared.
    QVERIFY(fixture_->open_table(u"fresh.txt"_s, first));
    window().compare_with_backup();
    QCOMPARE(prompter().listed_backups.size(), 2);
    QVERIFY(prompter().listed_backups.last().empty());
    QCOMPARE(prompter().reviews.size(), 1);
}

void TestReviewChanges::restore_backup()
{
    const QByteArray first("name\tlvl\r\nImp\t3\r\nRat\t7\r\nOgre\t12\r\n");
    QVERIFY(fixture_->open_table(u"monsters.txt"_s, first));
    const QString path = fixture_->dir->file(u"monsters.txt"_s);
    fixture_->set_current(1, 0);
    window().delete_row();
    window().save_file();
    const QByteArray saved = read_bytes(path);
    QCOMPARE(saved, QByteArray("name\tlvl\r\nImp\t3\r\nOgre\t12\r\n"));
    QVERIFY(!window().is_modified(path));

    // Declined: nothing changes.
    prompter().backup_choices.enqueue(Prompter::BackupChoice{0, Prompter::BackupAction::Restore});
    prompter().yes_no.enqueue(false);
    window().compare_with_backup();
    // Still the two rows that were saved: answering no leaves both the grid and the modified state
    // alone.
    QCOMPARE(fixture_->grid_rows().size(), 2);
    QVERIFY(!window().is_modified(path));

    prompter().backup_choices.enqueue(Prompter::BackupChoice{0, Prompter::BackupAction::Restore});
    prompter().yes_no.enqueue(true);
    window().compare_with_backup();
    QCOMPARE(prompter().shown.last().kind, u"ask_yes_no"_s);
    QCOMPARE(fixture_->grid_rows(),
             (QList<QStringList>{{u"Imp"_s, u"3"_s}, {u"Rat"_s, u"7"_s}, {u"Ogre"_s, u"12"_s}}));
    QVERIFY(window().is_modified(path));
    QCOMPARE(read_bytes(path), saved); // the file waits for a save
    // Only the start is compared, because the rest of the backup's name depends on the time and
    // this test sets no clock.
    QVERIFY(window().statusBar()->currentMessage().startsWith(u"Restored monsters_"_s));
    // Against the file, the restored table's rows go by position: the backup keeps no record of edits.
    QCOMPARE(reviewed(), (QStringList{u"2|name|Ogre|Rat|edited"_s, u"2|lvl|12|7|edited"_s,
                                      u"3|||Ogre\t12|row inserted"_s}));
    window().save_file();
    QCOMPARE(read_bytes(path), first);
}

// Supplies main() with an application object, which widgets need. The .moc include after it is
// required because a class with Q_OBJECT is defined in this source file.
QTEST_MAIN(TestReviewChanges)
#include "tst_review_changes.moc"
