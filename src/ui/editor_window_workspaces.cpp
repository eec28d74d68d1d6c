// The workspace panel (the remembered list of table files, opening them from the panel) and the named
// workspaces: snapshots of the window, its open tabs, the current file and their view states.

#include "editor_window.h"

#include "custom_widgets/clean_table_view.h"
#include "settings_values.h"
#include "workspace_manager.h"

#include <QFileInfo>
#include <QTabWidget>
#include <QTreeWidget>

#include <chrono>

using namespace Qt::StringLiterals;

namespace {

const QString workspace_title = u"Workspace"_s;

// A Base64 member of a snapshot; empty when it is missing or holds no text.
QByteArray decoded_member(const ordered_json &snapshot, const char *name)
{
    const auto found = snapshot.find(name);
    if (found == snapshot.end() || !found->is_string())
        return {};
    return QByteArray::fromBase64(QByteArray::fromStdString(found->get<std::string>()));
}

} // namespace

// Each item shows the bare file name but carries the absolute path under Qt::UserRole; removing
// and loading work from that path, not from the text. The old items are deleted by clear(), so
// pointers to them must not be kept across a call.
void EditorWindow::populate_workspace_tree()
{
    workspaceTree->clear();
    QSet<QString> taken;
    for (const QString &path : std::as_const(workspace_files)) {
        if (path.isEmpty())
            continue;
        const QString absolute = QFileInfo(path).absoluteFilePath();
        const QString key = absolute.toLower(); // letter-case variants share one entry, the first
        if (taken.contains(key))
            continue;
        taken.insert(key);
        auto *item = new QTreeWidgetItem(workspaceTree);
        item->setText(0, QFileInfo(absolute).fileName());
        item->setData(0, Qt::UserRole, absolute);
    }
    // The order is that of the shown names, whatever their folders; workspace_files keeps its own
    // order.
    workspaceTree->sortItems(0, Qt::AscendingOrder);
}

// Stores the list in its own order, not the sorted order of the tree, and includes entries the
// tree leaves out as empty or as letter-case variants.
void EditorWindow::_persist_workspace_files()
{
    ordered_json list = ordered_json::array();
    for (const QString &path : std::as_const(workspace_files))
        list.push_back(path.toStdString());
    config_manager.set_setting(u"workspace_files"_s, list);
}

void EditorWindow::add_file_to_workspace_panel()
{
    const QStringList chosen =
        prompter_->open_file_names(u"Add .txt files to Workspace"_s, u"Text Files (*.txt)"_s);
    if (chosen.isEmpty())
        return;
    // Listed, not opened.
    _append_to_workspace_files(chosen, true);
}

void EditorWindow::remove_selected_from_workspace_panel()
{
    const QList<QTreeWidgetItem *> selected = workspaceTree->selectedItems();
    if (selected.isEmpty())
        return;
    bool removed = false;
    for (QTreeWidgetItem *item : selected) {
        const QString stored = item->data(0, Qt::UserRole).toString();
        const QString absolute = stored.isEmpty() ? stored : QFileInfo(stored).absoluteFilePath();
        // removeOne stands left of ||, so it runs for every item. The other way round, the first
        // success would short-circuit the rest: of three selected files, one would leave the list
        // and three the tree.
        removed = workspace_files.removeOne(absolute) || removed;
        // Deleting an item takes it out of the tree. The loop runs over a separate list of
        // pointers, so this does not disturb it.
        delete item;
    }
    // Settings are written once after the loop, and not at all when no path left the list.
    if (removed)
        _persist_workspace_files();
}

// Tries the cheapest source first: a file that is already current needs nothing, a file in
// open_files() is shown from the table held in memory, and anything else is read from disk. The
// second parameter, the clicked column, plays no part.
void EditorWindow::load_workspace_item(QTreeWidgetItem *item, int)
{
    if (!item)
        return;
    const QString target = item->data(0, Qt::UserRole).toString();
    if (target.isEmpty())
        return;
    // This comes before the checks below, so a text still being typed is written even when the
    // item turns out to be the current file.
    _close_all_active_editors();
    // The current grid needs no copying into its cache entry first: the entry is the table the grid
    // shows, so it already holds every edit.
    const QString path = _open_document_path(target);
    if (current_file_path && document_path(*current_file_path) == path)
        return;

    if (open_files().contains(path)) {
        const DataFileBinding binding = open_files().value(path);
        // A closed document's entry is its grid's content at closing, unsaved edits included.
        const Document *open = documents_.document(path);
        // An open document gives its live table, so the edits in it carry on; a closed one gives
        // the table kept at closing. The file is read only when neither exists, as reading it
        // first would lose unsaved edits.
        std::shared_ptr<TableData> table = open ? open->table() : documents_.closed_table(path);
        if (!table && !binding.txt_path.isEmpty()) {
            TableRead read = _read_table_file(binding.txt_path);
            // A cancelled read leaves the current document in place. A failed one does not return
            // here: table stays null and _load_file_path gets the target instead.
            if (read.cancelled)
                return;
            if (read.table)
                table = std::make_shared<TableData>(std::move(*read.table));
        }
        if (table)
            _open_in_tab(path, binding, table);
        else
            _load_file_path(target);
        undo_stack().clear();
        return;
    }
    _load_file_path(target);
    undo_stack().clear();
}

// The counterpart of _apply_workspace_snapshot, which looks members up by these same names; a
// renamed key would be passed over silently on loading. "open_files" and "active_file" describe
// the current file alone, while "tabs" lists each open document with its own table state.
ordered_json EditorWindow::_build_workspace_snapshot()
{
    ordered_json snapshot = ordered_json::object();
    snapshot["version"] = 1;
    snapshot["geometry"] = saveGeometry().toBase64().toStdString();
    snapshot["window_state"] = saveState().toBase64().toStdString();
    if (current_file_path) {
        snapshot["open_files"] = ordered_json::array({current_file_path->toStdString()});
        snapshot["active_file"] = current_file_path->toStdString();
    } else {
        snapshot["open_files"] = ordered_json::array();
        // A JSON null is not a string, so loading such a snapshot skips the step that shows the
        // active file.
        snapshot["active_file"] = nullptr;
    }
    snapshot["table"] = _capture_table_state();

    long long thickness =
        setting_as_whole_number(config_manager.get_setting(u"crosshair_thickness"_s, 1)).value_or(0);
    // A setting that is no whole number becomes 0 through value_or, and 0 becomes 1: a stored
    // "abc" or 0 is saved as 1, a stored 3 as 3.
    if (thickness == 0)
        thickness = 1;
    snapshot["view_settings"] = {
        {"freeze_first_column_enabled",
         setting_truth(config_manager.get_setting(u"freeze_first_column_enabled"_s, false))},
        {"crosshair_enabled", setting_truth(config_manager.get_setting(u"crosshair_enabled"_s, true))},
        {"crosshair_hover_enabled",
         setting_truth(config_manager.get_setting(u"crosshair_hover_enabled"_s, true))},
        {"crosshair_thickness", thickness},
    };
    snapshot["timestamp"] = workspace_timestamp(std::chrono::system_clock::now()).toStdString();
    snapshot["tabs"] = _open_tabs_record();
    return snapshot;
}

// Records follow the order of the tabs, and _reopen_tabs opens them in that order. A tab whose
// view belongs to no document is left out.
ordered_json EditorWindow::_open_tabs_record()
{
    ordered_json tabs = ordered_json::array();
    for (int index = 0; index < editorTabs->count(); ++index) {
        CleanTableView *view = _view_at(index);
        const Document *document = documents_.document_for_view(view);
        if (!document)
            continue;
        tabs.push_back({{"path", document->path().toStdString()}, {"table", _capture_table_state(view)}});
    }
    return tabs;
}

// Entries are judged one by one: one that is no object, has no text path or names a file that no
// longer exists is skipped, and the rest still open.
void EditorWindow::_reopen_tabs(const ordered_json &tabs)
{
    for (const ordered_json &tab : tabs) {
        if (!tab.is_object())
            continue;
        const auto path = tab.find("path");
        if (path == tab.end() || !path->is_string())
            continue;
        const QString file = QString::fromStdString(path->get<std::string>());
        if (file.isEmpty() || !QFileInfo::exists(file))
            continue;
        // An open document keeps its grid and its edits; it is only shown.
        if (const Document *open = documents_.find(file))
            _show_tab_of(open->view());
        else
            _load_file_path(file);
        // _restore_table_state is given no grid, so it may run only once this file is the current
        // one. If loading failed, the path differs and the state is dropped instead of landing on
        // another document's grid.
        if (current_file_path == _open_document_path(file))
            _restore_table_state(tab.value("table", ordered_json::object()));
    }
}

// The order matters. Settings are stored before apply_initial_settings, tabs are opened before the
// active file is chosen, and the table state comes last, when the final grid is current. Missing
// or mistyped members are skipped, so a partial snapshot restores what it holds.
void EditorWindow::_apply_workspace_snapshot(const ordered_json &snapshot)
{
    if (!snapshot.is_object())
        return;
    // The documents shown before stay open, but a text still being typed is written before another
    // document may be shown over its grid.
    _close_all_active_editors();
    // Geometry before state: the state's docks and toolbars are laid out in the restored frame.
    if (const QByteArray geometry = decoded_member(snapshot, "geometry"); !geometry.isEmpty())
        restoreGeometry(geometry);
    if (const QByteArray state = decoded_member(snapshot, "window_state"); !state.isEmpty())
        restoreState(state);

    // Every member is stored, not only the ones snapshots are built with; a failing write is passed over.
    if (const auto settings = snapshot.find("view_settings");
        settings != snapshot.end() && settings->is_object()) {
        // Settings the snapshot does not mention keep their present values.
        for (const auto &[key, value] : settings->items())
            config_manager.set_setting(QString::fromStdString(key), value);
    }
    apply_initial_settings();

    const auto tabs = snapshot.find("tabs");
    const bool has_tabs = tabs != snapshot.end() && tabs->is_array();
    if (has_tabs)
        _reopen_tabs(*tabs);
    // Reopening the tabs shows one after another, so the active file has to be brought forward
    // afterwards.
    if (const auto active = snapshot.find("active_file"); active != snapshot.end() && active->is_string()) {
        const QString path = QString::fromStdString(active->get<std::string>());
        // With tabs restored, the active file is normally open already and just needs showing;
        // loading it again would read the file anew. A snapshot without a tabs array takes the
        // loading path below.
        const Document *open = has_tabs && !path.isEmpty() ? documents_.find(path) : nullptr;
        CleanTableView *reopened = open ? open->view() : nullptr;
        if (reopened)
            _show_tab_of(reopened);
        else if (!path.isEmpty() && QFileInfo::exists(path))
            _load_file_path(path);
    }

    // Onto whatever grid is current now: the active file's, or the one that was current before.
    const auto table = snapshot.find("table");
    _restore_table_state(table != snapshot.end() ? *table : ordered_json::object());
}

void EditorWindow::_report_workspace_write_failure(const QString &reason)
{
    prompter_->warn(workspace_title, u"Could not write %1.\n\n%2"_s.arg(
                                         QFileInfo(workspace_manager->path()).absoluteFilePath(), reason));
}

// A cancelled prompt and a name of nothing but spaces both end without a message. Otherwise the
// trimmed name is used: " maps " is saved as "maps".
void EditorWindow::action_save_workspace()
{
    const std::optional<QString> entered = prompter_->ask_text(u"Save Workspace"_s, u"Name:"_s, QString());
    if (!entered)
        return;
    const QString name = entered->trimmed();
    if (name.isEmpty())
        return;
    // save() returns a reason only when it failed; an empty optional means success.
    if (const std::optional<QString> failure = workspace_manager->save(name, _build_workspace_snapshot())) {
        _report_workspace_write_failure(*failure);
        return;
    }
    prompter_->inform(workspace_title, u"Saved workspace '%1'."_s.arg(name));
}

void EditorWindow::action_load_workspace()
{
    const QStringList names = workspace_manager->list_names();
    if (names.isEmpty()) {
        prompter_->inform(workspace_title, u"No workspaces saved yet."_s);
        return;
    }
    const std::optional<QString> name =
        prompter_->ask_item(u"Load Workspace"_s, u"Select:"_s, names, 0, false);
    if (!name)
        return;
    const std::optional<ordered_json> snapshot = workspace_manager->get(*name);
    // A workspace that exists but whose value counts as false is reported as not found too, and
    // nothing is applied.
    if (!snapshot || !setting_truth(*snapshot)) {
        prompter_->warn(workspace_title, u"Workspace '%1' not found."_s.arg(*name));
        return;
    }
    _apply_workspace_snapshot(*snapshot);
    prompter_->inform(workspace_title, u"Loaded workspace '%1'."_s.arg(*name));
}

void EditorWindow::action_delete_workspace()
{
    const QStringList names = workspace_manager->list_names();
    if (names.isEmpty()) {
        prompter_->inform(workspace_title, u"No workspaces to delete."_s);
        return;
    }
    const std::optional<QString> name =
        prompter_->ask_item(u"Delete Workspace"_s, u"Select:"_s, names, 0, false);
    if (!name)
        return;
    const WorkspaceManager::Deletion deletion = workspace_manager->delete_workspace(*name);
    // The failure is looked at first, so a deletion that could not be written is never announced
    // as done. Without a failure, deleted tells a removed workspace from a name that was no longer
    // there.
    if (deletion.failure)
        _report_workspace_write_failure(*deletion.failure);
    else if (deletion.deleted)
        prompter_->inform(workspace_title, u"Deleted workspace '%1'."_s.arg(*name));
    else
        prompter_->warn(workspace_title, u"Workspace '%1' not found."_s.arg(*name));
}
