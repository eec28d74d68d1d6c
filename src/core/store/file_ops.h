#pragma once

// The file system calls by which the program reads, writes, copies, renames and removes files. Every
// one of them passes through FileOps, so that a test can make any single call fail with the error of
// its choice and check that nothing the user relies on is damaged.

#include <QByteArray>

#include <ctime>
#include <sys/stat.h>
#include <sys/types.h>
#include <vector>

class FileOps {
public:
    enum class Op {
        Open,
        Read,
        Write,
        Sync,
        Writeback,
        Close,
        Stat,
        Access,
        Truncate,
        Allocate,
        SetMode,
        SetOwner,
        SetTimes,
        Rename,
        Remove,
        Lock,
        List,
    };

    virtual ~FileOps() = default;

    /**
     * Asked before every call: an error number other than 0 makes the call fail with it instead of
     * running. `path` is the file's path for calls that take one, else empty.
     */
    virtual int fault(Op op, const QByteArray &path);

    // Each behaves as its POSIX namesake: -1 with errno set on failure.
    int open(const QByteArray &path, int flags, mode_t mode = 0);
    ssize_t read(int fd, void *buffer, size_t size);
    ssize_t write(int fd, const void *data, size_t size);
    int fsync(int fd);
    /**
     * Asks the system to start putting `length` bytes of `fd` from `offset` on disk, without waiting for
     * them; 0 where the system cannot. Only a hint: fsync still decides when they are there.
     */
    int start_writeback(int fd, off_t offset, off_t length);
    /** Closes `fd` even when it reports a failure, so no descriptor is ever left open. */
    int close(int fd);
    int fstat(int fd, struct stat *status);
    int stat(const QByteArray &path, struct stat *status);
    int access(const QByteArray &path, int mode);
    int ftruncate(int fd, off_t length);
    /** Reserves room for `length` bytes without changing the file's size; 0 where the system cannot. */
    int reserve(int fd, off_t length);
    int fchmod(int fd, mode_t mode);
    int fchown(int fd, uid_t owner, gid_t group);
    int futimens(int fd, const struct timespec times[2]);
    int rename(const QByteArray &from, const QByteArray &to);
    int unlink(const QByteArray &path);
    int flock(int fd, int operation);
    /** The names in a directory, without "." and "..". */
    int list_directory(const QByteArray &path, std::vector<QByteArray> &names);

private:
    bool faulted(Op op, const QByteArray &path);
};

/** The operations in use: the real ones unless a test has put others in place. */
FileOps &file_ops();

/** Puts `ops` in place of the operations in use (the real ones for nullptr); gives the previous ones. */
FileOps *set_file_ops(FileOps *ops);
