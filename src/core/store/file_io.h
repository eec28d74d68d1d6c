#pragma once

// Reading whole files with a reason on failure, and replacing a file's content all at once. All file
// access goes through the operations of file_ops.h.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <functional>
#include <optional>
#include <sys/stat.h>
#include <sys/types.h>

class QFile;

/**
 * Opens `file` (its name set) for reading. Refuses anything but a regular file or a link to one before
 * reading, without waiting on a pipe or device. Gives no value on success, else the reason: "cannot
 * open {path}: it is a directory", "{path} is not a regular file" or "cannot open {path}: {reason}".
 * `status`, when given, receives the opened file's status.
 */
std::optional<QString> open_for_reading(QFile &file, struct stat *status = nullptr);

/** The whole content of a file, or the reason it could not be read (as open_for_reading, or "cannot read …").
 */
struct FileBytes {
    std::optional<QByteArray> bytes;
    QString error;
};
FileBytes read_file_bytes(const QString &path);

/**
 * A digest of the whole content of the file at `path`, which tells two contents apart whatever their
 * time stamps (not made to withstand contents crafted to collide); no value when it cannot be read or
 * is no regular file. Fast enough to take after every read and save: a few milliseconds for 60 MB.
 */
std::optional<quint64> file_content_digest(const QString &path);

/** Why a file's content could not be replaced. */
struct WriteFailure {
    QString reason;
    /**
     * The file was being written in place and may now hold part of the new content. Otherwise it
     * holds exactly its previous content.
     */
    bool damaged = false;
};

/** Where bytes go a part at a time, in order; gives the reason it could not take them, if so. */
using ByteSink = std::function<std::optional<QString>(QByteArrayView bytes)>;

/**
 * Makes a file's new content, handing it to `sink` a part at a time; gives the reason it stopped part-way,
 * whether its own or the sink's.
 */
using ContentMaker = std::function<std::optional<QString>(const ByteSink &sink)>;

/**
 * Replaces the content of the file at `path` (the file a symbolic link leads to) with `bytes`. The new
 * content is written to a temporary file beside it, synced and renamed over it, so the file holds its
 * old or its new content whatever happens; the file keeps its permission bits and, where the process
 * may set them, its owner and group. A file that has other hard links, whose owner cannot be kept, or
 * whose directory takes no new file is written in place instead, so that it stays the same file.
 * Leftover temporary files of earlier, interrupted replacements are removed first.
 */
std::optional<WriteFailure> replace_file_contents(const QString &path, QByteArrayView bytes);

/**
 * As replace_file_contents, with the new content made by `make` while it is written: each part goes into
 * the temporary file as it comes. Content that fails part-way leaves the file as it was. Once all of it
 * is made, and before the file's content is first touched, `before_replacing` (when given) runs: the
 * place for a backup of the previous content. A file written in place has all its new content made in
 * memory first.
 */
std::optional<WriteFailure> replace_file_contents(const QString &path, const ContentMaker &make,
                                                  const std::function<void()> &before_replacing = {});

/**
 * A new file written beside `target` under a temporary name and renamed onto it by commit(): readers of
 * `target` see either its previous content or the whole new one. Removed when destroyed uncommitted.
 */
class ReplacementFile {
public:
    explicit ReplacementFile(QString target);
    ~ReplacementFile();
    ReplacementFile(const ReplacementFile &) = delete;
    ReplacementFile &operator=(const ReplacementFile &) = delete;

    /** Creates the temporary file with the permission bits `mode` (before the umask). */
    std::optional<QString> create(mode_t mode);
    /** The temporary file's descriptor, for setting its owner, bits and times. */
    int fd() const { return fd_; }
    const QString &temporary_path() const { return temporary_; }
    /** The error number of the last failed create(). */
    int last_error() const { return last_error_; }
    /** Appends `bytes` to the temporary file, and asks the system to start putting them on disk. */
    std::optional<QString> write(QByteArrayView bytes);
    /** Syncs the temporary file and renames it onto the target. */
    std::optional<QString> commit();

private:
    QString target_;
    QString temporary_;
    int fd_ = -1;
    int last_error_ = 0;
    off_t written_ = 0;
};

/** Writes all of `bytes` to `fd`, retrying short writes; the reason on failure. */
std::optional<QString> write_all(int fd, QByteArrayView bytes, const QString &path);

/**
 * Removes the temporary files that interrupted replacements of `target_matches` files left in `dir_path`,
 * leaving alone those a running save still holds. Failures are passed over: a leftover costs only room.
 */
void remove_stale_replacements(const QString &dir_path,
                               const std::function<bool(const QString &)> &target_matches);

/** The text of an error number, as the system gives it. */
QString error_text(int error);
