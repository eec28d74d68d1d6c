// Reading table files: decoding, splitting into lines and fields, naming the columns and inferring
// each column's kind.

#include "console.h"
#include "file_io.h"
#include "file_parser.h"
#include "file_parser_chunk.h"
#include "number_syntax.h"
#include "parallel_parts.h"
#include "row_texts.h"
#include "windows_1252.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <new>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

struct ParseOutcome {
    std::optional<TableData> table;
    std::optional<TableData> file_texts;
    QString error;
    std::optional<qsizetype> rewritten_cells = std::nullopt;
};

} // namespace

// Empty names become "Unnamed: {i}"; a repeated name gets the next free ".1", ".2", … suffix, skipping
// suffixed names that stand elsewhere in the header line.
QStringList column_names(const std::vector<std::string_view> &fields, TableEncoding encoding)
{
    QStringList names;
    names.reserve(qsizetype(fields.size()));
    for (size_t i = 0; i < fields.size(); ++i)
        names.append(fields[i].empty() ? u"Unnamed: %1"_s.arg(i) : decoded_field(fields[i], encoding));

    // Most headers repeat no name: telling that takes one set of the names, and the renaming below two.
    {
        QSet<QString> seen;
        seen.reserve(names.size());
        for (const QString &name : std::as_const(names))
            seen.insert(name);
        if (seen.size() == names.size())
            return names;
    }
    const QSet<QString> header_names(names.cbegin(), names.cend());
    QSet<QString> taken;
    QHash<QString, int> next_suffix;
    for (QString &name : names) {
        if (!taken.contains(name)) {
            taken.insert(name);
            continue;
        }
        int &suffix = next_suffix[name];
        QString candidate;
        do {
            candidate = name + u'.' + QString::number(++suffix);
        } while (header_names.contains(candidate) || taken.contains(candidate));
        taken.insert(candidate);
        name = candidate;
    }
    return names;
}

namespace {

// Files smaller than this are read by one thread: starting another would cost more than it saves.
constexpr size_t MIN_CHUNK_BYTES = size_t(1) << 20;

// Every run of lines read on its own builds a whole set of columns, each with room of its own; a run
// holds at least this many bytes per column, so that a table of very long lines, which has few of
// them, is not read as several sets of columns taking many times the memory of its text.
constexpr size_t MIN_CHUNK_BYTES_PER_COLUMN = 256;

} // namespace

std::optional<HeaderLine> header_line(std::string_view text)
{
    std::optional<HeaderLine> header;
    for_each_line(text, [&](std::string_view line, qsizetype line_number) {
        size_t end = size_t(line.data() - text.data()) + line.size();
        if (end < text.size() && text[end] == '\r')
            ++end;
        if (end < text.size() && text[end] == '\n')
            ++end;
        header = HeaderLine{line, text.substr(end), line_number};
        return false;
    });
    return header;
}

namespace {

// Cuts `text` into at most `count` runs of whole lines, each but the last ending just after a line break
// (LF, CR LF or a lone CR), so that no line and no CR LF pair is split.
std::vector<FileChunk> chunks_of(std::string_view text, size_t count)
{
    std::vector<FileChunk> chunks;
    size_t start = 0;
    for (size_t i = 1; i < count; ++i) {
        size_t cut = text.find_first_of("\r\n", std::max(start, text.size() / count * i));
        if (cut == std::string_view::npos)
            break;
        if (text[cut] == '\r' && cut + 1 < text.size() && text[cut + 1] == '\n')
            ++cut;
        chunks.emplace_back().text = text.substr(start, cut + 1 - start);
        start = cut + 1;
    }
    chunks.emplace_back().text = text.substr(start);
    return chunks;
}

// Splits the text into lines and fields and fills the columns `wanted` asks for straight from them.
// The lines after the header are read in chunks on as many threads as the machine runs at once.
ParseOutcome parse_source(const Source &source, const CancelFlag *cancel, ReadCells wanted, size_t parts)
{
    const std::optional<HeaderLine> header = header_line(source.bytes);
    if (!header)
        return {std::nullopt, std::nullopt, u"the file holds no header line"_s};
    std::vector<std::string_view> header_fields;
    for_each_field(header->line, [&](qsizetype, std::string_view field) { header_fields.push_back(field); });
    const qsizetype width = qsizetype(header_fields.size());

    const bool want_values = wanted != ReadCells::FileTexts;
    const size_t chunk_bytes = std::max(MIN_CHUNK_BYTES, size_t(width) * MIN_CHUNK_BYTES_PER_COLUMN);
    std::vector<FileChunk> chunks =
        chunks_of(header->rest, parts > 0 ? parts : parallel_part_count(header->rest.size(), chunk_bytes));

    // First pass: each chunk's lines, and what each column's fields allow it to be.
    for_each_part(chunks.size(), [&](size_t i) { scan_chunk(chunks[i], width, want_values, cancel); });
    qsizetype lines_before = header->line_number; // the lines before the chunk at hand
    for (const FileChunk &chunk : chunks) {
        if (chunk.cancelled || cancel_requested(cancel))
            return {std::nullopt, std::nullopt, CANCELLED_ERROR};
        if (chunk.long_line) {
            return {std::nullopt, std::nullopt,
                    u"line %1 has %2 fields, but the header line has %3"_s
                        .arg(lines_before + chunk.long_line->line_number)
                        .arg(chunk.long_line->fields)
                        .arg(width)};
        }
        lines_before += chunk.line_count - 1; // a chunk's last line is the empty one after its line feed
    }
    qsizetype rows = 0;
    std::vector<KindEvidence> evidence(want_values ? size_t(width) : 0);
    std::vector<qsizetype> text_bytes(size_t(width), 0);
    for (const FileChunk &chunk : chunks) {
        rows += qsizetype(chunk.lines.size());
        for (size_t c = 0; c < evidence.size(); ++c)
            evidence[c].add(chunk.evidence[c]);
        for (size_t c = 0; c < text_bytes.size(); ++c)
            text_bytes[c] += chunk.text_bytes[c];
    }

    // Second pass: each chunk's columns, each cell of its column's kind, and the fields' texts when
    // asked for; then the chunks' columns joined in file order into the first chunk's.
    ChunkCells cells;
    cells.encoding = source.encoding;
    cells.file_texts = wanted == ReadCells::FileTexts || wanted == ReadCells::ValuesAndFileTexts;
    cells.count_rewrites = wanted == ReadCells::ValuesCountingRewrites;
    for (const KindEvidence &column : evidence)
        cells.kinds.push_back(rows > 0 ? column.kind() : ColumnKind::Text);
    std::atomic<bool> stopped{false};
    for_each_part(chunks.size(), [&](size_t i) {
        FileChunk &chunk = chunks[i];
        // The first chunk's columns get room for all the rows, the others' for their own.
        if (!fill_chunk(chunk, cells, i == 0 ? rows : qsizetype(chunk.lines.size()),
                        i == 0 ? text_bytes : chunk.text_bytes, cancel))
            stopped = true;
    });
    if (stopped)
        return {std::nullopt, std::nullopt, CANCELLED_ERROR};
    // Each thread joins every so many columns.
    for_each_part(chunks.size(), [&](size_t first) {
        for (size_t c = first; c < size_t(width); c += chunks.size()) {
            for (size_t i = 1; i < chunks.size(); ++i) {
                if (!chunks[0].values.empty())
                    chunks[0].values[c].append_column(std::move(chunks[i].values[c]));
                if (!chunks[0].texts.empty())
                    chunks[0].texts[c].append_column(std::move(chunks[i].texts[c]));
            }
        }
    });
    qsizetype rewritten = 0;
    for (const FileChunk &chunk : chunks)
        rewritten += chunk.rewritten;
    std::vector<TableColumn> values = std::move(chunks[0].values);
    std::vector<TableColumn> texts = std::move(chunks[0].texts);
    chunks.clear();

    const QStringList names = column_names(header_fields, source.encoding);
    switch (wanted) {
    case ReadCells::Values:
        return {TableData(names, std::move(values), rows), std::nullopt, {}};
    case ReadCells::ValuesCountingRewrites:
        return {TableData(names, std::move(values), rows), std::nullopt, {}, rewritten};
    case ReadCells::FileTexts:
        return {TableData(names, std::move(texts), rows), std::nullopt, {}};
    case ReadCells::ValuesAndFileTexts:
        break;
    }
    return {TableData(names, std::move(values), rows), TableData(names, std::move(texts), rows), {}};
}

} // namespace

Source source_of(const QByteArray &bytes)
{
    const std::string_view all(bytes.constData(), size_t(bytes.size()));
    if (is_windows_1252(bytes))
        return {all, TableEncoding::Windows1252};
    if (is_strict_utf8(bytes))
        return {bytes.startsWith("\xEF\xBB\xBF") ? all.substr(3) : all, TableEncoding::Utf8};
    return {all, TableEncoding::Latin1};
}

QString encoding_name(TableEncoding encoding)
{
    switch (encoding) {
    case TableEncoding::Windows1252:
        return u"windows-1252"_s;
    case TableEncoding::Utf8:
        return u"utf-8"_s;
    case TableEncoding::Latin1:
        break;
    }
    return u"latin-1"_s;
}

ParseResult parse_table_bytes(const QByteArray &bytes, const CancelFlag *cancel, ReadCells cells,
                              size_t parts)
{
    if (cancel_requested(cancel))
        return {std::nullopt, CANCELLED_ERROR};
    const Source source = source_of(bytes);
    ParseOutcome outcome = parse_source(source, cancel, cells, parts);
    if (!outcome.table)
        return {std::nullopt, outcome.error};
    return {ReadTable{std::move(*outcome.table), source.encoding, std::move(outcome.file_texts),
                      outcome.rewritten_cells},
            {}};
}

namespace {

// What a parse of a file's bytes made: `Parsed` and the encoding it was read in, or why it failed.
template <typename Parsed> struct Parsing {
    std::optional<Parsed> parsed;
    TableEncoding encoding = TableEncoding::Windows1252;
    QString error;
};

// Reads the file at `file_path` and hands its bytes to `parse`, printing the reader's lines: the file
// missing, unreadable or failing to parse, or read in another encoding than windows-1252.
template <typename Parsed, typename Parse>
std::optional<Parsed> read_reporting(const QString &file_path, const CancelFlag *cancel, QString *failure,
                                     const Parse &parse)
{
    const auto fail = [failure](const QString &line, const QString &reason) -> std::optional<Parsed> {
        print_line(line);
        if (failure)
            *failure = reason;
        return std::nullopt;
    };
    const QFileInfo info(file_path);
    if (!info.exists())
        return fail(u"Error: File not found at "_s + file_path, u"the file does not exist"_s);
    if (info.isDir()) {
        const QString reason = u"%1 is a directory"_s.arg(file_path);
        return fail(u"An error occurred: "_s + reason, reason);
    }
    Parsing<Parsed> result;
    try {
        const FileBytes file = read_file_bytes(file_path);
        if (!file.bytes)
            return fail(u"An error occurred: "_s + file.error, file.error);
        result = parse(*file.bytes);
    } catch (const std::bad_alloc &) {
        // A table too big for the memory the process may take: what was built so far has been freed on
        // the way out, and the read fails like any other instead of ending the program.
        const QString reason = u"there is not enough memory to read the table (%1 bytes)"_s.arg(info.size());
        return fail(u"An error occurred: "_s + reason, reason);
    } catch (const std::length_error &e) {
        // A column's or a line's text beyond what its 32-bit offsets address.
        const QString reason = QString::fromUtf8(e.what());
        return fail(u"An error occurred: "_s + reason, reason);
    }
    if (cancel_requested(cancel))
        return std::nullopt; // the reader asked for nothing more: no table and nothing to report
    if (!result.parsed)
        return fail(u"An error occurred: "_s + result.error, result.error);
    if (result.encoding != TableEncoding::Windows1252)
        print_line(u"Successfully loaded file using %1 encoding"_s.arg(encoding_name(result.encoding)));
    return std::move(result.parsed);
}

// The names and fields of a table file row by row; the same failures as parse_source.
Parsing<RowTexts> parse_rows(const QByteArray &bytes)
{
    const Source source = source_of(bytes);
    Parsing<RowTexts> result;
    result.encoding = source.encoding;
    const std::optional<HeaderLine> header = header_line(source.bytes);
    if (!header) {
        result.error = u"the file holds no header line"_s;
        return result;
    }
    std::vector<std::string_view> header_fields;
    for_each_field(header->line, [&](qsizetype, std::string_view field) { header_fields.push_back(field); });
    const qsizetype width = qsizetype(header_fields.size());

    RowTexts rows;
    // Names the reader keeps as they stand when none repeats: fields that are all different, none of
    // them a name the reader gives an empty field. Otherwise the reader's renaming, on texts.
    static constexpr std::string_view kUnnamed = "Unnamed: ";
    bool as_they_stand = true;
    {
        std::unordered_set<std::string_view> seen;
        seen.reserve(header_fields.size());
        for (const std::string_view field : header_fields) {
            if (field.starts_with(kUnnamed) || (!field.empty() && !seen.insert(field).second)) {
                as_they_stand = false;
                break;
            }
        }
    }
    if (as_they_stand) {
        for (qsizetype c = 0; c < width; ++c) {
            const std::string_view field = header_fields[size_t(c)];
            rows.add_field([&](std::string &out) {
                if (field.empty())
                    out += std::string(kUnnamed) + std::to_string(c);
                else
                    append_field_utf8(field, source.encoding, out);
            });
        }
    } else {
        for (const QString &name : column_names(header_fields, source.encoding)) {
            const QByteArray utf8 = name.toUtf8();
            rows.add_field([&](std::string &out) { out.append(utf8.constData(), size_t(utf8.size())); });
        }
    }
    header_fields = {};

    std::optional<LongLine> long_line;
    for_each_line(header->rest, [&](std::string_view line, qsizetype line_number) {
        rows.start_row();
        const qsizetype count = for_each_field(line, [&](qsizetype column, std::string_view field) {
            if (column < width)
                rows.add_field([&](std::string &out) { append_field_utf8(field, source.encoding, out); });
        });
        if (count > width) {
            long_line = LongLine{line_number, count};
            return false;
        }
        return true;
    });
    if (long_line) {
        result.error = u"line %1 has %2 fields, but the header line has %3"_s
                           .arg(header->line_number + long_line->line_number)
                           .arg(long_line->fields)
                           .arg(width);
        return result;
    }
    result.parsed = std::move(rows);
    return result;
}

} // namespace

std::optional<ReadTable> read_txt_file(const QString &file_path, const CancelFlag *cancel, ReadCells cells,
                                       QString *failure)
{
    return read_reporting<ReadTable>(file_path, cancel, failure, [&](const QByteArray &bytes) {
        ParseResult parsed = parse_table_bytes(bytes, cancel, cells);
        Parsing<ReadTable> result;
        if (parsed.table)
            result.encoding = parsed.table->encoding;
        result.parsed = std::move(parsed.table);
        result.error = std::move(parsed.error);
        return result;
    });
}

std::optional<RowTexts> read_txt_file_rows(const QString &file_path, QString *failure)
{
    return read_reporting<RowTexts>(file_path, nullptr, failure, parse_rows);
}

std::optional<TableData> open_txt_file(const QString &file_path, const CancelFlag *cancel, QString *failure)
{
    std::optional<ReadTable> read = read_txt_file(file_path, cancel, ReadCells::Values, failure);
    if (!read)
        return std::nullopt;
    return std::move(read->table);
}

QString auto_detect_encoding(const QString &file_path)
{
    constexpr qsizetype kChars = 1024;
    QFile file(file_path);
    QByteArray head;
    if (!open_for_reading(file))
        head = file.read(kChars * 4); // 1024 characters take at most 4096 bytes in any of the three
    if (head.isEmpty())
        return encoding_name(TableEncoding::Windows1252);

    if (decode_windows_1252(QByteArrayView(head).first(qMin(kChars, head.size()))))
        return encoding_name(TableEncoding::Windows1252);
    if (strict_utf8_prefix_chars(head, kChars).value_or(0) > 0)
        return encoding_name(TableEncoding::Utf8);
    return encoding_name(TableEncoding::Latin1);
}

std::optional<ColumnKind> column_kind(const TableData &table, qsizetype column)
{
    if (table.row_count() == 0)
        return std::nullopt;
    return std::visit(
        [](const auto &value) -> ColumnKind {
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, qint64>)
                return ColumnKind::Int;
            else if constexpr (std::is_same_v<T, quint64>)
                return ColumnKind::UInt;
            else if constexpr (std::is_same_v<T, double>)
                return ColumnKind::Float;
            else if constexpr (std::is_same_v<T, bool>)
                return ColumnKind::Bool;
            else
                return ColumnKind::Text;
        },
        table.cell(0, column));
}
