// Knowing what a save will change: the review of a document's changes against its file, from the File
// menu and from the unsaved-changes question, and the status line of a document a plain save rewrites.

#include "review_changes_dialog.h"
#include "window_fixture.h"

#include <QLabel>
#include <QTableView>

#include <QMenuBar>
#include <QStatusBar>
#include <QTabWidget>

using namespace Qt::StringLiterals;

class TestReviewChanges : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void review_lists_changes_data();
    void review_lists_changes();
    void unsaved_question_offers_review_data();
    void unsaved_question_offers_review();
    void file_that_cannot_be_read();
    void notice_when_opened_data();
    void notice_when_opened();
    void dialog_shows_each_change_on_one_line();

private:
    EditorWindow &window() { return *fixture_->window; }
    ScriptedPrompter &prompter() { return *fixture_->prompter; }
    /** Runs edits written as "set ROW COL TEXT", "rows_below ROW N", "delete_row ROW",
     * "columns_right COL N", "delete_column COL", "save" and "outside BYTES" on the current document. */
    void run(const QStringList &edits, const QString &path);
    /** Reviews the current document from the File menu; the changes listed, one line each. */
    QStringList reviewed();

    std::unique_ptr<WindowFixture> fixture_;
};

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

void TestReviewChanges::run(const QStringList &edits, const QString &path)
{
    for (const QString &edit : edits) {
        const QString verb = edit.section(u' ', 0, 0);
        const int a = edit.section(u' ', 1, 1).toInt();
        if (verb == u"set") {
            QVERIFY(window().set_grid_text(a, edit.section(u' ', 2, 2).toInt(), edit.section(u' ', 3)));
        } else if (verb == u"rows_below") {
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
            prompter().yes_no.enqueue(true);
            window().delete_column();
        } else if (verb == u"save") {
            window().save_file();
        } else if (verb == u"outside") {
            write_bytes(
                path, edit.section(u' ', 1).replace(u"\\t"_s, u"\t"_s).replace(u"\\n"_s, u"\r\n"_s).toUtf8());
        } else {
            QFAIL(qPrintable(u"unknown edit "_s + edit));
        }
    }
}

QStringList TestReviewChanges::reviewed()
{
    QAction *action = find_menu_action(window().menubar->actions().first()->menu(), u"&Review Changes…"_s);
    if (!action)
        return {u"no Review Changes entry"_s};
    const qsizetype before = prompter().reviews.size();
    action->trigger();
    if (prompter().reviews.size() != before + 1)
        return {u"no review shown"_s};
    QStringList lines;
    for (const SaveChange &c : prompter().reviews.last()) {
        // The row as the dialog's list shows it.
        const QString row = SaveChangesModel({c}).index(0, 0).data().toString();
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
    QTest::newRow("user edits in file order")
        << monsters << QStringList{u"set 2 2 21"_s, u"set 0 0 Devil"_s}
        << QStringList{u"1|name|Imp|Devil|edited"_s, u"3|MinDam|20|21|edited"_s};
    QTest::newRow("the cell text rule's rewrites, beside an edit")
        << QByteArray("name\tlvl\tspeed\r\nImp\t01\t2.0\r\nRat\t1_0\t1e3\r\n")
        << QStringList{u"set 1 0 Bat"_s}
        << QStringList{u"1|lvl|01|1|cell text rule"_s, u"1|speed|2.0|2|cell text rule"_s,
                       u"2|name|Rat|Bat|edited"_s, u"2|lvl|1_0|10|cell text rule"_s,
                       u"2|speed|1e3|1000|cell text rule"_s};
    QTest::newRow("rows inserted and deleted")
        << monsters << QStringList{u"rows_below 0 1"_s, u"set 1 0 Bat"_s, u"delete_row 3"_s}
        << QStringList{u"2|||Bat\t\t|row inserted"_s, u"file row 3||Ogre\t12\t20||row deleted"_s};
    QTest::newRow("edits below inserted rows go by the grid's row")
        << monsters << QStringList{u"rows_below 0 2"_s, u"set 2 0 Bat"_s, u"set 3 1 7"_s, u"set 4 1 13"_s}
        << QStringList{u"2|||\t\t|row inserted"_s, u"3|||Bat\t\t|row inserted"_s,
                       u"5 (file row 3)|lvl|12|13|edited"_s};
    QTest::newRow("columns inserted and deleted")
        << monsters << QStringList{u"delete_column 1"_s, u"columns_right 1 1"_s, u"set 0 0 Devil"_s}
        << QStringList{u"|lvl|||column deleted"_s, u"|NewColumn2|||column inserted"_s,
                       u"1|name|Imp|Devil|edited"_s};
    QTest::newRow("saved: only what changed since")
        << monsters << QStringList{u"rows_below 0 1"_s, u"save"_s, u"set 3 2 2"_s}
        << QStringList{u"4|MinDam|20|2|edited"_s};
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
             (std::vector<SaveChange>{{SaveChange::Edited, 0, u"y"_s, u"2"_s, u"3"_s, 0}}));
    QVERIFY(window().isVisible());
    QCOMPARE(window().editorTabs->count(), 1);
}

void TestReviewChanges::file_that_cannot_be_read()
{
    QVERIFY(fixture_->open_table(u"a.txt"_s, "x\r\n1\r\n"));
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
    QVERIFY(prompter().shown.isEmpty());
}

void TestReviewChanges::dialog_shows_each_change_on_one_line()
{
    ReviewChangesDialog dialog(u"a.txt"_s, {{SaveChange::ColumnDeleted, -1, u"lvl"_s, {}, {}},
                                            {SaveChange::Rule, 0, u"x"_s, u"01"_s, u"1"_s, 0},
                                            {SaveChange::RowInserted, 2, {}, {}, u"Bat\t1"_s},
                                            {SaveChange::Edited, 2, u"x"_s, u"7"_s, u"8"_s, 3},
                                            {SaveChange::RowDeleted, 4, {}, u"Imp\t3"_s, {}}});
    QCOMPARE(dialog.windowTitle(), u"Review Changes — a.txt"_s);
    QCOMPARE(dialog.summary->text(), u"Saving “a.txt” makes 5 changes to the file:"_s);
    const QAbstractItemModel *model = dialog.list->model();
    QList<QStringList> rows;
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

    const ReviewChangesDialog nothing(u"a.txt"_s, {});
    QCOMPARE(nothing.summary->text(), u"Saving “a.txt” changes nothing in the file."_s);
}

QTEST_MAIN(TestReviewChanges)
#include "tst_review_changes.moc"
