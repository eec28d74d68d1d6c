// Reading table files: decoding, splitting into lines and fields, naming the columns and inferring
// each column's kind.

#include "console.h"
#include "file_io.h"
#include "file_parser.h"
#include "number_syntax.h"
#include "windows_1252.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <charconv>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

struct ParseOutcome {
    std::optional<TableData> table;
    std::optional<TableData> file_texts;
    QString error;
    std::optional<qsizetype> rewritten_cells = std::nullopt;
};

// The file's bytes in the encoding they decode in; a UTF-8 byte order mark is not part of the text.
struct Source {
    std::string_view bytes;
    TableEncoding encoding;
};

bool is_blank(std::string_view line)
{
    for (char c : line) {
        if (c != ' ')
            return false;
    }
    return true;
}

QString decoded(std::string_view field, TableEncoding encoding)
{
    const QByteArrayView bytes(field.data(), qsizetype(field.size()));
    switch (encoding) {
    case TableEncoding::Windows1252:
        return decode_windows_1252(bytes).value_or(QString());
    case TableEncoding::Utf8:
        return QString::fromUtf8(bytes);
    case TableEncoding::Latin1:
        break;
    }
    return QString::fromLatin1(bytes);
}

// Empty names become "Unnamed: {i}"; a repeated name gets the next free ".1", ".2", … suffix, skipping
// suffixed names that stand elsewhere in the header line.
QStringList column_names(const std::vector<std::string_view> &fields, TableEncoding encoding)
{
    QStringList names;
    names.reserve(qsizetype(fields.size()));
    for (size_t i = 0; i < fields.size(); ++i)
        names.append(fields[i].empty() ? u"Unnamed: %1"_s.arg(i) : decoded(fields[i], encoding));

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

// What the fields of one column seen so far allow it to be.
struct KindEvidence {
    bool whole = true;
    bool real = true;
    bool truth = true;
    bool fits_signed = true;
    bool fits_unsigned = true; // every field non-negative and at most 2^64 - 1

    void add(std::string_view field)
    {
        if (whole) {
            const WholeField parsed = parse_whole_field(field);
            if (!parsed.valid) {
                whole = false;
            } else {
                fits_signed = fits_signed && parsed.fits_signed();
                fits_unsigned = fits_unsigned && parsed.fits_unsigned();
                // A whole number is also a real number and never a truth value: should a later field
                // rule out whole numbers, a truth-word field must not leave the column a truth column.
                truth = false;
                return;
            }
        }
        if (real)
            real = is_real_field(field);
        if (truth)
            truth = truth_field(field).has_value();
    }

    bool undecided() const { return whole || real || truth; }

    ColumnKind kind() const
    {
        if (whole)
            return fits_signed ? ColumnKind::Int : fits_unsigned ? ColumnKind::UInt : ColumnKind::Text;
        if (real)
            return ColumnKind::Float;
        if (truth)
            return ColumnKind::Bool;
        return ColumnKind::Text;
    }
};

// Appends a field in the file's encoding to `out` as UTF-8, the form text columns keep.
void append_as_utf8(std::string_view field, TableEncoding encoding, std::string &out)
{
    if (encoding == TableEncoding::Utf8) {
        out.append(field);
        return;
    }
    for (const char byte : field) {
        const auto b = static_cast<unsigned char>(byte);
        if (b < 0x80) {
            out.push_back(byte);
            continue;
        }
        // Every character of the two single-byte encodings lies in the Basic Multilingual Plane.
        const char16_t c = encoding == TableEncoding::Windows1252 ? windows_1252_char(b).value_or(0xFFFD) : b;
        if (c < 0x800) {
            out.push_back(char(0xC0 | c >> 6));
        } else {
            out.push_back(char(0xE0 | c >> 12));
            out.push_back(char(0x80 | (c >> 6 & 0x3F)));
        }
        out.push_back(char(0x80 | (c & 0x3F)));
    }
}

bool is_ascii(std::string_view field)
{
    bool ascii = true;
    for (const char c : field)
        ascii &= static_cast<unsigned char>(c) < 0x80;
    return ascii;
}

// Appends a field as a text cell, converting it to UTF-8 through `scratch` only when it needs it.
void append_text_field(TableColumn &column, std::string_view field, TableEncoding encoding,
                       std::string &scratch)
{
    if (encoding == TableEncoding::Utf8 || is_ascii(field)) {
        column.append_utf8(field);
        return;
    }
    scratch.clear();
    append_as_utf8(field, encoding, scratch);
    column.append_utf8(scratch);
}

// Appends a field as a cell of its column's kind; the kind was inferred from all the column's fields.
void append_value_field(TableColumn &column, std::string_view field, TableEncoding encoding,
                        std::string &scratch)
{
    switch (column.kind()) {
    case ColumnKind::Int:
        column.append_whole(parse_whole_field(field).signed_value());
        return;
    case ColumnKind::UInt:
        column.append_unsigned(parse_whole_field(field).magnitude);
        return;
    case ColumnKind::Float:
        column.append_real(real_field_value(field));
        return;
    case ColumnKind::Bool:
        column.append_truth(*truth_field(field));
        return;
    case ColumnKind::Text:
        break;
    }
    append_text_field(column, field, encoding, scratch);
}

template <typename Integer> bool is_integer_text(std::string_view field, Integer value)
{
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return field == std::string_view(buffer, size_t(result.ptr - buffer));
}

// Whether the cell just appended for `field` shows a text other than the field's own.
bool shows_other_text(const TableColumn &column, std::string_view field, TableEncoding encoding)
{
    const qsizetype row = column.size() - 1;
    switch (column.kind()) {
    case ColumnKind::Int:
        return !is_integer_text(field, column.whole_at(row));
    case ColumnKind::UInt:
        return !is_integer_text(field, column.unsigned_at(row));
    case ColumnKind::Float: {
        char buffer[kRealChars];
        if (const char *end = real_text_chars(column.real_at(row), buffer))
            return field != std::string_view(buffer, size_t(end - buffer));
        return cell_text(column.value(row)) != QLatin1StringView(field.data(), qsizetype(field.size()));
    }
    case ColumnKind::Bool:
        return field != (column.truth_at(row) ? "1" : "0");
    case ColumnKind::Text:
        break;
    }
    // The cell text rule rewrites texts too ("2.0" in a column of texts shows as "2").
    const std::string_view text = column.utf8_at(row);
    if (text_surely_shown_as_is(text))
        return false;
    const QString stored = QString::fromUtf8(text.data(), qsizetype(text.size()));
    return cell_text(stored) != decoded(field, encoding);
}

// Calls `on_line(line, line_number)` for every line that is not blank, in file order. Lines end at LF,
// CR or CR LF; a blank line is empty or holds only spaces. Stops early when `on_line` gives false.
template <typename OnLine> void for_each_line(std::string_view text, OnLine on_line)
{
    const char *data = text.data();
    const qsizetype length = qsizetype(text.size());
    qsizetype start = 0;
    qsizetype line_number = 0;
    for (qsizetype i = 0; i <= length; ++i) {
        if (i < length) {
            const char c = data[i];
            if (c > '\r' || (c != '\n' && c != '\r'))
                continue;
        }
        ++line_number;
        const std::string_view line(data + start, size_t(i - start));
        if (i < length && data[i] == '\r' && i + 1 < length && data[i + 1] == '\n')
            ++i;
        start = i + 1;
        if (!is_blank(line) && !on_line(line, line_number))
            return;
    }
}

// Calls `on_field(column, field)` for the tab-separated fields of `line`; gives their number.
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

// How many lines are read between two looks at the cancel request.
constexpr qsizetype CANCEL_CHECK_LINES = 4096;

bool cancel_requested(const CancelFlag *cancel)
{
    return cancel && cancel->load(std::memory_order_relaxed);
}

// Splits the text once into lines, then fills the columns `wanted` asks for straight from the fields.
ParseOutcome parse_source(const Source &source, const CancelFlag *cancel, ReadCells wanted)
{
    const bool want_values = wanted != ReadCells::FileTexts;
    const bool want_texts = wanted == ReadCells::FileTexts || wanted == ReadCells::ValuesAndFileTexts;
    const bool count_rewrites = wanted == ReadCells::ValuesCountingRewrites;
    const TableEncoding encoding = source.encoding;

    // First pass: the header, the data lines, what each column's fields allow it to be and how long
    // its texts are.
    std::vector<std::string_view> header;
    std::vector<std::string_view> lines;
    std::vector<KindEvidence> evidence;
    std::vector<qsizetype> text_bytes;
    qsizetype inferred = 0; // the columns whose kinds are inferred: all of them, or none for texts alone
    QString error;
    for_each_line(source.bytes, [&](std::string_view line, qsizetype line_number) {
        if (line_number % CANCEL_CHECK_LINES == 0 && cancel_requested(cancel)) {
            error = CANCELLED_ERROR;
            return false;
        }
        if (header.empty()) {
            for_each_field(line, [&](qsizetype, std::string_view field) { header.push_back(field); });
            evidence.resize(header.size());
            text_bytes.resize(header.size());
            inferred = want_values ? qsizetype(header.size()) : 0;
            return true;
        }
        const qsizetype width = qsizetype(header.size());
        const qsizetype count = for_each_field(line, [&](qsizetype column, std::string_view field) {
            if (column >= width)
                return;
            text_bytes[size_t(column)] += qsizetype(field.size());
            if (column < inferred && evidence[size_t(column)].undecided())
                evidence[size_t(column)].add(field);
        });
        if (count > width) {
            error =
                u"line %1 has %2 fields, but the header line has %3"_s.arg(line_number).arg(count).arg(width);
            return false;
        }
        for (qsizetype column = count; column < inferred; ++column)
            evidence[size_t(column)].add({}); // the empty fields that complete a short line
        lines.push_back(line);
        return true;
    });
    if (!error.isEmpty())
        return {std::nullopt, std::nullopt, error};
    if (header.empty())
        return {std::nullopt, std::nullopt, u"the file holds no header line"_s};

    // Second pass: the columns, each cell of its column's kind, and the fields' texts when asked for.
    const size_t width = header.size();
    const qsizetype rows = qsizetype(lines.size());
    std::vector<TableColumn> values;
    std::vector<TableColumn> texts;
    for (size_t c = 0; c < width; ++c) {
        if (want_values) {
            values.emplace_back(rows > 0 ? evidence[c].kind() : ColumnKind::Text);
            values.back().reserve(rows, text_bytes[c]);
        }
        if (want_texts) {
            texts.emplace_back(ColumnKind::Text);
            texts.back().reserve(rows, text_bytes[c]);
        }
    }
    std::string scratch;
    qsizetype rewritten = 0;
    const auto add_field = [&](qsizetype column, std::string_view field) {
        if (want_values) {
            TableColumn &cells = values[size_t(column)];
            append_value_field(cells, field, encoding, scratch);
            if (count_rewrites)
                rewritten += shows_other_text(cells, field, encoding);
        }
        if (want_texts)
            append_text_field(texts[size_t(column)], field, encoding, scratch);
    };
    for (qsizetype i = 0; i < rows; ++i) {
        if (i % CANCEL_CHECK_LINES == 0 && cancel_requested(cancel))
            return {std::nullopt, std::nullopt, CANCELLED_ERROR};
        const qsizetype count = for_each_field(lines[size_t(i)], add_field);
        for (qsizetype column = count; column < qsizetype(width); ++column)
            add_field(column, {});
    }

    const QStringList names = column_names(header, encoding);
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

// The encoding the bytes decode in, trying windows-1252, UTF-8 and latin-1 in that order.
Source source_of(const QByteArray &bytes)
{
    const std::string_view all(bytes.constData(), size_t(bytes.size()));
    if (is_windows_1252(bytes))
        return {all, TableEncoding::Windows1252};
    if (is_strict_utf8(bytes))
        return {bytes.startsWith("\xEF\xBB\xBF") ? all.substr(3) : all, TableEncoding::Utf8};
    return {all, TableEncoding::Latin1};
}

} // namespace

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

ParseResult parse_table_bytes(const QByteArray &bytes, const CancelFlag *cancel, ReadCells cells)
{
    if (cancel_requested(cancel))
        return {std::nullopt, CANCELLED_ERROR};
    const Source source = source_of(bytes);
    ParseOutcome outcome = parse_source(source, cancel, cells);
    if (!outcome.table)
        return {std::nullopt, outcome.error};
    return {ReadTable{std::move(*outcome.table), source.encoding, std::move(outcome.file_texts),
                      outcome.rewritten_cells},
            {}};
}

std::optional<ReadTable> read_txt_file(const QString &file_path, const CancelFlag *cancel, ReadCells cells,
                                       QString *failure)
{
    const auto fail = [failure](const QString &line, const QString &reason) -> std::optional<ReadTable> {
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
    ParseResult result;
    try {
        const FileBytes file = read_file_bytes(file_path);
        if (!file.bytes)
            return fail(u"An error occurred: "_s + file.error, file.error);
        result = parse_table_bytes(*file.bytes, cancel, cells);
    } catch (const std::bad_alloc &) {
        // A table too big for the memory the process may take: what was built so far has been freed on
        // the way out, and the read fails like any other instead of ending the program.
        const QString reason = u"there is not enough memory to read the table (%1 bytes)"_s.arg(info.size());
        return fail(u"An error occurred: "_s + reason, reason);
    }
    if (cancel_requested(cancel))
        return std::nullopt; // the reader asked for nothing more: no table and nothing to report
    if (!result.table)
        return fail(u"An error occurred: "_s + result.error, result.error);
    if (result.table->encoding != TableEncoding::Windows1252)
        print_line(
            u"Successfully loaded file using %1 encoding"_s.arg(encoding_name(result.table->encoding)));
    return std::move(result.table);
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
