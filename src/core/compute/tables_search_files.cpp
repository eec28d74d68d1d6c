// The table files of folders, and searching many of them on all cores.

#include "tables_search.h"

#include "file_io.h"
#include "file_ops.h"
#include "parallel_parts.h"

#include <QFile>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <limits>
#include <map>
#include <mutex>
#include <new>
#include <stdexcept>
#include <thread>
#include <unistd.h>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

// A file or folder by what it is, whatever name leads to it.
using FileIdentity = std::pair<dev_t, ino_t>;

// Device and inode number go together because inode numbers repeat between file systems. Two hard
// links to one file give the same pair.
FileIdentity identity_of(const struct stat &status)
{
    return {status.st_dev, status.st_ino};
}

// The slash is added only where the folder does not end in one: "/" and "a" give "/a", "/data" and
// "a" give "/data/a".
QString joined(const QString &dir, const QString &name)
{
    return dir.endsWith(u'/') ? dir + name : dir + u'/' + name;
}

// One walk serves all the paths asked for. The identities taken so far outlive each take_path
// call, so a file named directly and met again in a later folder is listed once, under its first
// name.
class TableFileWalk {
public:
    TableFiles result;

    void take_path(const QString &path)
    {
        struct stat status;
        if (file_ops().stat(QFile::encodeName(path), &status) != 0) {
            // errno is copied first, since building the message may make calls that overwrite it.
            const int error = errno;
            result.skipped.push_back({path, u"cannot open %1: %2"_s.arg(path, error_text(error))});
            return;
        }
        if (S_ISDIR(status.st_mode))
            take_folder(path, status);
        else if (S_ISREG(status.st_mode))
            take_file(path, status);
        else
            result.skipped.push_back({path, u"%1 is not a regular file"_s.arg(path)});
    }

private:
    void take_file(const QString &path, const struct stat &status)
    {
        // try_emplace leaves an entry already there untouched, so first->second is the name the
        // file was first taken under, which the reason then shows.
        const auto [first, added] = files_.try_emplace(identity_of(status), path);
        if (added)
            result.files.append(path);
        else
            result.skipped.push_back({path, u"the same file as %1"_s.arg(first->second), false});
    }

    void take_folder(const QString &path, const struct stat &status)
    {
        const FileIdentity folder = identity_of(status);
        // The open folders are looked at before folders_, which holds them too: a link in "a/b"
        // back to "a" is thus reported as a loop, and only a folder no longer open as a second
        // name.
        if (const auto open =
                std::find_if(open_.begin(), open_.end(), [&](const auto &o) { return o.first == folder; });
            open != open_.end()) {
            result.skipped.push_back({path, u"a symbolic link loop back to %1"_s.arg(open->second), false});
            return;
        }
        // Recorded before the listing, so a folder that cannot be listed is tried once and a
        // second name for it counts as a repeat, not as another failure.
        const auto [first, added] = folders_.try_emplace(folder, path);
        if (!added) {
            result.skipped.push_back({path, u"the same folder as %1"_s.arg(first->second), false});
            return;
        }
        std::vector<QByteArray> entries;
        if (file_ops().list_directory(QFile::encodeName(path), entries) != 0) {
            const int error = errno;
            result.skipped.push_back({path, u"cannot list the folder %1: %2"_s.arg(path, error_text(error))});
            return;
        }
        QStringList names;
        for (const QByteArray &entry : entries) {
            const QString name = QFile::decodeName(entry);
            // This also drops "." and "..", should the listing hold them; walking them would lead
            // back here or upwards.
            if (!name.startsWith(u'.'))
                names.append(name);
        }
        // Sorting makes the result independent of the order the file system lists in, and so also
        // which of two names of one file in this folder is kept.
        names.sort();

        open_.emplace_back(folder, path);
        // Subfolders wait here until the files of this folder are taken. Their status is kept with
        // them, which spares a second stat.
        std::vector<std::pair<QString, struct stat>> subfolders;
        for (const QString &name : std::as_const(names)) {
            const QString entry = joined(path, name);
            const bool table_name = is_table_file_name(name);
            struct stat entry_status;
            // A failing stat has three results: a ".txt" name is listed as failed, another name
            // caught in a link loop is listed without failing, and any other entry is dropped
            // without a note.
            if (file_ops().stat(QFile::encodeName(entry), &entry_status) != 0) {
                const int error = errno;
                // A link that leads nowhere, or round in a loop, fails only where a table was to be.
                if (table_name || error == ELOOP)
                    result.skipped.push_back(
                        {entry, u"cannot open %1: %2"_s.arg(entry, error_text(error)), table_name});
                continue;
            }
            // The folder test comes before the name test, so a folder called "x.txt" is walked
            // like any other.
            if (S_ISDIR(entry_status.st_mode))
                subfolders.emplace_back(entry, entry_status);
            else if (!table_name)
                result.skipped.push_back({entry, u"not a table file (.txt)"_s, false});
            else if (S_ISREG(entry_status.st_mode))
                take_file(entry, entry_status);
            else
                result.skipped.push_back({entry, u"%1 is not a regular file"_s.arg(entry)});
        }
        for (const auto &[subfolder, subfolder_status] : subfolders)
            take_folder(subfolder, subfolder_status);
        // Pairs with the emplace_back above. The early returns all come before that line, so open_
        // holds just the chain of folders down to the current one.
        open_.pop_back();
    }

    // Each identity maps to the name it was first taken under, for the reasons given to later
    // names.
    std::map<FileIdentity, QString> files_;
    std::map<FileIdentity, QString> folders_;
    std::vector<std::pair<FileIdentity, QString>> open_; // the folders being listed, outermost first
};

// What searching one file came to.
struct FileOutcome {
    // Stays false for a file no thread took and for one whose search was cancelled halfway; the
    // caller reads either as a cancelled search.
    bool reached = false;
    // Also empty for a file searched without a match, so it does not tell failure from success;
    // `failure` and `out_of_memory` do.
    std::optional<FileMatches> found;
    std::optional<QString> failure;
    bool out_of_memory = false; // failed, and memory ran out even for saying why
};

// The reason the exception being handled gives for a file.
QString failure_of_current_exception(const QString &path)
{
    // Rethrows the exception in flight to sort it by type, so it may be called only from inside a
    // catch block. Building the text can itself run out of memory and throw.
    try {
        throw;
    } catch (const std::bad_alloc &) {
        return u"there is not enough memory to read %1"_s.arg(path);
    } catch (const std::exception &e) {
        return u"%1: %2"_s.arg(path, QString::fromUtf8(e.what()));
    } catch (...) {
    }
    return u"%1: an unexpected error stopped reading it"_s.arg(path);
}

// The bytes of the file at `path`, unless it is larger than `largest`; the reason otherwise.
FileBytes read_bytes_within(const QString &path, qint64 largest)
{
    struct stat status;
    // A file of exactly `largest` bytes still passes. When stat fails the read goes ahead, and its
    // own error becomes the reason.
    if (file_ops().stat(QFile::encodeName(path), &status) == 0 && qint64(status.st_size) > largest) {
        return {std::nullopt,
                u"%1 is too large for memory: %2 bytes, more than the %3 one reader may take"_s.arg(
                    path, QString::number(qint64(status.st_size)), QString::number(largest))};
    }
    return read_file_bytes(path);
}

FileOutcome search_file(const QString &path, const TableSearch &search, qint64 largest,
                        const CancelFlag *cancel)
{
    FileOutcome outcome;
    const FileBytes file = read_bytes_within(path, largest);
    if (!file.bytes) {
        outcome.reached = true;
        outcome.failure = file.error;
        return outcome;
    }
    QString error;
    std::optional<FileMatches> found = find_in_table_bytes(*file.bytes, search, &error, cancel);
    // Checked before the result is looked at: a cancelled search gives no value either, and would
    // otherwise be listed as "not a table". The outcome goes back with `reached` still false.
    if (cancel && cancel->load(std::memory_order_relaxed))
        return outcome;
    outcome.reached = true;
    if (!found)
        outcome.failure = u"%1 is not a table: %2"_s.arg(path, error);
    else if (!found->matches.empty())
        outcome.found = FileMatches{path, std::move(found->columns), std::move(found->matches)};
    return outcome;
}

// The memory the system could give the process now, in bytes; 0 when it cannot tell.
qint64 available_memory()
{
    QFile meminfo(u"/proc/meminfo"_s);
    if (meminfo.open(QIODevice::ReadOnly)) {
        for (QByteArray line = meminfo.readLine(); !line.isEmpty(); line = meminfo.readLine()) {
            // The 13 characters of the label are cut off and the kilobytes turned into bytes:
            // "MemAvailable:   2048 kB" gives 2048 * 1024 = 2097152.
            if (line.startsWith("MemAvailable:"))
                return line.mid(13).trimmed().split(' ').value(0).toLongLong() * 1024;
        }
    }
    // Used where /proc/meminfo has no such line or cannot be opened. sysconf answers -1 for a
    // value it cannot give, which ends as 0.
    const long pages = sysconf(_SC_AVPHYS_PAGES);
    const long page_size = sysconf(_SC_PAGESIZE);
    return pages > 0 && page_size > 0 ? qint64(pages) * page_size : 0;
}

} // namespace

bool is_table_file_name(const QString &name)
{
    return name.endsWith(u".txt"_s, Qt::CaseInsensitive);
}

TableFileRead read_table_file(const QString &path, size_t parts, qint64 largest_file,
                              const CancelFlag *cancel)
{
    const qint64 largest = largest_file > 0 ? largest_file : largest_readable_file(1);
    ParseResult parsed;
    try {
        {
            // The inner block frees the file's bytes as soon as the table is parsed, so the two
            // are held together no longer than needed.
            const FileBytes file = read_bytes_within(path, largest);
            if (!file.bytes)
                return {std::nullopt, file.error};
            parsed = parse_table_bytes(*file.bytes, cancel, ReadCells::Values, parts);
        }
    } catch (...) {
        return {std::nullopt, failure_of_current_exception(path)};
    }
    // A cancelled read gives neither a table nor a reason, which is how the caller tells it from a
    // failure.
    if (!parsed.table)
        return {std::nullopt, parsed.error == CANCELLED_ERROR
                                  ? QString()
                                  : u"%1 is not a table: %2"_s.arg(path, parsed.error)};
    return {std::move(parsed.table), {}};
}

TableFiles collect_table_files(const QStringList &paths)
{
    TableFileWalk walk;
    for (const QString &path : paths)
        walk.take_path(path);
    // The move is spelled out because a member of a local object is not moved from by itself on
    // return.
    return std::move(walk.result);
}

qint64 largest_readable_file(size_t threads)
{
    // A file read takes its bytes and its table at once, the table up to about three times the bytes
    // for short fields; each reading thread gets its share.
    constexpr qint64 kReadingTakes = 4;
    const qint64 available = available_memory();
    // With the memory unknown there is no bound, rather than one that refuses every file.
    if (available <= 0)
        return std::numeric_limits<qint64>::max();
    // With 8 GiB available and 4 threads each file may take 8 / (4 * 4) GiB, which is 512 MiB. A
    // thread count of 0 is taken as 1.
    return available / (kReadingTakes * qint64(std::max<size_t>(threads, 1)));
}

FilesSearch search_table_files(const QStringList &files, const TableSearch &search,
                               const FilesSearchOptions &options, const SearchProgress &progress,
                               const CancelFlag *cancel)
{
    const size_t total = size_t(files.size());
    // The default is the core count held between 1 and 8, the lower end covering a count reported
    // as 0. There are no more threads than files, yet at least one for an empty list.
    const size_t threads =
        std::min(options.threads > 0 ? options.threads
                                     : size_t(std::clamp(std::thread::hardware_concurrency(), 1U, 8U)),
                 std::max<size_t>(total, 1));
    const qint64 largest = options.largest_file > 0 ? options.largest_file : largest_readable_file(threads);

    // Each slot is written only by the thread that drew its index, so the slots need no lock. They
    // are read after for_each_part has returned.
    std::vector<FileOutcome> outcomes(total);
    std::atomic<size_t> next{0};
    std::mutex progress_mutex;
    qsizetype done = 0;
    // Nothing a file does leaves its thread: each failure becomes that file's reason.
    for_each_part(threads, [&](size_t) {
        // Files are drawn one at a time instead of in fixed shares, so a thread busy with a large
        // file does not hold up the rest. Each thread stops at its first index past the end.
        for (size_t i = next++; i < total; i = next++) {
            if (cancel && cancel->load(std::memory_order_relaxed))
                return;
            FileOutcome &outcome = outcomes[i];
            try {
                outcome = search_file(files[qsizetype(i)], search, largest, cancel);
            } catch (...) {
                outcome.found.reset();
                outcome.reached = true;
                try {
                    outcome.failure = failure_of_current_exception(files[qsizetype(i)]);
                } catch (...) {
                    // Setting a flag takes no memory, so this works even where the message could
                    // not be built.
                    outcome.out_of_memory = true; // the reason is made on the caller's thread
                }
            }
            // A file cut short by cancelling is not counted as done; one that failed is.
            if (!outcome.reached || !progress)
                continue;
            try {
                // Counting and reporting under one lock makes the numbers arrive in rising order.
                const std::lock_guard lock(progress_mutex);
                progress(++done, qsizetype(total));
            } catch (...) {
                // A progress report that fails costs the report only.
            }
        }
    });

    FilesSearch result;
    for (size_t i = 0; i < total; ++i) {
        FileOutcome &outcome = outcomes[i];
        // Going through the slots by index gives the order of the list, whichever thread finished
        // first.
        if (!outcome.reached) {
            result.cancelled = true;
            continue;
        }
        if (outcome.out_of_memory)
            outcome.failure = u"there is not enough memory to read %1"_s.arg(files[qsizetype(i)]);
        if (outcome.failure) {
            result.skipped.push_back({files[qsizetype(i)], std::move(*outcome.failure)});
            continue;
        }
        // Files without a match count as searched too; skipped ones have left the loop above.
        ++result.searched;
        if (outcome.found)
            result.found.push_back(std::move(*outcome.found));
    }
    return result;
}
