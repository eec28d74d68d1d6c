#pragma once

#include "table_data.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <functional>
#include <optional>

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

/** Parses the bytes of a table file as open_txt_file does, without printing; the error text on failure. */
struct ParseResult {
    std::optional<ReadTable> table;
    QString error;
};
ParseResult parse_table_bytes(const QByteArray &bytes, const CancelFlag *cancel = nullptr,
                              ReadCells cells = ReadCells::Values);

/**
 * Writes the table as windows-1252 with CR LF after every line (see replace_file_contents). Refuses
 * texts holding a tab or a line break and characters windows-1252 cannot hold; the file is then left
 * untouched. Prints "File saved successfully to …" or "An error occurred while saving: …", which names
 * `backup_path`, the backup made just before, when a write in place failed part-way.
 */
bool save_txt_file(const TableData &table, const QString &file_path, const QString &backup_path = {});

/** The exact bytes save_txt_file writes for `table`, or the reason it would refuse. */
struct EncodeResult {
    std::optional<QByteArray> bytes;
    QString error;
};
EncodeResult encode_table(const TableData &table);

/**
 * Gives the text written for the cell at a row and column. It may return a reference to a text it keeps
 * or to `storage`, which it may fill for the call.
 */
using CellTextSource = std::function<const QString &(qsizetype row, qsizetype column, QString &storage)>;

/** As encode_table, for a table of `columns` and `rows` whose cell texts come from `text_at`. */
EncodeResult encode_cells(const QStringList &columns, qsizetype rows, const CellTextSource &text_at);

/**
 * Writes bytes made by encode_table or encode_cells as save_txt_file does, with the same printed lines;
 * on failure `failure`, when given, receives the reason the line names.
 */
bool save_encoded_table(const EncodeResult &encoded, const QString &file_path,
                        const QString &backup_path = {}, QString *failure = nullptr);

/** Names the encoding the beginning of the file decodes in, for the open report; never fails. */
QString auto_detect_encoding(const QString &file_path);

/** The text a grid cell shows for `value`. Saving writes these texts, so this decides the file's bytes. */
QString cell_text(const CellValue &value);

/**
 * The table a grid shows for `table` and an unedited save writes: the same columns and rows, every cell
 * its cell text.
 */
TableData cell_text_table(const TableData &table);

/** The kind of a column as read: the kind of its first cell, or no value for a table without rows. */
std::optional<ColumnKind> column_kind(const TableData &table, qsizetype column);
