// Inline editing through the window: F2, typing and Return in a frozen first column, saving with an
// editor open, switching tabs with an editor open, and the View and settings switches of the grid.

#include "custom_widgets/clean_table_view.h"
#include "custom_widgets/custom_header_view.h"
#include "custom_widgets/overlay_table_view.h"
#include "editor_window.h"
#include "window_fixture.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QtTest>

using namespace Qt::StringLiterals;

// Drives one editor window per test through real key and mouse events and checks what inline
// editing leaves behind in the grid, the table data, the undo stack and the saved file. Most tests
// take a view from the fixture that accepts edits at once; the first two load a file directly,
// because the short hold on editing after a load is what they test. press_f2_on() opens an editor
// with its text selected, so the typing that follows replaces the cell's content. Tests that
// depend on settings write config.json before the window is made.
class TestEditingInWindow : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void editing_held_after_opening();
    void keys_typed_while_opening_reach_the_grid();
    void editing_puts_the_caret_at_the_end_data();
    void editing_puts_the_caret_at_the_end();
    void backspace_empties_the_cell_into_an_editor();
    void return_in_frozen_first_column();
    void saving_writes_the_open_editor_data();
    void saving_writes_the_open_editor();
    void switching_tabs_with_an_open_editor();
    void show_column_letters_at_once();
    void crosshair_settings_applied_data();
    void crosshair_settings_applied();

private:
    QLineEdit *press_f2_on(CleanTableView *view, int row, int col);

    // Shared by the tests but entered and left around each of them, so no window or file carries
    // over.
    WindowFixture fixture_;
};

// Qt Test calls this before each test function and, for the data-driven ones, before each row.
void TestEditingInWindow::init()
{
    fail_on_qt_warnings();
    fixture_.enter();
}

void TestEditingInWindow::cleanup()
{
    fixture_.leave();
}

// Opens the editor of a cell and returns it, or null when the view is not editing or the focus is
// not in a line edit. The editor opens with the caret at the end and nothing selected, hence
// Ctrl+A: typing "77" over "2" then gives "77" and not "277".
QLineEdit *TestEditingInWindow::press_f2_on(CleanTableView *view, int row, int col)
{
    view->setCurrentIndex(view->model()->index(row, col));
    QTest::keyClick(view, Qt::Key_F2);
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    if (editor)
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    return view->is_editing() ? editor : nullptr;
}

void TestEditingInWindow::editing_held_after_opening()
{
    EditorWindow &w = fixture_.make_window();
    QElapsedTimer clock;
    // Started before the load, so the time checked below runs from the moment the file was asked
    // for.
    clock.start();
    w._load_file_path(fixture_.dir->write(u"t.txt"_s, "id\tv\na\t1\nb\t2\n"));
    CleanTableView *view = w.tableView;
    const QPoint cell = view->visualRect(view->model()->index(1, 1)).center();

    // The double click that opened the file must not start editing the new grid.
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, cell);
    QVERIFY(!view->is_editing());
    // The view keeps its normal edit triggers here while editing is held and gives them up when
    // the hold ends. Waiting on the member lets the event loop run until then.
    QTRY_VERIFY_WITH_TIMEOUT(!view->_saved_edit_triggers, 5000);
    // A lower bound only: a hold that ended sooner could let the opening double click through.
    QVERIFY2(clock.elapsed() >= 400, qPrintable(QString::number(clock.elapsed())));

    QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, cell);
    QVERIFY(view->is_editing());
}

void TestEditingInWindow::keys_typed_while_opening_reach_the_grid()
{
    EditorWindow &w = fixture_.make_window();
    w._load_file_path(fixture_.dir->write(u"t.txt"_s, "id\tv\na\t1\nb\t2\n"));
    CleanTableView *view = w.tableView;
    // Checked before the event loop runs again, to be sure the keys below fall into the hold.
    QVERIFY(view->_saved_edit_triggers);
    QTRY_VERIFY(view->hasFocus());
    view->setCurrentIndex(view->model()->index(1, 1));

    // Typed before editing may start: nothing is dropped, and the keys arrive in order once it may.
    QTest::keyClicks(view, u"42x"_s);
    QTest::keyClick(view, Qt::Key_Backspace);
    QVERIFY(!view->is_editing());
    QTRY_VERIFY_WITH_TIMEOUT(view->is_editing(), 5000);
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    QVERIFY(editor);
    QCOMPARE(editor->text(), u"42"_s);
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_COMPARE(w.grid_text(1, 1), u"42"_s);
    // The edit has to reach the table data as well, not just the text the grid shows.
    QCOMPARE(cell_text(w.data_frame->cell(1, 1)), u"42"_s);
}

void TestEditingInWindow::editing_puts_the_caret_at_the_end_data()
{
    QTest::addColumn<bool>("double_click");
    QTest::newRow("F2") << false;
    QTest::newRow("double click") << true;
}

void TestEditingInWindow::editing_puts_the_caret_at_the_end()
{
    QFETCH(bool, double_click);
    EditorWindow &w = fixture_.make_window();
    // The view comes back ready for editing, so F2 or a double click may follow with no wait.
    CleanTableView *view = fixture_.open_table_for_editing(u"t.txt"_s, "id\tname\na\tSword\nb\tAxe\n");
    QVERIFY(view);
    const QModelIndex cell = view->model()->index(0, 1);
    view->setCurrentIndex(cell);
    if (double_click) {
        // A double click as the platform delivers it: press, release, then the press of the second click
        // and the double click.
        const QPoint at = view->visualRect(cell).center();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    } else
        QTest::keyClick(view, Qt::Key_F2);
    QVERIFY(view->is_editing());
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    QVERIFY(editor);
    // With the text selected, the "s" typed below would replace "Sword" instead of extending it.
    QVERIFY(!editor->hasSelectedText());
    // "Sword" has five characters, so position 5 is behind the last one.
    QCOMPARE(editor->cursorPosition(), 5);
    QTest::keyClicks(editor, u"s"_s);
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_COMPARE(w.grid_text(0, 1), u"Swords"_s);
}

void TestEditingInWindow::backspace_empties_the_cell_into_an_editor()
{
    EditorWindow &w = fixture_.make_window();
    CleanTableView *view = fixture_.open_table_for_editing(u"t.txt"_s, "id\tname\na\tSword\nb\tAxe\n");
    QVERIFY(view);
    fixture_.set_current(1, 1);
    // Sent to the grid, not to an editor: the key itself opens one, with empty text, and nothing
    // is committed until Return.
    QTest::keyClick(view, Qt::Key_Backspace);
    QVERIFY(view->is_editing());
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    QVERIFY(editor);
    QCOMPARE(editor->text(), QString());
    QTest::keyClicks(editor, u"Bow"_s);
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_COMPARE(w.grid_text(1, 1), u"Bow"_s);
    // A single entry from "Axe" straight to "Bow". Emptying the cell is no undo step of its own,
    // so one undo brings the old text back.
    QCOMPARE(fixture_.undo_entries(), QStringList{u"1,1:Axe>Bow"_s});
}

void TestEditingInWindow::return_in_frozen_first_column()
{
    // Has to be on disk before the window is made, which takes its settings from there.
    write_bytes(fixture_.dir->file(u"config.json"_s),
                R"({"settings": {"freeze_first_column_enabled": true}})");
    EditorWindow &w = fixture_.make_window();
    CleanTableView *view = fixture_.open_table_for_editing(u"t.txt"_s, "id\tv\na\t1\nb\t2\nc\t3\n");
    QVERIFY(view);
    QVERIFY(view->frozen_column_view->isVisibleTo(view));

    QLineEdit *editor = press_f2_on(view, 1, 0);
    QVERIFY(editor);
    QVERIFY(editor->isVisible());
    // The editor, not the pane's copy of the cell, is what the user sees there.
    const QRect cell = view->frozen_column_view->visualRect(view->model()->index(1, 0));
    // Near the right edge the short text does not reach, so the pixel is plain background. The
    // point is mapped from the pane's viewport to the view because the image grabbed below is of
    // the whole view.
    const QPoint inside =
        view->frozen_column_view->viewport()->mapTo(view, QPoint(cell.right() - 3, cell.center().y()));
    QCOMPARE(view->grab().toImage().pixelColor(inside), editor->palette().color(QPalette::Base));

    QTest::keyClicks(editor, u"typed"_s);
    QTest::keyClick(editor, Qt::Key_Return);
    // Lets events posted by the commit run, since the comparisons below do not wait.
    QCoreApplication::processEvents();

    QCOMPARE(w.grid_text(1, 0), u"typed"_s);
    // Return moves the current cell down to this row; the typed text must not follow it there.
    QCOMPARE(w.grid_text(2, 0), u"c"_s);
    QCOMPARE(cell_text(w.data_frame->cell(1, 0)), u"typed"_s);
    // The commit counts once, although two views show the column.
    QCOMPARE(w.undo_stack().undo_stack.size(), 1);
    QCOMPARE(view->currentIndex(), view->model()->index(2, 0));
}

void TestEditingInWindow::saving_writes_the_open_editor_data()
{
    QTest::addColumn<bool>("save_as");
    QTest::newRow("save") << false;
    QTest::newRow("save as") << true;
}

void TestEditingInWindow::saving_writes_the_open_editor()
{
    QFETCH(bool, save_as);

    EditorWindow &w = fixture_.make_window();
    CleanTableView *view = fixture_.open_table_for_editing(u"t.txt"_s, "id\tv\na\t1\nb\t2\n");
    QVERIFY(view);
    QLineEdit *editor = press_f2_on(view, 1, 1);
    QVERIFY(editor);
    QTest::keyClicks(editor, u"77"_s);

    QString path = fixture_.dir->file(u"t.txt"_s);
    if (save_as) {
        path = fixture_.dir->file(u"copy.txt"_s);
        // The answer is queued first because save_file_as() asks for the path while it runs.
        fixture_.prompter->save_files.enqueue(path);
        w.save_file_as();
    } else {
        // Sent to the editor, which has the focus: the shortcut must work from inside it.
        QTest::keyClick(editor, Qt::Key_S, Qt::ControlModifier);
    }

    // The file holds what the editor showed; the edit is tracked like any other and the editor closed.
    QCOMPARE(read_bytes(path), QByteArray("id\tv\r\na\t1\r\nb\t77\r\n"));
    QVERIFY(!view->is_editing());
    QCOMPARE(w.grid_text(1, 1), u"77"_s);
    QCOMPARE(w.undo_stack().undo_stack.size(), 1);
    // Save As shows its file dialog and nothing more; a plain save shows nothing.
    QVERIFY(fixture_.prompter->shown.size() == (save_as ? 1 : 0));
}

void TestEditingInWindow::switching_tabs_with_an_open_editor()
{
    EditorWindow &w = fixture_.make_window();
    QVERIFY(fixture_.open_table_for_editing(u"a.txt"_s, "v\nkeep\n"));
    QVERIFY(fixture_.open_table_for_editing(u"b.txt"_s, "v\nother\n"));
    w.editorTabs->setCurrentIndex(0);
    // Taken after the switch back to tab 0, because tableView follows the current tab.
    CleanTableView *a_view = w.tableView;
    a_view->setFocus();
    QLineEdit *editor = press_f2_on(a_view, 0, 0);
    QVERIFY(editor);
    QTest::keyClicks(editor, u"typed"_s);

    QTabBar *bar = w.editorTabs->tabBar();
    // A real click on the tab of b.txt, so that focus and mouse events come as they do for a user.
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(1).center());
    QCoreApplication::processEvents();

    // Written into its cell and closed, as tab switching does with editors, and without a word from Qt.
    QCOMPARE(w.editorTabs->currentIndex(), 1);
    QVERIFY(!a_view->is_editing());
    QVERIFY(a_view->_open_editors().isEmpty());
    // Read from the first view's own model, as the other tab is current by now.
    QCOMPARE(a_view->model()->index(0, 0).data().toString(), u"typed"_s);
}

void TestEditingInWindow::show_column_letters_at_once()
{
    EditorWindow &w = fixture_.make_window();
    CleanTableView *view = fixture_.open_table_for_editing(u"t.txt"_s, "id\tv\na\t1\n");
    QVERIFY(view);
    QHeaderView *header = view->horizontalHeader();
    // Looks for the badge's grey at one point of the header, 7 pixels into section 1 and 8 pixels
    // down. Each call grabs the header anew, so a toggle shows without waiting for a repaint.
    auto badge_shown = [header] {
        const QImage image = header->viewport()->grab().toImage();
        return image.pixelColor(header->sectionViewportPosition(1) + 4 + 3, 3 + 5) == QColor(230, 230, 230);
    };
    // The key is absent from the settings file: badges shown, as the ticked View entry says.
    QVERIFY(w.show_letters_action->isChecked());
    QVERIFY(badge_shown());

    w.show_letters_action->trigger(); // the first click takes them away
    QVERIFY(!badge_shown());
    w.show_letters_action->trigger();
    QVERIFY(badge_shown());
    w.show_letters_action->trigger();
    QVERIFY(!badge_shown());
}

void TestEditingInWindow::crosshair_settings_applied_data()
{
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<bool>("guides");
    QTest::addColumn<bool>("hover");
    QTest::addColumn<int>("width");
    QTest::newRow("defaults") << QByteArray(R"({"settings": {}})") << true << true << 1;
    // Thickness has an upper limit: 9 comes out as 6.
    QTest::newRow("thick, clamped") << QByteArray(R"({"settings": {"crosshair_thickness": 9}})") << true
                                    << true << 6;
    QTest::newRow("thickness 3 as text")
        << QByteArray(R"({"settings": {"crosshair_thickness": "3"}})") << true << true << 3;
    // The number 0 switches hover off just as false does the guides; the thickness is absent and
    // stays at 1.
    QTest::newRow("off") << QByteArray(
                                R"({"settings": {"crosshair_enabled": false, "crosshair_hover_enabled": 0}})")
                         << false << false << 1;
}

void TestEditingInWindow::crosshair_settings_applied()
{
    QFETCH(QByteArray, settings);
    QFETCH(bool, guides);
    QFETCH(bool, hover);
    QFETCH(int, width);

    write_bytes(fixture_.dir->file(u"config.json"_s), settings);
    fixture_.make_window();
    CleanTableView *view = fixture_.open_table_for_editing(u"t.txt"_s, "id\tv\na\t1\n");
    QVERIFY(view);

    QCOMPARE(view->crosshairGuidesEnabled(), guides);
    QCOMPARE(view->_hover_enabled, hover);
    QCOMPARE(view->_crosshair_width, width);
    for (QHeaderView *header : {view->horizontalHeader(), view->verticalHeader()}) {
        auto *custom = qobject_cast<CustomHeaderView *>(header);
        QCOMPARE(custom->_crosshair_border_width, width);
        QCOMPARE(custom->_show_crosshair_guides, guides);
    }
    auto *pane_header = qobject_cast<CustomHeaderView *>(view->frozen_column_view->horizontalHeader());
    // The pane's header keeps a width of 1 whatever the setting: with 9 in the file the grid's own
    // headers get 6. The guides switch does reach it.
    QCOMPARE(pane_header->_crosshair_border_width, 1);
    QCOMPARE(pane_header->_show_crosshair_guides, guides);
}

// Supplies main() with a QApplication; the moc include after it is needed because the Q_OBJECT
// class is defined in a source file.
QTEST_MAIN(TestEditingInWindow)
#include "tst_editing_in_window.moc"
