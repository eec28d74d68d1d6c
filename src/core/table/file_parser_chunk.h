#pragma once

// Reading one run of whole lines of a table file: a large file is cut into such runs at line ends,
// each read on its own thread, and the runs' columns joined in file order. Used by the readers only: the
// reader of tables and that of shown fields (file_parser_shown.cpp).

#include "file_parser.h"
#include "table_column.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

/** The file's bytes in the encoding they decode in; a UTF-8 byte order mark is not part of the text. */
struct Source {
    std::string_view bytes;
    TableEncoding encoding;
};

/** The encoding the bytes decode in, trying windows-1252, UTF-8 and latin-1 in that order. */
Source source_of(const QByteArray &bytes);

/** The first line that is not blank, the text after it, and its line number. */
struct HeaderLine {
    std::string_view line;
    std::string_view rest;
    qsizetype line_number = 0;
};
std::optional<HeaderLine> header_line(std::string_view text);

/** The names the reader gives the columns of a header line's fields. */
QStringList column_names(const std::vector<std::string_view> &fields, TableEncoding encoding);

/** What the fields of one column seen so far allow it to be. */
struct KindEvidence {
    bool whole = true;
    bool real = true;
    bool truth = true;
    bool fits_signed = true;
    bool fits_unsigned = true; // every field non-negative and at most 2^64 - 1

    void add(std::string_view field);
    /** Adds what another run of the same column's fields allows; the order of the runs does not matter. */
    void add(const KindEvidence &other);
    bool undecided() const { return whole || real || truth; }
    ColumnKind kind() const;
};

/** Whether the reader has been asked to stop. */
inline bool cancel_requested(const CancelFlag *cancel)
{
    return cancel && cancel->load(std::memory_order_relaxed);
}

/** The field's text, decoded from the file's encoding. */
QString decoded_field(std::string_view field, TableEncoding encoding);

/** Appends the field's text as UTF-8, decoded from the file's encoding, to `out`. */
void append_field_utf8(std::string_view field, TableEncoding encoding, std::string &out);

/** A line holding more fields than the header line, numbered from the start of its run. */
struct LongLine {
    qsizetype line_number = 0;
    qsizetype fields = 0;
};

/** One run of whole lines and what reading it found. */
struct FileChunk {
    std::string_view text;

    // Filled by scan_chunk.
    std::vector<std::string_view> lines; // the lines that are not blank, in order
    std::vector<KindEvidence> evidence;  // per column, when kinds are inferred
    std::vector<qsizetype> text_bytes;   // per column, the bytes of its fields
    qsizetype line_count = 0;            // the lines seen, blank ones included
    std::optional<LongLine> long_line;   // the first line with too many fields; reading stopped there
    bool cancelled = false;

    // Filled by fill_chunk.
    std::vector<TableColumn> values;
    std::vector<TableColumn> texts;
    qsizetype rewritten = 0;
};

/**
 * Splits the chunk's lines and fields: each line of at most `width` fields, completed with empty ones,
 * and, when `infer` is set, what the fields allow each column to be.
 */
void scan_chunk(FileChunk &chunk, qsizetype width, bool infer, const CancelFlag *cancel);

/** What fill_chunk builds from a scanned chunk. */
struct ChunkCells {
    TableEncoding encoding = TableEncoding::Windows1252;
    std::vector<ColumnKind> kinds; // the value columns' kinds; empty for no value columns
    bool file_texts = false;       // whether to build columns of the fields' own texts
    bool count_rewrites = false;   // whether to count the value cells that show another text
};

/**
 * Builds the chunk's columns. `rows` and `text_bytes` say how much room to make in them, so that the
 * following chunks' columns can be appended without moving them. False when cancelled.
 */
bool fill_chunk(FileChunk &chunk, const ChunkCells &cells, qsizetype rows,
                const std::vector<qsizetype> &text_bytes, const CancelFlag *cancel);

/**
 * Calls `on_line(line, line_number)` for every line that is not blank, in order. Lines end at LF, CR
 * or CR LF; a blank line is empty or holds only spaces. Stops early when `on_line` gives false, and
 * gives the number of the last line seen.
 */
template <typename OnLine> qsizetype for_each_line(std::string_view text, OnLine on_line)
{
    const auto is_blank = [](std::string_view line) {
        for (char c : line) {
            if (c != ' ')
                return false;
        }
        return true;
    };
    // The next line feed and the next carriage return are each found with a library search, which
    // passes over long lines many bytes at a time, and looked for again only once passed.
    const char *const end = text.data() + text.size();
    const auto next = [end](const char *from, char c) {
        const void *found = std::memchr(from, c, size_t(end - from));
        return found ? static_cast<const char *>(found) : end;
    };
    const char *start = text.data();
    const char *lf = next(start, '\n');
    const char *cr = next(start, '\r');
    qsizetype line_number = 0;
    while (true) {
        if (lf < start)
            lf = next(start, '\n');
        if (cr < start)
            cr = next(start, '\r');
        const char *stop = std::min(lf, cr);
        ++line_number;
        const std::string_view line(start, size_t(stop - start));
        if (!is_blank(line) && !on_line(line, line_number))
            return line_number;
        if (stop == end)
            return line_number;
        start = stop + (stop == cr && cr + 1 == lf && lf != end ? 2 : 1); // CR LF ends one line
    }
}

/** Calls `on_field(column, field)` for the tab-separated fields of `line`; gives their number. */
template <typename OnField> qsizetype for_each_field(std::string_view line, OnField on_field)
{
    // A plain loop: fields are short, so a library search per field costs more than it saves.
    const char *data = line.data();
    const qsizetype length = qsizetype(line.size());
    qsizetype column = 0;
    qsizetype start = 0;
    for (qsizetype i = 0; i < length; ++i) {
        if (data[i] == '\t') {
            on_field(column++, std::string_view(data + start, size_t(i - start)));
            start = i + 1;
        }
    }
    on_field(column++, std::string_view(data + start, size_t(length - start)));
    return column;
}
