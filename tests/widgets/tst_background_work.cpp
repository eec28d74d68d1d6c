// Work that reads a table off the window's thread keeps it to itself until it ends: keys, paste, undo and
// closing its tab change nothing meanwhile. Work that fails, on a worker or on the window's thread, is a
// box naming the operation and why, never the end of the program, and leaves the cells as they were.

#include "long_task.h"
#include "table_model.h"
#include "window_fixture.h"

#include <QApplication>
#include <QClipboard>
#include <QSemaphore>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>

#include <functional>
#include <new>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

// Runs a real EditorWindow against its static hooks, which stop or break an operation at a chosen
// moment. Three kinds of test follow from that: a worker held back while the window's thread tries
// something else, an exception thrown as an operation starts, and one thrown between two column
// writes. Each test begins with this three-row table open and compares the grid's texts before and
// after. The hooks and the column text limit outlive a window, so cleanup() resets them after
// every test.
const QByteArray kTable = "id\tvalue\tname\n1\t10\talpha\n2\t20\tbeta\n3\t30\tgamma\n";

// The loop tests the model before it asks for rows, so a window without a grid gives an empty list
// and not a crash.
QStringList column_texts(const EditorWindow &window, int col)
{
    QStringList texts;
    const TableModel *model = window.grid_model();
    for (int row = 0; model && row < model->file_row_count(); ++row)
        texts.append(model->shown_text(row, col));
    return texts;
}

/** Every cell the current grid shows, row by row. */
QStringList all_texts(const EditorWindow &window)
{
    QStringList texts;
    const TableModel *model = window.grid_model();
    for (int row = 0; model && row < model->file_row_count(); ++row) {
        for (int col = 0; col < model->columnCount(); ++col)
            texts.append(model->shown_text(row, col));
    }
    return texts;
}

} // namespace

class TestBackgroundWork : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void nothing_changes_a_busy_table_data();
    void nothing_changes_a_busy_table();
    void failed_work_is_a_box_and_leaves_the_cells_data();
    void failed_work_is_a_box_and_leaves_the_cells();
    void failed_open_and_save_name_their_reason();
    void write_failing_halfway_puts_every_cell_back_data();
    void write_failing_halfway_puts_every_cell_back();

private:
    std::unique_ptr<WindowFixture> fixture_;
    CleanTableView *view_ = nullptr;
};

// Waiting until editing is allowed matters for the typed-key case, whose key could not open an
// editor before then. If the table does not open, QVERIFY fails here and Qt Test skips the test
// function.
void TestBackgroundWork::init()
{
    fail_on_qt_warnings();
    fixture_ = std::make_unique<WindowFixture>();
    fixture_->enter();
    fixture_->make_window();
    view_ = fixture_->open_table_for_editing(u"t.txt"_s, kTable);
    QVERIFY(view_);
}

void TestBackgroundWork::cleanup()
{
    // Some hooks hold references to locals of the test that set them, and a failed check returns
    // from a test early. Clearing them here, before the window is destroyed, keeps a later call
    // from reaching variables that are gone.
    LongTask::worker_started_hook = nullptr;
    EditorWindow::operation_started_hook = nullptr;
    TableModel::column_write_hook = nullptr;
    // The "paste long" case lowers this limit, and a failed check there would skip its own
    // restore.
    set_column_text_limit(kColumnTextLimit);
    fixture_.reset();
}

void TestBackgroundWork::nothing_changes_a_busy_table_data()
{
    QTest::addColumn<QString>("action");
    QTest::newRow("typed key") << u"key"_s;
    QTest::newRow("paste") << u"paste"_s;
    QTest::newRow("undo") << u"undo"_s;
    QTest::newRow("clear") << u"clear"_s;
    QTest::newRow("replace all") << u"replace"_s;
    QTest::newRow("close tab") << u"close"_s;
}

void TestBackgroundWork::nothing_changes_a_busy_table()
{
    QFETCH(QString, action);
    EditorWindow &w = *fixture_->window;
    // An edit to undo, and a clipboard to paste.
    QVERIFY(w.set_grid_text(0, 2, u"edited"_s));
    // The undo action needs an entry to act on; otherwise an unchanged table would prove nothing
    // in that case.
    QCOMPARE(w.undo_stack().undo_stack.size(), size_t(1));
    QApplication::clipboard()->setText(u"pasted"_s);
    fixture_->set_current(1, 2);

    // The worker waits until the action has been tried on the window's thread.
    QSemaphore proceed;
    // The hook runs on the worker and blocks it there. The semaphore is captured by reference, so
    // it must outlive the work, which it does because the call that starts the work returns only
    // after the worker has ended.
    LongTask::worker_started_hook = [&proceed] { proceed.acquire(); };
    // What the action did, looked at before the worker may go on: a failed check must not leave it waiting.
    bool tried = false;
    QStringList before;
    QStringList during;
    int tabs_during = 0;
    qsizetype editors_during = 0;
    QString message_during;
    // A zero timer fires only when events are processed, which next happens while
    // handle_conditional_math waits for its worker. The action therefore runs in the middle of the
    // work, on the window's thread, and releasing the semaphore as the last step lets the work
    // finish.
    QTimer::singleShot(0, &w, [&] {
        before = all_texts(w);
        if (action == u"key")
            QTest::keyClick(view_, Qt::Key_X);
        else if (action == u"paste")
            w.paste_selection();
        else if (action == u"undo")
            w.undo();
        else if (action == u"clear")
            w.clear_selection();
        else if (action == u"replace")
            w.rewrite_grid_texts([](const QString &text) { return text + u"!"_s; });
        else if (action == u"close")
            w.on_tab_close(0);
        tried = true;
        during = all_texts(w);
        tabs_during = w.editorTabs->count();
        editors_during = view_->_open_editors().size();
        message_during = w.statusBar()->currentMessage();
        proceed.release();
    });
    // Adds 5 to column 1 where id is above 1: row 0 has id 1 and keeps 10, while 20 becomes 25 and
    // 30 becomes 35.
    w.handle_conditional_math({u"id > 1"_s, u"add"_s, 5.0, {1}});
    // Without this check a timer that fired too late would leave the recorded lists empty and
    // equal, and the next comparison would pass for no reason.
    QVERIFY(tried);
    QCOMPARE(during, before);
    QCOMPARE(tabs_during, 1);
    QCOMPARE(editors_during, 0);
    // A typed key is held back for later and not refused, so no message is required for it.
    if (action != u"key")
        QVERIFY2(message_during.contains(u"is busy"_s), qPrintable(message_during));

    // The work's own change is there, and the table was not touched by anything else meanwhile.
    QCOMPARE(column_texts(w, 1), (QStringList{u"10"_s, u"25"_s, u"35"_s}));
    QCOMPARE(column_texts(w, 2), (QStringList{u"edited"_s, u"beta"_s, u"gamma"_s}));
    QCOMPARE(w.editorTabs->count(), 1);
    if (action == u"key") {
        // The key typed meanwhile was kept and reaches the grid once the work has ended.
        QTRY_VERIFY(!view_->_open_editors().isEmpty());
    }
}

// The on_worker column picks the hook that throws: the worker's own start, or the start of an
// operation on the window's thread. Cut expects the title "Copying", the same as copy.
void TestBackgroundWork::failed_work_is_a_box_and_leaves_the_cells_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("on_worker");
    QTest::addColumn<QString>("reason");
    QTest::newRow("copy") << u"copy"_s << u"Copying"_s << true << u"not enough memory"_s;
    QTest::newRow("cut") << u"cut"_s << u"Copying"_s << true << u"not enough memory"_s;
    QTest::newRow("conditional math")
        << u"conditional"_s << u"Conditional Math"_s << true << u"not enough memory"_s;
    QTest::newRow("paste") << u"paste"_s << u"Pasting"_s << false << u"not enough memory"_s;
    QTest::newRow("clear") << u"clear"_s << u"Clearing"_s << false << u"not enough memory"_s;
    QTest::newRow("replace all") << u"replace"_s << u"Replacing"_s << false << u"not enough memory"_s;
    QTest::newRow("math") << u"math"_s << u"Arithmetic"_s << false << u"not enough memory"_s;
    QTest::newRow("filter") << u"filter"_s << u"Filter and Sort"_s << false << u"not enough memory"_s;
    QTest::newRow("sort, another error")
        << u"sort"_s << u"Filter and Sort"_s << false << u"a column's text cannot exceed 4 GiB"_s;
}

void TestBackgroundWork::failed_work_is_a_box_and_leaves_the_cells()
{
    QFETCH(QString, operation);
    QFETCH(QString, title);
    QFETCH(bool, on_worker);
    QFETCH(QString, reason);
    EditorWindow &w = *fixture_->window;
    // The reason is captured by value because the hook stays set until cleanup(), after this
    // function's locals are gone. Running out of memory is thrown as bad_alloc, which carries no
    // wording of ours, so the box has to supply "not enough memory"; another reason travels as the
    // exception's message and must appear in the box.
    const auto fail = [reason] {
        if (reason == u"not enough memory")
            throw std::bad_alloc();
        throw std::length_error(reason.toStdString());
    };
    if (on_worker)
        LongTask::worker_started_hook = fail;
    else
        EditorWindow::operation_started_hook = [fail](const QString &) { fail(); };
    // A known clipboard text shows whether a failed copy or cut overwrote it. Only the paste case
    // replaces it, which is why the last check leaves paste out.
    QApplication::clipboard()->setText(u"kept"_s);
    fixture_->select_cells({{0, 1}, {1, 1}, {2, 1}});
    const QStringList before = all_texts(w);
    const size_t undo_entries = w.undo_stack().undo_stack.size();

    if (operation == u"copy")
        w.copy_selection();
    else if (operation == u"cut")
        w.cut_selection();
    else if (operation == u"conditional")
        w.handle_conditional_math({u"id > 0"_s, u"multiply"_s, 2.0, {1}});
    else if (operation == u"paste") {
        QApplication::clipboard()->setText(u"a\tb\nc\td"_s);
        w.paste_selection();
    } else if (operation == u"clear")
        w.clear_selection();
    else if (operation == u"replace")
        w.rewrite_grid_texts([](const QString &text) { return text + u"!"_s; });
    else if (operation == u"math")
        w.handle_math_action(u"increment"_s);
    else if (operation == u"filter")
        QVERIFY(!w._apply_row_view({u"id > 1"_s, {}}));
    else if (operation == u"sort")
        w.sort_descending();

    // Must come before last(), which may not be called on an empty list.
    QVERIFY(!fixture_->prompter->shown.isEmpty());
    const ShownDialog &box = fixture_->prompter->shown.last();
    QCOMPARE(box.kind, u"warn"_s);
    QCOMPARE(box.title, title);
    QVERIFY2(box.text.contains(reason), qPrintable(box.text));
    QCOMPARE(all_texts(w), before);
    // Equal counts mean that the failed operation left no undo entry behind, not even an empty
    // one.
    QCOMPARE(w.undo_stack().undo_stack.size(), undo_entries);
    // A filter or sort that fails must not leave a row view on the grid.
    QVERIFY(!w.grid_model()->has_view());
    if (operation != u"paste")
        QCOMPARE(QApplication::clipboard()->text(), u"kept"_s);
}

void TestBackgroundWork::failed_open_and_save_name_their_reason()
{
    EditorWindow &w = *fixture_->window;
    // Set only now, because init() has already opened a table and that had to succeed. From here
    // on, both the open and the save fail on their worker, while the cell edit between them still
    // goes through.
    LongTask::worker_started_hook = [] { throw std::bad_alloc(); };

    // Opening: the open flow's own box, with the reason, and no tab.
    w._load_file_path(fixture_->dir->write(u"other.txt"_s, kTable));
    QCOMPARE(w.editorTabs->count(), 1);
    QCOMPARE(fixture_->prompter->shown.last().title, u"Load Error"_s);
    QVERIFY(fixture_->prompter->shown.last().details.contains(u"not enough memory"_s));

    // Saving: the save's own box, the file as it was and the document still unsaved.
    QVERIFY(w.set_grid_text(0, 2, u"changed"_s));
    w.save_file();
    QCOMPARE(fixture_->prompter->shown.last().title, u"Save Error"_s);
    QVERIFY(fixture_->prompter->shown.last().details.contains(u"not enough memory"_s));
    QCOMPARE(read_bytes(*w.current_file_path), kTable);
    QVERIFY(w.is_modified(*w.current_file_path));
}

void TestBackgroundWork::write_failing_halfway_puts_every_cell_back_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("reason");
    QTest::newRow("paste") << u"paste"_s << u"Pasting"_s << u"not enough memory"_s;
    // This case uses no hook: the column limit itself makes the write fail, so it covers an error
    // raised by the table's own check.
    QTest::newRow("paste beyond a column's limit")
        << u"paste long"_s << u"Pasting"_s << u"a column's text cannot exceed 4 GiB"_s;
    QTest::newRow("clear cells") << u"clear"_s << u"Clearing"_s << u"not enough memory"_s;
    QTest::newRow("clear whole columns") << u"clear all"_s << u"Clearing"_s << u"not enough memory"_s;
    QTest::newRow("replace all") << u"replace"_s << u"Replacing"_s << u"not enough memory"_s;
    QTest::newRow("math") << u"math"_s << u"Arithmetic"_s << u"not enough memory"_s;
}

void TestBackgroundWork::write_failing_halfway_puts_every_cell_back()
{
    QFETCH(QString, operation);
    QFETCH(QString, title);
    QFETCH(QString, reason);
    EditorWindow &w = *fixture_->window;
    const QString path = *w.current_file_path;
    QVERIFY(!w.is_modified(path));
    // The write fails once it has changed one column and goes on to the next.
    int columns_written = 0;
    // The hook is called once per column, so the exception comes when the first column has already
    // changed. It throws on the second call only; a third call would pass but would break the
    // count of 2 checked below, so putting the cells back must not go through the hook.
    if (operation != u"paste long") {
        TableModel::column_write_hook = [&columns_written](int) {
            if (++columns_written == 2)
                throw std::bad_alloc();
        };
    }
    // Two rows by two columns, so that a write has a second column to go on to.
    fixture_->select_cells({{0, 1}, {0, 2}, {1, 1}, {1, 2}});
    const QStringList before = all_texts(w);

    if (operation == u"paste") {
        QApplication::clipboard()->setText(u"a\tb\nc\td"_s);
        w.paste_selection();
    } else if (operation == u"paste long") {
        // The first column takes its text; the second's would outgrow the column's limit.
        set_column_text_limit(40);
        QApplication::clipboard()->setText(u"short\t%1"_s.arg(QString(50, u'x')));
        w.paste_selection();
    } else if (operation == u"clear") {
        w.clear_selection();
    } else if (operation == u"clear all") {
        w.select_all();
        w.clear_selection();
    } else if (operation == u"replace") {
        w.rewrite_grid_texts([](const QString &text) { return text + u"!"_s; });
    } else if (operation == u"math") {
        // Columns 0 and 1 both hold numbers, so the increment has something to write in each; the
        // name column holds words.
        fixture_->select_cells({{0, 0}, {0, 1}, {1, 0}, {1, 1}});
        w.handle_math_action(u"increment"_s);
    }

    QVERIFY(!fixture_->prompter->shown.isEmpty());
    const ShownDialog &box = fixture_->prompter->shown.last();
    QCOMPARE(box.title, title);
    QVERIFY2(box.text.contains(reason), qPrintable(box.text));
    QCOMPARE(all_texts(w), before);
    // The restored cells alone are not enough: an undo entry or a modified mark left over would
    // describe a change that no longer exists.
    QVERIFY(w.undo_stack().undo_stack.isEmpty());
    QVERIFY(!w.is_modified(path));
    if (operation != u"paste long")
        QCOMPARE(columns_written, 2);

    // Without the failure the same write goes through: the table can still be written.
    TableModel::column_write_hook = nullptr;
    set_column_text_limit(kColumnTextLimit);
    QVERIFY(w.set_grid_text(0, 2, u"after"_s));
    QCOMPARE(column_texts(w, 2).first(), u"after"_s);
}

QTEST_MAIN(TestBackgroundWork)
#include "tst_background_work.moc"
