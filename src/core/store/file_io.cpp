#include "file_io.h"

#include "file_ops.h"
#include "memory_release.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QRandomGenerator>
#include <QSet>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <system_error>
#include <thread>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// A replacement of "name" is written as ".name.morvane-save.XXXXXX" beside it.
const QString kReplacementMark = u".morvane-save."_s;
constexpr qsizetype kRandomChars = 6;

QByteArray encoded(const QString &path)
{
    return QFile::encodeName(path);
}

// Files from this size on are let go of after their replacement on a thread of their own.
constexpr off_t kReleaseLaterFrom = off_t(8) << 20;

// A descriptor of the big file at `path` that a rename is about to replace, so that the descriptor's
// closing rather than the rename gives back the file's memory and disk space, which takes the system
// a while for a big file; -1 where there is nothing worth holding.
int hold_replaced(const QString &path)
{
    FileOps &ops = file_ops();
    const int fd = ops.open(encoded(path), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat status;
    if (ops.fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_nlink == 1 &&
        status.st_size >= kReleaseLaterFrom)
        return fd;
    ops.close(fd);
    return -1;
}

// Closes a descriptor from hold_replaced on a thread of its own, which the save does not wait for.
void release_later(int fd)
{
    if (fd < 0)
        return;
    try {
        // Closed directly rather than through the operations in place: the thread may outlive them,
        // and closing a file only read cannot fail in a way that matters.
        std::thread([fd] { ::close(fd); }).detach();
    } catch (const std::system_error &) {
        ::close(fd); // no thread to be had: the save waits after all
    }
}

// The temporary files of this process's replacements under way, by absolute path: never leftovers,
// whatever the system's locks say. Over NFS a lock does not keep out its own process.
class HeldTemporaries {
public:
    void hold(const QString &path)
    {
        const QMutexLocker lock(&mutex_);
        paths_.insert(QFileInfo(path).absoluteFilePath());
    }
    void release(const QString &path)
    {
        const QMutexLocker lock(&mutex_);
        paths_.remove(QFileInfo(path).absoluteFilePath());
    }
    bool held(const QString &path)
    {
        const QMutexLocker lock(&mutex_);
        return paths_.contains(QFileInfo(path).absoluteFilePath());
    }

private:
    QMutex mutex_;
    QSet<QString> paths_;
};

HeldTemporaries &held_temporaries()
{
    static HeldTemporaries held;
    return held;
}

QString failure(const QString &what, const QString &path, int error)
{
    return u"cannot %1 %2: %3"_s.arg(what, path, error_text(error));
}

// The file a chain of symbolic links leads to, also when the last link leads to no file yet.
QString link_target(const QString &path)
{
    QFileInfo info(path);
    for (int depth = 0; depth < 40 && info.isSymLink(); ++depth)
        info.setFile(info.symLinkTarget());
    return info.isSymLink() ? path : info.filePath();
}

// Opens a regular file (or what a link leads to) for reading, its status in `status`; -1 with `error`
// set otherwise. Opening does not wait for a writer to a pipe, so a pipe is refused rather than read.
int open_regular(const QString &path, QString &error, struct stat &status)
{
    FileOps &ops = file_ops();
    const int fd = ops.open(encoded(path), O_RDONLY | O_NONBLOCK);
    if (fd < 0) {
        const int code = errno;
        error = code == ENXIO ? u"%1 is not a regular file"_s.arg(path) : failure(u"open"_s, path, code);
        return -1;
    }
    if (ops.fstat(fd, &status) != 0) {
        error = failure(u"open"_s, path, errno);
        ops.close(fd);
        return -1;
    }
    if (!S_ISREG(status.st_mode)) {
        error = S_ISDIR(status.st_mode) ? u"cannot open %1: it is a directory"_s.arg(path)
                                        : u"%1 is not a regular file"_s.arg(path);
        ops.close(fd);
        return -1;
    }
    return fd;
}

std::optional<WriteFailure> write_in_place(const QString &path, QByteArrayView bytes)
{
    FileOps &ops = file_ops();
    const int fd = ops.open(encoded(path), O_WRONLY);
    if (fd < 0)
        return WriteFailure{failure(u"write"_s, path, errno), false};
    // Running out of room is found before the first byte is overwritten, where the system can tell.
    if (ops.reserve(fd, off_t(bytes.size())) != 0) {
        const int code = errno;
        ops.close(fd);
        return WriteFailure{failure(u"write"_s, path, code), false};
    }
    std::optional<QString> error = write_all(fd, bytes, path);
    if (!error && ops.ftruncate(fd, off_t(bytes.size())) != 0)
        error = failure(u"write"_s, path, errno);
    if (!error && ops.fsync(fd) != 0)
        error = failure(u"write"_s, path, errno);
    if (ops.close(fd) != 0 && !error)
        error = failure(u"write"_s, path, errno);
    if (error)
        return WriteFailure{*error, true};
    return std::nullopt;
}

} // namespace

QString error_text(int error)
{
    return qt_error_string(error);
}

std::optional<QString> open_for_reading(QFile &file, struct stat *status)
{
    QString error;
    struct stat opened;
    const int fd = open_regular(file.fileName(), error, opened);
    if (fd < 0)
        return error;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        file_ops().close(fd);
        return u"cannot open %1: %2"_s.arg(file.fileName(), file.errorString());
    }
    if (status)
        *status = opened;
    return std::nullopt;
}

FileBytes read_file_bytes(const QString &path)
{
    FileOps &ops = file_ops();
    QString error;
    struct stat status;
    const int fd = open_regular(path, error, status);
    if (fd < 0)
        return {std::nullopt, error};

    // One byte more than the size, so that reaching the end takes no second buffer.
    QByteArray bytes(qMax<qsizetype>(qsizetype(status.st_size) + 1, 4096), Qt::Uninitialized);
    prepare_to_fill(bytes.data(), size_t(bytes.size()));
    qsizetype size = 0;
    for (;;) {
        if (size == bytes.size())
            bytes.resize(bytes.size() * 2);
        const ssize_t got = ops.read(fd, bytes.data() + size, size_t(bytes.size() - size));
        if (got < 0) {
            const int code = errno;
            ops.close(fd);
            return {std::nullopt, failure(u"read"_s, path, code)};
        }
        if (got == 0)
            break;
        size += got;
    }
    ops.close(fd);
    bytes.truncate(size);
    return {std::move(bytes), {}};
}

std::optional<quint64> file_content_digest(const QString &path)
{
    FileOps &ops = file_ops();
    QString error;
    struct stat status;
    const int fd = open_regular(path, error, status);
    if (fd < 0)
        return std::nullopt;
    // Hashed a whole buffer at a time, whatever each read brings, so the same bytes always give the
    // same digest; chained through the seed, and ended with the size.
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    size_t digest = 0x6d6f7276616e65;
    quint64 size = 0;
    for (bool end = false; !end;) {
        qsizetype filled = 0;
        while (filled < buffer.size()) {
            const ssize_t got = ops.read(fd, buffer.data() + filled, size_t(buffer.size() - filled));
            if (got < 0) {
                ops.close(fd);
                return std::nullopt;
            }
            if (got == 0) {
                end = true;
                break;
            }
            filled += got;
        }
        digest = qHashBits(buffer.constData(), size_t(filled), digest);
        size += quint64(filled);
    }
    ops.close(fd);
    return quint64(qHashMulti(digest, size));
}

std::optional<QString> write_all(int fd, QByteArrayView bytes, const QString &path)
{
    FileOps &ops = file_ops();
    qsizetype written = 0;
    while (written < bytes.size()) {
        // Bounded pieces: a short write shows a full disk or a size limit at once.
        const size_t piece = size_t(qMin<qsizetype>(bytes.size() - written, 1 << 20));
        const ssize_t put = ops.write(fd, bytes.data() + written, piece);
        if (put < 0)
            return failure(u"write"_s, path, errno);
        if (put == 0)
            return failure(u"write"_s, path, ENOSPC);
        written += put;
    }
    return std::nullopt;
}

ReplacementFile::ReplacementFile(QString target) : target_(std::move(target)) {}

ReplacementFile::~ReplacementFile()
{
    FileOps &ops = file_ops();
    if (fd_ >= 0)
        ops.close(fd_);
    if (!temporary_.isEmpty()) {
        ops.unlink(encoded(temporary_));
        held_temporaries().release(temporary_);
    }
}

std::optional<QString> ReplacementFile::create(mode_t mode)
{
    FileOps &ops = file_ops();
    const QFileInfo target(target_);
    static constexpr char16_t kChars[] = u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        QString name = u'.' + target.fileName() + kReplacementMark;
        for (qsizetype i = 0; i < kRandomChars; ++i)
            name += QChar(kChars[QRandomGenerator::global()->bounded(62)]);
        const QString path = QDir(target.absolutePath()).filePath(name);
        const int fd = ops.open(encoded(path), O_WRONLY | O_CREAT | O_EXCL, mode);
        if (fd < 0 && errno == EEXIST)
            continue;
        if (fd < 0) {
            last_error_ = errno;
            return failure(u"create a file beside"_s, target_, last_error_);
        }
        fd_ = fd;
        temporary_ = path;
        held_temporaries().hold(path);
        // Held until the file has become the target: a later save takes only unheld leftovers for
        // those of an interrupted save. Without the lock a leftover simply stays.
        ops.flock(fd_, LOCK_EX | LOCK_NB);
        return std::nullopt;
    }
    last_error_ = EEXIST;
    return failure(u"create a file beside"_s, target_, last_error_);
}

std::optional<QString> ReplacementFile::write(QByteArrayView bytes)
{
    // Written a stretch at a time, each on its way to disk while the next is copied: the sync before the
    // rename then waits for little.
    constexpr qsizetype kStretch = qsizetype(8) << 20;
    for (qsizetype at = 0; at < bytes.size(); at += kStretch) {
        const QByteArrayView stretch = bytes.sliced(at, std::min(kStretch, bytes.size() - at));
        if (std::optional<QString> error = write_all(fd_, stretch, target_))
            return error;
        file_ops().start_writeback(fd_, written_, off_t(stretch.size()));
        written_ += off_t(stretch.size());
    }
    return std::nullopt;
}

std::optional<QString> ReplacementFile::commit()
{
    FileOps &ops = file_ops();
    // Synced before the rename, so that after a crash the name never leads to a file without its content.
    if (ops.fsync(fd_) != 0)
        return failure(u"write"_s, target_, errno);
    if (ops.rename(encoded(temporary_), encoded(target_)) != 0)
        return failure(u"replace"_s, target_, errno);
    held_temporaries().release(temporary_);
    temporary_.clear();
    const int fd = std::exchange(fd_, -1);
    if (ops.close(fd) != 0)
        return failure(u"write"_s, target_, errno);

    // The rename itself lasts through a power cut only once the directory is synced. A directory that
    // cannot be opened for that, or a file system that does not sync directories, is passed over.
    const QString dir_path = QFileInfo(target_).absolutePath();
    const int dir = ops.open(encoded(dir_path), O_RDONLY | O_DIRECTORY);
    if (dir >= 0) {
        const int synced = ops.fsync(dir);
        const int code = errno;
        ops.close(dir);
        if (synced != 0 && code != EINVAL)
            return failure(u"sync the directory"_s, dir_path, code);
    }
    return std::nullopt;
}

void remove_stale_replacements(const QString &dir_path,
                               const std::function<bool(const QString &)> &target_matches)
{
    FileOps &ops = file_ops();
    std::vector<QByteArray> names;
    if (ops.list_directory(encoded(dir_path), names) != 0)
        return;
    for (const QByteArray &raw : names) {
        const QString name = QFile::decodeName(raw);
        const qsizetype mark = name.lastIndexOf(kReplacementMark);
        if (!name.startsWith(u'.') || mark < 2 ||
            name.size() != mark + kReplacementMark.size() + kRandomChars)
            continue;
        const QStringView random = QStringView(name).sliced(mark + kReplacementMark.size());
        if (!std::all_of(random.begin(), random.end(),
                         [](QChar c) { return c.isLetterOrNumber() && c < u'\x80'; }))
            continue;
        if (!target_matches(name.sliced(1, mark - 1)))
            continue;
        const QString file_path = QDir(dir_path).filePath(name);
        if (held_temporaries().held(file_path))
            continue;
        const QByteArray path = encoded(file_path);
        const int fd = ops.open(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0)
            continue;
        struct stat status;
        // Only a file no running save holds is a leftover.
        if (ops.fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && ops.flock(fd, LOCK_EX | LOCK_NB) == 0)
            ops.unlink(path);
        ops.close(fd);
    }
}

std::optional<WriteFailure> replace_file_contents(const QString &path, QByteArrayView bytes)
{
    return replace_file_contents(path, [bytes](const ByteSink &sink) { return sink(bytes); });
}

std::optional<WriteFailure> replace_file_contents(const QString &path, const ContentMaker &make,
                                                  const std::function<void()> &before_replacing)
{
    FileOps &ops = file_ops();
    const QString target = link_target(path);
    struct stat status;
    bool exists = true;
    if (ops.stat(encoded(target), &status) != 0) {
        if (errno != ENOENT)
            return WriteFailure{failure(u"write"_s, target, errno)};
        exists = false;
    } else if (S_ISDIR(status.st_mode)) {
        return WriteFailure{u"cannot write %1: it is a directory"_s.arg(target)};
    } else if (!S_ISREG(status.st_mode)) {
        return WriteFailure{u"%1 is not a regular file"_s.arg(target)};
    }
    if (exists && ops.access(encoded(target), W_OK) != 0)
        return WriteFailure{failure(u"write"_s, target, errno)};

    const QFileInfo info(target);
    remove_stale_replacements(info.absolutePath(),
                              [&](const QString &name) { return name == info.fileName(); });

    // Written in place, the file would show part of its new content while the rest is made: the whole
    // content comes first.
    const auto in_place = [&]() -> std::optional<WriteFailure> {
        QByteArray content;
        if (std::optional<QString> error = make([&content](QByteArrayView part) {
                content.append(part);
                return std::optional<QString>();
            }))
            return WriteFailure{*error};
        if (before_replacing)
            before_replacing();
        return write_in_place(target, content);
    };
    // Other links would go on naming the old content after a rename.
    if (exists && status.st_nlink > 1)
        return in_place();

    ReplacementFile replacement(target);
    // A new file gets the usual bits of a new file; a replacement starts private and takes the old bits.
    if (std::optional<QString> error = replacement.create(exists ? 0600 : 0666)) {
        const int code = replacement.last_error();
        if (exists && (code == EACCES || code == EPERM))
            return in_place(); // the directory takes no new file, the file is writable
        return WriteFailure{*error};
    }
    if (exists) {
        struct stat created;
        if (ops.fstat(replacement.fd(), &created) != 0)
            return WriteFailure{failure(u"write"_s, target, errno)};
        // The owner before the bits: changing the owner clears the set-user and set-group bits.
        if ((created.st_uid != status.st_uid || created.st_gid != status.st_gid) &&
            ops.fchown(replacement.fd(), status.st_uid, status.st_gid) != 0) {
            if (errno != EPERM)
                return WriteFailure{failure(u"write"_s, target, errno)};
            return in_place(); // another owner's file stays theirs
        }
        if (ops.fchmod(replacement.fd(), status.st_mode & 07777) != 0)
            return WriteFailure{failure(u"write"_s, target, errno)};
    }
    if (std::optional<QString> error =
            make([&replacement](QByteArrayView part) { return replacement.write(part); }))
        return WriteFailure{*error};
    if (before_replacing)
        before_replacing();
    const int replaced = exists && status.st_size >= kReleaseLaterFrom ? hold_replaced(target) : -1;
    if (std::optional<QString> error = replacement.commit()) {
        if (replaced >= 0)
            ops.close(replaced);
        return WriteFailure{*error};
    }
    release_later(replaced);
    return std::nullopt;
}
