#include "backups.h"

#include "console.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <algorithm>
#include <cerrno>
#include <cstdio>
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
    // Taken before reading, which can move the file's access time to now.
    const QFileInfo info(source_path);
    const QDateTime modified = info.lastModified();
    const QDateTime accessed = info.lastRead();
    if (!modified.isValid() || !accessed.isValid())
        return on_path(source_path, u"cannot read the file's times"_s);

    QFile source(source_path);
    if (!source.open(QIODevice::ReadOnly))
        return on_path(source_path, source.errorString());

    QTemporaryFile copy(target_path + u".XXXXXX"_s);
    if (!copy.open())
        return on_path(target_path, copy.errorString());

    QByteArray buffer(64 * 1024, Qt::Uninitialized);
    for (;;) {
        const qint64 got = source.read(buffer.data(), buffer.size());
        if (got < 0)
            return on_path(source_path, source.errorString());
        if (got == 0)
            break;
        if (copy.write(buffer.constData(), got) != got)
            return on_path(copy.fileName(), copy.errorString());
    }
    if (!copy.flush())
        return on_path(copy.fileName(), copy.errorString());
    source.close();

    // The times go on after the last write, which would otherwise move them again.
    if (!copy.setPermissions(info.permissions()))
        return on_path(copy.fileName(), copy.errorString());
    if (!copy.setFileTime(modified, QFileDevice::FileModificationTime) ||
        !copy.setFileTime(accessed, QFileDevice::FileAccessTime))
        return on_path(copy.fileName(), copy.errorString());
    copy.close();

    // rename(2) replaces an existing backup of the same name in one step, also a read-only one
    // (a copy of a read-only file), where QFile::rename refuses any existing target.
    const QByteArray from = QFile::encodeName(copy.fileName());
    const QByteArray to = QFile::encodeName(target_path);
    if (std::rename(from.constData(), to.constData()) != 0)
        return on_path(target_path, qt_error_string(errno));
    copy.setAutoRemove(false);
    return std::nullopt;
}

struct BackupEntry {
    QString name;
    qint64 modified_ms;
};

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

void create_backup(const QString &file_path, const BackupClock &clock) noexcept
{
    try {
        const QFileInfo file(file_path);
        if (!file.exists())
            return;
        const QDateTime now = (clock ? clock() : QDateTime::currentDateTime()).toLocalTime();
        if (!now.isValid()) {
            print_safely(u"Failed to create backup: the clock gave no valid time"_s);
            return;
        }
        const QString base_name = backup_base_name(file.fileName());
        const QString backup_name = base_name + u'_' + now.toString(u"yyyyMMdd_HHmmss"_s) + u".bak"_s;
        const QString dir_path = file.absolutePath();
        if (const std::optional<QString> failure =
                copy_with_metadata(file_path, QDir(dir_path).filePath(backup_name))) {
            print_safely(u"Failed to create backup: "_s + *failure);
            return;
        }
        print_safely(u"Backup created: "_s + backup_name);
        cleanup_old_backups(dir_path, base_name);
    } catch (const std::exception &error) {
        print_safely(u"Failed to create backup: "_s + exception_text(error));
    } catch (...) {
        print_safely(u"Failed to create backup: unknown error"_s);
    }
}

void cleanup_old_backups(const QString &dir_path, const QString &base_name) noexcept
{
    const auto fail = [](const QString &reason) {
        print_safely(u"Failed to cleanup old backups: "_s + reason);
    };
    try {
        // Listing an unreadable or missing directory gives no names and no error, so test for those first.
        const QFileInfo dir_info(dir_path);
        if (!dir_info.exists())
            return fail(on_path(dir_path, u"No such file or directory"_s));
        if (!dir_info.isDir())
            return fail(on_path(dir_path, u"Not a directory"_s));
        if (!dir_info.isReadable())
            return fail(on_path(dir_path, u"Permission denied"_s));

        const QDir dir(dir_path);
        std::vector<BackupEntry> backups;
        const QStringList names = dir.entryList(
            QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::NoSort);
        for (const QString &name : names) {
            if (!is_backup_of(name, base_name))
                continue;
            const QDateTime modified = QFileInfo(dir.filePath(name)).lastModified();
            if (!modified.isValid())
                return fail(on_path(dir.filePath(name), u"cannot read the modification time"_s));
            backups.push_back({name, modified.toMSecsSinceEpoch()});
        }

        std::sort(backups.begin(), backups.end(), [](const BackupEntry &a, const BackupEntry &b) {
            if (a.modified_ms != b.modified_ms)
                return a.modified_ms > b.modified_ms;
            return a.name > b.name;
        });

        for (std::size_t i = backups_kept; i < backups.size(); ++i) {
            QFile old_backup(dir.filePath(backups[i].name));
            if (!old_backup.remove())
                return fail(on_path(old_backup.fileName(), old_backup.errorString()));
            print_safely(u"Removed old backup: "_s + backups[i].name);
        }
    } catch (const std::exception &error) {
        fail(exception_text(error));
    } catch (...) {
        fail(u"unknown error"_s);
    }
}
