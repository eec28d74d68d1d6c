#pragma once

#include "file_io.h"
#include "table_data.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

// Reading and writing the game's tab-delimited tables, and the text a cell shows.

/** The encodings a table file is read in, in the order they are tried. */
enum class TableEncoding { Windows1252, Utf8, Latin1 };

/** The printed name of an encoding: "windows-1252", "utf-8" or "latin-1". */
QString encoding_name(TableEncoding encoding);

/**
 * Set from another thread to stop a read part-way: the read then gives no table, prints nothing, and a
 * parse result holds CANCELLED_ERROR.
 */
using CancelFlag = std::atomic<bool>;
inline const QString CANCELLED_ERROR = QStringLiteral("cancelled");

/**
 * What a read makes of the fields. Saving rewrites every cell through the cell text rule, so telling
 * what a save changes needs each field's text as the file holds it next to the table of values.
 */
enum class ReadCells {
    Values,             // `table`: each cell a value of its column's inferred kind
    FileTexts,          // `table`: each cell its field's text exactly as the file holds it; no kinds inferred
    ValuesAndFileTexts, // `table` as for Values, and `file_texts` as for FileTexts, from one split
    ValuesCountingRewrites, // `table` as for Values, and `rewritten_cells`, without keeping the texts
};

/**
 * A table read from a file, with the encoding it was decoded in. A table of file texts has the reader's
 * column names and exactly the shape of the table of values, so cell (r, c) of both is the same field;
 * the empty texts that complete a short line are its only cells the file does not hold.
 */
struct ReadTable {
    TableData table;
    TableEncoding encoding;
    std::optional<TableData> file_texts; // only for ReadCells::ValuesAndFileTexts
    /**
     * Only for ReadCells::ValuesCountingRewrites: how many cells show a text other than their field's,
     * the count rewritten_cell_count gives for the file's texts and this table.
     */
    std::optional<qsizetype> rewritten_cells = std::nullopt;
};

/**
 * Reads a table file, trying windows-1252, UTF-8 and latin-1 in that order. Prints its own lines
 * ("Error: File not found at …", "An error occurred: …", "Successfully loaded file using … encoding")
 * and gives no value when the file cannot be read.
 */
std::optional<TableData> open_txt_file(const QString &file_path, const CancelFlag *cancel = nullptr,
                                       QString *failure = nullptr);

/**
 * As open_txt_file, also telling which encoding the file was read in, and making of the fields what
 * `cells` asks for. A file fails alike whatever is asked, since only the lines decide a failure. On
 * failure `failure`, when given, receives the reason its printed line names.
 */
std::optional<ReadTable> read_txt_file(const QString &file_path, const CancelFlag *cancel = nullptr,
                                       ReadCells cells = ReadCells::Values, QString *failure = nullptr);

/**
 * Parses the bytes of a table file as open_txt_file does, without printing; the error text on failure.
 * The lines after the header are read in `parts` runs of whole lines, each on a thread of its own (0:
 * one per core, where the file is large enough for it); the table is the same however many there are.
 */
struct ParseResult {
    std::optional<ReadTable> table;
    QString error;
};
ParseResult parse_table_bytes(const QByteArray &bytes, const CancelFlag *cancel = nullptr,
                              ReadCells cells = ReadCells::Values, size_t parts = 0);

/**
 * Writes the table as windows-1252 with CR LF after every line (see replace_file_contents), its texts as
 * they are stored, through the path save_shown_table takes. Refuses texts holding a tab or a line break
 * and characters windows-1252 cannot hold; the file is then left untouched. Prints "File saved
 * successfully to …" or "An error occurred while saving: …", which names `backup_path`, the backup made
 * just before, when a write in place failed part-way.
 */
bool save_txt_file(const TableData &table, const QString &file_path, const QString &backup_path = {});

/** The exact bytes save_txt_file writes for `table`, or the reason it would refuse. */
struct EncodeResult {
    std::optional<QByteArray> bytes;
    QString error;
};
EncodeResult encode_table(const TableData &table);

/** A text a grid shows in a cell where it is not the cell text of the cell's value. */
struct ShownText {
    qsizetype row = 0;
    qsizetype column = 0;
    const QString *text = nullptr; // owned by whoever made the list, which outlives it
};

/** The texts a grid shows in place of its cells' cell texts, by row and then column. */
class ShownTexts {
public:
    ShownTexts() = default;
    /** Sorts `texts`, which name each cell at most once. */
    explicit ShownTexts(std::vector<ShownText> texts);

    bool empty() const { return texts_.empty(); }
    /** The text shown in a cell in place of its cell text; null when there is none. */
    const QString *find(qsizetype row, qsizetype column) const;
    /** The texts of the rows from `row` on, in order: for walking a table row by row. */
    const ShownText *from_row(qsizetype row) const;
    const ShownText *end() const { return texts_.data() + texts_.size(); }

private:
    std::vector<ShownText> texts_;
};

/**
 * The bytes of the table a grid shows for `table`, every cell its cell text or the text `shown` gives
 * for it: encode_table(cell_text_table(table)) without building that table.
 */
EncodeResult encode_shown_table(const TableData &table, const ShownTexts &shown = {});

/** Encodes as encode_table does, handing the bytes to `sink` as encode_shown_table_to does. */
std::optional<QString> encode_table_to(const TableData &table, const ByteSink &sink);

/**
 * Encodes as encode_shown_table does, handing the bytes to `sink` a part at a time, in order, while later
 * parts are still being made; the reason encoding or the sink failed, if one did.
 */
std::optional<QString> encode_shown_table_to(const TableData &table, const ShownTexts &shown,
                                             const ByteSink &sink);

/**
 * Watches how many parts of a file encode_shown_table_to holds in memory: called, from any of its
 * threads, with the number held (being made, made, or being handed to the sink) whenever it changes,
 * and the most it may hold, which no sink, however slow, makes it exceed. Replaces the previous
 * watcher, which it gives back; an empty one watches nothing.
 */
using EncodedPartsWatcher = std::function<void(size_t held, size_t most)>;
EncodedPartsWatcher watch_encoded_parts(EncodedPartsWatcher watcher);

/**
 * Saves the table a grid shows, the bytes encode_shown_table(table, shown) gives, writing
 * each part of the file while the next is encoded. A table that cannot be written leaves the file as it
 * was and `back_up` uncalled. Otherwise `back_up`, when given, runs once every byte is written and before
 * the file's content is replaced; it gives the path of the backup it made, or the empty text. Memory
 * running out makes a failed save ("out of memory") that leaves the file as it was.
 */
bool save_shown_table(const TableData &table, const ShownTexts &shown, const QString &file_path,
                      const std::function<QString()> &back_up = {}, QString *failure = nullptr);

/** Names the encoding the beginning of the file decodes in, for the open report; never fails. */
QString auto_detect_encoding(const QString &file_path);

/** The text a grid cell shows for `value`. Saving writes these texts, so this decides the file's bytes. */
QString cell_text(const CellValue &value);

/** The room real_text_chars needs. */
inline constexpr qsizetype kRealChars = 40;

/**
 * Writes the cell text of a real number at `out` and gives its end, or gives null for the values only
 * cell_text spells out (integral values of 9.2e18 and more).
 */
char *real_text_chars(double value, char *out);

/** Whether two short texts (fields, cells) are equal: a loop compares them faster than a library call. */
inline bool same_short_text(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i] != b[i])
            return false;
    }
    return true;
}

/**
 * Whether a field read as a real number shows as itself: plain notation without a plus sign, leading or
 * trailing zeros, at most 15 significant digits, and at least 0.0001 in magnitude. Decided from the
 * field alone; false also for some fields that do show as themselves.
 */
bool real_field_shown_as_is(std::string_view field);

/**
 * Whether the cell text rule shows the text whose UTF-8 bytes are `utf8` as it stands, decided from its
 * first bytes; false also when only the rule itself can tell.
 */
bool text_surely_shown_as_is(std::string_view utf8);

/**
 * The cell text of a column's cell as UTF-8, when it follows from the stored bytes alone: a number, a
 * truth value, or a text shown as it stands. `buffer` holds it when it is made. No value otherwise,
 * and the caller takes cell_text.
 */
std::optional<std::string_view> quick_cell_text(const TableColumn &column, qsizetype row,
                                                char (&buffer)[kRealChars]);

/**
 * The table a grid shows for `table` and an unedited save writes: the same columns and rows, every cell
 * its cell text.
 */
TableData cell_text_table(const TableData &table);

/** The kind of a column as read: the kind of its first cell, or no value for a table without rows. */
std::optional<ColumnKind> column_kind(const TableData &table, qsizetype column);
