#include "backups.h"

#include "console.h"
#include "file_io.h"
#include "file_ops.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <exception>
#include <optional>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// "_", 8 digits, "_", 6 digits, ".bak"
constexpr qsizetype backup_suffix_size = 20;

bool all_digits(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

/** The reason of a failure on `path`, as "{path}: {reason}". */
QString on_path(const QString &path, const QString &reason)
{
    return u"%1: %2"_s.arg(QDir::toNativeSeparators(path), reason);
}

/** A printed line that cannot take the caller down with it: the caller reports failures by lines only. */
void print_safely(const QString &line) noexcept
{
    try {
        print_line(line);
    } catch (...) {
    }
}

QString exception_text(const std::exception &error)
{
    return QString::fromLocal8Bit(error.what());
}

/**
 * Copies `source_path` to `target_path` with its modification and access times and permission bits,
 * replacing a file of that name. The copy is completed beside the target and renamed onto it, so a failure
 * leaves an earlier backup of the same name as it was. Gives the reason of a failure, or no value.
 */
std::optional<QString> copy_with_metadata(const QString &source_path, const QString &target_path)
{
    FileOps &ops = file_ops();
    QFile source(source_path);
    // The times are taken before reading, which can move the access time to now.
    struct stat status;
    if (std::optional<QString> error = open_for_reading(source, &status))
        return error;

    ReplacementFile copy(target_path);
    if (std::optional<QString> error = copy.create(0600))
        return error;
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    for (;;) {
        const ssize_t got = ops.read(source.handle(), buffer.data(), size_t(buffer.size()));
        if (got < 0)
            return on_path(source_path, error_text(errno));
        if (got == 0)
            break;
        if (std::optional<QString> error = copy.write(QByteArrayView(buffer).first(got)))
            return error;
    }
    // The times go on after the last write, which would otherwise move them again.
    const struct timespec times[2] = {status.st_atim, status.st_mtim};
    if (ops.fchmod(copy.fd(), status.st_mode & 07777) != 0 || ops.futimens(copy.fd(), times) != 0)
        return on_path(copy.temporary_path(), error_text(errno));
    return copy.commit();
}

struct BackupEntry {
    QString name;
    struct timespec modified;
    qint64 size = 0;
};

/**
 * The backups of `base_name` in `dir_path`, newest first by modification time and, between equal times,
 * the later name in character-code order first; false with the reason in `failure` when the directory
 * or a backup's status cannot be read.
 */
bool read_backups(const QString &dir_path, const QString &base_name, std::vector<BackupEntry> &backups,
                  QString &failure)
{
    FileOps &ops = file_ops();
    const QDir dir(dir_path);
    std::vector<QByteArray> names;
    if (ops.list_directory(QFile::encodeName(dir_path), names) != 0) {
        failure = on_path(dir_path, error_text(errno));
        return false;
    }
    for (const QByteArray &raw : names) {
        const QString name = QFile::decodeName(raw);
        if (!is_backup_of(name, base_name))
            continue;
        struct stat status;
        if (ops.stat(QFile::encodeName(dir.filePath(name)), &status) != 0) {
            failure = on_path(dir.filePath(name), error_text(errno));
            return false;
        }
        backups.push_back({name, status.st_mtim, qint64(status.st_size)});
    }
    std::sort(backups.begin(), backups.end(), [](const BackupEntry &a, const BackupEntry &b) {
        if (a.modified.tv_sec != b.modified.tv_sec)
            return a.modified.tv_sec > b.modified.tv_sec;
        if (a.modified.tv_nsec != b.modified.tv_nsec)
            return a.modified.tv_nsec > b.modified.tv_nsec;
        return a.name > b.name;
    });
    return true;
}

} // namespace

QString backup_base_name(const QString &file_name)
{
    const qsizetype dot = file_name.lastIndexOf(u'.');
    if (dot <= 0)
        return file_name;
    const QStringView before = QStringView(file_name).left(dot);
    const bool only_dots = std::all_of(before.begin(), before.end(), [](QChar c) { return c == u'.'; });
    return only_dots ? file_name : file_name.left(dot);
}

bool is_backup_of(const QString &file_name, const QString &base_name)
{
    const qsizetype n = base_name.size();
    if (file_name.size() != n + backup_suffix_size || !file_name.startsWith(base_name))
        return false;
    const QStringView suffix = QStringView(file_name).sliced(n);
    return suffix[0] == u'_' && all_digits(suffix.sliced(1, 8)) && suffix[9] == u'_' &&
           all_digits(suffix.sliced(10, 6)) && suffix.sliced(16) == u".bak";
}

std::optional<QString> create_backup(const QString &file_path, const BackupClock &clock,
                                     QString *failure) noexcept
{
    const auto fail = [failure](const QString &reason) -> std::optional<QString> {
        print_safely(u"Failed to create backup: "_s + reason);
        if (failure)
            *failure = reason;
        return std::nullopt;
    };
    try {
        struct stat status;
        if (file_ops().stat(QFile::encodeName(file_path), &status) != 0) {
            if (errno != ENOENT)
                return fail(on_path(file_path, error_text(errno)));
            return std::nullopt;
        }
        const QDateTime now = (clock ? clock() : QDateTime::currentDateTime()).toLocalTime();
        if (!now.isValid())
            return fail(u"the clock gave no valid time"_s);
        const QFileInfo file(file_path);
        const QString base_name = backup_base_name(file.fileName());
        const QString backup_name = base_name + u'_' + now.toString(u"yyyyMMdd_HHmmss"_s) + u".bak"_s;
        const QString dir_path = file.absolutePath();
        const QString backup_path = QDir(dir_path).filePath(backup_name);
        // The file's own leftovers go too: an interrupted save followed by an interrupted backup must
        // not leave two of them behind.
        remove_stale_replacements(dir_path, [&](const QString &name) {
            return name == file.fileName() || is_backup_of(name, base_name);
        });
        if (const std::optional<QString> reason = copy_with_metadata(file_path, backup_path))
            return fail(*reason);
        print_safely(u"Backup created: "_s + backup_name);
        cleanup_old_backups(dir_path, base_name);
        return backup_path;
    } catch (const std::exception &error) {
        return fail(exception_text(error));
    } catch (...) {
        return fail(u"unknown error"_s);
    }
}

std::optional<QString> backup_holding_current_content(const QString &file_path) noexcept
{
    try {
        FileOps &ops = file_ops();
        struct stat file_status;
        if (ops.stat(QFile::encodeName(file_path), &file_status) != 0 || !S_ISREG(file_status.st_mode))
            return std::nullopt;
        const QFileInfo file(file_path);
        const QString base_name = backup_base_name(file.fileName());
        const QDir dir(file.absolutePath());
        std::vector<QByteArray> names;
        if (ops.list_directory(QFile::encodeName(dir.absolutePath()), names) != 0)
            return std::nullopt;
        // A backup carries its file's modification time, so only one of the same time and size can hold
        // the same content; the bytes decide.
        std::optional<QByteArray> content;
        for (const QByteArray &raw : names) {
            const QString name = QFile::decodeName(raw);
            if (!is_backup_of(name, base_name))
                continue;
            const QString path = dir.filePath(name);
            struct stat status;
            if (ops.stat(QFile::encodeName(path), &status) != 0 || status.st_size != file_status.st_size ||
                status.st_mtim.tv_sec != file_status.st_mtim.tv_sec ||
                status.st_mtim.tv_nsec != file_status.st_mtim.tv_nsec)
                continue;
            if (!content) {
                FileBytes read = read_file_bytes(file_path);
                if (!read.bytes)
                    return std::nullopt;
                content = std::move(read.bytes);
            }
            const FileBytes backup = read_file_bytes(path);
            if (backup.bytes && *backup.bytes == *content)
                return path;
        }
    } catch (...) {
    }
    return std::nullopt;
}

void cleanup_old_backups(const QString &dir_path, const QString &base_name) noexcept
{
    const auto fail = [](const QString &reason) {
        print_safely(u"Failed to cleanup old backups: "_s + reason);
    };
    try {
        FileOps &ops = file_ops();
        const QDir dir(dir_path);
        std::vector<BackupEntry> backups;
        QString failure;
        if (!read_backups(dir_path, base_name, backups, failure))
            return fail(failure);

        for (std::size_t i = backups_kept; i < backups.size(); ++i) {
            const QString path = dir.filePath(backups[i].name);
            if (ops.unlink(QFile::encodeName(path)) != 0)
                return fail(on_path(path, error_text(errno)));
            print_safely(u"Removed old backup: "_s + backups[i].name);
        }
    } catch (const std::exception &error) {
        fail(exception_text(error));
    } catch (...) {
        fail(u"unknown error"_s);
    }
}

std::vector<BackupFile> list_backups(const QString &file_path, QString *failure) noexcept
{
    std::vector<BackupFile> listed;
    try {
        const QFileInfo file(file_path);
        const QDir dir(file.absolutePath());
        std::vector<BackupEntry> backups;
        QString reason;
        if (!read_backups(dir.absolutePath(), backup_base_name(file.fileName()), backups, reason)) {
            if (failure)
                *failure = reason;
            return {};
        }
        for (const BackupEntry &backup : backups) {
            const qint64 ms = qint64(backup.modified.tv_sec) * 1000 + backup.modified.tv_nsec / 1000000;
            listed.push_back(
                {dir.filePath(backup.name), backup.name, QDateTime::fromMSecsSinceEpoch(ms), backup.size});
        }
    } catch (const std::exception &error) {
        listed.clear();
        if (failure)
            *failure = exception_text(error);
    } catch (...) {
        listed.clear();
        if (failure)
            *failure = u"unknown error"_s;
    }
    return listed;
}
