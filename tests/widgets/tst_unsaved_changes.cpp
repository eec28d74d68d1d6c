// Unsaved changes and files changed by other programs: the marks on tabs and in the status bar, the
// questions before a tab or the window closes, and the bar that tells of changes other programs made.

#include "document_page.h"
#include "fault_injector.h"
#include "window_fixture.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>

using namespace Qt::StringLiterals;

namespace {

using Answer = Prompter::UnsavedAnswer;

} // namespace

class TestUnsavedChanges : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void changes_mark_the_document_data();
    void changes_mark_the_document();
    void closing_a_tab_data();
    void closing_a_tab();
    void closing_the_window_data();
    void closing_the_window();
    void outside_change_data();
    void outside_change();
    void same_bytes_show_nothing_data();
    void same_bytes_show_nothing();
    void saving_over_an_outside_change_asks_once_data();
    void saving_over_an_outside_change_asks_once();
    void own_save_is_not_reported();
    void deleted_file_shows_in_the_bar();

private:
    EditorWindow &window() { return *fixture_->window; }
    /** Opens a.txt and b.txt; b is current. */
    void open_two();
    void edit(int row, int col, const QString &text);

    std::unique_ptr<WindowFixture> fixture_;
};

void TestUnsavedChanges::init()
{
    fail_on_qt_warnings();
    fixture_ = std::make_unique<WindowFixture>();
    fixture_->enter();
    fixture_->make_window();
}

void TestUnsavedChanges::cleanup()
{
    fixture_.reset();
}

void TestUnsavedChanges::open_two()
{
    QVERIFY(fixture_->open_table(u"a.txt"_s, "x\ty\n1\t2\n"));
    QVERIFY(fixture_->open_table(u"b.txt"_s, "p\tq\n3\t4\n"));
}

// Writes through the model of the table shown now, without opening an editor. For another tab,
// select it first.
void TestUnsavedChanges::edit(int row, int col, const QString &text)
{
    window().grid_model()->setData(fixture_->cell(row, col), text);
}

using Change = std::function<void(EditorWindow &)>;

// Qt Test calls this before init() makes the window, so each row holds a function that receives
// the window later.
void TestUnsavedChanges::changes_mark_the_document_data()
{
    QTest::addColumn<Change>("change");
    QTest::newRow("cell edit") << Change(
        [](EditorWindow &w) { w.grid_model()->setData(w.grid_model()->index(0, 0), u"9"_s); });
    QTest::newRow("row inserted") << Change([](EditorWindow &w) {
        w.tableView->setCurrentIndex(w.grid_model()->index(0, 0));
        w.insert_row_below();
    });
    QTest::newRow("column inserted") << Change([](EditorWindow &w) {
        w.tableView->setCurrentIndex(w.grid_model()->index(0, 0));
        w.insert_columns_left(1);
    });
}

void TestUnsavedChanges::changes_mark_the_document()
{
    QFETCH(Change, change);
    open_two();
    EditorWindow &w = window();
    // Taken before the change, to show afterwards that the mark is an icon and leaves title and
    // tab text alone.
    const QString title = w.windowTitle();
    QVERIFY(w.editorTabs->tabIcon(1).isNull());
    QCOMPARE(w.modified_status->text(), QString());

    change(w);
    const QString b = fixture_->dir->file(u"b.txt"_s);
    QVERIFY(w.is_modified(b));
    QVERIFY(!w.is_modified(fixture_->dir->file(u"a.txt"_s)));
    QVERIFY(!w.editorTabs->tabIcon(1).isNull());
    QVERIFY(w.editorTabs->tabIcon(0).isNull());
    QCOMPARE(w.editorTabs->tabText(1), u"b.txt"_s);
    QCOMPARE(w.windowTitle(), title);
    QCOMPARE(w.modified_status->text(), u"Unsaved changes"_s);
    // The status text belongs to the tab shown: a.txt has no changes, so it goes empty. b.txt is
    // selected again because undo() and save_file() act on the current document.
    w.editorTabs->setCurrentIndex(0);
    QCOMPARE(w.modified_status->text(), QString());
    w.editorTabs->setCurrentIndex(1);

    // Undoing keeps the mark; saving clears it.
    w.undo();
    QVERIFY(w.is_modified(b));
    w.save_file();
    QVERIFY(!w.is_modified(b));
    QVERIFY(w.editorTabs->tabIcon(1).isNull());
    QCOMPARE(w.modified_status->text(), QString());
}

void TestUnsavedChanges::closing_a_tab_data()
{
    QTest::addColumn<bool>("modified");
    QTest::addColumn<QList<Answer>>("answers");
    QTest::addColumn<bool>("save_fails");
    QTest::addColumn<bool>("closed");
    QTest::addColumn<QByteArray>("file");       // b.txt afterwards
    QTest::addColumn<QString>("reopened_cell"); // cell (0, 0) when b.txt is opened again

    const QByteArray original = "p\tq\n3\t4\n";
    QTest::newRow("unmodified: no question")
        << false << QList<Answer>{} << false << true << original << u"3"_s;
    QTest::newRow("cancel keeps it open")
        << true << QList<Answer>{Answer::Cancel} << false << false << original << QString();
    QTest::newRow("discard closes, the file comes back")
        << true << QList<Answer>{Answer::Discard} << false << true << original << u"3"_s;
    // Saving writes CRLF line ends though the file was read with LF, so the expected bytes differ
    // from the original in more than the cell.
    QTest::newRow("save writes, then closes")
        << true << QList<Answer>{Answer::Save} << false << true << QByteArray("p\tq\r\n9\t4\r\n") << u"9"_s;
    QTest::newRow("a failed save keeps it open")
        << true << QList<Answer>{Answer::Save} << true << false << original << QString();
}

void TestUnsavedChanges::closing_a_tab()
{
    QFETCH(bool, modified);
    QFETCH(QList<Answer>, answers);
    QFETCH(bool, save_fails);
    QFETCH(bool, closed);
    QFETCH(QByteArray, file);
    QFETCH(QString, reopened_cell);
    open_two();
    EditorWindow &w = window();
    const QString b = fixture_->dir->file(u"b.txt"_s);
    if (modified)
        edit(0, 0, u"9"_s);
    fixture_->prompter->unsaved.append(answers);
    {
        // The block ends the injected faults before the file is read and opened again.
        FaultInjector faults;
        if (save_fails)
            faults.rule = [](FileOps::Op op, const QByteArray &) {
                // Failing both operations stops the save at whichever of them it reaches first.
                return op == FileOps::Op::Rename || op == FileOps::Op::Write;
            };
        w.on_tab_close(1);
    }
    const QStringList expected =
        modified
            ? QStringList{u"ask_unsaved_changes: Unsaved Changes | “b.txt” has unsaved changes.\n\nSave them before closing?"_s}
            : QStringList{};
    // Only the start of the record is compared, so a message shown after the question, as for a
    // failed save, does not matter.
    QCOMPARE(fixture_->prompter->summaries().mid(0, expected.size()), expected);
    QCOMPARE(w.editorTabs->count(), closed ? 1 : 2);
    QCOMPARE(read_bytes(b), file);
    // A tab still open keeps its edit, and there is nothing to open again, which is why those rows
    // give no cell.
    if (!closed) {
        QVERIFY(w.is_modified(b));
        return;
    }
    QVERIFY(!w.is_modified(b));
    // Opening the file again shows what the closing left behind: 3 after a discard, 9 after a
    // save.
    w._load_file_path(b);
    QCOMPARE(w.grid_text(0, 0), std::optional(reopened_cell));
}

void TestUnsavedChanges::closing_the_window_data()
{
    QTest::addColumn<QStringList>("edited"); // files edited before closing
    QTest::addColumn<QList<Answer>>("answers");
    QTest::addColumn<bool>("save_fails");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("question");
    QTest::addColumn<QByteArray>("a_file");

    const QByteArray a_original = "x\ty\n1\t2\n";
    // One question names both files, so the single answer in the rows below applies to both.
    const QString both =
        u"ask_unsaved_changes: Unsaved Changes | These files have unsaved changes:\n\na.txt\nb.txt\n\n"
        u"Save them before quitting?"_s;
    QTest::newRow("nothing modified")
        << QStringList{} << QList<Answer>{} << false << true << QString() << a_original;
    QTest::newRow("one modified, discard")
        << QStringList{u"a.txt"_s} << QList<Answer>{Answer::Discard} << false << true
        << u"ask_unsaved_changes: Unsaved Changes | “a.txt” has unsaved changes.\n\nSave them before quitting?"_s
        << a_original;
    QTest::newRow("two modified, cancel")
        << QStringList{u"a.txt"_s, u"b.txt"_s} << QList<Answer>{Answer::Cancel} << false << false << both
        << a_original;
    QTest::newRow("two modified, save all")
        << QStringList{u"a.txt"_s, u"b.txt"_s} << QList<Answer>{Answer::Save} << false << true << both
        << QByteArray("x\ty\r\n9\t2\r\n");
    // With the write failing, the window must refuse to close, or the edits of both files would be
    // lost.
    QTest::newRow("save all fails") << QStringList{u"a.txt"_s, u"b.txt"_s} << QList<Answer>{Answer::Save}
                                    << true << false << both << a_original;
}

void TestUnsavedChanges::closing_the_window()
{
    QFETCH(QStringList, edited);
    QFETCH(QList<Answer>, answers);
    QFETCH(bool, save_fails);
    QFETCH(bool, accepted);
    QFETCH(QString, question);
    QFETCH(QByteArray, a_file);
    open_two();
    EditorWindow &w = window();
    for (const QString &name : edited) {
        // edit() works on the table shown, so the tab is selected first: 0 for a.txt, 1 for b.txt.
        w.editorTabs->setCurrentIndex(name == u"a.txt"_s ? 0 : 1);
        edit(0, 0, u"9"_s);
    }
    fixture_->prompter->unsaved.append(answers);
    // Sent as an event of the test's own, which can be read afterwards for whether the window
    // accepted it.
    QCloseEvent event;
    {
        FaultInjector faults;
        if (save_fails)
            faults.rule = [](FileOps::Op op, const QByteArray &) {
                return op == FileOps::Op::Rename || op == FileOps::Op::Write;
            };
        QApplication::sendEvent(&w, &event);
    }
    QCOMPARE(event.isAccepted(), accepted);
    const QStringList summaries = fixture_->prompter->summaries();
    QCOMPARE(summaries.isEmpty() ? QString() : summaries.first(), question);
    // The recorded initial value tells whether several files are asked about: false for one, true
    // for two.
    if (!question.isEmpty())
        QCOMPARE(fixture_->prompter->shown.first().initial.toBool(), edited.size() > 1);
    QCOMPARE(read_bytes(fixture_->dir->file(u"a.txt"_s)), a_file);
}

// What the other program does to b.txt, and what the user then does with the bar.
void TestUnsavedChanges::outside_change_data()
{
    QTest::addColumn<bool>("modified");
    QTest::addColumn<QString>("answer"); // "reload", "reload, keep edits", "keep"
    QTest::addColumn<QStringList>("questions");
    QTest::addColumn<QString>("cell");
    QTest::addColumn<bool>("still_modified");
    const QString discard =
        u"ask_yes_no: Reload | Reload “b.txt” from its file and discard your unsaved changes?"_s;
    QTest::newRow("unmodified, reload") << false << u"reload"_s << QStringList{} << u"outside"_s << false;
    // Keeping the grid makes the document changed even without an edit, since it no longer matches
    // its file: the cell stays 3 while the file says outside.
    QTest::newRow("unmodified, keep mine") << false << u"keep"_s << QStringList{} << u"3"_s << true;
    QTest::newRow("modified, reload discards the edits")
        << true << u"reload"_s << QStringList{discard} << u"outside"_s << false;
    // The prompter answers no here, so the edit stays and so does the bar.
    QTest::newRow("modified, reload refused")
        << true << u"reload, keep edits"_s << QStringList{discard} << u"9"_s << true;
    QTest::newRow("modified, keep mine") << true << u"keep"_s << QStringList{} << u"9"_s << true;
}

void TestUnsavedChanges::outside_change()
{
    QFETCH(bool, modified);
    QFETCH(QString, answer);
    QFETCH(QStringList, questions);
    QFETCH(QString, cell);
    QFETCH(bool, still_modified);
    open_two();
    EditorWindow &w = window();
    const QString b = fixture_->dir->file(u"b.txt"_s);
    if (modified)
        edit(0, 0, u"9"_s);
    DiskChangeBar *bar = DocumentPage::of(w.tableView)->bar();
    QVERIFY(!bar->isVisible());
    // The new version has two rows instead of one, so the row count below shows that the whole
    // table was read again and not just the cell.
    QVERIFY(write_from_another_process(b, "p\tq\noutside\t4\nmore\t5\n"));
    QTRY_VERIFY_WITH_TIMEOUT(bar->isVisible(), 5000);
    // The bar asks nothing and leaves the document as it was until it is answered.
    QCOMPARE(bar->message->text(), u"b.txt was changed by another program."_s);
    QVERIFY(fixture_->prompter->shown.isEmpty());
    QCOMPARE(w.grid_text(0, 0), std::optional(modified ? u"9"_s : u"3"_s));
    QCOMPARE(w.disk_state(b), EditorWindow::DiskState::Changed);

    // Queued in each row, though only reloading a modified document takes it. It is yes for
    // “reload” and no for the other two answers.
    fixture_->prompter->yes_no.enqueue(answer == u"reload"_s);
    QTest::mouseClick(answer == u"keep"_s ? bar->keep_button : bar->reload_button, Qt::LeftButton);
    QCOMPARE(fixture_->prompter->summaries(), questions);
    QCOMPARE(w.grid_text(0, 0), std::optional(cell));
    QCOMPARE(w.is_modified(b), still_modified);
    // Refusing the reload leaves the matter open, so only then does the bar remain.
    QCOMPARE(bar->isVisible(), answer == u"reload, keep edits"_s);
    // The undo steps belonged to the replaced content, so a reload must clear them.
    if (cell == u"outside"_s) {
        QCOMPARE(w.data_frame->row_count(), 2);
        QVERIFY(w.undo_stack().undo_stack.isEmpty());
    }
    if (!still_modified)
        return;
    // Kept: closing the tab asks about the changes, and keeping them leaves the tab open.
    fixture_->prompter->shown.clear();
    fixture_->prompter->unsaved.enqueue(Answer::Cancel);
    w.close_current_tab();
    // The record was cleared above, so this counts the closing question alone.
    QCOMPARE(fixture_->prompter->shown.size(), 1);
    QCOMPARE(fixture_->prompter->shown.first().kind, u"ask_unsaved_changes"_s);
    QCOMPARE(w.editorTabs->count(), 2);
}

void TestUnsavedChanges::same_bytes_show_nothing_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("new time stamp") << u"touch"_s;
    QTest::newRow("same bytes written again") << u"rewrite"_s;
    QTest::newRow("same bytes under a new inode") << u"replace"_s;
}

void TestUnsavedChanges::same_bytes_show_nothing()
{
    QFETCH(QString, how);
    open_two();
    EditorWindow &w = window();
    const QString b = fixture_->dir->file(u"b.txt"_s);
    const QByteArray bytes = read_bytes(b);
    // Starts before the file is touched, so an early signal is not missed.
    QSignalSpy checked(&w, &EditorWindow::outside_changes_checked);
    if (how == u"touch"_s) {
        QFile file(b);
        // ReadWrite opens without truncating, and setFileTime() needs an open file, so only the
        // time stamp changes.
        QVERIFY(file.open(QIODevice::ReadWrite));
        // A minute ahead differs from the old stamp even where the file system keeps coarse times.
        QVERIFY(
            file.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime));
    } else if (how == u"rewrite"_s) {
        QVERIFY(write_from_another_process(b, bytes));
    } else {
        // QFile::rename() does not replace an existing file, so b.txt is removed first. It is
        // missing for a moment, but the window must end at Same.
        write_bytes(b + u".new"_s, bytes);
        QVERIFY(QFile::remove(b));
        QVERIFY(QFile::rename(b + u".new"_s, b));
    }
    // Without waiting for the look to finish, the checks below could pass before anything had been
    // compared.
    QVERIFY(checked.wait(5000));
    QCOMPARE(w.disk_state(b), EditorWindow::DiskState::Same);
    QVERIFY(!DocumentPage::of(w.tableView)->bar()->isVisible());
    QVERIFY(fixture_->prompter->shown.isEmpty());
    QVERIFY(!w.is_modified(b));

    // A real change afterwards is still told.
    QVERIFY(write_from_another_process(b, "p\tq\n5\t6\n"));
    QTRY_COMPARE_WITH_TIMEOUT(w.disk_state(b), EditorWindow::DiskState::Changed, 5000);
}

void TestUnsavedChanges::saving_over_an_outside_change_asks_once_data()
{
    QTest::addColumn<bool>("overwrite");
    QTest::newRow("overwrite") << true;
    QTest::newRow("keep the other program's file") << false;
}

void TestUnsavedChanges::saving_over_an_outside_change_asks_once()
{
    QFETCH(bool, overwrite);
    open_two();
    EditorWindow &w = window();
    const QString b = fixture_->dir->file(u"b.txt"_s);
    // Edited before the outside write, so both versions differ from the file as opened and saving
    // one would replace the other.
    edit(0, 0, u"9"_s);
    QVERIFY(write_from_another_process(b, "p\tq\noutside\t4\n"));
    // The window must know of the change before saving, as this test is about a change already
    // noticed.
    QTRY_COMPARE_WITH_TIMEOUT(w.disk_state(b), EditorWindow::DiskState::Changed, 5000);

    fixture_->prompter->yes_no.enqueue(overwrite);
    w.save_file();
    QCOMPARE(fixture_->prompter->summaries(),
             QStringList{u"ask_yes_no: File Changed | “b.txt” was changed by another program.\n\nSave anyway "
                         u"and replace its version with yours?"_s});
    // The kept file has the other program's exact bytes with LF; the saved one has CRLF.
    QCOMPARE(read_bytes(b), overwrite ? QByteArray("p\tq\r\n9\t4\r\n") : QByteArray("p\tq\noutside\t4\n"));
    // Refusing keeps both the unsaved mark and the bar, so the choice is still open.
    QCOMPARE(w.is_modified(b), !overwrite);
    QCOMPARE(DocumentPage::of(w.tableView)->bar()->isVisible(), !overwrite);
    if (!overwrite)
        return;
    // Answered: the next save asks nothing.
    edit(0, 0, u"8"_s);
    w.save_file();
    // Still 1: the question of the first save, with none added by the second.
    QCOMPARE(fixture_->prompter->shown.size(), 1);
    QCOMPARE(read_bytes(b), QByteArray("p\tq\r\n8\t4\r\n"));
}

void TestUnsavedChanges::own_save_is_not_reported()
{
    open_two();
    EditorWindow &w = window();
    QSignalSpy checked(&w, &EditorWindow::outside_changes_checked);
    edit(0, 0, u"9"_s);
    w.save_file();
    w.editorTabs->setCurrentIndex(0);
    edit(0, 0, u"8"_s);
    w.save_file();
    // The saves replaced both files, which the watcher reports; the look at them finds the editor's own.
    QVERIFY(checked.wait(5000));
    QCOMPARE(fixture_->prompter->summaries(), QStringList());
    for (int tab = 0; tab < 2; ++tab) {
        QVERIFY(!DocumentPage::of(w._view_at(tab))->bar()->isVisible());
        // _tabs() maps paths to views, so key() turns the view back into the path that
        // disk_state() needs.
        QCOMPARE(w.disk_state(w._tabs().key(w._view_at(tab))), EditorWindow::DiskState::Same);
    }
}

void TestUnsavedChanges::deleted_file_shows_in_the_bar()
{
    open_two();
    EditorWindow &w = window();
    const QString b = fixture_->dir->file(u"b.txt"_s);
    DiskChangeBar *bar = DocumentPage::of(w.tableView)->bar();
    QVERIFY(QFile::remove(b));
    QTRY_VERIFY_WITH_TIMEOUT(bar->isVisible(), 5000);
    QCOMPARE(bar->message->text(),
             u"b.txt was deleted or moved by another program. Saving it will create it again."_s);
    // There is no file left to reload from.
    QVERIFY(!bar->reload_button->isVisible());
    // Changed without any edit: the grid now holds the only copy of the table.
    QVERIFY(w.is_modified(b));
    QVERIFY(fixture_->prompter->shown.isEmpty());

    edit(0, 0, u"9"_s);
    w.save_file();
    QCOMPARE(read_bytes(b), QByteArray("p\tq\r\n9\t4\r\n"));
    // No question, as there is no other version the save could replace.
    QVERIFY(fixture_->prompter->shown.isEmpty());
    QVERIFY(!bar->isVisible());
    QVERIFY(!w.is_modified(b));
    // Gone again after the save brought it back: told again.
    QVERIFY(QFile::remove(b));
    // The save ended the missing state, so a second deletion counts as news.
    QTRY_VERIFY_WITH_TIMEOUT(bar->isVisible(), 5000);
    QVERIFY(fixture_->prompter->shown.isEmpty());
}

QTEST_MAIN(TestUnsavedChanges)
#include "tst_unsaved_changes.moc"
