// Documents through the window: tabs keep their edits, saving leaves backups, edits can be undone.

#include "custom_widgets/clean_table_view.h"
#include "editor_window.h"
#include "fault_injector.h"
#include "file_parser.h"
#include "scripted_prompter.h"
#include "test_support.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QtTest>

#include <functional>

#include <unistd.h>

using namespace Qt::StringLiterals;

// Lets CellValue serve as a column type in the data-driven tests. It has to stand at global scope,
// before the first use of the type with QTest.
Q_DECLARE_METATYPE(CellValue)

class TestDocuments : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void tabs_keep_edits_and_tables();
    void closing_the_current_tab_of_three();
    void switching_tabs_writes_an_open_editor();
    void save_writes_the_grid_and_rotates_backups();
    void two_saves_in_one_second_leave_one_backup();
    void save_that_cannot_encode_leaves_the_file();
    void failed_saves_keep_the_backups_data();
    void failed_saves_keep_the_backups();
    void save_as_moves_the_document();
    void save_as_onto_an_open_tab_is_refused_data();
    void save_as_onto_an_open_tab_is_refused();
    void one_file_has_one_tab_data();
    void one_file_has_one_tab();
    void save_without_document_asks_for_a_name();
    void undo_keeps_the_last_ten();
    void new_edit_empties_redo();
    void emptying_a_cell_and_whole_reals();
    void typed_text_is_shown_tracked_and_saved_data();
    void typed_text_is_shown_tracked_and_saved();
    void undo_stays_in_its_document();
    void capacity_from_settings_data();
    void capacity_from_settings();

private:
    EditorWindow &make_window();
    // Reads what the grid displays, while cell() reads the table behind it; tests check both,
    // because an edit has to reach the two of them. The fallback text keeps an absent cell from
    // looking like an empty one.
    QString shown(int row, int col) const { return window_->grid_text(row, col).value_or(u"(no cell)"_s); }
    // A failed QVERIFY here returns from edit() only: the test is marked as failed, but its
    // remaining lines still run.
    void edit(int row, int col, const QString &text) { QVERIFY(window_->set_grid_text(row, col, text)); }
    QString cell(int row, int col) const { return cell_text(window_->data_frame->cell(row, col)); }
    QStringList backups() const;

    // Must outlive the window, whose documents live in this directory; cleanup() keeps that order.
    std::unique_ptr<ScratchDir> dir_;
    QString previous_dir_;
    std::unique_ptr<EditorWindow> window_;
    // Not owned: it points at the prompter handed to window_, so it is valid only as long as that
    // window exists.
    ScriptedPrompter *prompter_ = nullptr;
    // The time that backup names are made from. Tests move it forward by hand, so names are
    // predictable and no test has to wait.
    QDateTime now_;
};

void TestDocuments::init()
{
    fail_on_qt_warnings();
    dir_ = std::make_unique<ScratchDir>();
    previous_dir_ = QDir::currentPath();
    // Relative paths now resolve inside the scratch directory. This has to happen before
    // make_window(), so that a window is never built in the directory the tests were started from.
    QDir::setCurrent(dir_->path());
    // A save at this moment gives a backup name such as t_20261215_100000.bak.
    now_ = QDateTime(QDate(2026, 12, 15), QTime(10, 0, 0));
}

void TestDocuments::cleanup()
{
    // The window goes first, while its files and the current directory still exist. The old
    // directory is restored next, so that the scratch directory is not the current one when it is
    // removed.
    window_.reset();
    QDir::setCurrent(previous_dir_);
    dir_.reset();
}

EditorWindow &TestDocuments::make_window()
{
    window_ = std::make_unique<EditorWindow>();
    auto prompter = std::make_unique<ScriptedPrompter>();
    // The raw pointer has to be taken before the move, which leaves the local unique_ptr empty.
    prompter_ = prompter.get();
    window_->set_prompter(std::move(prompter));
    // The clock reads now_ at each call instead of copying it, so a later change of now_ takes
    // effect in the same window.
    window_->backup_clock = [this] { return now_; };
    return *window_;
}

QStringList TestDocuments::backups() const
{
    // Sorted by name, which for one table's dated backups is also oldest first. Tests rely on this
    // order when they compare whole lists.
    return QDir(dir_->path()).entryList({u"*.bak"_s}, QDir::Files, QDir::Name);
}

void TestDocuments::tabs_keep_edits_and_tables()
{
    EditorWindow &w = make_window();
    const QString a = dir_->write(u"a.txt"_s, "id\tv\n1\t2.0\n2\t3\n");
    const QString b = dir_->write(u"b.txt"_s, "id\n9\n");
    w._load_file_path(a);
    edit(1, 1, u"edited"_s);
    w._load_file_path(b);
    QCOMPARE(*w.current_file_path, b);
    // Going back to the first tab must bring back its edited table, not read the file again: the
    // edit was never saved, so a reload would show 3.
    w.editorTabs->setCurrentIndex(0);
    QCOMPARE(*w.current_file_path, a);
    QCOMPARE(shown(1, 1), u"edited"_s);
    QCOMPARE(cell(1, 1), u"edited"_s);
    // The file says 2.0, but the whole real reads as "2" in its text form.
    QCOMPARE(cell(0, 1), u"2"_s);
    // Compares pointers, not contents: the window and the cache must share one table, or an edit
    // would reach only one of them.
    QVERIFY(w.data_frame == w._file_data_cache().value(a));
}

void TestDocuments::closing_the_current_tab_of_three()
{
    EditorWindow &w = make_window();
    for (const char *name : {"a.txt", "b.txt", "c.txt"})
        w._load_file_path(dir_->write(QString::fromLatin1(name), "id\n1\n"));
    // The middle tab has a neighbour on both sides, so the test fixes which one takes over: c.txt,
    // the one that moves into index 1. The path and the title must follow it.
    w.editorTabs->setCurrentIndex(1);
    w.on_tab_close(1);
    QCOMPARE(w.editorTabs->count(), 2);
    QCOMPARE(*w.current_file_path, dir_->file(u"c.txt"_s));
    QCOMPARE(w.windowTitle(), u"Morvane .txt Editor - c.txt"_s);
}

void TestDocuments::switching_tabs_writes_an_open_editor()
{
    EditorWindow &w = make_window();
    w.resize(600, 400);
    w.show();
    // The inline editor is found through the focus widget below, and focus needs a window that is
    // really on screen.
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w._load_file_path(dir_->write(u"a.txt"_s, "v\nkeep\n"));
    w._load_file_path(dir_->write(u"b.txt"_s, "v\nother\n"));
    w.editorTabs->setCurrentIndex(0);
    CleanTableView *a_view = w.tableView;
    a_view->setFocus();
    a_view->edit(a_view->model()->index(0, 0));
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    QVERIFY(editor);
    // The text is only in the editor at this point; no Return or focus change has written it to
    // the grid yet.
    editor->setText(u"typed"_s);

    QTabBar *bar = w.editorTabs->tabBar();
    // A real click on the tab bar, so that the switch happens as it does for a user with an editor
    // still open.
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(1).center());
    QCOMPARE(w.editorTabs->currentIndex(), 1);
    QVERIFY(!a_view->is_editing());
    // The typed text is a change of A: in its grid, its table and its history, never dropped.
    QCOMPARE(a_view->model()->index(0, 0).data().toString(), u"typed"_s);
    // b.txt is current by now, so a.txt's table, modified state and history are looked up by path.
    QCOMPARE(cell_text(w._file_data_cache().value(dir_->file(u"a.txt"_s))->cell(0, 0)), u"typed"_s);
    QVERIFY(w.is_modified(dir_->file(u"a.txt"_s)));
    QCOMPARE(w.documents().document(dir_->file(u"a.txt"_s))->undo_stack().undo_stack.size(), 1);
    // The current history is b.txt's. It must be empty, or the late write would have been recorded
    // against the wrong document.
    QVERIFY(w.undo_stack().undo_stack.isEmpty());
}

void TestDocuments::save_writes_the_grid_and_rotates_backups()
{
    EditorWindow &w = make_window();
    const QString path = dir_->write(u"Levels.txt"_s, "Name\tLevel\nx\t01\n");
    // Three names that resemble backups of Levels.txt but lack the exact form of stem, date and
    // time. Rotation must neither count nor delete them.
    dir_->write(u"Levels_old.bak"_s, "keep");
    dir_->write(u"Levels_20200101.bak"_s, "keep");
    dir_->write(u"Levels_extra_20200101_000000.bak"_s, "keep");
    w._load_file_path(path);
    edit(0, 0, u"y"_s);

    CapturedLines lines;
    QStringList made;
    for (int save = 0; save < 6; ++save) {
        // A minute between saves gives each its own name. Six saves make six backups and five are
        // kept, so only made[0] is removed.
        now_ = now_.addSecs(60);
        made.append(u"Levels_%1.bak"_s.arg(now_.toString(u"yyyyMMdd_HHmmss"_s)));
        w.save_file();
    }
    // The number read as 01 is written as 1, although only the name was edited.
    QCOMPARE(read_bytes(path), QByteArray("Name\tLevel\r\ny\t1\r\n"));
    QVERIFY(lines.lines().contains(u"File saved: "_s + path));
    QVERIFY(lines.lines().contains(u"Backup created: "_s + made.first()));
    QStringList expected =
        made.mid(1) +
        QStringList{u"Levels_20200101.bak"_s, u"Levels_extra_20200101_000000.bak"_s, u"Levels_old.bak"_s};
    // The list was joined from two parts, so it needs sorting to match the order backups()
    // returns.
    expected.sort();
    QCOMPARE(backups(), expected);
    QVERIFY(lines.lines().contains(u"Removed old backup: "_s + made.first()));
    // A backup holds what the file contained before its save. made[0] had the original text, so
    // made[1], from the second save, already has the result of the first.
    QCOMPARE(read_bytes(dir_->file(made[1])), QByteArray("Name\tLevel\r\ny\t1\r\n"));
    QVERIFY(prompter_->shown.isEmpty());
}

void TestDocuments::two_saves_in_one_second_leave_one_backup()
{
    EditorWindow &w = make_window();
    w._load_file_path(dir_->write(u"t.txt"_s, "a\n1\n"));
    // No edit is needed first: an unmodified document is still written and backed up. The clock
    // stands still, so both saves arrive at the same backup name.
    w.save_file();
    w.save_file();
    QCOMPARE(backups(), QStringList{u"t_20261215_100000.bak"_s});
}

void TestDocuments::save_that_cannot_encode_leaves_the_file()
{
    EditorWindow &w = make_window();
    const QByteArray original("name\n\xC5\x81\n"); // a character windows-1252 lacks, read as UTF-8
    const QString path = dir_->write(u"u.txt"_s, original);
    w._load_file_path(path);
    w.save_file();
    QCOMPARE(prompter_->summaries(), QStringList{u"warn: Save Error | Failed to save file!"_s});
    // The box says which file, which cell and why; a table that cannot be written costs no backup.
    QCOMPARE(prompter_->shown.first().details,
             path + u"\n\nthe character 'Ł' (U+0141) in row 1, column \"name\" cannot be encoded in "
                    u"windows-1252"_s);
    QCOMPARE(read_bytes(path), original);
    QCOMPARE(backups().size(), 0);
}

void TestDocuments::failed_saves_keep_the_backups_data()
{
    QTest::addColumn<bool>("cell_holds_a_tab"); // else the disk refuses the write
    QTest::addColumn<int>("new_backups");
    // A table that cannot be encoded costs no backup; a write that fails keeps the one backup of the
    // file's content made before it, and later attempts use that one again.
    QTest::newRow("a cell holds a tab") << true << 0;
    QTest::newRow("the disk is full") << false << 1;
}

void TestDocuments::failed_saves_keep_the_backups()
{
    QFETCH(bool, cell_holds_a_tab);
    QFETCH(int, new_backups);
    EditorWindow &w = make_window();
    const QByteArray original("Name\n1\n");
    const QString path = dir_->write(u"Levels.txt"_s, original);
    QStringList old;
    for (int day = 1; day <= 5; ++day) {
        old.append(u"Levels_2026110%1_120000.bak"_s.arg(day));
        const QString backup = dir_->write(old.last(), "version " + QByteArray::number(day));
        // The modification time is set to match the date in the name, so the backups have the same
        // age order by either measure. The day 1 backup is the oldest.
        QFile file(backup);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(QDateTime(QDate(2026, 11, day), QTime(12, 0)),
                                 QFileDevice::FileModificationTime));
    }
    w._load_file_path(path);
    // The tab makes the table impossible to encode, so that row fails before any disk write. The
    // "2" is valid and gets as far as the injected error.
    w.set_grid_text(0, 0, cell_holds_a_tab ? u"a\tb"_s : u"2"_s);
    for (int attempt = 0; attempt < 3; ++attempt) {
        // Each attempt gets a new minute and so would get a new backup name. A single added backup
        // therefore proves reuse, not a clash of names.
        now_ = now_.addSecs(60);
        FaultInjector faults;
        faults.error = ENOSPC;
        // Only a rename involving the table's own path fails, so the backup can still be made
        // while the table's file keeps its old content.
        faults.rule = [path](FileOps::Op op, const QByteArray &target) {
            return op == FileOps::Op::Rename && target == QFile::encodeName(path);
        };
        w.save_file();
    }
    QCOMPARE(prompter_->shown.size(), 3);
    QCOMPARE(read_bytes(path), original);
    const QStringList now = backups();
    // Five in both rows: either nothing was added, or one was added and the oldest made way for
    // it.
    QCOMPARE(now.size(), 5);
    QStringList added;
    for (const QString &name : now) {
        if (!old.contains(name))
            added.append(name);
    }
    QCOMPARE(added.size(), new_backups);
    for (const QString &name : added)
        QCOMPARE(read_bytes(dir_->file(name)), original);
    // With no new backup, days 1 to 5 must all be intact. With one, day 1 has been rotated out and
    // the check starts at day 2. Further attempts must not push out day 2 as well.
    for (int day = 1 + new_backups; day <= 5; ++day)
        QCOMPARE(read_bytes(dir_->file(old[day - 1])), "version " + QByteArray::number(day));
}

void TestDocuments::save_as_moves_the_document()
{
    EditorWindow &w = make_window();
    const QString a = dir_->write(u"a.txt"_s, "id\n1\n");
    const QString other = dir_->write(u"other.txt"_s, "id\n5\n");
    w._load_file_path(a);
    edit(0, 0, u"2"_s);
    // Holds the table itself, to show later that Save As kept the same object under the new name
    // instead of loading a fresh one.
    const std::shared_ptr<TableData> table = w.data_frame;

    // Answers are queued before the call that asks for them, since the question is answered within
    // that call.
    prompter_->save_files.enqueue(dir_->file(u"new.txt"_s));
    w.save_file_as();
    QVERIFY(backups().isEmpty()); // a new name makes no backup
    QCOMPARE(read_bytes(dir_->file(u"new.txt"_s)), QByteArray("id\r\n2\r\n"));
    // The old file keeps its content on disk; the edit went to the new name only.
    QCOMPARE(read_bytes(a), QByteArray("id\n1\n"));
    QCOMPARE(w.editorTabs->tabText(0), u"new.txt"_s);
    QCOMPARE(w.windowTitle(), u"Morvane .txt Editor - new.txt"_s);
    QVERIFY(w._file_data_cache().value(dir_->file(u"new.txt"_s)) == table);
    // The old path must be gone as a key, or opening a.txt again would lead to the renamed
    // document.
    QVERIFY(!w._tabs().contains(a));

    // Edits and undo follow the document to its new name; Save writes the new file.
    edit(0, 0, u"3"_s);
    w.undo();
    QCOMPARE(shown(0, 0), u"2"_s);
    edit(0, 0, u"4"_s);
    w.save_file();
    QCOMPARE(read_bytes(dir_->file(u"new.txt"_s)), QByteArray("id\r\n4\r\n"));

    // Over an existing file: that file is backed up first.
    prompter_->save_files.enqueue(other);
    w.save_file_as();
    // The first backup comes from the plain save of new.txt just above, the second from
    // overwriting other.txt. Both carry the same time because the clock was not moved.
    QCOMPARE(backups(), (QStringList{u"new_20261215_100000.bak"_s, u"other_20261215_100000.bak"_s}));
    QCOMPARE(read_bytes(dir_->file(u"other_20261215_100000.bak"_s)), QByteArray("id\n5\n"));
    QCOMPARE(read_bytes(other), QByteArray("id\r\n4\r\n"));
}

void TestDocuments::save_as_onto_an_open_tab_is_refused_data()
{
    QTest::addColumn<QString>("chosen"); // the name chosen for b.txt's table, a.txt being open
    QTest::newRow("its own name") << u"a.txt"_s;
    QTest::newRow("a link to it") << u"link.txt"_s;
    QTest::newRow("through the directory's parent") << u"sub/../a.txt"_s;
}

void TestDocuments::save_as_onto_an_open_tab_is_refused()
{
    QFETCH(QString, chosen);
    EditorWindow &w = make_window();
    const QString a = dir_->write(u"a.txt"_s, "id\n1\n");
    const QString b = dir_->write(u"b.txt"_s, "id\n2\n");
    // The link and the subdirectory are made for each row, though a row uses at most one. The path
    // sub/../a.txt can be resolved by the system only if sub exists.
    QVERIFY(QFile::link(a, dir_->file(u"link.txt"_s)));
    QVERIFY(QDir(dir_->path()).mkdir(u"sub"_s));
    w._load_file_path(a);
    // Loaded last, so b.txt is the current document and the one that Save As tries to move onto
    // a.txt.
    w._load_file_path(b);
    prompter_->save_files.enqueue(dir_->file(chosen));
    w.save_file_as();
    // The file name question is recorded too, so the refusal is the last entry, not the first.
    QCOMPARE(
        prompter_->shown.last().summary(),
        u"warn: Save Error | a.txt is open in another tab. Close that tab first or choose another name."_s);
    QCOMPARE(read_bytes(a), QByteArray("id\n1\n"));
    QCOMPARE(*w.current_file_path, b);
    QCOMPARE(w.editorTabs->count(), 2);
    QCOMPARE(w.editorTabs->tabText(1), u"b.txt"_s);
    QVERIFY(backups().isEmpty());
}

// Each way of naming a.txt again, made inside the scratch directory; the path to open it by.
using OtherName = std::function<QString(const QString &dir)>;
// Lets a callable travel in a data column: each row builds its own kind of alias at run time, when
// the scratch directory is known.
Q_DECLARE_METATYPE(OtherName)

void TestDocuments::one_file_has_one_tab_data()
{
    QTest::addColumn<OtherName>("other_name");
    QTest::newRow("symbolic link") << OtherName([](const QString &dir) {
        QFile::link(dir + u"/a.txt"_s, dir + u"/link.txt"_s);
        return dir + u"/link.txt"_s;
    });
    QTest::newRow("dot dot") << OtherName([](const QString &dir) {
        QDir(dir).mkdir(u"sub"_s);
        return dir + u"/sub/../a.txt"_s;
    });
    QTest::newRow("linked directory") << OtherName([](const QString &dir) {
        // The link points at the directory that contains it, so same/a.txt leads back to the same
        // a.txt.
        QFile::link(dir, dir + u"/same"_s);
        return dir + u"/same/a.txt"_s;
    });
    // A hard link is a second, equal name for one file. No path resolution leads from it to a.txt,
    // so this row passes only if the files themselves are compared.
    QTest::newRow("hard link") << OtherName([](const QString &dir) {
        const QByteArray target = QFile::encodeName(dir + u"/hard.txt"_s);
        // The POSIX call is used because QFile::link() makes symbolic links on this platform. An
        // empty result reports failure, which the test checks before it goes on.
        return ::link(QFile::encodeName(dir + u"/a.txt"_s).constData(), target.constData()) == 0
                   ? dir + u"/hard.txt"_s
                   : QString();
    });
}

void TestDocuments::one_file_has_one_tab()
{
    QFETCH(OtherName, other_name);
    EditorWindow &w = make_window();
    const QString a = dir_->write(u"a.txt"_s, "id\tv\n1\t2\n");
    const QString b = dir_->write(u"b.txt"_s, "id\n9\n");
    const QString other = other_name(dir_->path());
    QVERIFY(!other.isEmpty());
    w._load_file_path(a);
    edit(0, 1, u"edited"_s);
    w._load_file_path(b);

    // Three ways to open a path: directly, as a list, and through the file dialog with a queued
    // answer. Each has to find the tab that is already open.
    for (const auto &open : std::initializer_list<std::function<void()>>{
             [&] { w._load_file_path(other); }, [&] { w.open_paths({other}); },
             [&] {
                 prompter_->open_files.enqueue({other});
                 w.open_file();
             }}) {
        // Starts each round on b.txt, so that opening the alias has to switch tabs for the checks
        // to pass.
        w.editorTabs->setCurrentIndex(1);
        open();
        QCOMPARE(w.editorTabs->count(), 2);
        QCOMPARE(*w.current_file_path, a);
        QCOMPARE(w.editorTabs->currentIndex(), 0);
        // The edit is unsaved and the file still says 2, so a reload would show here.
        QCOMPARE(shown(0, 1), u"edited"_s);
        QVERIFY(w.is_modified(a));
    }
}

void TestDocuments::save_without_document_asks_for_a_name()
{
    EditorWindow &w = make_window();
    const QString existing = dir_->write(u"e.txt"_s, "id\n1\n");
    // The chosen file already exists, to prove that saving with no document neither empties nor
    // replaces it.
    prompter_->save_files.enqueue(existing);
    w.save_file();
    QCOMPARE(prompter_->shown.first().summary(), u"save_file_name: Save .txt file | Text Files (*.txt)"_s);
    QCOMPARE(read_bytes(existing), QByteArray("id\n1\n"));
    QCOMPARE(backups().size(), 0); // nothing to write, so nothing to back up
}

void TestDocuments::undo_keeps_the_last_ten()
{
    EditorWindow &w = make_window();
    w._load_file_path(dir_->write(u"t.txt"_s, "v\n0\n"));
    // Twelve edits take the cell from 0 to 12. With ten kept, the steps to 1 and to 2 are dropped,
    // so ten undos stop at 2 and never reach 0.
    for (int i = 1; i <= 12; ++i)
        edit(0, 0, QString::number(i));
    for (int i = 0; i < 10; ++i)
        w.undo();
    QCOMPARE(shown(0, 0), u"2"_s);
    QCOMPARE(cell(0, 0), u"2"_s);
    w.undo(); // nothing left
    QCOMPARE(shown(0, 0), u"2"_s);
    // The undo that found nothing must not have disturbed redo, whose next step is still 2 to 3.
    w.redo();
    QCOMPARE(shown(0, 0), u"3"_s);
    QCOMPARE(cell(0, 0), u"3"_s);
}

void TestDocuments::new_edit_empties_redo()
{
    EditorWindow &w = make_window();
    w._load_file_path(dir_->write(u"t.txt"_s, "a\tb\nx\ty\n"));
    edit(0, 0, u"x2"_s);
    w.undo();
    edit(0, 1, u"y2"_s);
    // The edit of the other cell discarded the undone x2, so this redo has nothing to do and the
    // first cell stays x.
    w.redo();
    QCOMPARE(shown(0, 0), u"x"_s);
    QCOMPARE(w.undo_stack().undo_stack.size(), 1);
}

void TestDocuments::emptying_a_cell_and_whole_reals()
{
    EditorWindow &w = make_window();
    w._load_file_path(dir_->write(u"t.txt"_s, "r\tt\n5.0\tkeep\n1.5\tx\n"));
    edit(0, 0, u"5"_s); // the real 5.0 shows as "5": nothing changes
    QCOMPARE(w.undo_stack().undo_stack.size(), 0);
    edit(0, 0, u"5.0"_s);
    // The command holds row, column, old text and new text. The old text is the displayed "5", not
    // the file's 5.0. Both mean the same number, but the shown text differs, so the change is
    // recorded.
    QCOMPARE(w.undo_stack().undo_stack, (QList<UndoCommand>{{0, 0, u"5"_s, u"5.0"_s}}));

    edit(0, 1, QString());
    QCOMPARE(w.undo_stack().undo_stack.last(), (UndoCommand{0, 1, u"keep"_s, QString()}));
    // Emptied text is stored as Missing, not as an empty string; undo has to bring back a real
    // string.
    QVERIFY(std::holds_alternative<Missing>(w.data_frame->cell(0, 1)));
    w.undo();
    QCOMPARE(shown(0, 1), u"keep"_s);
    QCOMPARE(std::get<QString>(w.data_frame->cell(0, 1)), u"keep"_s);
}

void TestDocuments::typed_text_is_shown_tracked_and_saved_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("typed");
    // Expected both as the count of dataChanged signals and as the number of undo commands: one
    // real change gives one of each.
    QTest::addColumn<int>("notifications");
    QTest::addColumn<CellValue>("stored");
    QTest::addColumn<QByteArray>("saved");

    // A number typed into a number column is stored as a number; the grid and the file keep the text.
    QTest::newRow("5.0 over a real five") << QByteArray("r\tn\n5.0\t1\n") << u"5.0"_s << 1 << CellValue(5.0)
                                          << QByteArray("r\tn\r\n5.0\t1\r\n");
    // The grid already shows 5 for the stored 5.0, so typing 5 changes nothing and is not tracked.
    // Saving still writes 5, because it writes the grid's text.
    QTest::newRow("5 over a real five")
        << QByteArray("r\tn\n5.0\t1\n") << u"5"_s << 0 << CellValue(5.0) << QByteArray("r\tn\r\n5\t1\r\n");
    // The column holds text, so 007 stays a string and keeps its zeros.
    QTest::newRow("leading zeros over a text") << QByteArray("r\tn\nabc\t1\n") << u"007"_s << 1
                                               << CellValue(u"007"_s) << QByteArray("r\tn\r\n007\t1\r\n");
    QTest::newRow("emptied") << QByteArray("r\tn\nabc\t1\n") << QString() << 1 << CellValue(Missing{})
                             << QByteArray("r\tn\r\n\t1\r\n");
}

// An inline edit through the real grid: the cell shows exactly what was typed, change tracking records
// it once against the stored value, and saving writes what the grid shows.
void TestDocuments::typed_text_is_shown_tracked_and_saved()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, typed);
    QFETCH(int, notifications);
    QFETCH(CellValue, stored);
    QFETCH(QByteArray, saved);

    EditorWindow &w = make_window();
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    const QString path = dir_->write(u"t.txt"_s, file);
    w._load_file_path(path);
    CleanTableView *view = w.tableView;
    // Created after the file is loaded, so signals sent during loading are not counted.
    QSignalSpy changes(view->model(), &QAbstractItemModel::dataChanged);
    view->setFocus();
    view->setCurrentIndex(view->model()->index(0, 0));
    view->edit(view->model()->index(0, 0));
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    QVERIFY(editor);
    editor->setText(typed);
    QTest::keyClick(editor, Qt::Key_Return);

    // Keeps the event loop running while it waits, because the editor may close only after the key
    // press has been handled.
    QTRY_VERIFY(!view->is_editing());
    QCOMPARE(shown(0, 0), typed);
    QCOMPARE(changes.count(), notifications);
    QCOMPARE(w.undo_stack().undo_stack.size(), notifications);
    QVERIFY(w.data_frame->cell(0, 0) == stored);
    // The table read back from the grid must equal one built from the same texts, so the typed
    // form has to survive there and not just the stored value.
    QCOMPARE(*w.get_data_from_table(), TableData::from_texts({u"r"_s, u"n"_s}, {{typed, u"1"_s}}));

    w.save_file();
    QCOMPARE(read_bytes(path), saved);
    // Saving must not rewrite the display, for example by turning a typed 5.0 into 5.
    QCOMPARE(shown(0, 0), typed);
}

void TestDocuments::undo_stays_in_its_document()
{
    EditorWindow &w = make_window();
    const QString a = dir_->write(u"a.txt"_s, "v\na\n");
    w._load_file_path(a);
    edit(0, 0, u"a2"_s);
    w._load_file_path(dir_->write(u"b.txt"_s, "v\nb\n"));
    w.undo(); // b has no history: nothing happens in either document
    QCOMPARE(shown(0, 0), u"b"_s);
    QCOMPARE(cell(0, 0), u"b"_s);
    w.editorTabs->setCurrentIndex(0);
    QCOMPARE(shown(0, 0), u"a2"_s);
    // The undo made while b.txt was current must not have used up a.txt's single step, which works
    // now.
    w.undo();
    QCOMPARE(shown(0, 0), u"a"_s);
    QCOMPARE(cell(0, 0), u"a"_s);
}

void TestDocuments::capacity_from_settings_data()
{
    // A raw piece of JSON placed after the key, so the quotes in "\"4\"" make it a string. The
    // empty value stands for no config file at all.
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<int>("kept");
    QTest::newRow("absent") << QByteArray() << 10;
    QTest::newRow("three") << QByteArray("3") << 3;
    QTest::newRow("zero gives ten") << QByteArray("0") << 10;
    QTest::newRow("real cut") << QByteArray("2.7") << 2;
    QTest::newRow("text of digits") << QByteArray("\"4\"") << 4;
    QTest::newRow("text") << QByteArray("\"many\"") << 10;
    // A negative size is not treated like zero: zero falls back to ten, while -1 leaves no undo
    // steps.
    QTest::newRow("negative keeps nothing") << QByteArray("-1") << 0;
}

void TestDocuments::capacity_from_settings()
{
    QFETCH(QByteArray, stored);
    QFETCH(int, kept);
    // The file goes into the current directory set by init(), and it is written before the window
    // is created.
    if (!stored.isEmpty())
        write_bytes(dir_->file(u"config.json"_s),
                    "{\"settings\": {\"undo_stack_max_size\": " + stored + "}}");
    EditorWindow &w = make_window();
    w._load_file_path(dir_->write(u"t.txt"_s, "v\n0\n"));
    // Twelve edits are more than the largest expected capacity of ten, so the size of the history
    // equals the limit in each row.
    for (int i = 1; i <= 12; ++i)
        edit(0, 0, QString::number(i));
    QCOMPARE(w.undo_stack().undo_stack.size(), kept);
}

QTEST_MAIN(TestDocuments)
#include "tst_documents.moc"
