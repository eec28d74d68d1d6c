/*
 * Carries out file system calls for the store, giving each operation a chance to fail on purpose
 * before the system is asked. An operation first asks fault() for an error number; a nonzero one
 * lands in errno and comes back as -1, so callers handle it like a system failure. Callers fetch
 * the object in place through file_ops(), and set_file_ops() swaps it for another.
 */
#include "file_ops.h"

#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

FileOps real_ops;
FileOps *current_ops = &real_ops;

} // namespace

int FileOps::fault(Op, const QByteArray &)
{
    return 0;
}

bool FileOps::faulted(Op op, const QByteArray &path)
{
    // Zero means go ahead and leaves errno untouched.
    if (const int error = fault(op, path)) {
        errno = error;
        return true;
    }
    return false;
}

int FileOps::open(const QByteArray &path, int flags, mode_t mode)
{
    if (faulted(Op::Open, path))
        return -1;
    // A signal can interrupt the call before anything is opened, so EINTR starts it again.
    // Close-on-exec is added whatever the caller passes, which keeps descriptors out of programs
    // started later.
    int fd;
    do
        fd = ::open(path.constData(), flags | O_CLOEXEC, mode);
    while (fd < 0 && errno == EINTR);
    return fd;
}

ssize_t FileOps::read(int fd, void *buffer, size_t size)
{
    if (faulted(Op::Read, {}))
        return -1;
    ssize_t got;
    do
        got = ::read(fd, buffer, size);
    while (got < 0 && errno == EINTR);
    return got;
}

ssize_t FileOps::write(int fd, const void *data, size_t size)
{
    if (faulted(Op::Write, {}))
        return -1;
    // Only an interrupted call is repeated here. A short count goes back as it is, and write_all
    // continues from there.
    ssize_t put;
    do
        put = ::write(fd, data, size);
    while (put < 0 && errno == EINTR);
    return put;
}

int FileOps::fsync(int fd)
{
    if (faulted(Op::Sync, {}))
        return -1;
    return ::fsync(fd);
}

int FileOps::start_writeback(int fd, off_t offset, off_t length)
{
    if (faulted(Op::Writeback, {}))
        return -1;
#ifdef __linux__
    // Starts the disk writes without making the data durable, so commit() still needs its fsync.
    return ::sync_file_range(fd, offset, length, SYNC_FILE_RANGE_WRITE);
#else
    Q_UNUSED(fd);
    Q_UNUSED(offset);
    Q_UNUSED(length);
    return 0;
#endif
}

int FileOps::close(int fd)
{
    // The descriptor is closed even when a fault is reported, so a simulated failure leaks
    // nothing. EINTR is not retried: Linux has already freed the number, which another thread may
    // have reused.
    const int error = fault(Op::Close, {});
    const int result = ::close(fd);
    if (error) {
        errno = error;
        return -1;
    }
    return result;
}

int FileOps::fstat(int fd, struct stat *status)
{
    if (faulted(Op::Stat, {}))
        return -1;
    return ::fstat(fd, status);
}

int FileOps::stat(const QByteArray &path, struct stat *status)
{
    if (faulted(Op::Stat, path))
        return -1;
    return ::stat(path.constData(), status);
}

int FileOps::access(const QByteArray &path, int mode)
{
    if (faulted(Op::Access, path))
        return -1;
    return ::access(path.constData(), mode);
}

int FileOps::ftruncate(int fd, off_t length)
{
    if (faulted(Op::Truncate, {}))
        return -1;
    return ::ftruncate(fd, length);
}

int FileOps::reserve(int fd, off_t length)
{
    if (faulted(Op::Allocate, {}))
        return -1;
    // fallocate rejects a length of 0, so empty content skips it. Keeping the size means a full
    // disk (ENOSPC, giving -1) is found while write_in_place has the old content and length
    // intact.
    if (length == 0 || ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, length) == 0)
        return 0;
    // Not every file system can reserve room; the write that follows finds out for itself.
    return errno == EOPNOTSUPP || errno == ENOSYS || errno == EINVAL ? 0 : -1;
}

int FileOps::fchmod(int fd, mode_t mode)
{
    if (faulted(Op::SetMode, {}))
        return -1;
    return ::fchmod(fd, mode);
}

int FileOps::fchown(int fd, uid_t owner, gid_t group)
{
    if (faulted(Op::SetOwner, {}))
        return -1;
    return ::fchown(fd, owner, group);
}

int FileOps::futimens(int fd, const struct timespec times[2])
{
    if (faulted(Op::SetTimes, {}))
        return -1;
    return ::futimens(fd, times);
}

int FileOps::rename(const QByteArray &from, const QByteArray &to)
{
    // The fault is asked about the destination, since a replacement's temporary name is random.
    if (faulted(Op::Rename, to))
        return -1;
    return std::rename(from.constData(), to.constData());
}

int FileOps::unlink(const QByteArray &path)
{
    if (faulted(Op::Remove, path))
        return -1;
    return ::unlink(path.constData());
}

int FileOps::flock(int fd, int operation)
{
    if (faulted(Op::Lock, {}))
        return -1;
    int result;
    do
        result = ::flock(fd, operation);
    while (result < 0 && errno == EINTR);
    return result;
}

int FileOps::list_directory(const QByteArray &path, std::vector<QByteArray> &names)
{
    names.clear();
    if (faulted(Op::List, path))
        return -1;
    DIR *dir = ::opendir(path.constData());
    if (!dir)
        return -1;
    // readdir returns null both at the end and on error; only errno, cleared beforehand, tells
    // them apart.
    errno = 0;
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names.push_back(name);
    }
    // Taken before closedir can change it. On failure `names` may hold part of the listing.
    const int error = errno;
    ::closedir(dir);
    if (error) {
        errno = error;
        return -1;
    }
    return 0;
}

FileOps &file_ops()
{
    return *current_ops;
}

FileOps *set_file_ops(FileOps *ops)
{
    FileOps *previous = current_ops;
    // Null restores the real operations. The pointer is neither owned nor locked, so the object
    // must outlive its use here.
    current_ops = ops ? ops : &real_ops;
    return previous;
}
