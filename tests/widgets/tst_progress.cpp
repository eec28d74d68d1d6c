// Long opening and saving: a busy dialog once the work takes noticeable time, Cancel while opening
// leaving no tab, and nothing shown for quick work.

#include "locations_list.h"
#include "long_task.h"
#include "tables_search_pane.h"
#include "window_fixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QThread>

#include <QProgressDialog>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

using namespace Qt::StringLiterals;

class TestProgress : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void cancelling_a_long_open_leaves_no_tab();
    void quick_open_shows_no_dialog();
    void long_save_shows_progress_and_writes_the_table();
    void every_way_of_reading_shows_progress_data();
    void every_way_of_reading_shows_progress();
    void find_in_tables_shows_a_bar_and_cancels();

private:
    /** Watches for the busy dialog while the window works; can press its Cancel button once seen. */
    struct DialogWatch {
        QTimer timer;
        bool seen = false;
        QString label;
        bool had_cancel = false;
    };
    void watch(DialogWatch &watch, bool press_cancel);

    WindowFixture fixture_;
    QByteArray large_table_;
};

void TestProgress::initTestCase()
{
    // 200,000 rows of 50 columns: ten million cells, some 90 MB.
    large_table_.reserve(95'000'000);
    for (int c = 0; c < 50; ++c)
        large_table_ += (c ? "\tcol" : "col") + QByteArray::number(c);
    large_table_ += "\r\n";
    for (int r = 0; r < 200'000; ++r) {
        for (int c = 0; c < 50; ++c) {
            if (c)
                large_table_ += '\t';
            large_table_ += c % 3 ? QByteArray::number(qint64(r) * 50 + c) : "name" + QByteArray::number(r);
        }
        large_table_ += "\r\n";
    }
}

void TestProgress::init()
{
    fail_on_qt_warnings();
    fixture_.enter();
}

void TestProgress::cleanup()
{
    fixture_.leave();
}

void TestProgress::watch(DialogWatch &watch, bool press_cancel)
{
    watch.timer.setInterval(10);
    QObject::connect(&watch.timer, &QTimer::timeout, &watch.timer, [this, &watch, press_cancel] {
        auto *dialog = fixture_.window->findChild<QProgressDialog *>(u"longTaskProgress"_s);
        if (!dialog || !dialog->isVisible() || watch.seen)
            return;
        watch.seen = true;
        watch.label = dialog->labelText();
        QPushButton *cancel = dialog->findChild<QPushButton *>();
        watch.had_cancel = cancel && cancel->isVisible();
        if (press_cancel && cancel)
            QTest::mouseClick(cancel, Qt::LeftButton);
    });
    watch.timer.start();
}

void TestProgress::cancelling_a_long_open_leaves_no_tab()
{
    EditorWindow &window = fixture_.make_window();
    window.progress_delay_ms = 0; // the dialog shows however fast this machine reads
    const QString path = fixture_.dir->write(u"big.txt"_s, large_table_);
    DialogWatch seen;
    watch(seen, true);
    window._load_file_path(path);

    QVERIFY(seen.seen);
    QCOMPARE(seen.label, u"Reading big.txt…"_s);
    QVERIFY(seen.had_cancel);
    QCOMPARE(window.editorTabs->count(), 0);
    QVERIFY(!window.current_file_path);
    QVERIFY(!window._file_data_cache().contains(EditorWindow::document_path(path)));
    QCOMPARE(fixture_.prompter->shown.size(), 0); // cancelling is no failure to report
    auto *dialog = window.findChild<QProgressDialog *>(u"longTaskProgress"_s);
    QVERIFY(!dialog || !dialog->isVisible());
}

void TestProgress::quick_open_shows_no_dialog()
{
    EditorWindow &window = fixture_.make_window();
    DialogWatch seen;
    watch(seen, false);
    QVERIFY(fixture_.open_table(u"small.txt"_s, "id\tname\r\n1\ta\r\n"));
    QVERIFY(!seen.seen);
    QCOMPARE(window.editorTabs->count(), 1);
    QCOMPARE(fixture_.grid_rows(), (QList<QStringList>{{u"1"_s, u"a"_s}}));
}

void TestProgress::find_in_tables_shows_a_bar_and_cancels()
{
    EditorWindow &window = fixture_.make_window();
    QDir(fixture_.dir->path()).mkdir(u"mod"_s);
    for (int i = 0; i < 20; ++i)
        fixture_.dir->write(u"mod/t%1.txt"_s.arg(i), "name\r\nImp\r\n");
    window.progress_delay_ms = 0;
    // The worker waits until the dialog has been seen, its bar read and Cancel pressed.
    std::atomic<bool> released{false};
    LongTask::worker_started_hook = [&released] {
        while (!released)
            QThread::msleep(1);
    };
    int maximum = -1;
    QTimer timer;
    timer.setInterval(10);
    connect(&timer, &QTimer::timeout, &timer, [&] {
        auto *dialog = window.findChild<QProgressDialog *>(u"longTaskProgress"_s);
        if (!dialog || !dialog->isVisible() || released)
            return;
        maximum = dialog->maximum();
        QTest::mouseClick(dialog->findChild<QPushButton *>(), Qt::LeftButton);
        released = true;
    });
    timer.start();
    window.find_in_tables();
    auto *pane = window.findChild<TablesSearchPane *>();
    pane->set_folder(fixture_.dir->file(u"mod"_s));
    pane->search_field->setText(u"imp"_s);
    pane->find_button->click();
    LongTask::worker_started_hook = nullptr;

    QVERIFY(released);
    QCOMPARE(maximum, 1000); // a bar that follows the files done, not a busy indicator
    QCOMPARE(pane->summary->text(), u"The search was cancelled."_s);
    QCOMPARE(pane->results->topLevelItemCount(), 0);

    // Not cancelled, the same search lists every table.
    pane->find_button->click();
    QCOMPARE(pane->results->topLevelItemCount(), 20);
}

void TestProgress::long_save_shows_progress_and_writes_the_table()
{
    EditorWindow &window = fixture_.make_window();
    QVERIFY(fixture_.open_table(u"big.txt"_s, large_table_));
    QVERIFY(window.set_grid_text(0, 0, u"renamed"_s));

    window.progress_delay_ms = 0; // the dialog shows however fast this machine writes
    DialogWatch seen;
    watch(seen, false);
    window.save_file();

    QVERIFY(seen.seen);
    QCOMPARE(seen.label, u"Saving big.txt…"_s);
    QVERIFY(!seen.had_cancel); // a save runs to its end
    QVERIFY(!window.is_modified(*window.current_file_path));
    QFile saved(*window.current_file_path);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    const QByteArray bytes = saved.readAll();
    QByteArray expected = large_table_;
    const qsizetype first_row = expected.indexOf("\r\n") + 2;
    expected.replace(first_row, 5, "renamed"); // "name0" in the first cell
    QCOMPARE(bytes.size(), expected.size());
    QVERIFY(bytes == expected);
}

void TestProgress::every_way_of_reading_shows_progress_data()
{
    QTest::addColumn<QString>("way");
    QTest::addColumn<bool>("cancel");
    QTest::newRow("bound file") << u"bound file"_s << false;
    QTest::newRow("bound file, cancelled") << u"bound file"_s << true;
    QTest::newRow("reload") << u"reload"_s << false;
    QTest::newRow("reload, cancelled") << u"reload"_s << true;
}

// Each way a table file is read into a tab shows the busy dialog while it reads, and can be cancelled.
void TestProgress::every_way_of_reading_shows_progress()
{
    QFETCH(QString, way);
    QFETCH(bool, cancel);
    EditorWindow &window = fixture_.make_window();
    const QString path = fixture_.dir->write(u"big.txt"_s, large_table_);
    if (way == u"reload") {
        window._load_file_path(path);
        QVERIFY(window.set_grid_text(0, 0, u"edited"_s));
    }

    window.progress_delay_ms = 0; // the dialog shows however fast this machine reads
    DialogWatch seen;
    watch(seen, cancel);
    if (way == u"bound file") {
        fixture_.prompter->bindings.enqueue(DataFileBinding(u"specs/big.json"_s, path));
        window.open_bound_file();
    } else {
        QCOMPARE(window._reload_document(EditorWindow::document_path(path)), !cancel);
    }

    QVERIFY(seen.seen);
    QCOMPARE(seen.label, u"Reading big.txt…"_s);
    QVERIFY(seen.had_cancel);
    QCOMPARE(fixture_.prompter->summaries().filter(u"warn"_s), QStringList()); // cancelling is no failure
    QCOMPARE(window.editorTabs->count(), way == u"bound file" && cancel ? 0 : 1);
    if (window.editorTabs->count() > 0)
        QCOMPARE(window.grid_text(0, 0), cancel ? u"edited"_s : u"name0"_s);
}

QTEST_MAIN(TestProgress)
#include "tst_progress.moc"
