// The main window driven as a user would: menus, the Open dialog, drops, tabs and the panel.

#include "custom_widgets/clean_table_view.h"
#include "custom_widgets/overlay_table_view.h"
#include "editor_window.h"
#include "json_text.h"
#include "scripted_prompter.h"
#include "table_model.h"
#include "test_support.h"

#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QScrollBar>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTreeWidget>
#include <QtTest>

using namespace Qt::StringLiterals;

// Builds a fresh EditorWindow per test in a scratch working directory and compares tabs, panel,
// title, printed lines and the stored config.json with what a user's action should leave. Dialogs
// never open: a ScriptedPrompter returns answers queued beforehand and records what was asked.
// make_window() therefore comes first, answers are queued next, and the action follows. A test
// that needs certain settings writes config.json before make_window(). Free helpers read the
// window's state, and send_drop() plays a file drag.
class TestEditorWindow : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void construction();
    void menus_data();
    void menus();
    void opens_three_files_from_the_dialog();
    void shows_cell_texts_and_header_tooltips();
    void reopening_brings_the_tab_forward_with_its_edits();
    void failing_file_changes_nothing();
    void drops_on_the_window();
    void drops_on_the_panel();
    void panel_lists_each_file_once_in_sorted_order();
    void workspace_files_setting_that_is_not_a_list();
    void view_toggles_store_their_settings();
    void closing_tabs();
    void closing_the_window_stores_the_panel_list();
    void frozen_column_pane_on_screen();
    void keyboard_and_mouse_end_to_end();
    void table_state_round_trip();

private:
    EditorWindow *make_window();
    // Writes a file into the scratch directory and returns its path, ready for loading.
    QString table(const QString &name, const QByteArray &bytes) { return dir_->write(name, bytes); }
    ordered_json stored_settings() const;

    std::unique_ptr<ScratchDir> dir_;
    // The working directory of the process, which init() changes and cleanup() has to put back.
    QString previous_dir_;
    std::unique_ptr<EditorWindow> window_;
    // Not owned: the prompter belongs to window_. Null until make_window() has run, and not to be
    // used once window_ is reset.
    ScriptedPrompter *prompter_ = nullptr;
};

namespace {

QStringList tab_texts(const EditorWindow &w)
{
    QStringList texts;
    for (int i = 0; i < w.editorTabs->count(); ++i)
        texts.append(w.editorTabs->tabText(i));
    return texts;
}

// The file names in the order the panel shows them, which is not the order in which they were
// added.
QStringList panel_texts(const EditorWindow &w)
{
    QStringList texts;
    for (int i = 0; i < w.workspaceTree->topLevelItemCount(); ++i)
        texts.append(w.workspaceTree->topLevelItem(i)->text(0));
    return texts;
}

// The model of the current tab's grid. Ask again after a tab change rather than keeping the
// pointer.
TableModel *model_of(const EditorWindow &w)
{
    return w.grid_model();
}

QString cell_of(const QAbstractItemModel *model, int row, int col)
{
    return model->index(row, col).data().toString();
}

/** Paints the cells it is installed for with a red background. */
class RedCells : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        // The base call comes first because it fills the option from the index, background
        // included, and would overwrite a brush set earlier.
        QStyledItemDelegate::initStyleOption(option, index);
        option->backgroundBrush = QColor(200, 0, 0);
    }
};

// Sends a drag enter and then a drop, both handled before the call returns, so the local mime data
// lives long enough. The drop goes out even when the enter was refused; a test can thus show that
// a refused file does nothing when it arrives all the same.
void send_drop(QWidget *target, const QStringList &paths, bool *accepted_enter = nullptr)
{
    QMimeData data;
    QList<QUrl> urls;
    for (const QString &path : paths)
        urls.append(QUrl::fromLocalFile(path));
    data.setUrls(urls);
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    if (accepted_enter)
        *accepted_enter = enter.isAccepted();
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
}

} // namespace

void TestEditorWindow::init()
{
    fail_on_qt_warnings();
    // A new directory per test function and data row, so no config.json is left over from another
    // one.
    dir_ = std::make_unique<ScratchDir>();
    previous_dir_ = QDir::currentPath();
    QDir::setCurrent(dir_->path()); // config.json lives in the working directory
}

void TestEditorWindow::cleanup()
{
    // The window goes first, while the scratch directory is still current, so anything it writes
    // on the way out lands there. The process then steps out of the directory before dir_ is
    // released.
    window_.reset();
    QDir::setCurrent(previous_dir_);
    dir_.reset();
}

// Replaces window_ and prompter_ together, so answers can only be queued after this call. The
// constructor reads config.json from the working directory; a settings file written later would be
// missed.
EditorWindow *TestEditorWindow::make_window()
{
    window_ = std::make_unique<EditorWindow>();
    auto prompter = std::make_unique<ScriptedPrompter>();
    // Kept before the move, which leaves the unique_ptr empty.
    prompter_ = prompter.get();
    window_->set_prompter(std::move(prompter));
    // A known starting size; tests that need scroll bars shrink the window themselves.
    window_->setGeometry(100, 100, 1200, 800);
    return window_.get();
}

// Reads config.json anew on each call, so tests see what was written to disk and not what the
// window holds in memory. A missing file and a missing "settings" member both give an empty
// object, which lets callers look up keys without a check.
ordered_json TestEditorWindow::stored_settings() const
{
    const std::optional<ordered_json> config = read_json_file(dir_->file(u"config.json"_s));
    return config ? config->value("settings", ordered_json::object()) : ordered_json::object();
}

void TestEditorWindow::construction()
{
    EditorWindow &w = *make_window();
    QCOMPARE(w.windowTitle(), u"Morvane .txt Editor"_s);
    QCOMPARE(w.objectName(), u"MainWindow"_s);
    // Qualified because QMainWindow has a function of the same name.
    QCOMPARE(w.Ui_MainWindow::centralWidget->objectName(), u"centralWidget"_s);
    // QCOMPARE wants both sides of one type, hence the casts to QWidget.
    QCOMPARE(w.workspaceSplitter->widget(0), static_cast<QWidget *>(w.workspaceTree));
    QCOMPARE(w.workspaceSplitter->widget(1), static_cast<QWidget *>(w.editorTabs));
    QCOMPARE(w.workspaceTree->headerItem()->text(0), u"Workspace"_s);
    QVERIFY(!w.workspaceTree->rootIsDecorated());
    // The panel takes files dropped on it but starts no drags of its own.
    QCOMPARE(w.workspaceTree->dragDropMode(), QAbstractItemView::DropOnly);
    QVERIFY(w.editorTabs->tabsClosable());
    QVERIFY(w.editorTabs->isMovable());
    QVERIFY(w.acceptDrops());
    // Without a document all three are empty; closing the last tab must lead back to this state.
    QVERIFY(!w.data_frame);
    QVERIFY(!w.current_file_path);
    QVERIFY(!w.tableView);
    QVERIFY(w._tracking_changes);
    QVERIFY(!w.freeze_col_action->isChecked());
    QVERIFY(w.show_letters_action->isChecked()); // read default true while the setting is absent
    // Starting the program alone writes no settings file.
    QVERIFY(!QFile::exists(dir_->file(u"config.json"_s)));

    w.show();
    // The splitter has real sizes only after the window has been laid out on screen.
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    const QList<int> sizes = w.workspaceSplitter->sizes();
    QVERIFY(sizes[1] > sizes[0]); // the tabs take the extra width
}

// One row per menu, with its entries in order. Each is flattened to one string, so a changed text,
// shortcut, check mark or position shows up in a single comparison.
void TestEditorWindow::menus_data()
{
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QStringList>("entries"); // "text|shortcut|checkable", "-" for a separator
    // Standard keys differ between platforms: compare with what the platform binds them to.
    auto key = [](QKeySequence::StandardKey k) {
        // Portable text keeps key names independent of the user's language. A standard key the
        // platform leaves unbound gives an empty string, as does an action without a shortcut.
        return QKeySequence(k).toString(QKeySequence::PortableText);
    };
    // Builds the form that menus() makes from a real action: "Open &Bound File..." with Ctrl+B
    // becomes "Open &Bound File...|Ctrl+B|0".
    auto entry = [](const QString &text, const QString &shortcut, bool checkable = false) {
        return u"%1|%2|%3"_s.arg(text, shortcut, checkable ? u"1"_s : u"0"_s);
    };
    QTest::newRow("File") << u"&File"_s
                          << QStringList{entry(u"&Open..."_s, key(QKeySequence::Open)),
                                         entry(u"Open &Bound File..."_s, u"Ctrl+B"_s),
                                         entry(u"Open &Recent"_s, QString()),
                                         entry(u"&Save"_s, key(QKeySequence::Save)),
                                         entry(u"Save &As..."_s, key(QKeySequence::SaveAs)),
                                         entry(u"Save A&ll"_s, u"Ctrl+Alt+S"_s),
                                         u"-"_s,
                                         entry(u"&Review Changes…"_s, QString()),
                                         entry(u"Compare with Bac&kup…"_s, QString()),
                                         u"-"_s,
                                         entry(u"&Close Tab"_s, u"Ctrl+W"_s),
                                         entry(u"&Quit"_s, u"Ctrl+Q"_s)};
    // A single & marks the mnemonic letter and && stands for a visible ampersand, so the Find
    // entry reads "Find & Replace...".
    QTest::newRow("Edit") << u"&Edit"_s
                          << QStringList{entry(u"&Undo"_s, key(QKeySequence::Undo)),
                                         entry(u"&Redo"_s, key(QKeySequence::Redo)),
                                         u"-"_s,
                                         entry(u"&Find && Replace..."_s, key(QKeySequence::Find)),
                                         entry(u"Find in &Tables…"_s, u"Ctrl+Alt+F"_s),
                                         entry(u"Check for Pro&blems"_s, u"Ctrl+Alt+P"_s),
                                         u"-"_s,
                                         entry(u"&Copy"_s, key(QKeySequence::Copy)),
                                         entry(u"Cu&t"_s, key(QKeySequence::Cut)),
                                         entry(u"&Paste"_s, key(QKeySequence::Paste)),
                                         u"-"_s,
                                         entry(u"&Clear Contents"_s, key(QKeySequence::Delete)),
                                         entry(u"Select &All"_s, key(QKeySequence::SelectAll))};
    // The first two entries are the only checkable ones in the five menus.
    QTest::newRow("View") << u"&View"_s
                          << QStringList{entry(u"Freeze First Column"_s, QString(), true),
                                         entry(u"Show Column Letters (A, B, C)"_s, QString(), true),
                                         u"-"_s,
                                         entry(u"Go to &Column…"_s, u"Ctrl+G"_s),
                                         entry(u"Go to &Row…"_s, u"Ctrl+Shift+G"_s),
                                         u"-"_s,
                                         entry(u"&Hide Column"_s, QString()),
                                         entry(u"&Show All Columns"_s, QString()),
                                         u"-"_s,
                                         entry(u"Filter Rows…"_s, u"Ctrl+Shift+F"_s),
                                         entry(u"Clear Filter"_s, QString()),
                                         entry(u"Sort Ascending"_s, QString()),
                                         entry(u"Sort Descending"_s, QString()),
                                         entry(u"Clear Sort"_s, QString())};
    QTest::newRow("Settings") << u"&Settings"_s << QStringList{entry(u"&Settings..."_s, QString())};
    QTest::newRow("Workspace") << u"&Workspace"_s
                               << QStringList{entry(u"&Save Workspace..."_s, u"Ctrl+Shift+S"_s),
                                              entry(u"&Load Workspace..."_s, u"Ctrl+Shift+O"_s),
                                              entry(u"&Delete Workspace..."_s, QString()),
                                              u"-"_s,
                                              entry(u"&Add File to Panel..."_s, u"Ctrl+Shift+A"_s),
                                              entry(u"&Remove Selected from Panel"_s, u"Del"_s)};
}

void TestEditorWindow::menus()
{
    QFETCH(QString, menu);
    QFETCH(QStringList, entries);
    EditorWindow &w = *make_window();
    QStringList titles;
    QMenu *found = nullptr;
    for (QAction *action : w.menubar->actions()) {
        titles.append(action->text());
        if (action->text() == menu)
            found = action->menu();
    }
    // The titles are compared in each row, so a menu added or moved fails all five.
    QCOMPARE(titles, (QStringList{u"&File"_s, u"&Edit"_s, u"&View"_s, u"&Settings"_s, u"&Workspace"_s}));
    QVERIFY(found);
    QStringList actual;
    for (QAction *action : found->actions()) {
        // No table is open here, yet nothing is greyed out: the actions can be triggered without a
        // document.
        QVERIFY(action->isEnabled());
        actual.append(action->isSeparator()
                          ? u"-"_s
                          : u"%1|%2|%3"_s.arg(action->text(),
                                              action->shortcut().toString(QKeySequence::PortableText),
                                              action->isCheckable() ? u"1"_s : u"0"_s));
    }
    QCOMPARE(actual, entries);
}

void TestEditorWindow::opens_three_files_from_the_dialog()
{
    EditorWindow &w = *make_window();
    const QString a = table(u"Alpha.txt"_s, "id\tname\n1\tx\n");
    const QString b = table(u"beta.txt"_s, "id\n2\n");
    const QString c = table(u"Gamma.txt"_s, "id\n3\n");
    // One queued item is the answer to one dialog, here three paths at once.
    prompter_->open_files.enqueue({a, b, c});
    CapturedLines lines;
    w.open_file();

    QCOMPARE(prompter_->shown.first().summary(), u"open_file_names: Open .txt files | Text Files (*.txt)"_s);
    QCOMPARE(tab_texts(w), (QStringList{u"Alpha.txt"_s, u"beta.txt"_s, u"Gamma.txt"_s}));
    // Files open in the order chosen and the last becomes current.
    QCOMPARE(w.editorTabs->currentIndex(), 2);
    QCOMPARE(*w.current_file_path, c);
    QCOMPARE(w.windowTitle(), u"Morvane .txt Editor - Gamma.txt"_s);
    QCOMPARE(w.tableView->objectName(), u"tableView_Gamma.txt"_s);
    // Capitals sort before small letters, so "Gamma.txt" precedes "beta.txt".
    QCOMPARE(panel_texts(w), (QStringList{u"Alpha.txt"_s, u"Gamma.txt"_s, u"beta.txt"_s}));
    QVERIFY(w.data_frame);
    QVERIFY(w.data_frame == w._file_data_cache().value(c)); // one object, not a copy
    // The setting keeps the order in which the files were added; only the panel sorts.
    QCOMPARE(stored_settings()["workspace_files"],
             (ordered_json{a.toStdString(), b.toStdString(), c.toStdString()}));

    const QStringList expected_block{u"Auto-detection results:"_s,
                                     u"  File: Gamma.txt"_s,
                                     u"  Type: unknown (confidence: none)"_s,
                                     u"  Encoding: windows-1252"_s,
                                     u"File loaded successfully! Type: unknown, Encoding: windows-1252"_s,
                                     u"Data displayed in table."_s};
    // Each file prints its own report. The last six lines belong to Gamma.txt, so the block is cut
    // from the end.
    QCOMPARE(lines.lines().mid(lines.lines().size() - expected_block.size()), expected_block);
    QVERIFY(prompter_->shown.size() == 1); // no error box
}

void TestEditorWindow::shows_cell_texts_and_header_tooltips()
{
    EditorWindow &w = *make_window();
    QByteArray header;
    // With 28 columns the letters run past Z: index 25 is Z, 26 is AA and 27 is AB.
    for (int c = 0; c < 28; ++c)
        header += (c ? "\t" : "") + QByteArray("c") + QByteArray::number(c);
    // 27 tabs after the first value make 28 fields, so both rows match the header and all cells
    // but the first are empty.
    const QString path =
        table(u"t.txt"_s, header + "\n01" + QByteArray(27, '\t') + "\n2.50" + QByteArray(27, '\t') + "\n");
    w._load_file_path(path);
    TableModel *model = model_of(w);
    QVERIFY(model);
    QCOMPARE(model->rowCount(), 2);
    QCOMPARE(model->columnCount(), 28);
    QCOMPARE(cell_of(model, 0, 0), u"1"_s); // a real column: 1.0 shows as "1"
    // The cell shows the number, not the text of the file: "2.50" loses its last zero.
    QCOMPARE(cell_of(model, 1, 0), u"2.5"_s);
    // An empty field shows as empty text and not as a zero.
    QCOMPARE(cell_of(model, 1, 27), QString());
    QCOMPARE(model->headerData(0, Qt::Horizontal, Qt::ToolTipRole).toString(), u"A: c0"_s);
    QCOMPARE(model->headerData(27, Qt::Horizontal, Qt::ToolTipRole).toString(), u"AB: c27"_s);
    QVERIFY(model->flags(model->index(0, 0)).testFlag(Qt::ItemIsEditable));
}

void TestEditorWindow::reopening_brings_the_tab_forward_with_its_edits()
{
    EditorWindow &w = *make_window();
    const QString a = table(u"a.txt"_s, "id\n1\n");
    const QString b = table(u"b.txt"_s, "id\n2\n");
    w._load_file_path(a);
    // Changed in memory only; the file still holds "1", so a grid filled again from disk would
    // lose "edited".
    model_of(w)->setData(model_of(w)->index(0, 0), u"edited"_s);
    // Kept to compare identity later: the tab must come back with the same table object, not an
    // equal one.
    const std::shared_ptr<TableData> a_table = w.data_frame;
    w._load_file_path(b);
    QCOMPARE(w.editorTabs->currentIndex(), 1);

    CapturedLines lines;
    w._load_file_path(dir_->path() + u"/./a.txt"_s); // the same file by another spelling
    QCOMPARE(w.editorTabs->count(), 2);
    QCOMPARE(w.editorTabs->currentIndex(), 0);
    // The path stays as first opened; the other spelling does not replace it.
    QCOMPARE(*w.current_file_path, a);
    QCOMPARE(cell_of(model_of(w), 0, 0), u"edited"_s);
    QVERIFY(w.data_frame == a_table);
    QVERIFY(lines.lines().contains(u"Auto-detection results:"_s));   // read and reported again
    QVERIFY(!lines.lines().contains(u"Data displayed in table."_s)); // but not shown anew
}

void TestEditorWindow::failing_file_changes_nothing()
{
    EditorWindow &w = *make_window();
    const QString good = table(u"good.txt"_s, "id\n1\n");
    // The last line has three fields under a header of two, which makes the load fail.
    const QString bad = table(u"bad.txt"_s, "a\tb\n1\t2\n3\t4\t5\n");
    w._load_file_path(good);
    // Copies of the state before the failure, for comparison after it.
    const auto cache_before = w._file_data_cache();
    const QStringList panel_before = panel_texts(w);

    CapturedLines lines;
    send_drop(&w, {bad});
    QCOMPARE(prompter_->summaries(), QStringList{u"warn: Load Error | Failed to load file!"_s});
    QCOMPARE(lines.lines().last(), u"An error occurred: line 3 has 3 fields, but the header line has 2"_s);
    QCOMPARE(tab_texts(w), QStringList{u"good.txt"_s});
    QCOMPARE(*w.current_file_path, good);
    QCOMPARE(w._file_data_cache().keys(), cache_before.keys());
    QCOMPARE(panel_texts(w), panel_before); // a dropped file that fails is not listed

    // The same file again, now through the dialog, where the panel behaves differently.
    prompter_->open_files.enqueue({bad});
    w.open_file();
    QCOMPARE(prompter_->shown.last().summary(), u"warn: Load Error | Failed to load file!"_s);
    QVERIFY(panel_texts(w).contains(u"bad.txt"_s)); // a file chosen in the dialog is listed all the same
    QCOMPARE(tab_texts(w), QStringList{u"good.txt"_s});
}

void TestEditorWindow::drops_on_the_window()
{
    EditorWindow &w = *make_window();
    // The extension in capitals counts as .txt all the same.
    const QString first = table(u"LEVELS.TXT"_s, "id\n1\n");
    const QString second = table(u"second.txt"_s, "id\n2\n");
    const QString other = table(u"notes.csv"_s, "id\n3\n");

    // Starts as true so that the false checked below can only come from the refused enter.
    bool accepted = true;
    send_drop(&w, {other}, &accepted);
    QVERIFY(!accepted);
    // send_drop() delivered the drop in spite of the refusal, and still no tab opened.
    QCOMPARE(w.editorTabs->count(), 0);

    send_drop(&w, {other, first, second}, &accepted);
    // One table file among the paths is enough for the drag to be accepted; the .csv is passed
    // over.
    QVERIFY(accepted);
    QCOMPARE(tab_texts(w), QStringList{u"LEVELS.TXT"_s}); // only the first table file of a drop opens
    // second.txt is neither opened nor listed.
    QCOMPARE(panel_texts(w), QStringList{u"LEVELS.TXT"_s});
}

void TestEditorWindow::drops_on_the_panel()
{
    EditorWindow &w = *make_window();
    const QString a = table(u"a.txt"_s, "id\n1\n");
    const QString b = table(u"b.TXT"_s, "id\n2\n");
    bool accepted = false;
    // An item view gets its drag and drop events through its viewport, so that is the target.
    send_drop(w.workspaceTree->viewport(), {a, b}, &accepted);
    QVERIFY(accepted);
    QCOMPARE(panel_texts(w), (QStringList{u"a.txt"_s, u"b.TXT"_s}));
    QCOMPARE(w.editorTabs->count(), 0); // listed, not opened
    // Stored at once, without waiting for the window to close.
    QCOMPARE(stored_settings()["workspace_files"], (ordered_json{a.toStdString(), b.toStdString()}));
}

void TestEditorWindow::panel_lists_each_file_once_in_sorted_order()
{
    // Six entries give four items. The empty one is dropped, and "B.TXT" counts as "b.txt" again,
    // of which the first spelling stays. The two a.txt lie in different directories and both
    // remain. None of the files exists, so the panel lists paths without looking for them.
    write_bytes(
        dir_->file(u"config.json"_s),
        u"{\"settings\": {\"workspace_files\": [\"%1/b.txt\", \"\", \"%1/Z.txt\", \"%1/B.TXT\", \"%1/a.txt\", \"%1/sub/a.txt\"]}}"_s
            .arg(dir_->path())
            .toUtf8());
    EditorWindow &w = *make_window();
    // Sorted by name with capitals first, which puts "Z.txt" ahead of "a.txt".
    QCOMPARE(panel_texts(w), (QStringList{u"Z.txt"_s, u"a.txt"_s, u"a.txt"_s, u"b.txt"_s}));
    // The item shows the bare name and carries the full path as user data, which is what tells the
    // two a.txt apart.
    QCOMPARE(w.workspaceTree->topLevelItem(3)->data(0, Qt::UserRole).toString(), dir_->file(u"b.txt"_s));
}

void TestEditorWindow::workspace_files_setting_that_is_not_a_list()
{
    // A plain string is not taken as a list of one path: the panel stays empty and the window
    // still starts.
    write_bytes(dir_->file(u"config.json"_s), "{\"settings\": {\"workspace_files\": \"/tmp/a.txt\"}}");
    EditorWindow &w = *make_window();
    QVERIFY(w.workspace_files.isEmpty());
    QCOMPARE(w.workspaceTree->topLevelItemCount(), 0);
}

void TestEditorWindow::view_toggles_store_their_settings()
{
    EditorWindow &w = *make_window();
    CapturedLines lines;
    // Without a table the trigger has to undo its own check mark and must neither print nor store
    // anything.
    w.freeze_col_action->trigger();
    QVERIFY(!w.freeze_col_action->isChecked()); // nothing to freeze
    QVERIFY(lines.lines().isEmpty());
    QVERIFY(!stored_settings().contains("freeze_first_column_enabled"));

    w._load_file_path(table(u"t.txt"_s, "id\tname\n1\tx\n"));
    lines.clear();
    w.freeze_col_action->trigger();
    QVERIFY(w.freeze_col_action->isChecked());
    // isVisibleTo() asks whether the pane would show if the view did; the window itself is never
    // shown in this test.
    QVERIFY(w.tableView->frozen_column_view->isVisibleTo(w.tableView));
    QCOMPARE(lines.lines(), QStringList{u"Freeze first column enabled."_s});
    QCOMPARE(stored_settings()["freeze_first_column_enabled"], ordered_json(true));

    w.show_letters_action->trigger();
    // The setting counts as true while it is absent, so the first click stores false.
    QCOMPARE(stored_settings()["show_column_letters_enabled"], ordered_json(false));

    // Another document follows the setting when it is shown.
    w._load_file_path(table(u"u.txt"_s, "id\n1\n"));
    QVERIFY(w.tableView->frozen_column_view->isVisibleTo(w.tableView));
    QVERIFY(w.freeze_col_action->isChecked());
}

void TestEditorWindow::closing_tabs()
{
    EditorWindow &w = *make_window();
    const QString a = table(u"a.txt"_s, "id\n1\n");
    const QString b = table(u"b.txt"_s, "id\n2\n");
    const QString c = table(u"c.txt"_s, "id\n3\n");
    for (const QString &path : {a, b, c})
        w._load_file_path(path);

    // A modified tab that is not current: saved when the question is answered so, the current
    // document stays.
    w.editorTabs->setCurrentIndex(0);
    CleanTableView *b_view = w._view_at(1);
    // Edited through its own model while a.txt stays current, so the tab is modified without being
    // brought forward.
    b_view->model()->setData(b_view->model()->index(0, 0), u"changed"_s);
    prompter_->unsaved.enqueue(Prompter::UnsavedAnswer::Save);
    w.on_tab_close(1);
    QCOMPARE(*w.current_file_path, a);
    QFile saved(b);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    // The text comes from the tab being closed and not from the current one, and is written with
    // CRLF line ends.
    QCOMPARE(saved.readAll(), QByteArray("id\r\nchanged\r\n"));

    // The current tab of two: the neighbour becomes current.
    w.on_tab_close(0);
    QCOMPARE(*w.current_file_path, c);
    QCOMPARE(w.windowTitle(), u"Morvane .txt Editor - c.txt"_s);
    // The shared table has to change together with the path and the title, or later edits would go
    // to the closed document.
    QVERIFY(w.data_frame == w._file_data_cache().value(c));

    w.on_tab_close(0);
    QCOMPARE(w.windowTitle(), u"Morvane .txt Editor"_s);
    // Back to the state of a new window, with the file binding cleared too.
    QVERIFY(!w.tableView && !w.data_frame && !w.current_file_path && !w.current_binding);
    // Must behave as in a window that never had a table: the check mark does not stick.
    w.freeze_col_action->trigger();
    QVERIFY(!w.freeze_col_action->isChecked());
}

void TestEditorWindow::closing_the_window_stores_the_panel_list()
{
    EditorWindow &w = *make_window();
    const QString a = table(u"a.txt"_s, "id\n1\n");
    w._load_file_path(a);
    w.workspace_files.clear(); // as if the user had removed it from the panel
    w.close();
    // The list was emptied, but a.txt is still open: closing puts open documents back into what is
    // stored.
    QCOMPARE(stored_settings()["workspace_files"], ordered_json{a.toStdString()});
}

void TestEditorWindow::frozen_column_pane_on_screen()
{
    // 40 rows of 8 columns. At 120 pixels each the columns need 960, more than the 700 of the
    // window, so the grid scrolls both ways.
    QByteArray content = "name\tb\tc\td\te\tf\tg\th\n";
    for (int r = 0; r < 40; ++r)
        content += "row" + QByteArray::number(r) + "\t1\t2\t3\t4\t5\t6\t7\n";
    EditorWindow &w = *make_window();
    w.resize(700, 400);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w._load_file_path(table(u"t.txt"_s, content));
    CleanTableView *view = w.tableView;
    // Column 0's cells are painted red, in the grid and in the pane.
    auto *red = new RedCells(view);
    view->setItemDelegateForColumn(0, red);
    // The pane is a view of its own and needs the delegate set separately.
    view->frozen_column_view->setItemDelegateForColumn(0, red);
    for (int c = 0; c < 8; ++c)
        view->setColumnWidth(c, 120);
    w.freeze_col_action->trigger();
    view->horizontalScrollBar()->setValue(view->horizontalScrollBar()->maximum());
    view->verticalScrollBar()->setValue(10);
    // Lets pending layout and scroll updates finish before the picture is taken.
    QApplication::processEvents();

    const QImage image = view->grab().toImage();
    const QRect pane = view->frozen_column_view->geometry();
    QCOMPARE(pane.width(), view->columnWidth(0));
    // The pane starts where the cells do, to the right of the frame and the row header, so it
    // covers column 0 exactly.
    QCOMPARE(pane.left(), view->frameWidth() + view->verticalHeader()->width());
    // Column 0's red stays over the grid although the grid is scrolled to its far right...
    const QPoint inside = pane.center();
    QCOMPARE(image.pixelColor(inside), QColor(200, 0, 0));
    // ...while right of the pane the grid's own cells show.
    QVERIFY(image.pixelColor(pane.right() + 30, inside.y()) != QColor(200, 0, 0));
    // The pane scrolled with the grid: its top visible row is the grid's.
    QCOMPARE(view->frozen_column_view->rowAt(0), view->rowAt(0));
    // Without this, a grid that never scrolled would pass the comparison above with both at row 0.
    QVERIFY(view->rowAt(0) > 0);
}

// A user opens a table with the menu's shortcut, clicks a cell, presses Return and Ctrl+R.
void TestEditorWindow::keyboard_and_mouse_end_to_end()
{
    EditorWindow &w = *make_window();
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    prompter_->open_files.enqueue({table(u"t.txt"_s, "id\tname\n1\ta\n2\tb\n3\tc\n")});
    // Sent to the window and not to the action, so the shortcut itself is tested. The dialog is
    // answered from the queue, and the tab is there when the call returns.
    QTest::keyClick(&w, Qt::Key_O, Qt::ControlModifier);
    QCOMPARE(w.editorTabs->count(), 1);

    CleanTableView *view = w.tableView;
    const QRect cell = view->visualRect(view->model()->index(0, 1));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    QCOMPARE(view->currentIndex(), view->model()->index(0, 1));

    QTest::keyClick(view, Qt::Key_Return);
    // Return on a cell that is not being edited moves one row down and keeps the column.
    QCOMPARE(view->currentIndex(), view->model()->index(1, 1));
    // The selection moves along: the cell left behind is no longer part of it.
    QCOMPARE(view->selectionModel()->selectedIndexes(), QModelIndexList{view->model()->index(1, 1)});

    QTest::keyClick(view, Qt::Key_R, Qt::ControlModifier);
    // Three rows in the table make three selected cells, all in the column of the current cell.
    QCOMPARE(view->selectionModel()->selectedIndexes().size(), 3); // the whole column "name"
    for (const QModelIndex &index : view->selectionModel()->selectedIndexes())
        QCOMPARE(index.column(), 1);

    // A click on a column header selects that column.
    const int x = view->horizontalHeader()->sectionViewportPosition(0) + 5;
    QTest::mouseClick(view->horizontalHeader()->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(x, 5));
    for (int row = 0; row < 3; ++row)
        QVERIFY(view->selectionModel()->isSelected(view->model()->index(row, 0)));
}

void TestEditorWindow::table_state_round_trip()
{
    EditorWindow &w = *make_window();
    // Asking for the state with no table open is allowed and gives an empty object.
    QCOMPARE(w._capture_table_state(), ordered_json::object()); // no grid
    w.resize(500, 300);
    w.show();
    QByteArray content = "a\tb\tc\td\te\tf\n";
    // 60 rows in a window 300 pixels high, so making row 30 current scrolls the grid and gives a
    // position worth storing.
    for (int r = 0; r < 60; ++r)
        content += "1\t2\t3\t4\t5\t6\n";
    w._load_file_path(table(u"t.txt"_s, content));
    CleanTableView *view = w.tableView;
    for (int c = 0; c < 6; ++c)
        view->setColumnWidth(c, 90);
    // The odd one out, which splits the stored widths into two ranges.
    view->setColumnWidth(5, 40);
    view->setCurrentIndex(view->model()->index(30, 2));
    QApplication::processEvents();

    const ordered_json state = w._capture_table_state();
    // Neighbouring columns of equal width share a range and both ends are inclusive: 0 to 4 at 90,
    // then 5 to 5 at 40.
    QCOMPARE(
        state["column_widths"],
        ordered_json::parse(
            R"({"format":"compact","ranges":[{"width":90,"start":0,"end":4},{"width":40,"start":5,"end":5}]})"));
    QCOMPARE(state["current_index"], ordered_json::parse(R"({"row":30,"col":2})"));
    QVERIFY(state["v_scroll"].get<int>() > 0);
    // The 17 characters are the opening brace, the quoted name and the colon.
    QCOMPARE(QString::fromStdString(state.dump()).left(17), u"{\"column_widths\":"_s); // member order

    // Widths, scroll position and current cell are all changed, so the restore cannot pass by
    // doing nothing.
    for (int c = 0; c < 6; ++c)
        view->setColumnWidth(c, 60);
    view->scrollToTop();
    view->setCurrentIndex(view->model()->index(0, 0));
    w._restore_table_state(state);
    QCOMPARE(view->columnWidth(0), 90);
    QCOMPARE(view->columnWidth(5), 40);
    QCOMPARE(view->currentIndex(), view->model()->index(30, 2));
    // Capturing again covers the scroll position too, which has no check of its own after the
    // restore.
    QCOMPARE(w._capture_table_state(), state);

    // A row of -1 leaves the current cell alone; a cell beyond the table leaves none.
    w._restore_table_state(ordered_json::parse(R"({"current_index":{"row":-1,"col":0}})"));
    QCOMPARE(view->currentIndex(), view->model()->index(30, 2));
    // The table ends at row 59, so 99 names no cell.
    w._restore_table_state(ordered_json::parse(R"({"current_index":{"row":99,"col":0}})"));
    QVERIFY(!view->currentIndex().isValid());
}

QTEST_MAIN(TestEditorWindow)
#include "tst_editor_window.moc"
