/*
 * Turns one stat call through the replaceable file operations into a stamp, using errno to tell an
 * absent file from one whose state is unknown.
 */
#include "file_stamp.h"

#include "file_ops.h"

#include <QFile>

#include <cerrno>
#include <sys/stat.h>

namespace {

qint64 nanoseconds(const timespec &time)
{
    return qint64(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

} // namespace

std::optional<FileStamp> read_file_stamp(const QString &path)
{
    struct stat status {};
    if (file_ops().stat(QFile::encodeName(path), &status) != 0) {
        // ENOTDIR means a parent in the path is not a directory.
        if (errno == ENOENT || errno == ENOTDIR)
            return FileStamp{};
        return std::nullopt;
    }
    return FileStamp{true,
                     status.st_dev,
                     status.st_ino,
                     status.st_size,
                     nanoseconds(status.st_mtim),
                     nanoseconds(status.st_ctim)};
}
