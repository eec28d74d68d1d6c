// Changes made to the files of open documents by other programs: reload when asked, warn before
// dropping unsaved edits, report a deleted file once. The editor's own saves are recognised by the
// state of the file they leave and never reported.

#include "editor_window.h"

#include "custom_widgets/clean_table_view.h"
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
    known_stamps_.insert(path, file_stamp(path));
    reported_missing_.remove(path);
    // A file replaced by a rename is no longer the one watched: its directory tells when a new one comes.
    const QString directory = QFileInfo(path).absolutePath();
    if (!file_watcher_.directories().contains(directory))
        file_watcher_.addPath(directory);
    if (QFileInfo::exists(path) && !file_watcher_.files().contains(path))
        file_watcher_.addPath(path);
}

void EditorWindow::_unwatch_document(const QString &path)
{
    known_stamps_.remove(path);
    reported_missing_.remove(path);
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
    if (asking_about_changes_ || long_task_running_) {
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
        // A text still being typed is an unsaved change: written first, so the question knows of it
        // and a reload never drops it unasked.
        if (CleanTableView *view = _tabs.value(path))
            view->commit_open_editors();
        if (!now.exists) {
            known_stamps_.insert(path, now);
            // The grid now holds the only copy of the table.
            _set_modified(path, true);
            if (reported_missing_.contains(path))
                continue;
            reported_missing_.insert(path);
            asking_about_changes_ = true;
            prompter_->warn(
                u"File Deleted"_s,
                u"%1 was deleted or moved by another program. Saving it will create it again."_s.arg(
                    quoted_name(path)));
            asking_about_changes_ = false;
            continue;
        }
        reported_missing_.remove(path);
        asking_about_changes_ = true;
        const bool reload =
            is_modified(path)
                ? prompter_->ask_yes_no(
                      u"File Changed"_s,
                      u"%1 was changed by another program, and it has unsaved changes here.\n\n"
                      u"Reload it and discard your changes?"_s.arg(quoted_name(path)))
                : prompter_->ask_yes_no(
                      u"File Changed"_s,
                      u"%1 was changed by another program.\n\nReload it?"_s.arg(quoted_name(path)));
        asking_about_changes_ = false;
        // Either way this state of the file has been dealt with and is not reported again.
        known_stamps_.insert(path, file_stamp(path));
        if (reload)
            _reload_document(path);
    }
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
    editorTabs->setCurrentWidget(view);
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
