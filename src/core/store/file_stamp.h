#pragma once

#include <QString>

#include <optional>
#include <sys/types.h>

/**
 * What identifies one state of a file: whether it exists, and then its device, inode, size, and the times
 * its content and its status last changed. No two writes leave the same stamp behind, so a file whose
 * stamp is as remembered holds what it held then.
 */
struct FileStamp {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    qint64 modified_ns = 0;
    qint64 changed_ns = 0;
    friend bool operator==(const FileStamp &, const FileStamp &) = default;
};

/**
 * The stamp of the file at `path` now: `exists` false when there is none (or a directory on its way is
 * missing); no value when its status cannot be taken for another reason, which must count as a change.
 */
std::optional<FileStamp> read_file_stamp(const QString &path);
