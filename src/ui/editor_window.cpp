// The window's construction, menus, settings, View toggles and closing.

#include "editor_window.h"

#include "column_descriptions.h"
#include "console.h"
#include "custom_widgets/clean_table_view.h"
#include "custom_widgets/custom_header_view.h"
#include "custom_widgets/overlay_table_view.h"
#include "dialog_prompter.h"
#include "recent_places.h"
#include "settings_dialog.h"
#include "settings_values.h"
#include "start_page.h"
#include "tables_search.h"

#include <QAction>
#include <QCloseEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeWidget>

using namespace Qt::StringLiterals;

const QStringList EDITOR_WIDGET_TYPES = {u"QComboBox"_s,      u"QLineEdit"_s, u"QSpinBox"_s,
                                         u"QDoubleSpinBox"_s, u"QDateEdit"_s, u"QTimeEdit"_s,
                                         u"QDateTimeEdit"_s};

// The order of the steps matters. setupUi comes first because it creates the tabs, tree and menu
// bar used below. The menus come before apply_initial_settings, which ticks actions that
// create_menus makes. The tab signals are connected after both, so nothing done to the tabs
// earlier reaches the tab slots while the window is half built.
EditorWindow::EditorWindow(QWidget *parent)
    : QMainWindow(parent), prompter_(std::make_unique<DialogPrompter>(this))
{
    setupUi(this);

    const ordered_json files = config_manager.get_setting(u"workspace_files"_s, ordered_json::array());
    // The stored value is not taken on faith: anything but an array leaves the list empty, and
    // entries that are not strings are passed over. For example, ["a.csv", 5, null] gives just
    // a.csv.
    if (files.is_array()) {
        for (const ordered_json &file : files) {
            if (file.is_string())
                workspace_files.append(QString::fromStdString(file.get<std::string>()));
        }
    }

    unique_column_values = load_unique_column_values();

    create_menus();
    _create_filter_bar();
    start_page_ = new StartPage(editorTabs);
    connect(start_page_, &StartPage::open_requested, this, &EditorWindow::open_file);
    connect(start_page_, &StartPage::place_chosen, this, &EditorWindow::open_recent);
    // The place is removed from the store first and the lists are filled again afterwards, so the
    // forgotten entry is gone from what the user sees at once.
    connect(start_page_, &StartPage::forget_requested, this, [this](const QString &path, bool folder) {
        forget_recent_place(config_manager, path, folder);
        _show_recent_places();
    });
    _show_recent_places();
    workspace_manager = std::make_unique<WorkspaceManager>();
    apply_initial_settings();
    update_window_title();

    connect(editorTabs, &QTabWidget::currentChanged, this, &EditorWindow::on_tab_changed);
    connect(editorTabs, &QTabWidget::tabCloseRequested, this, &EditorWindow::on_tab_close);
    connect(editorTabs->tabBar(), &QTabBar::tabBarClicked, this, &EditorWindow::on_tab_bar_clicked);

    populate_workspace_tree();
    connect(workspaceTree, &QTreeWidget::itemActivated, this, &EditorWindow::load_workspace_item);
    // Both the tree and its viewport are filtered because Qt sends them different events: keys go
    // to the tree, while mouse and drag events go to the viewport inside it.
    workspaceTree->installEventFilter(this);
    workspaceTree->viewport()->installEventFilter(this);

    // DocumentManager::add hands this capacity to each new document's history, so it must be set
    // before the first table is opened. Documents that are already open keep the capacity they
    // were made with.
    documents_.undo_max_size = undo_max_size_from_setting(
        config_manager.get_setting(u"undo_stack_max_size"_s, default_undo_max_size));

    cell_status = new QLabel(this);
    cell_status->setObjectName(u"cellStatus"_s);
    selection_status = new QLabel(this);
    selection_status->setObjectName(u"selectionStatus"_s);
    // Labels added with addWidget can be covered by a temporary status message. The filter, sort
    // and modified labels are added as permanent widgets, so they stay in sight at the right while
    // a message shows.
    statusBar()->addWidget(cell_status);
    statusBar()->addWidget(selection_status);
    filter_status = new QLabel(this);
    filter_status->setObjectName(u"filterStatus"_s);
    sort_status = new QLabel(this);
    sort_status->setObjectName(u"sortStatus"_s);
    statusBar()->addPermanentWidget(filter_status);
    statusBar()->addPermanentWidget(sort_status);
    modified_status = new QLabel(this);
    modified_status->setObjectName(u"modifiedStatus"_s);
    statusBar()->addPermanentWidget(modified_status);
    // With a single shot and no delay, the timer fires once when control returns to the event
    // loop. However often it is started while one event is handled, the labels are worked out
    // once, from the final state.
    status_timer_.setSingleShot(true);
    status_timer_.setInterval(0);
    connect(&status_timer_, &QTimer::timeout, this, &EditorWindow::_update_status_bar);

    connect(&documents_, &DocumentManager::outside_changes_checked, this,
            &EditorWindow::outside_changes_checked);
    // Keeps the manager's list in tab order. With tabs A, B, C, dragging A to the end reports a
    // move from 0 to 2, and both orders become B, C, A.
    connect(editorTabs->tabBar(), &QTabBar::tabMoved, &documents_, &DocumentManager::move);

    setAcceptDrops(true);
}

EditorWindow::~EditorWindow()
{
    // The grids go while the window is whole: an editor still open writes its text on the way out, and
    // what that notifies must reach a whole window, not one its base classes are taking apart.
    disconnect(editorTabs, nullptr, this, nullptr);
    // With the tab widget's signals to the window already cut, taking the pages out below no
    // longer calls on_tab_changed or on_tab_close. Open editors are closed before their grids are
    // destroyed.
    _close_all_active_editors();
    // removeTab takes a page out of the tabs but does not delete it, hence the explicit delete.
    // Page 0 is taken each time because the others move down, and widget(0) gives null once no tab
    // is left, which ends the loop.
    while (QWidget *page = editorTabs->widget(0)) {
        editorTabs->removeTab(0);
        delete page;
    }
}

namespace {

// The platform's redo keys after its first (which the menu shows), and Ctrl+Y.
QList<QKeySequence> redo_keys()
{
    QList<QKeySequence> keys = QKeySequence::keyBindings(QKeySequence::Redo);
    if (!keys.isEmpty())
        keys.removeFirst();
    // Ctrl+Y is added only where it is neither the first redo key nor among the rest, so no key is
    // listed twice. Bindings of Ctrl+Y, Ctrl+Shift+Z give just Ctrl+Shift+Z; a lone Ctrl+Shift+Z
    // gives Ctrl+Y.
    if (const QKeySequence ctrl_y(u"Ctrl+Y"_s);
        QKeySequence(QKeySequence::Redo) != ctrl_y && !keys.contains(ctrl_y))
        keys.append(ctrl_y);
    return keys;
}

} // namespace

void EditorWindow::close_current_tab()
{
    // currentIndex is -1 when there are no tabs, and then nothing happens.
    if (const int index = editorTabs->currentIndex(); index >= 0)
        on_tab_close(index);
}

void EditorWindow::quit()
{
    // close sends a close event, which closeEvent may refuse, so the window can still be open when
    // this returns.
    close();
}

// The earlier prompter is destroyed here. The new one must not be null, since closeEvent and
// on_header_clicked use it unchecked. Its type matters too: show_settings treats a DialogPrompter
// differently from others.
void EditorWindow::set_prompter(std::unique_ptr<Prompter> prompter)
{
    prompter_ = std::move(prompter);
}

// Most menus are written as tables of entries that add_menu turns into actions. The View menu is
// built by hand because its toggles need checkable actions kept in members, and their slots take a
// bool, which the slot type in Entry cannot hold.
void EditorWindow::create_menus()
{
    struct Entry {
        QString text;
        QKeySequence shortcut;
        void (EditorWindow::*slot)();
        /** When set, the key works only while the keyboard focus is inside this widget. */
        QWidget *key_scope = nullptr;
        /** Keys that run the entry besides `shortcut` (which the menu shows). */
        QList<QKeySequence> more_keys = {};
    };
    auto add_menu = [this](const QString &title, const QList<Entry> &entries) {
        QMenu *menu = menubar->addMenu(title);
        for (const Entry &entry : entries) {
            // An empty text stands for a separator. Its slot is null, so it must be dealt with
            // before the connect below.
            if (entry.text.isEmpty()) {
                menu->addSeparator();
                continue;
            }
            auto *action = new QAction(entry.text, this);
            action->setShortcuts(QList<QKeySequence>{entry.shortcut} + entry.more_keys);
            if (entry.key_scope) {
                // This context looks at the widgets an action has been added to, so the action
                // must join key_scope as well as the menu; in the menu alone its key would not
                // work from that widget. Choosing the entry with the mouse works wherever the
                // focus is.
                action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
                entry.key_scope->addAction(action);
            }
            connect(action, &QAction::triggered, this, entry.slot);
            menu->addAction(action);
        }
        return menu;
    };
    const Entry separator{QString(), QKeySequence(), nullptr};

    QMenu *file_menu = add_menu(
        u"&File"_s, {
                        {u"&Open..."_s, QKeySequence::Open, &EditorWindow::open_file},
                        {u"Open &Bound File..."_s, QKeySequence(u"Ctrl+B"_s), &EditorWindow::open_bound_file},
                        {u"&Save"_s, QKeySequence::Save, &EditorWindow::save_file},
                        // Ctrl+Shift+S is also Save Workspace's key: Save As takes it in the grids, Save
                        // Workspace in the panel, so that the key is never ambiguous.
                        {u"Save &As..."_s, QKeySequence::SaveAs, &EditorWindow::save_file_as, editorTabs},
                        {u"Save A&ll"_s, QKeySequence(u"Ctrl+Alt+S"_s), &EditorWindow::save_all},
                        separator,
                        {u"&Review Changes…"_s, QKeySequence(), &EditorWindow::review_changes},
                        {u"Compare with Bac&kup…"_s, QKeySequence(), &EditorWindow::compare_with_backup},
                        separator,
                        // Both go through the unsaved-changes questions, like the tab's close button and the
                        // window's.
                        {u"&Close Tab"_s, QKeySequence(u"Ctrl+W"_s), &EditorWindow::close_current_tab},
                        {u"&Quit"_s, QKeySequence(u"Ctrl+Q"_s), &EditorWindow::quit},
                    });
    // Open Recent follows Open Bound File; its entries are listed afresh each time it opens.
    recent_menu_ = new QMenu(u"Open &Recent"_s, file_menu);
    recent_menu_->setObjectName(u"recentMenu"_s);
    // Menus do not show the tool tips of their entries unless told to.
    recent_menu_->setToolTipsVisible(true);
    connect(recent_menu_, &QMenu::aboutToShow, this, &EditorWindow::_show_recent_places);
    // Position 2 is Save at this point, after Open at 0 and Open Bound File at 1, and insertMenu
    // places the submenu before it. Adding or removing an entry above Save means changing this
    // number.
    file_menu->insertMenu(file_menu->actions().at(2), recent_menu_);
    add_menu(u"&Edit"_s,
             {
                 {u"&Undo"_s, QKeySequence::Undo, &EditorWindow::undo},
                 // Ctrl+Y as well, wherever the platform's redo key is another.
                 {u"&Redo"_s, QKeySequence::Redo, &EditorWindow::redo, nullptr, redo_keys()},
                 separator,
                 {u"&Find && Replace..."_s, QKeySequence::Find, &EditorWindow::show_search_replace},
                 // Ctrl+Shift+F is Filter Rows.
                 {u"Find in &Tables…"_s, QKeySequence(u"Ctrl+Alt+F"_s), &EditorWindow::find_in_tables},
                 {u"Check for Pro&blems"_s, QKeySequence(u"Ctrl+Alt+P"_s), &EditorWindow::show_problems},
                 separator,
                 {u"&Copy"_s, QKeySequence::Copy, &EditorWindow::copy_selection},
                 {u"Cu&t"_s, QKeySequence::Cut, &EditorWindow::cut_selection},
                 {u"&Paste"_s, QKeySequence::Paste, &EditorWindow::paste_selection},
                 separator,
                 // Del clears cells in the grid and removes entries in the panel: each entry's key works
                 // where its target has the focus, so the shared key is never ambiguous.
                 {u"&Clear Contents"_s, QKeySequence::Delete, &EditorWindow::clear_selection, editorTabs},
                 {u"Select &All"_s, QKeySequence::SelectAll, &EditorWindow::select_all},
             });

    QMenu *view_menu = menubar->addMenu(u"&View"_s);
    freeze_col_action = new QAction(u"Freeze First Column"_s, this);
    freeze_col_action->setCheckable(true);
    freeze_col_action->setChecked(false);
    // The triggered signal comes when the user picks the entry, not when code calls setChecked. So
    // ticking the action from a stored setting, or unticking it in toggle_freeze_first_column,
    // neither calls the slot again nor writes the setting. With toggled it would do both.
    connect(freeze_col_action, &QAction::triggered, this, &EditorWindow::toggle_freeze_first_column);
    view_menu->addAction(freeze_col_action);

    show_letters_action = new QAction(u"Show Column Letters (A, B, C)"_s, this);
    show_letters_action->setCheckable(true);
    show_letters_action->setChecked(
        setting_truth(config_manager.get_setting(u"show_column_letters_enabled"_s, true)));
    connect(show_letters_action, &QAction::triggered, this, &EditorWindow::toggle_show_column_letters);
    view_menu->addAction(show_letters_action);

    view_menu->addSeparator();
    auto *go_to_column_action = new QAction(u"Go to &Column…"_s, this);
    go_to_column_action->setShortcut(QKeySequence(u"Ctrl+G"_s));
    connect(go_to_column_action, &QAction::triggered, this, &EditorWindow::show_go_to_column);
    view_menu->addAction(go_to_column_action);
    auto *go_to_row_action = new QAction(u"Go to &Row…"_s, this);
    go_to_row_action->setShortcut(QKeySequence(u"Ctrl+Shift+G"_s));
    connect(go_to_row_action, &QAction::triggered, this, &EditorWindow::show_go_to_row);
    view_menu->addAction(go_to_row_action);
    view_menu->addSeparator();
    auto *hide_column_action = new QAction(u"&Hide Column"_s, this);
    connect(hide_column_action, &QAction::triggered, this, &EditorWindow::hide_current_column);
    view_menu->addAction(hide_column_action);
    auto *show_all_action = new QAction(u"&Show All Columns"_s, this);
    connect(show_all_action, &QAction::triggered, this, &EditorWindow::show_all_columns);
    view_menu->addAction(show_all_action);

    // The view's rows: which ones show and in what order; the file keeps its own order.
    view_menu->addSeparator();
    auto *filter_action = new QAction(u"Filter Rows…"_s, this);
    filter_action->setShortcut(QKeySequence(u"Ctrl+Shift+F"_s));
    connect(filter_action, &QAction::triggered, this, &EditorWindow::filter_rows);
    view_menu->addAction(filter_action);
    auto *clear_filter_action = new QAction(u"Clear Filter"_s, this);
    connect(clear_filter_action, &QAction::triggered, this, &EditorWindow::clear_filter);
    view_menu->addAction(clear_filter_action);
    const std::initializer_list<std::pair<QString, void (EditorWindow::*)()>> sorts = {
        {u"Sort Ascending"_s, &EditorWindow::sort_ascending},
        {u"Sort Descending"_s, &EditorWindow::sort_descending},
        {u"Clear Sort"_s, &EditorWindow::clear_sort},
    };
    for (const auto &[text, slot] : sorts) {
        auto *action = new QAction(text, this);
        connect(action, &QAction::triggered, this, slot);
        view_menu->addAction(action);
    }

    add_menu(u"&Settings"_s, {{u"&Settings..."_s, QKeySequence(), &EditorWindow::show_settings}});
    add_menu(
        u"&Workspace"_s,
        {
            {u"&Save Workspace..."_s, QKeySequence(u"Ctrl+Shift+S"_s), &EditorWindow::action_save_workspace,
             workspaceTree},
            {u"&Load Workspace..."_s, QKeySequence(u"Ctrl+Shift+O"_s), &EditorWindow::action_load_workspace},
            {u"&Delete Workspace..."_s, QKeySequence(), &EditorWindow::action_delete_workspace},
            separator,
            {u"&Add File to Panel..."_s, QKeySequence(u"Ctrl+Shift+A"_s),
             &EditorWindow::add_file_to_workspace_panel},
            {u"&Remove Selected from Panel"_s, QKeySequence(u"Del"_s),
             &EditorWindow::remove_selected_from_workspace_panel, workspaceTree},
        });
}

bool EditorWindow::_is_debug_enabled()
{
    // The setting is looked up on each call rather than remembered, so a change counts from the
    // next message on. Debug output is off when nothing is stored.
    return setting_truth(config_manager.get_setting(u"debug_mode_enabled"_s, false));
}

// Joins the values with spaces after the tag: "open" and "a.csv" print as "[DEBUG] open a.csv".
// The caller builds the values even when debugging is off, so they should be cheap to make.
void EditorWindow::debug_print(const QStringList &values)
{
    if (_is_debug_enabled())
        print_line((QStringList{u"[DEBUG]"_s} + values).join(u' '));
}

// Copies the stored view settings to the grid that tableView gives. It runs at construction and
// again after the settings dialog is accepted, so each step must be able to run repeatedly.
// Without a grid it returns at once and changes nothing, the menu ticks included.
void EditorWindow::apply_initial_settings()
{
    CleanTableView *view = tableView;
    if (!view)
        return;

    const bool frozen = setting_truth(config_manager.get_setting(u"freeze_first_column_enabled"_s, false));
    // Ticking the action does not run its slot, so the grid is told separately on the next line.
    // The two must be given the same value, or the menu would show a state the grid is not in.
    freeze_col_action->setChecked(frozen);
    view->set_first_column_frozen(frozen);

    view->setCrosshairGuidesEnabled(setting_truth(config_manager.get_setting(u"crosshair_enabled"_s, true)));
    view->setCrosshairHoverEnabled(
        setting_truth(config_manager.get_setting(u"crosshair_hover_enabled"_s, true)));
    // The stored thickness is held between 1 and 6, with 1 when none is stored. The same number
    // then goes to the grid and its headers, so that the guide lines keep one width where they
    // meet.
    const int thickness =
        setting_as_clamped_int(config_manager.get_setting(u"crosshair_thickness"_s, 1), 1, 1, 6);
    view->setCrosshairWidth(thickness);
    // The first-column pane's header keeps its 1-pixel band outline.
    for (QHeaderView *header : {view->horizontalHeader(), view->verticalHeader()}) {
        // Only a CustomHeaderView knows the crosshair style; a header of another class is left as
        // it is.
        if (auto *custom = qobject_cast<CustomHeaderView *>(header))
            custom->setCrosshairStyle(std::nullopt, std::nullopt, thickness);
    }

    show_letters_action->setChecked(
        setting_truth(config_manager.get_setting(u"show_column_letters_enabled"_s, true)));
    _repaint_column_headers();

    // The minimum is held between 10 and 1000, with 40 when none is stored. The grid and its
    // frozen row pane get the same value, so that a column cannot be squeezed narrower in one than
    // in the other and fall out of line.
    const int min_section =
        setting_as_clamped_int(config_manager.get_setting(u"header_min_section_size"_s, 40), 40, 10, 1000);
    view->horizontalHeader()->setMinimumSectionSize(min_section);
    view->frozen_row_view->horizontalHeader()->setMinimumSectionSize(min_section);
}

void EditorWindow::toggle_freeze_first_column(bool frozen)
{
    CleanTableView *view = tableView;
    // Qt has already flipped the tick by the time this slot runs. With no table, no columns or no
    // grid there is nothing to freeze, so the tick is taken back and the stored setting stays as
    // it was.
    if (!data_frame || data_frame->column_count() == 0 || !view) {
        freeze_col_action->setChecked(false);
        return;
    }
    view->set_first_column_frozen(frozen);
    config_manager.set_setting(u"freeze_first_column_enabled"_s, frozen);
    print_line(frozen ? u"Freeze first column enabled."_s : u"Freeze first column disabled."_s);
}

void EditorWindow::toggle_show_column_letters(bool enabled)
{
    // No header is given the new value. It is only stored, and the repaint makes the headers look
    // it up again.
    config_manager.set_setting(u"show_column_letters_enabled"_s, enabled);
    _repaint_column_headers();
}

void EditorWindow::_repaint_column_headers()
{
    // The headers read the letters setting while painting.
    if (CleanTableView *view = tableView) {
        // A header draws its sections on its viewport, so that is the widget to update. The frozen
        // column pane has a horizontal header of its own, which would otherwise keep the old look
        // above the first column.
        view->horizontalHeader()->viewport()->update();
        view->frozen_column_view->horizontalHeader()->viewport()->update();
    }
}

// Collects the changed documents in tab order, asks about all of them in one question, and closes
// only if the answer allows it and every save asked for succeeds. Each refusal ignores the event
// and returns early, so the window stays open and the workspace list is not written.
void EditorWindow::closeEvent(QCloseEvent *event)
{
    // Text still in an editor is an unsaved change like any other.
    _close_all_active_editors();
    QStringList modified;
    for (int index = 0; index < editorTabs->count(); ++index) {
        const Document *document = documents_.document_for_view(_view_at(index));
        // A tab without a grid of an open document has nothing to save.
        if (!document)
            continue;
        const QString path = document->path();
        // Must come before the is_modified check: a document whose file has gone counts as
        // unsaved, because the grid then holds the only copy, even if no cell was edited.
        _mark_if_file_missing(path);
        if (is_modified(path))
            modified.append(path);
    }
    if (!modified.isEmpty()) {
        QStringList names;
        for (const QString &path : std::as_const(modified))
            names.append(QFileInfo(path).fileName());
        // One file is named within the sentence; several are listed one to a line. The prompter is
        // also told whether there is more than one.
        const QString text =
            modified.size() == 1
                ? u"“%1” has unsaved changes.\n\nSave them before quitting?"_s.arg(names.first())
                : u"These files have unsaved changes:\n\n%1\n\nSave them before quitting?"_s.arg(
                      names.join(u'\n'));
        // Reviewing the changes leads back to the question.
        Prompter::UnsavedAnswer answer = Prompter::UnsavedAnswer::Review;
        // Each review answer goes through all the listed documents and then puts the same question
        // again, so the loop ends only with save, discard or cancel.
        while ((answer = prompter_->ask_unsaved_changes(u"Unsaved Changes"_s, text, modified.size() > 1)) ==
               Prompter::UnsavedAnswer::Review) {
            for (const QString &path : std::as_const(modified))
                _review_document(path);
        }
        switch (answer) {
        case Prompter::UnsavedAnswer::Save:
            for (const QString &path : std::as_const(modified)) {
                // The first save that does not succeed stops the closing. If the second of three
                // fails, the first stays saved, the third is not tried, and the window remains
                // open with its tables.
                if (!_save_document(path)) {
                    event->ignore();
                    return;
                }
            }
            break;
        case Prompter::UnsavedAnswer::Discard:
            break;
        case Prompter::UnsavedAnswer::Cancel:
        // The loop above does not let this answer through. It shares the cancel branch, so even
        // then the window would stay open and nothing would be lost.
        case Prompter::UnsavedAnswer::Review:
            event->ignore();
            return;
        }
    }
    // The file in the current tab joins the panel's list at the end, unless its document_path form
    // is there already, so closing repeatedly with the same file does not pile up entries.
    if (current_file_path) {
        const QString path = document_path(*current_file_path);
        if (!workspace_files.contains(path))
            workspace_files.append(path);
    }
    // Written only once closing is certain, before the base class handles the event.
    _persist_workspace_files();
    QMainWindow::closeEvent(event);
}

void EditorWindow::show_settings()
{
    // A new dialog each time, so it shows what the store holds now. The real dialogs' colour chooser
    // opens over the settings dialog; a scripted prompter answers for it as for the window.
    Prompter *dialog_prompter = dynamic_cast<DialogPrompter *>(prompter_.get()) ? nullptr : prompter_.get();
    // The dialog only borrows the prompter, which the window goes on owning while exec runs. A
    // null pointer tells it to use its own dialogs.
    SettingsDialog dialog(this, dialog_prompter);
    // A dismissed dialog leaves the grid untouched.
    if (dialog.exec() == QDialog::Accepted)
        apply_initial_settings();
}

void EditorWindow::on_header_clicked(int logical_index)
{
    // Help needs a table and the path of its file. The index is checked against the table because
    // a header may report -1 or a section the table does not have.
    if (!data_frame || !current_file_path || logical_index < 0 || logical_index >= data_frame->column_count())
        return;
    const QString name = data_frame->column_name(logical_index);
    // The binding is optional, so it is passed as a pointer that is null for a file opened without
    // one.
    const QString description =
        column_help_description(current_binding ? &*current_binding : nullptr, *current_file_path, name);
    // The name comes from the table file and shows as it stands; descriptions are the metadata's own
    // rich text, so their markup takes effect.
    prompter_->inform_rich(u"Column Help: "_s + name,
                           u"<b>%1</b><br><br>%2"_s.arg(name.toHtmlEscaped(), description));
}
