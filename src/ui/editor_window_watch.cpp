// Changes made to the files of open documents by other programs. A changed or deleted file shows a bar
// inside its document's tab, which asks nothing and takes no keys: the user answers it with a click
// (Reload, Keep Mine, Show Changes) whenever they like. Only a change of the file's bytes counts, not a
// new time stamp alone; the editor's own saves are recognised by the state of the file they leave.

#include "editor_window.h"

#include "custom_widgets/clean_table_view.h"
#include "document_page.h"
#include "file_io.h"
#include "file_ops.h"
#include "file_parser.h"
#include "table_model.h"

#include <QFile>
#include <QFileInfo>
#include <QTabWidget>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

QString quoted_name(const QString &path)
{
    return u"“%1”"_s.arg(QFileInfo(path).fileName());
}

} // namespace

EditorWindow::FileStamp EditorWindow::file_stamp(const QString &path)
{
    struct stat status {};
    if (file_ops().stat(QFile::encodeName(path), &status) != 0)
        return {};
    return {true, qint64(status.st_size),
            qint64(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec, quint64(status.st_ino)};
}

void EditorWindow::_watch_document(const QString &path)
{
    _remember_disk_content(path, file_stamp(path));
    _set_disk_state(path, DiskState::Same);
    // A file replaced by a rename is no longer the one watched: its directory tells when a new one comes.
    const QString directory = QFileInfo(path).absolutePath();
    if (!file_watcher_.directories().contains(directory))
        file_watcher_.addPath(directory);
    if (QFileInfo::exists(path) && !file_watcher_.files().contains(path))
        file_watcher_.addPath(path);
}

std::optional<quint64> EditorWindow::_remember_disk_content(const QString &path, const FileStamp &stamp)
{
    known_stamps_.insert(path, stamp);
    // Read back once more, from the system's cache after a read or save, so a touch can be told apart from a
    // change. A file changed again meanwhile gets no digest: any later change then counts as one.
    std::optional<quint64> digest = stamp.exists ? file_content_digest(path) : std::nullopt;
    if (digest && file_stamp(path) != stamp)
        digest.reset();
    disk_digests_.insert(path, digest);
    return digest;
}

void EditorWindow::_unwatch_document(const QString &path)
{
    known_stamps_.remove(path);
    disk_digests_.remove(path);
    disk_states_.remove(path);
    changed_files_.remove(path);
    if (file_watcher_.files().contains(path))
        file_watcher_.removePath(path);
    const QString directory = QFileInfo(path).absolutePath();
    const bool still_needed =
        std::any_of(known_stamps_.keyBegin(), known_stamps_.keyEnd(),
                    [&](const QString &other) { return QFileInfo(other).absolutePath() == directory; });
    if (!still_needed && file_watcher_.directories().contains(directory))
        file_watcher_.removePath(directory);
}

void EditorWindow::_check_outside_changes()
{
    if (long_task_running_) {
        change_timer_.start();
        return;
    }
    const QStringList paths(changed_files_.cbegin(), changed_files_.cend());
    changed_files_.clear();
    for (const QString &path : paths) {
        if (!known_stamps_.contains(path) || !_tabs.contains(path))
            continue;
        const FileStamp now = file_stamp(path);
        if (now.exists && !file_watcher_.files().contains(path))
            file_watcher_.addPath(path);
        if (now == known_stamps_.value(path))
            continue;
        if (!now.exists) {
            _remember_disk_content(path, now);
            _set_disk_state(path, DiskState::Missing);
            continue;
        }
        // A new time stamp alone, or the same bytes written again, changes nothing the user needs to know.
        // The file is read once, for the digest it keeps from now on.
        const bool existed = known_stamps_.value(path).exists;
        const std::optional<quint64> before = disk_digests_.value(path);
        const std::optional<quint64> after = _remember_disk_content(path, now);
        if (!existed || !before || after != before)
            _set_disk_state(path, DiskState::Changed);
    }
    emit outside_changes_checked();
}

void EditorWindow::_set_disk_state(const QString &path, DiskState state)
{
    if (state == DiskState::Same)
        disk_states_.remove(path);
    else
        disk_states_.insert(path, state);
    if (state == DiskState::Missing)
        _set_modified(path, true); // the grid now holds the only copy of the table
    DocumentPage *page = DocumentPage::of(_tabs.value(path));
    if (!page)
        return;
    const QString name = QFileInfo(path).fileName();
    switch (state) {
    case DiskState::Same:
        page->bar()->hide();
        break;
    case DiskState::Changed:
        page->bar()->show_changed(name);
        break;
    case DiskState::Missing:
        page->bar()->show_deleted(name);
        break;
    }
}

void EditorWindow::_connect_disk_change_bar(DiskChangeBar *bar, CleanTableView *view)
{
    // The document is found when the bar is answered: Save As may have moved it since.
    const QPointer<CleanTableView> grid(view);
    const auto path_of = [this, grid] { return grid ? _tabs.key(grid) : QString(); };
    connect(bar, &DiskChangeBar::reload_requested, this, [this, path_of] {
        if (const QString path = path_of(); !path.isEmpty())
            reload_from_disk(path);
    });
    connect(bar, &DiskChangeBar::keep_requested, this, [this, path_of] {
        if (const QString path = path_of(); !path.isEmpty())
            keep_mine(path);
    });
    connect(bar, &DiskChangeBar::show_changes_requested, this, [this, path_of] {
        if (const QString path = path_of(); !path.isEmpty())
            _review_document(path);
    });
}

void EditorWindow::reload_from_disk(const QString &path)
{
    CleanTableView *view = _tabs.value(path);
    if (!view)
        return;
    // A text still being typed is an unsaved change too: written first, so the question knows of it.
    view->commit_open_editors();
    if (is_modified(path) &&
        !prompter_->ask_yes_no(
            u"Reload"_s,
            u"Reload %1 from its file and discard your unsaved changes?"_s.arg(quoted_name(path))))
        return;
    _reload_document(path);
}

void EditorWindow::keep_mine(const QString &path)
{
    // The grid now differs from the file: closing asks, and saving writes the grid over the file.
    _set_modified(path, true);
    _set_disk_state(path, DiskState::Same);
}

bool EditorWindow::_confirm_overwriting_outside_change(const QString &path)
{
    if (disk_state(path) != DiskState::Changed)
        return true;
    return prompter_->ask_yes_no(
        u"File Changed"_s,
        u"%1 was changed by another program.\n\nSave anyway and replace its version with yours?"_s.arg(
            quoted_name(path)));
}

bool EditorWindow::_reload_document(const QString &path)
{
    CleanTableView *view = _tabs.value(path);
    if (!view)
        return false;
    QString failure;
    bool cancelled = false;
    std::optional<TableData> table = _read_table_file(path, &cancelled, &failure);
    if (cancelled)
        return false;
    if (!table) {
        prompter_->warn(u"Load Error"_s, u"Failed to load file!"_s, u"%1\n\n%2"_s.arg(path, failure));
        return false;
    }
    _show_tab_of(view);
    _close_all_active_editors();
    QAbstractItemModel *old_model = view->model();
    tableView = view;
    current_file_path = path;
    data_frame = std::make_shared<TableData>(std::move(*table));
    _file_data_cache.insert(path, data_frame);
    display_data_in_table();
    if (old_model && old_model != view->model())
        old_model->deleteLater();
    _set_modified(path, false);
    _watch_document(path);
    return true;
}
