// Where a user starts: the start page the tab area shows without a table, the tables and folders opened
// last (on the page and in File > Open Recent), and Save All.

#include "start_page.h"
#include "tables_search_pane.h"
#include "window_fixture.h"

#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>

using namespace Qt::StringLiterals;

// Drives a real editor window to check what it offers with no table open, what it remembers of
// earlier tables and folders, and how saving several tables at once treats unchanged and
// outside-changed files. Qt Test calls init() and cleanup() around each test and data row, so
// fixture_ starts fresh each time. A test prepares settings first where needed, calls
// make_window(), and then uses the helpers, which look into the current window. Dialog answers are
// queued in the prompter before the action that asks.
class TestStartAndRecent : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void start_page_follows_the_tabs();
    void recent_tables_one_click_away();
    void open_recent_menu();
    void recent_folder_is_searched();
    void save_all_data();
    void save_all();

private:
    EditorWindow &window() { return *fixture_->window; }
    ScriptedPrompter &prompter() { return *fixture_->prompter; }
    // Looked up on each call, so after a second make_window() it finds the page of the newer
    // window. A window must have been made before.
    StartPage &start_page() { return *window().findChild<StartPage *>(u"startPage"_s); }
    /** The start page's buttons for remembered places, by text. */
    QList<QPushButton *> place_buttons();
    QMenu *recent_menu() { return window().findChild<QMenu *>(u"recentMenu"_s); }

    std::unique_ptr<WindowFixture> fixture_;
};

// The window is left to the tests, because recent_folder_is_searched() must write its settings
// before one is made.
void TestStartAndRecent::init()
{
    fail_on_qt_warnings();
    fixture_ = std::make_unique<WindowFixture>();
    fixture_->enter();
}

void TestStartAndRecent::cleanup()
{
    fixture_.reset();
}

// Recognises the buttons by their dynamic property “place”, which reads as an invalid QVariant
// where it was never set, so a button such as startOpen is left out. The list is a snapshot: call
// this again after the page has changed.
QList<QPushButton *> TestStartAndRecent::place_buttons()
{
    QList<QPushButton *> buttons;
    for (QPushButton *button : start_page().findChildren<QPushButton *>()) {
        if (button->property("place").isValid())
            buttons.append(button);
    }
    return buttons;
}

void TestStartAndRecent::start_page_follows_the_tabs()
{
    fixture_->make_window();
    StartPage &page = start_page();
    QVERIFY(page.isVisible());
    // geometry() is in the parent's coordinates, so equality with rect() means the page starts at
    // (0, 0) and covers the tab bar's strip as well.
    QCOMPARE(page.geometry(), window().editorTabs->rect());
    // It tells how to begin, with the Open key.
    const QString open_key = QKeySequence(QKeySequence::Open).toString(QKeySequence::NativeText);
    auto *open = page.findChild<QPushButton *>(u"startOpen"_s);
    QVERIFY(open);
    QVERIFY(open->text().contains(open_key));
    // An empty answer makes the dialog pick no file, so the click only proves that the question is
    // asked.
    prompter().open_files.enqueue({});
    open->click();
    QCOMPARE(prompter().shown.last().kind, u"open_file_names"_s);

    QVERIFY(fixture_->open_table(u"a.txt"_s, "x\r\n1\r\n"));
    QVERIFY(!page.isVisible());
    window().close_current_tab();
    QCOMPARE(window().editorTabs->count(), 0);
    QVERIFY(page.isVisible());

    // Painted over the whole tab area: the page's background, not the empty tab widget's.
    window().resize(900, 700);
    // Both sides are evaluated anew on each try, as the page may take its new size only once the
    // resize has been processed.
    QTRY_COMPARE(page.geometry(), window().editorTabs->rect());
}

void TestStartAndRecent::recent_tables_one_click_away()
{
    fixture_->make_window();
    ScratchDir &dir = *fixture_->dir;
    QVERIFY(fixture_->open_table(u"first.txt"_s, "x\r\n1\r\n"));
    QVERIFY(fixture_->open_table(u"second.txt"_s, "y\r\n2\r\n"));
    window().close_current_tab();
    window().close_current_tab();
    QVERIFY(start_page().isVisible());

    // Most recent first, each a click away.
    QList<QPushButton *> buttons = place_buttons();
    QCOMPARE(buttons.size(), 2);
    QVERIFY(buttons[0]->text().startsWith(u"second.txt"_s));
    QVERIFY(buttons[1]->text().startsWith(u"first.txt"_s));
    buttons[1]->click();
    // Opening may finish after the click returns, so the tab is waited for before
    // current_file_path is dereferenced.
    QTRY_COMPARE(window().editorTabs->count(), 1);
    QCOMPARE(QFileInfo(*window().current_file_path).fileName(), u"first.txt"_s);

    // The page lists what was opened since it was last shown.
    QVERIFY(fixture_->open_table(u"third.txt"_s, "z\r\n3\r\n"));
    window().close_current_tab();
    window().close_current_tab();
    buttons = place_buttons();
    // Three and not four: opening first.txt again moved its entry ahead of second.txt instead of
    // adding another, which gives third, first, second.
    QCOMPARE(buttons.size(), 3);
    QVERIFY(buttons[0]->text().startsWith(u"third.txt"_s));
    QVERIFY(buttons[1]->text().startsWith(u"first.txt"_s));
    QVERIFY(buttons[2]->text().contains(QDir::toNativeSeparators(dir.path())));
}

void TestStartAndRecent::open_recent_menu()
{
    fixture_->make_window();
    ScratchDir &dir = *fixture_->dir;
    QVERIFY(fixture_->open_table(u"first.txt"_s, "x\r\n1\r\n"));
    QVERIFY(fixture_->open_table(u"second.txt"_s, "y\r\n2\r\n"));
    QVERIFY(QFile::remove(dir.file(u"first.txt"_s)));

    QMenu *menu = recent_menu();
    QVERIFY(menu);
    // A menu sends this signal before it opens, and the entries are filled in then. Sending it by
    // hand fills the menu without popping it up.
    emit menu->aboutToShow();
    QStringList texts;
    for (const QAction *action : menu->actions())
        texts.append(action->isSeparator() ? u"-"_s : action->text());
    QCOMPARE(texts,
             (QStringList{u"&1 second.txt"_s, u"&2 first.txt — missing"_s, u"-"_s, u"&Clear Recent"_s}));

    // A missing one offers to forget it; declined, it stays.
    prompter().yes_no.enqueue(false);
    // Index 1 is still first.txt at the second trigger, because the menu is not filled again in
    // between.
    menu->actions().at(1)->trigger();
    QCOMPARE(prompter().shown.last().kind, u"ask_yes_no"_s);
    QVERIFY(prompter().shown.last().text.startsWith(u"The table “first.txt” can no longer be found"_s));
    prompter().yes_no.enqueue(true);
    menu->actions().at(1)->trigger();
    emit menu->aboutToShow();
    QCOMPARE(menu->actions().first()->text(), u"&1 second.txt"_s);
    QCOMPARE(menu->actions().size(), 3);

    // Kept in the settings store, for the next start.
    ConfigManager config;
    // Read through a separate ConfigManager, so the value is not taken from the window. The stored
    // entry is the canonical path.
    QCOMPARE(config.get_setting(u"recent_files"_s),
             ordered_json::array({QFileInfo(dir.file(u"second.txt"_s)).canonicalFilePath().toStdString()}));

    // The start page of a new window lists it, and the missing one as missing.
    window().close_current_tab();
    window().close_current_tab();
    dir.write(u"gone.txt"_s, "z\r\n");
    window().open_paths({dir.file(u"gone.txt"_s)});
    window().close_current_tab();
    // The file has to exist while it is opened to enter the list, and be gone before the new
    // window builds its page.
    QVERIFY(QFile::remove(dir.file(u"gone.txt"_s)));
    fixture_->make_window();
    QList<QPushButton *> buttons = place_buttons();
    QCOMPARE(buttons.size(), 3); // gone.txt and its Forget button, second.txt
    QCOMPARE(buttons[0]->text(), u"gone.txt   —   missing"_s);
    QVERIFY(!buttons[0]->isEnabled());
    QCOMPARE(buttons[1]->text(), u"Forget"_s);
    buttons[1]->click();
    // Forgetting removes two buttons, the entry and its Forget, so three become one. They are
    // fetched on each try, since the old pointers may be gone by then.
    QTRY_COMPARE(place_buttons().size(), 1);
    QVERIFY(place_buttons().first()->text().startsWith(u"second.txt"_s));

    // The new window's menu: Clear Recent forgets them all.
    emit recent_menu()->aboutToShow();
    recent_menu()->actions().last()->trigger();
    emit recent_menu()->aboutToShow();
    // With nothing remembered the menu holds a single disabled entry.
    QCOMPARE(recent_menu()->actions().size(), 1);
    QVERIFY(!recent_menu()->actions().first()->isEnabled());
}

void TestStartAndRecent::recent_folder_is_searched()
{
    ScratchDir &dir = *fixture_->dir;
    QDir(dir.path()).mkdir(u"mod"_s);
    dir.write(u"mod/a.txt"_s, "name\r\nImp\r\n");
    const QString folder = QFileInfo(dir.file(u"mod"_s)).absoluteFilePath();
    // Written before make_window(), so the window starts with this folder already remembered. Qt
    // paths use forward slashes, so the path brings no backslashes that JSON would need escaped.
    fixture_->write_settings(u"{\"recent_folders\": [\"%1\"]}"_s.arg(folder).toUtf8());
    fixture_->make_window();

    // On the start page and in the menu, a folder opens Find in Tables over it.
    QList<QPushButton *> buttons = place_buttons();
    QCOMPARE(buttons.size(), 1);
    QVERIFY(buttons[0]->text().startsWith(u"mod"_s));
    QVERIFY(buttons[0]->isEnabled());
    buttons[0]->click();
    QTRY_VERIFY(window().findChild<TablesSearchPane *>());
    auto *pane = window().findChild<TablesSearchPane *>();
    QTRY_VERIFY(pane && pane->isVisible());
    QCOMPARE(pane->folder(), folder);
    QCOMPARE(window().editorTabs->count(), 0);

    emit recent_menu()->aboutToShow();
    QCOMPARE(recent_menu()->actions().first()->text(), u"&1 mod (folder)"_s);
}

void TestStartAndRecent::save_all_data()
{
    QTest::addColumn<bool>("overwrite"); // the answer about the file another program changed

    QTest::newRow("overwriting the changed file") << true;
    QTest::newRow("keeping the changed file") << false;
}

void TestStartAndRecent::save_all()
{
    QFETCH(bool, overwrite);

    fixture_->make_window();
    ScratchDir &dir = *fixture_->dir;
    QVERIFY(fixture_->open_table(u"a.txt"_s, "x\r\n1\r\n"));
    QVERIFY(window().set_grid_text(0, 0, u"2"_s));
    QVERIFY(fixture_->open_table(u"b.txt"_s, "y\r\n1\r\n"));
    QVERIFY(window().set_grid_text(0, 0, u"3"_s));
    QVERIFY(fixture_->open_table(u"c.txt"_s, "z\r\n1\r\n")); // unchanged: not written
    const QString b = QFileInfo(dir.file(u"b.txt"_s)).canonicalFilePath();
    // Three values tell the versions of b.txt apart: 1 as opened, 3 in the grid and 9 from the
    // other program. The bytes on disk then show which one won.
    QVERIFY(write_from_another_process(dir.file(u"b.txt"_s), "y\r\n9\r\n"));
    QTRY_COMPARE(window().disk_state(b), EditorWindow::DiskState::Changed);
    const QDateTime c_written = QFileInfo(dir.file(u"c.txt"_s)).lastModified();

    // One answer is enough: only b.txt changed on disk, so a.txt is written without a question.
    prompter().yes_no.enqueue(overwrite);
    auto *save_all = find_menu_action(window().menubar->actions().first()->menu(), u"Save A&ll"_s);
    QVERIFY(save_all);
    save_all->trigger();

    QCOMPARE(read_bytes(dir.file(u"a.txt"_s)), QByteArray("x\r\n2\r\n"));
    QCOMPARE(read_bytes(dir.file(u"b.txt"_s)),
             overwrite ? QByteArray("y\r\n3\r\n") : QByteArray("y\r\n9\r\n"));
    QCOMPARE(QFileInfo(dir.file(u"c.txt"_s)).lastModified(), c_written);
    QCOMPARE(prompter().summaries().filter(u"ask_yes_no"_s).size(), 1);
    QCOMPARE(window().is_modified(b), !overwrite);
    // Back on the tab that was current.
    QCOMPARE(QFileInfo(*window().current_file_path).fileName(), u"c.txt"_s);
    // a.txt and b.txt are the two with unsaved changes; c.txt is not counted. Keeping the other
    // program's b.txt leaves one saved of two.
    QCOMPARE(window().statusBar()->currentMessage(),
             overwrite ? u"Saved 2 tables."_s : u"Saved 1 of 2 tables with unsaved changes."_s);

    // After a refusal b.txt is the only one still unsaved, hence 0 of 1; after overwriting there
    // is nothing left to save.
    save_all->trigger();
    QCOMPARE(window().statusBar()->currentMessage(),
             overwrite ? u"No table has unsaved changes."_s : u"Saved 0 of 1 tables with unsaved changes."_s);
}

QTEST_MAIN(TestStartAndRecent)
#include "tst_start_and_recent.moc"
