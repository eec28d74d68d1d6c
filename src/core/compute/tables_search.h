#pragma once

// Finding text across tables: in one table as the grid shows it, and in every table file of folders,
// on all cores, with the files that could not be searched listed with their reasons; and the changes a
// replace would make in each file, with the files the writer would refuse marked before anything is
// written.

#include "file_parser.h"
#include "table_data.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

/**
 * What to find: `text` as part of a cell's text, or as its whole text, letter case as text_contains
 * takes it. An empty text is found nowhere.
 */
struct TableSearch {
    QString text;
    bool whole_cell = false;
    bool case_sensitive = false;
};

/** Whether a cell showing `shown` matches `search`. */
bool cell_matches(const QString &shown, const TableSearch &search);

/**
 * Where `search` matches in the text of a matching cell, for marking it: (start, end) positions, left to
 * right; the whole text for a whole-cell search.
 */
QList<std::pair<qsizetype, qsizetype>> match_ranges(const QString &shown, const TableSearch &search);

/** A matching cell: its file row and column (from 0) and the text the grid shows in it. */
struct CellMatch {
    qsizetype row = 0;
    qsizetype column = 0;
    QString text;

    friend bool operator==(const CellMatch &, const CellMatch &) = default;
};

/**
 * The cells of the table a grid shows for `table` (each its cell text, or the text `shown` gives for it)
 * that match `search`, in reading order. Gives what it found so far when `cancel` is set.
 */
std::vector<CellMatch> find_in_table(const TableData &table, const TableSearch &search,
                                     const ShownTexts &shown = {}, const CancelFlag *cancel = nullptr);

/** The matches of one searched table file, with its column names. */
struct FileMatches {
    QString path;
    QStringList columns;
    std::vector<CellMatch> matches;
};

/**
 * The matches in the table whose file holds `bytes`, exactly those find_in_table finds in the table
 * parse_table_bytes reads from them, found on this thread without storing that table. The column names
 * are the reader's; no value when the bytes are no table (`error` says why) or `cancel` stopped it.
 */
std::optional<FileMatches> find_in_table_bytes(const QByteArray &bytes, const TableSearch &search,
                                               QString *error = nullptr, const CancelFlag *cancel = nullptr);

// ---- the table files of folders

/**
 * A file or folder passed over, and why. `failed` marks one that may hold tables left unsearched (it
 * could not be opened, read or listed, is no table or too large); a file that is not a table file by its
 * name, a second name of a file or folder already taken, and a symbolic link loop are passed over
 * without failing.
 */
struct SkippedFile {
    QString path;
    QString reason;
    bool failed = true;
};

/** The table files to search, in order, and what was passed over on the way. */
struct TableFiles {
    QStringList files;
    std::vector<SkippedFile> skipped;
};

/** Whether a file is a table file by its name: it ends in ".txt", in any letter case. */
bool is_table_file_name(const QString &name);

/**
 * The table files named by `paths`: a file as it is, whatever its name; a folder's table files, in the
 * order of their names, and those of its subfolders after them, recursively. Hidden entries (names
 * starting with ".", such as a repository's own folder) are left out without being listed. A folder or
 * file reached again under another name (a symbolic link) is taken once; a link back into a folder being
 * listed is a link loop, not followed. Listing goes through the file operations of file_ops.h.
 */
TableFiles collect_table_files(const QStringList &paths);

/** Called with the number of files done and of all files; from the searching threads, one call at a time. */
using SearchProgress = std::function<void(qsizetype done, qsizetype total)>;

struct FilesSearchOptions {
    /** The threads reading files at once; 0 for one per core. */
    size_t threads = 0;
    /**
     * The largest file read, in bytes: a larger one is skipped as too large for memory. 0 for a bound
     * from the machine's memory, shared by the threads.
     */
    qint64 largest_file = 0;
};

/** What a search of files found. */
struct FilesSearch {
    std::vector<FileMatches> found;   // the files with matches, in the order of the list
    std::vector<SkippedFile> skipped; // the files that could not be searched, in the order of the list
    qsizetype searched = 0;           // the files read and searched
    bool cancelled = false;           // `cancel` stopped it: the files not reached are neither
};

/**
 * Reads each of `files` as the editor opens it, without printing, and finds `search` in it as
 * find_in_table does, on several threads. A file that cannot be read, is no table, or is too large is
 * listed as skipped with its reason; no exception leaves a thread, memory running out included.
 */
FilesSearch search_table_files(const QStringList &files, const TableSearch &search,
                               const FilesSearchOptions &options = {}, const SearchProgress &progress = {},
                               const CancelFlag *cancel = nullptr);

/** The bound on a file's size search_table_files takes from the machine's memory for `threads` readers. */
qint64 largest_readable_file(size_t threads);

/** A table file as the editor reads it, or why it could not be read, the reason naming the file. */
struct TableFileRead {
    std::optional<ReadTable> read;
    QString failure; // empty also when `cancel` stopped the read
};

/**
 * Reads the table file at `path` as the editor opens it, without printing: on `parts` threads (0 for one
 * per core), refusing a file larger than `largest_file` bytes (0 for the bound of one reader).
 */
TableFileRead read_table_file(const QString &path, size_t parts = 0, qint64 largest_file = 0,
                              const CancelFlag *cancel = nullptr);

// ---- replacing

/** A change a replace makes: the cell's shown text before and after. */
struct CellChange {
    qsizetype row = 0;
    qsizetype column = 0;
    QString old_text;
    QString new_text;

    friend bool operator==(const CellChange &, const CellChange &) = default;
};

/** Every change of one file, and why the writer would refuse the file, if it would. */
struct FileReplacement {
    QString path;
    QStringList columns;
    std::vector<CellChange> changes;
    std::optional<QString> refusal;
};

/**
 * The change a replace makes in a matching cell's text: each occurrence replaced (replace_occurrences)
 * for a part match, the whole text for a whole-cell match.
 */
QString replaced_text(const QString &text, const TableSearch &search, const QString &replacement);

/**
 * The changes replacing the matches of `search` in `found` with `replacement` makes, a cell whose text
 * stays the same left out; `refusal` names the first new text the writer cannot store.
 */
FileReplacement plan_replacement(const FileMatches &found, const TableSearch &search,
                                 const QString &replacement);

/** The texts a grid shows after `changes`, for saving them with save_shown_table. */
ShownTexts shown_texts_of(const std::vector<CellChange> &changes);
