/*
 * Keeps named snapshots in one JSON document that is read whole from disk for each request, so
 * edits made outside show up at the next call. A change takes the lock, loads the document, alters
 * it in memory and passes it to the save step, which writes a temporary file and renames it into
 * place. The flag telling whether the load could use the file travels along, so that the save can
 * keep a copy of what the load had to ignore.
 */
#include "workspace_manager.h"

#include "file_io.h"
#include "file_ops.h"
#include "json_text.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QTimeZone>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

const std::string workspaces_member = "workspaces";
const std::string version_member = "version";

// Has both members, because callers reach the workspaces with at(), which throws when the member
// is missing.
ordered_json empty_document()
{
    return ordered_json{{version_member, 1}, {workspaces_member, ordered_json::object()}};
}

QByteArray encoded(const QString &path)
{
    return QFile::encodeName(path);
}

QString failure(const QString &what, const QString &path, int error)
{
    return u"cannot %1 %2: %3"_s.arg(what, path, error_text(error));
}

} // namespace

WorkspaceManager::WorkspaceManager(QString path) : path_(std::move(path)) {}

QStringList WorkspaceManager::list_names()
{
    const std::lock_guard guard(_lock);
    const ordered_json document = _load_unlocked();
    // UTF-8 bytes compare in the order of the characters' codes, also beyond U+FFFF.
    std::vector<std::string> names;
    for (const auto &[name, snapshot] : document.at(workspaces_member).items())
        names.push_back(name);
    // The document keeps its members in file order, so the names have to be sorted here.
    std::sort(names.begin(), names.end());
    QStringList list;
    for (const std::string &name : names)
        list.append(QString::fromStdString(name));
    return list;
}

std::optional<ordered_json> WorkspaceManager::get(const QString &name)
{
    const std::lock_guard guard(_lock);
    const ordered_json document = _load_unlocked();
    const ordered_json &workspaces = document.at(workspaces_member);
    const auto found = workspaces.find(name.toStdString());
    if (found == workspaces.end())
        return std::nullopt;
    return *found;
}

std::optional<QString> WorkspaceManager::save(const QString &name, const ordered_json &snapshot)
{
    const std::lock_guard guard(_lock);
    bool usable = true;
    ordered_json document = _load_unlocked(&usable);
    // When the file was unusable, the document starts out empty and the new file holds this
    // snapshot alone; the old bytes survive only in the copy made while saving.
    document[workspaces_member][name.toStdString()] = snapshot;
    return _save_unlocked(document, usable);
}

WorkspaceManager::Deletion WorkspaceManager::delete_workspace(const QString &name)
{
    const std::lock_guard guard(_lock);
    bool usable = true;
    ordered_json document = _load_unlocked(&usable);
    // An unusable file loads as empty, so this also returns here, leaving the file untouched and
    // making no copy.
    if (document[workspaces_member].erase(name.toStdString()) == 0)
        return {};
    if (std::optional<QString> error = _save_unlocked(document, usable))
        return {false, std::move(error)};
    return {true, std::nullopt};
}

ordered_json WorkspaceManager::_load_unlocked(bool *usable) const
{
    if (usable)
        *usable = true;
    // exists() follows links and is false for a dangling one. The second test sends such a link on
    // to the read, whose failure marks it unusable instead of absent.
    if (!QFileInfo::exists(path_) && !QFileInfo(path_).isSymLink())
        return empty_document();

    const JsonFileRead read = read_json_document(path_, WholeNumbers::KeepDigits);
    const std::optional<ordered_json> &document = read.document;
    if (!document || !document->is_object()) {
        if (usable)
            *usable = false;
        return empty_document();
    }
    const auto workspaces = document->find(workspaces_member);
    // A missing member is filled in below, but one of another type makes the file unusable, since
    // adding a workspace would mean discarding it.
    if (workspaces != document->end() && !workspaces->is_object()) {
        if (usable)
            *usable = false;
        return empty_document();
    }

    // Starts from the whole document, so members unknown to this class survive the next save.
    ordered_json result = *document;
    if (!result.contains(version_member))
        result[version_member] = 1;
    if (!result.contains(workspaces_member))
        result[workspaces_member] = ordered_json::object();
    return result;
}

std::optional<QString> WorkspaceManager::_save_unlocked(const ordered_json &document, bool usable)
{
    QByteArray bytes;
    try {
        // Done before any file is touched, so text that cannot be written leaves the disk as it
        // was.
        bytes = json_text(document, 2);
    } catch (const ordered_json::exception &) {
        return u"a name or value is not valid text"_s;
    }
    if (std::optional<QString> error = keep_unreadable_file(path_, usable))
        return error;

    FileOps &ops = file_ops();
    // A file the user may not write stays as it is: replacing it by a rename would get round its
    // permission bits. One that may be written keeps its bits.
    struct stat status;
    std::optional<mode_t> kept_mode;
    if (ops.stat(encoded(path_), &status) == 0) {
        if (ops.access(encoded(path_), W_OK) != 0)
            return failure(u"write"_s, path_, errno);
        kept_mode = status.st_mode & 07777;
    } else if (errno != ENOENT) {
        return failure(u"write"_s, path_, errno);
    }
    const QString temporary = path_ + u".tmp"_s;
    const QByteArray temporary_name = encoded(temporary);
    // A leftover of an interrupted write is replaced, never written through (it could be a link).
    if (ops.unlink(temporary_name) != 0 && errno != ENOENT)
        return failure(u"remove"_s, temporary, errno);
    // O_EXCL makes the call fail if the name has reappeared since the removal.
    const int fd = ops.open(temporary_name, O_WRONLY | O_CREAT | O_EXCL, 0666);
    if (fd < 0)
        return failure(u"create"_s, temporary, errno);

    std::optional<QString> error;
    // The mode given to open is cut by the umask, so the old bits are set explicitly, and before
    // any content is written. A new file keeps what the umask left.
    if (kept_mode && ops.fchmod(fd, *kept_mode) != 0)
        error = failure(u"create"_s, temporary, errno);
    if (!error)
        error = write_all(fd, bytes, temporary);
    // Synced before the rename, so that after a crash the name never leads to a file without its content.
    if (!error && ops.fsync(fd) != 0)
        error = failure(u"write"_s, temporary, errno);
    // Closes after an earlier failure too, but reports the first error.
    if (ops.close(fd) != 0 && !error)
        error = failure(u"write"_s, temporary, errno);
    if (!error && ops.rename(temporary_name, encoded(path_)) != 0)
        error = failure(u"replace"_s, path_, errno);
    if (error)
        ops.unlink(temporary_name);
    return error;
}

QString workspace_timestamp(std::chrono::system_clock::time_point at)
{
    using namespace std::chrono;
    const auto micros = duration_cast<microseconds>(at.time_since_epoch()).count();
    // Rounds down, so the fraction is never negative before 1970: -1 microsecond gives second -1
    // and fraction 999999, while plain division would give 0 and -1.
    const qint64 seconds = micros >= 0 ? micros / 1'000'000 : -((-micros + 999'999) / 1'000'000);
    const qint64 fraction = micros - seconds * 1'000'000;
    QString text =
        QDateTime::fromSecsSinceEpoch(seconds, QTimeZone::utc()).toString(u"yyyy-MM-ddTHH:mm:ss"_s);
    if (fraction != 0)
        text += u".%1"_s.arg(qlonglong(fraction), 6, 10, QChar(u'0'));
    return text + u'Z';
}
