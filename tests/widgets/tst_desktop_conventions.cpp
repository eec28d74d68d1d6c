// What a desktop user expects of the editor beyond its tables: one-line cell editors, keys that close
// tabs and quit, message boxes that show names as typed and pickers that fit the screen, and failure
// boxes that say which file failed and why.

#include "dialog_prompter.h"
#include "fault_injector.h"
#include "window_fixture.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QScreen>
#include <QTabWidget>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

/** Runs `inspect` on the modal dialog `ask` opens, then closes that dialog with Escape. */
void inspect_modal(const std::function<void()> &ask, const std::function<void(QWidget *)> &inspect)
{
    // Set by the callback while ask() is still blocked in the dialog, and read after ask()
    // returns, so it has to be captured by reference.
    bool inspected = false;
    // The zero timer is queued before ask() blocks and fires once the dialog's own event loop
    // runs. Code placed after ask() would run only when the dialog is already gone.
    QTimer::singleShot(0, [&] {
        QWidget *dialog = QApplication::activeModalWidget();
        QVERIFY(dialog);
        // A check that fails inside inspect returns from inspect alone, so Escape is still sent
        // below and ask() can return instead of hanging the test.
        inspect(dialog);
        inspected = true;
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
    ask();
    // Fails when ask() came back without the callback getting past its dialog check, so a test
    // cannot pass with nothing inspected.
    QVERIFY(inspected);
}

} // namespace

// QTest runs init() and cleanup() around each test function and around each data row, so every run
// starts from a fixture that has just been entered.
class TestDesktopConventions : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void cell_editor_keeps_one_line();
    void save_refused_for_a_cell_names_it();
    void close_tab_quit_and_redo_keys();
    void message_boxes_show_plain_text_data();
    void message_boxes_show_plain_text();
    void long_items_fit_the_screen();
    void failed_opens_name_their_files();
    void backup_that_cannot_be_made_is_reported();

private:
    // Its scratch directory, window and prompter are used by the tests only between enter() and
    // leave().
    WindowFixture fixture_;
};

void TestDesktopConventions::init()
{
    fail_on_qt_warnings();
    fixture_.enter();
}

void TestDesktopConventions::cleanup()
{
    fixture_.leave();
}

void TestDesktopConventions::cell_editor_keeps_one_line()
{
    EditorWindow &w = fixture_.make_window();
    CleanTableView *view = fixture_.open_table_for_editing(u"t.txt"_s, "name\tlvl\nfoo\t1\n");
    QVERIFY(view);
    fixture_.set_current(0, 0);
    QTest::keyClick(view, Qt::Key_F2);
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    QVERIFY(editor);
    editor->selectAll();
    editor->insert(u"a\tb\r\nc\nd"_s); // what a paste inserts
    // The tab, the CR LF pair and the lone LF each become one space. The pair counts once:
    // "b\r\nc" gives "b c", not two spaces.
    QCOMPARE(editor->text(), u"a b c d"_s);
    QTest::keyClick(editor, Qt::Key_Return);
    QCOMPARE(w.grid_text(0, 0), std::optional(u"a b c d"_s));
    w.save_file();
    // The file was read with LF line ends and is written with CR LF, header line included.
    QCOMPARE(read_bytes(fixture_.dir->file(u"t.txt"_s)), QByteArray("name\tlvl\r\na b c d\t1\r\n"));
}

void TestDesktopConventions::save_refused_for_a_cell_names_it()
{
    EditorWindow &w = fixture_.make_window();
    QVERIFY(fixture_.open_table(u"t.txt"_s, "name\tlvl\nfoo\t1\nbar\t2\n"));
    // Setting the grid text directly bypasses the line editor, which would have turned the tab
    // into a space. Indices count from zero, so (1, 1) is reported below as row 2, column "lvl".
    w.set_grid_text(1, 1, u"2\t3"_s);
    w.save_file();
    QCOMPARE(fixture_.prompter->summaries(), QStringList{u"warn: Save Error | Failed to save file!"_s});
    QCOMPARE(fixture_.prompter->shown.first().details,
             fixture_.dir->file(u"t.txt"_s) +
                 u"\n\nrow 2, column \"lvl\" holds a tab or a line break, which a table file cannot store"_s);
}

void TestDesktopConventions::close_tab_quit_and_redo_keys()
{
    EditorWindow &w = fixture_.make_window();
    CleanTableView *view = fixture_.open_table(u"a.txt"_s, "x\n1\n");
    QVERIFY(view);
    w.set_grid_text(0, 0, u"2"_s);
    QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(w.grid_text(0, 0), std::optional(u"1"_s));
    QTest::keyClick(view, Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(w.grid_text(0, 0), std::optional(u"2"_s));

    // Ctrl+W asks about the unsaved change like the tab's button; Cancel keeps the tab.
    fixture_.prompter->unsaved.enqueue(Prompter::UnsavedAnswer::Cancel);
    QTest::keyClick(view, Qt::Key_W, Qt::ControlModifier);
    QCOMPARE(w.editorTabs->count(), 1);
    // The cancelled close is the single entry: neither undo nor redo asked anything.
    QCOMPARE(fixture_.prompter->shown.size(), 1);
    fixture_.prompter->unsaved.enqueue(Prompter::UnsavedAnswer::Discard);
    QTest::keyClick(view, Qt::Key_W, Qt::ControlModifier);
    QCOMPARE(w.editorTabs->count(), 0);

    // The first tab is closed, so the view must be replaced before more keys are sent.
    view = fixture_.open_table(u"b.txt"_s, "x\n1\n");
    w.set_grid_text(0, 0, u"3"_s);
    fixture_.prompter->unsaved.enqueue(Prompter::UnsavedAnswer::Cancel);
    QTest::keyClick(view, Qt::Key_Q, Qt::ControlModifier);
    QVERIFY(w.isVisible());
    // With Save the quit goes ahead after writing: the edited 3 must be in b.txt once the window
    // is hidden.
    fixture_.prompter->unsaved.enqueue(Prompter::UnsavedAnswer::Save);
    QTest::keyClick(view, Qt::Key_Q, Qt::ControlModifier);
    QVERIFY(!w.isVisible());
    QCOMPARE(read_bytes(fixture_.dir->file(u"b.txt"_s)), QByteArray("x\r\n3\r\n"));
}

void TestDesktopConventions::message_boxes_show_plain_text_data()
{
    // QFETCH must name exactly this type, since QTest compares the column's type with the fetched
    // one at run time.
    QTest::addColumn<std::function<void(Prompter &, const QString &)>>("ask");
    using Ask = std::function<void(Prompter &, const QString &)>;
    QTest::newRow("warn") << Ask([](Prompter &p, const QString &t) { p.warn(u"Workspace"_s, t, t); });
    QTest::newRow("inform") << Ask([](Prompter &p, const QString &t) { p.inform(u"Workspace"_s, t); });
    QTest::newRow("yes/no") << Ask([](Prompter &p, const QString &t) { p.ask_yes_no(u"Workspace"_s, t); });
    QTest::newRow("unsaved") << Ask(
        [](Prompter &p, const QString &t) { p.ask_unsaved_changes(u"Unsaved Changes"_s, t, false); });
}

void TestDesktopConventions::message_boxes_show_plain_text()
{
    QFETCH(std::function<void(Prompter &, const QString &)>, ask);
    EditorWindow &w = fixture_.make_window();
    // The real message boxes are under test, so this prompter takes the place of the fixture's,
    // which answers from a queue.
    DialogPrompter prompter(&w);
    const QString name = u"a <b>bold</b>"_s;
    inspect_modal([&] { ask(prompter, name); },
                  [&](QWidget *dialog) {
                      auto *box = qobject_cast<QMessageBox *>(dialog);
                      QVERIFY(box);
                      // Under Qt's default AutoText a string with <b> in it would be rendered as
                      // rich text, and the tags would vanish from the screen.
                      QCOMPARE(box->textFormat(), Qt::PlainText);
                      QCOMPARE(box->text(), name);
                      // The label shows the tags as they were typed.
                      QStringList shown;
                      // A message box can hold other labels, such as its icon, so one match among
                      // them is enough.
                      for (const QLabel *label : box->findChildren<QLabel *>())
                          shown.append(label->text());
                      QVERIFY(shown.contains(name));
                  });
}

void TestDesktopConventions::long_items_fit_the_screen()
{
    EditorWindow &w = fixture_.make_window();
    DialogPrompter prompter(&w);
    // 10,000 characters without a space, so word wrapping cannot make the item narrow.
    const QString long_name = QString(5000, u'a') + QString(5000, u'z');
    const int screen_width = w.screen()->availableGeometry().width();
    inspect_modal(
        [&] {
            // Index 1 preselects the long item, which makes the combo box show it at once.
            prompter.ask_item(u"Load Workspace"_s, u"Select:"_s, {u"short"_s, long_name}, 1, false);
        },
        [&](QWidget *dialog) {
            QVERIFY(qobject_cast<QInputDialog *>(dialog));
            QVERIFY2(dialog->width() <= screen_width, qPrintable(QString::number(dialog->width())));
            auto *box = dialog->findChild<QComboBox *>();
            QVERIFY(box);
            // The item's text must stay whole; only its display may be cut to fit.
            QCOMPARE(box->currentText(), long_name);
            QVERIFY(box->width() < screen_width);
        });
}

void TestDesktopConventions::failed_opens_name_their_files()
{
    EditorWindow &w = fixture_.make_window();
    const QString good_1 = fixture_.dir->write(u"good1.txt"_s, "a\n1\n");
    const QString missing = fixture_.dir->file(u"missing.txt"_s);
    const QString good_2 = fixture_.dir->write(u"good2.txt"_s, "a\n2\n");
    const QString ragged = fixture_.dir->write(u"ragged.txt"_s, "a\tb\n1\t2\n1\t2\t3\t4\n");
    // Good and bad paths alternate to prove that a failure does not stop the ones after it: two
    // tabs open and two warnings appear, in the order of the paths.
    w.open_paths({good_1, missing, good_2, ragged});
    QCOMPARE(w.editorTabs->count(), 2);
    QCOMPARE(fixture_.prompter->summaries(), (QStringList{u"warn: Load Error | Failed to load file!"_s,
                                                          u"warn: Load Error | Failed to load file!"_s}));
    QCOMPARE(fixture_.prompter->shown[0].details, missing + u"\n\nthe file does not exist"_s);
    QVERIFY(fixture_.prompter->shown[1].details.startsWith(ragged + u"\n\n"_s));
    QVERIFY(fixture_.prompter->shown[1].details.contains(u"line 3"_s));
}

void TestDesktopConventions::backup_that_cannot_be_made_is_reported()
{
    EditorWindow &w = fixture_.make_window();
    QVERIFY(fixture_.open_table(u"Levels.txt"_s, "a\n1\n"));
    w.set_grid_text(0, 0, u"2"_s);
    {
        // The block ends the injector's life right after the save, before the file is read back.
        FaultInjector faults;
        faults.error = EACCES;
        // Only opening a dated backup name fails, such as one with "_2026" and ".bak" in it. The
        // table's own file does not match, so its save still succeeds.
        faults.rule = [](FileOps::Op op, const QByteArray &path) {
            return op == FileOps::Op::Open && path.contains("_20") && path.contains(".bak");
        };
        w.save_file();
    }
    QCOMPARE(read_bytes(fixture_.dir->file(u"Levels.txt"_s)), QByteArray("a\r\n2\r\n"));
    QCOMPARE(
        fixture_.prompter->summaries(),
        QStringList{u"warn: Backup Error | “Levels.txt” was saved, but no backup of its previous content "
                    u"could be made."_s});
    // The system's text for EACCES, the error injected above.
    QVERIFY(fixture_.prompter->shown.first().details.contains(u"Permission denied"_s));
}

// Supplies main() with a QApplication. The moc include after it is needed because the Q_OBJECT
// class is defined in a .cpp file.
QTEST_MAIN(TestDesktopConventions)
#include "tst_desktop_conventions.moc"
