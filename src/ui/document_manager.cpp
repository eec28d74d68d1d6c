#include "document_manager.h"

#include "custom_widgets/clean_table_view.h"
#include "file_io.h"
#include "file_ops.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

DocumentManager::DocumentManager(QObject *parent) : QObject(parent)
{
    change_timer_.setSingleShot(true);
    change_timer_.setInterval(200);
    connect(&change_timer_, &QTimer::timeout, this, &DocumentManager::check_outside_changes);
    connect(&watcher_, &QFileSystemWatcher::fileChanged, this, [this](const QString &path) {
        changed_.insert(path);
        change_timer_.start();
    });
    // A file replaced by a rename is no longer the one watched: its directory tells when a new one comes.
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, [this](const QString &directory) {
        for (const Document *document : std::as_const(documents_)) {
            if (QFileInfo(document->path()).absolutePath() == directory)
                changed_.insert(document->path());
        }
        change_timer_.start();
    });
}

DocumentManager::~DocumentManager()
{
    qDeleteAll(documents_);
}

QString DocumentManager::document_path(const QString &path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

Document *DocumentManager::document(const QString &path) const
{
    for (Document *document : documents_) {
        if (document->path() == path)
            return document;
    }
    return nullptr;
}

Document *DocumentManager::find(const QString &path) const
{
    const QString key = document_path(path);
    if (Document *exact = document(key))
        return exact;
    // A symbolic link, a hard link or a path through a linked directory names the file an open document
    // may already stand for: the file's identity decides, so one file never gets two documents whose saves
    // race.
    struct stat wanted {};
    if (file_ops().stat(QFile::encodeName(key), &wanted) != 0)
        return nullptr;
    for (Document *document : documents_) {
        struct stat open {};
        if (file_ops().stat(QFile::encodeName(document->path()), &open) == 0 &&
            open.st_dev == wanted.st_dev && open.st_ino == wanted.st_ino)
            return document;
    }
    return nullptr;
}

QString DocumentManager::open_document_path(const QString &path) const
{
    const Document *open = find(path);
    return open ? open->path() : document_path(path);
}

Document *DocumentManager::document_for_model(const QAbstractItemModel *model) const
{
    if (!model)
        return nullptr;
    for (Document *document : documents_) {
        if (const CleanTableView *view = document->view(); view && view->model() == model)
            return document;
    }
    return nullptr;
}

Document *DocumentManager::document_for_view(const QObject *view) const
{
    if (!view)
        return nullptr;
    for (Document *document : documents_) {
        if (document->view() == view)
            return document;
    }
    return nullptr;
}

Document *DocumentManager::add(const QString &path, std::optional<DataFileBinding> binding,
                               std::shared_ptr<TableData> table)
{
    closed_tables_.remove(path);
    auto *document = new Document(path, std::move(binding), std::move(table), undo_max_size);
    documents_.append(document);
    watch(document);
    return document;
}

void DocumentManager::remove(Document *document)
{
    if (!documents_.removeOne(document))
        return;
    _unwatch(document->path());
    document->deleteLater();
}

void DocumentManager::move(int from, int to)
{
    if (from >= 0 && to >= 0 && from < documents_.size() && to < documents_.size())
        documents_.move(from, to);
}

void DocumentManager::rename(Document *document, const QString &path)
{
    const QString previous = document->path();
    if (previous == path)
        return;
    _unwatch(previous);
    if (std::shared_ptr<TableData> kept = closed_tables_.take(previous))
        closed_tables_.insert(path, kept);
    // What the old file held says nothing of the new one, which is not watched until it is written.
    document->set_disk_state(Document::DiskState::Same);
    document->set_path(path);
}

void DocumentManager::keep_closed_table(const QString &path, std::shared_ptr<TableData> table)
{
    closed_tables_.insert(path, std::move(table));
}

QHash<QString, std::shared_ptr<TableData>> DocumentManager::tables() const
{
    QHash<QString, std::shared_ptr<TableData>> all = closed_tables_;
    for (const Document *document : documents_)
        all.insert(document->path(), document->table());
    return all;
}

void DocumentManager::watch(Document *document)
{
    const QString &path = document->path();
    _remember(document, read_file_stamp(path).value_or(FileStamp{}));
    document->set_disk_state(Document::DiskState::Same);
    const QString directory = QFileInfo(path).absolutePath();
    if (!watcher_.directories().contains(directory))
        watcher_.addPath(directory);
    if (QFileInfo::exists(path) && !watcher_.files().contains(path))
        watcher_.addPath(path);
}

std::optional<quint64> DocumentManager::remember_disk_content(Document *document)
{
    return _remember(document, read_file_stamp(document->path()).value_or(FileStamp{}));
}

std::optional<quint64> DocumentManager::_remember(Document *document, const FileStamp &stamp)
{
    // Read back once more, from the system's cache after a read or save, so a touch can be told apart from a
    // change. A file changed again meanwhile gets no digest: any later change then counts as one.
    std::optional<quint64> digest = stamp.exists ? file_content_digest(document->path()) : std::nullopt;
    if (digest && read_file_stamp(document->path()) != stamp)
        digest.reset();
    document->set_known_content(stamp, digest);
    return digest;
}

void DocumentManager::_unwatch(const QString &path)
{
    changed_.remove(path);
    if (watcher_.files().contains(path))
        watcher_.removePath(path);
    const QString directory = QFileInfo(path).absolutePath();
    const bool still_needed = std::any_of(documents_.cbegin(), documents_.cend(), [&](const Document *other) {
        return other->path() != path && QFileInfo(other->path()).absolutePath() == directory;
    });
    if (!still_needed && watcher_.directories().contains(directory))
        watcher_.removePath(directory);
}

void DocumentManager::set_checks_paused(bool paused)
{
    checks_paused_ = paused;
    if (!paused && !changed_.isEmpty())
        change_timer_.start();
}

void DocumentManager::check_outside_changes()
{
    if (checks_paused_) {
        change_timer_.start();
        return;
    }
    const QStringList paths(changed_.cbegin(), changed_.cend());
    changed_.clear();
    for (const QString &path : paths) {
        Document *document = this->document(path);
        if (!document)
            continue;
        const FileStamp now = read_file_stamp(path).value_or(FileStamp{});
        if (now.exists && !watcher_.files().contains(path))
            watcher_.addPath(path);
        if (now == document->known_stamp())
            continue;
        if (!now.exists) {
            _remember(document, now);
            document->set_disk_state(Document::DiskState::Missing);
            continue;
        }
        // A new time stamp alone, or the same bytes written again, changes nothing the user needs to know.
        // The file is read once, for the digest it keeps from now on.
        const bool existed = document->known_stamp().exists;
        const std::optional<quint64> before = document->known_digest();
        const std::optional<quint64> after = _remember(document, now);
        if (!existed || !before || after != before)
            document->set_disk_state(Document::DiskState::Changed);
    }
    emit outside_changes_checked();
}
