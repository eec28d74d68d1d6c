// Operations on many cells: the busy dialog of opening and saving stands over them once they are expected
// to take long, and what they do is the same with it as without it; Cancel, where it is offered, leaves
// everything as it was.

#include "long_task.h"
#include "search_replace_dialog.h"
#include "window_fixture.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QScopeGuard>
#include <QSemaphore>
#include <QStatusBar>
#include <QTimer>

using namespace Qt::StringLiterals;

class TestBulkProgress : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void busy_dialog_leaves_the_result_alone_data();
    void busy_dialog_leaves_the_result_alone();
    void cancel_leaves_everything_as_it_was_data();
    void cancel_leaves_everything_as_it_was();

private:
    /** Everything an operation can change: texts, stored cells, history, clipboard and messages. */
    struct Result {
        QList<QStringList> grid;
        QList<QStringList> table;
        QStringList undo;
        QString clipboard;
        QStringList messages;
        friend bool operator==(const Result &, const Result &) = default;
    };
    /** The busy dialogs shown while an operation ran, as "title: label", and whether one had Cancel. */
    struct Seen {
        QStringList dialogs;
        bool had_cancel = false;
    };
    /**
     * Opens the table in a new window and runs `operation` in it with `delay_ms` as the dialog's delay;
     * `before` gets the result of doing nothing.
     */
    Result run(const QString &operation, int delay_ms, Seen *seen, Result *before);
    /** Runs `operation` in the window. */
    void perform(EditorWindow &window, const QString &operation);
    Result result() const;

    WindowFixture fixture_;
    QByteArray table_;
};

namespace {

/** Notes every busy dialog the application shows while it lives. */
class DialogWatch : public QObject {
public:
    DialogWatch() { qApp->installEventFilter(this); }
    ~DialogWatch() override { qApp->removeEventFilter(this); }
    QStringList dialogs;
    bool had_cancel = false;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Noted as it is shown: an operation on the window's thread holds it until the dialog goes.
        auto *dialog = qobject_cast<QProgressDialog *>(watched);
        if (event->type() == QEvent::Show && dialog && dialog->objectName() == u"longTaskProgress"_s) {
            dialogs << dialog->windowTitle() + u": "_s + dialog->labelText();
            had_cancel = had_cancel || dialog->findChild<QPushButton *>();
        }
        return false;
    }
};

} // namespace

void TestBulkProgress::initTestCase()
{
    // 5,000 rows of 10 columns: numbers, and identifiers in every third column.
    for (int c = 0; c < 10; ++c)
        table_ += (c ? "\tcol" : "col") + QByteArray::number(c);
    table_ += "\r\n";
    for (int r = 0; r < 5'000; ++r) {
        for (int c = 0; c < 10; ++c) {
            if (c)
                table_ += '\t';
            table_ += c % 3 ? QByteArray::number(r * 10 + c) : "itm" + QByteArray::number(r);
        }
        table_ += "\r\n";
    }
}

void TestBulkProgress::init()
{
    fail_on_qt_warnings();
    fixture_.enter();
}

void TestBulkProgress::cleanup()
{
    fixture_.leave();
}

TestBulkProgress::Result TestBulkProgress::result() const
{
    return {fixture_.grid_rows(),
            fixture_.table_rows(),
            {},
            QApplication::clipboard()->text(),
            fixture_.prompter->summaries()};
}

void TestBulkProgress::perform(EditorWindow &window, const QString &operation)
{
    if (operation == u"copy all") {
        window.select_all();
        window.copy_selection();
    } else if (operation == u"paste") {
        QString block;
        for (int r = 0; r < 4'000; ++r) {
            for (int c = 0; c < 9; ++c)
                block += (c ? u"\t"_s : QString()) + u"p%1"_s.arg(r % 7 + c);
            block += u'\n';
        }
        QApplication::clipboard()->setText(block);
        fixture_.set_current(5, 1);
        window.paste_selection();
    } else if (operation == u"select all and clear") {
        window.select_all();
        window.clear_selection();
    } else if (operation == u"replace all") {
        SearchReplaceDialog dialog(&window);
        dialog.search_input->setText(u"itm"_s);
        dialog.replace_input->setText(u"item"_s);
        dialog.replace_all();
    } else if (operation == u"conditional math") {
        window.handle_conditional_math({u"col1 > 20000"_s, u"multiply"_s, 3.0, {1, 4, 1}});
    }
}

TestBulkProgress::Result TestBulkProgress::run(const QString &operation, int delay_ms, Seen *seen,
                                               Result *before)
{
    EditorWindow &window = fixture_.make_window();
    if (!fixture_.open_table(u"big.txt"_s, table_))
        qFatal("the table did not open");
    QApplication::clipboard()->setText(u"before"_s);
    window.progress_delay_ms = delay_ms;
    *before = result();
    DialogWatch watch;
    perform(window, operation);
    seen->dialogs = watch.dialogs;
    seen->had_cancel = watch.had_cancel;
    auto *dialog = window.findChild<QProgressDialog *>(u"longTaskProgress"_s);
    if (dialog && dialog->isVisible())
        seen->dialogs << u"still shown"_s;
    Result after = result();
    after.undo = fixture_.undo_entries();
    return after;
}

void TestBulkProgress::busy_dialog_leaves_the_result_alone_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<bool>("can_cancel");

    QTest::newRow("copy all") << u"copy all"_s << u"Copying: Copying the selection…"_s << true;
    QTest::newRow("paste") << u"paste"_s << u"Pasting: Pasting 36000 cells…"_s << true;
    QTest::newRow("select all and clear")
        << u"select all and clear"_s << u"Clearing: Clearing 50000 cells…"_s << false;
    QTest::newRow("replace all") << u"replace all"_s << u"Replacing: Replacing in 50000 cells…"_s << true;
    QTest::newRow("conditional math")
        << u"conditional math"_s << u"Conditional Math: Applying “multiply” where col1 > 20000…"_s << false;
}

// With the delay lowered the dialog shows, with Cancel where the work can stop, and is gone when the
// operation ends; with a delay no operation here reaches, none shows. Either way the grid, the table, the
// history, the clipboard and the messages end the same.
void TestBulkProgress::busy_dialog_leaves_the_result_alone()
{
    QFETCH(QString, operation);
    QFETCH(QString, dialog);
    QFETCH(bool, can_cancel);

    Seen quick;
    Result untouched;
    const Result without = run(operation, 1'000'000, &quick, &untouched);
    QCOMPARE(quick.dialogs, QStringList());
    QVERIFY(!(without == untouched));

    Seen slow;
    const Result with = run(operation, 0, &slow, &untouched);
    QCOMPARE(slow.dialogs, QStringList{dialog});
    QCOMPARE(slow.had_cancel, can_cancel);

    QCOMPARE(with.grid.size(), without.grid.size());
    QVERIFY(with.grid == without.grid);
    QVERIFY(with.table == without.table);
    QCOMPARE(with.undo, without.undo);
    QVERIFY(with.clipboard == without.clipboard);
    QCOMPARE(with.messages, without.messages);
}

void TestBulkProgress::cancel_leaves_everything_as_it_was_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("note");
    QTest::newRow("copy all") << u"copy all"_s << u"Copying was cancelled; the clipboard is as it was"_s;
    QTest::newRow("paste") << u"paste"_s << u"Pasting was cancelled; no cell changed"_s;
    QTest::newRow("replace all") << u"replace all"_s << u"Replacing was cancelled; no cell changed"_s;
}

// Cancel pressed while the work runs: no cell, history entry or unsaved mark changes, and the status bar
// says so. The work waits until Cancel was pressed, so it cannot end first.
void TestBulkProgress::cancel_leaves_everything_as_it_was()
{
    QFETCH(QString, operation);
    QFETCH(QString, note);
    EditorWindow &window = fixture_.make_window();
    QVERIFY(fixture_.open_table(u"big.txt"_s, table_));
    window.progress_delay_ms = 0;
    QApplication::clipboard()->setText(u"before"_s);
    const Result before = result();

    QSemaphore pressed;
    LongTask::worker_started_hook = [&pressed] { pressed.tryAcquire(1, 20'000); };
    const auto unhook = qScopeGuard([] { LongTask::worker_started_hook = nullptr; });
    bool cancelled = false;
    QTimer presser;
    presser.setInterval(5);
    connect(&presser, &QTimer::timeout, &presser, [&] {
        auto *dialog = window.findChild<QProgressDialog *>(u"longTaskProgress"_s);
        QPushButton *cancel = dialog && dialog->isVisible() ? dialog->findChild<QPushButton *>() : nullptr;
        if (!cancel || cancelled)
            return;
        cancelled = true;
        QTest::mouseClick(cancel, Qt::LeftButton);
        pressed.release();
    });
    presser.start();
    perform(window, operation);

    QVERIFY(cancelled);
    Result after = result();
    if (operation == u"copy all")
        QCOMPARE(after.clipboard, before.clipboard);
    QVERIFY(after.grid == before.grid);
    QVERIFY(after.table == before.table);
    QCOMPARE(fixture_.undo_entries(), QStringList());
    QCOMPARE(after.messages, before.messages); // cancelling is no failure to report
    QVERIFY(!window.is_modified(*window.current_file_path));
    QCOMPARE(window.statusBar()->currentMessage(), note);
}

QTEST_MAIN(TestBulkProgress)
#include "tst_bulk_progress.moc"
