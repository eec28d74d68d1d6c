// Text still in an open cell editor is a change like any other: every way of closing, hiding or
// replacing a document writes it into its cell first and then decides, so it is saved or asked about,
// never dropped. A document whose file is gone holds the only copy of its table and counts as changed.

#include "document_page.h"
#include "fault_injector.h"
#include "window_fixture.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLineEdit>
#include <QTabBar>
#include <QTabWidget>

using namespace Qt::StringLiterals;

namespace {

using Answer = Prompter::UnsavedAnswer;

/** What a test does to the window while a.txt's editor holds typed text. */
using Path = std::function<void(WindowFixture &)>;

void close_window(WindowFixture &fixture)
{
    QCloseEvent event;
    QApplication::sendEvent(fixture.window.get(), &event);
}

} // namespace

class TestTypedTextKept : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void typed_text_reaches_the_file_data();
    void typed_text_reaches_the_file();
    void outside_change_leaves_the_typed_text();
    void deleted_file_counts_as_changed_data();
    void deleted_file_counts_as_changed();

private:
    /** Opens a.txt and b.txt, then types `text` into a.txt's cell (0, 0) without Return. */
    void type_into_a(const QString &text);
    std::unique_ptr<WindowFixture> fixture_;
};

void TestTypedTextKept::init()
{
    fail_on_qt_warnings();
    fixture_ = std::make_unique<WindowFixture>();
    fixture_->enter();
    fixture_->make_window();
}

void TestTypedTextKept::cleanup()
{
    fixture_.reset();
}

void TestTypedTextKept::type_into_a(const QString &text)
{
    QVERIFY(fixture_->open_table(u"a.txt"_s, "x\ty\n1\t2\n"));
    QVERIFY(fixture_->open_table(u"b.txt"_s, "p\tq\n3\t4\n"));
    EditorWindow &w = *fixture_->window;
    w.editorTabs->setCurrentIndex(0);
    CleanTableView *view = w.tableView;
    view->setFocus();
    fixture_->set_current(0, 0);
    view->edit(fixture_->cell(0, 0));
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    QVERIFY(editor);
    editor->selectAll();
    QTest::keyClicks(editor, text);
    QVERIFY(view->is_editing());
}

void TestTypedTextKept::typed_text_reaches_the_file_data()
{
    QTest::addColumn<Path>("path");
    QTest::addColumn<QList<Answer>>("answers");

    // Each path ends with the document closed after a Save answer, or still open and saved by the test.
    QTest::newRow("close the window") << Path(close_window) << QList<Answer>{Answer::Save};
    QTest::newRow("close the tab with its button") << Path([](WindowFixture &f) {
        QTabBar *bar = f.window->editorTabs->tabBar();
        QWidget *button = bar->tabButton(0, QTabBar::RightSide);
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton);
    }) << QList<Answer>{Answer::Save};
    QTest::newRow("Close Tab") << Path([](WindowFixture &f) { f.window->close_current_tab(); })
                               << QList<Answer>{Answer::Save};
    QTest::newRow("switch tabs, then close the window") << Path([](WindowFixture &f) {
        QTabBar *bar = f.window->editorTabs->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(1).center());
        QCOMPARE(f.window->editorTabs->currentIndex(), 1);
        // Written into its own document, which is now marked, and not into the one shown now.
        QVERIFY(f.window->is_modified(f.dir->file(u"a.txt"_s)));
        QVERIFY(!f.window->is_modified(f.dir->file(u"b.txt"_s)));
        QCOMPARE(f.window->grid_text(0, 0), std::optional(u"3"_s));
        close_window(f);
    }) << QList<Answer>{Answer::Save};
    QTest::newRow("load a workspace showing another file, then close the window")
        << Path([](WindowFixture &f) {
               f.window->_apply_workspace_snapshot({{"active_file", f.dir->file(u"b.txt"_s).toStdString()}});
               QCOMPARE(*f.window->current_file_path, f.dir->file(u"b.txt"_s));
               close_window(f);
           })
        << QList<Answer>{Answer::Save};
    QTest::newRow("open a file over it, then close the window") << Path([](WindowFixture &f) {
        f.window->_load_file_path(f.dir->file(u"b.txt"_s));
        close_window(f);
    }) << QList<Answer>{Answer::Save};
}

void TestTypedTextKept::typed_text_reaches_the_file()
{
    QFETCH(Path, path);
    QFETCH(QList<Answer>, answers);
    type_into_a(u"ZZZ"_s);
    fixture_->prompter->unsaved.append(answers);
    path(*fixture_);
    QVERIFY(fixture_->prompter->summaries().join(u'\n').contains(u"ask_unsaved_changes"_s));
    QCOMPARE(read_bytes(fixture_->dir->file(u"a.txt"_s)), QByteArray("x\ty\r\nZZZ\t2\r\n"));
}

void TestTypedTextKept::outside_change_leaves_the_typed_text()
{
    type_into_a(u"ZZZ"_s);
    EditorWindow &w = *fixture_->window;
    const QString a = fixture_->dir->file(u"a.txt"_s);
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    QVERIFY(editor);
    DiskChangeBar *bar = DocumentPage::of(w.tableView)->bar();
    QVERIFY(write_from_another_process(a, "x\ty\noutside\t4\n"));
    QTRY_VERIFY_WITH_TIMEOUT(bar->isVisible(), 5000);
    // Nothing asked, nothing written or dropped: the editor still holds the text and the keys.
    QVERIFY(fixture_->prompter->shown.isEmpty());
    QVERIFY(w.tableView->is_editing());
    QCOMPARE(QApplication::focusWidget(), editor);
    QCOMPARE(editor->text(), u"ZZZ"_s);
    QTest::keyClicks(editor, u"y"_s);
    QCOMPARE(editor->text(), u"ZZZy"_s);
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_COMPARE(w.grid_text(0, 0), std::optional(u"ZZZy"_s));
    QVERIFY(w.is_modified(a));
    QCOMPARE(w.undo_stack().undo_stack.size(), 1);
    QVERIFY(bar->isVisible());
}

void TestTypedTextKept::deleted_file_counts_as_changed_data()
{
    QTest::addColumn<bool>("close_window"); // else the tab
    QTest::addColumn<bool>("wait_for_report");
    QTest::newRow("tab, after the report") << false << true;
    QTest::newRow("tab, before any report") << false << false;
    QTest::newRow("window, before any report") << true << false;
}

void TestTypedTextKept::deleted_file_counts_as_changed()
{
    QFETCH(bool, close_window);
    QFETCH(bool, wait_for_report);
    QVERIFY(fixture_->open_table(u"a.txt"_s, "x\ty\n1\t2\n"));
    EditorWindow &w = *fixture_->window;
    const QString a = fixture_->dir->file(u"a.txt"_s);
    QVERIFY(QFile::remove(a));
    if (wait_for_report) {
        QTRY_COMPARE_WITH_TIMEOUT(w.disk_state(a), EditorWindow::DiskState::Missing, 5000);
        QVERIFY(w.is_modified(a));
    }
    fixture_->prompter->unsaved.enqueue(Answer::Save);
    if (close_window)
        ::close_window(*fixture_);
    else
        w.close_current_tab();
    QVERIFY(fixture_->prompter->summaries().join(u'\n').contains(u"ask_unsaved_changes"_s));
    QCOMPARE(read_bytes(a), QByteArray("x\ty\r\n1\t2\r\n"));
}

QTEST_MAIN(TestTypedTextKept)
#include "tst_typed_text_kept.moc"
