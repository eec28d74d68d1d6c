// Reading one run of lines of a table file: the kinds its fields allow their columns, and the cells
// they become in columns of the inferred kinds.

#include "file_parser_chunk.h"
#include "number_syntax.h"
#include "utf8_text.h"
#include "windows_1252.h"

#include <charconv>

namespace {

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

template <typename Integer> bool is_integer_text(std::string_view field, Integer value)
{
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return same_short_text(field, std::string_view(buffer, size_t(result.ptr - buffer)));
}

// How many lines are read between two looks at the cancel request.
constexpr qsizetype CANCEL_CHECK_LINES = 4096;

} // namespace

void append_field_utf8(std::string_view field, TableEncoding encoding, std::string &out)
{
    append_as_utf8(field, encoding, out);
}

QString decoded_field(std::string_view field, TableEncoding encoding)
{
    const QByteArrayView bytes(field.data(), qsizetype(field.size()));
    switch (encoding) {
    case TableEncoding::Windows1252:
        return decode_windows_1252(bytes).value_or(QString());
    case TableEncoding::Utf8:
        return text_from_utf8(field);
    case TableEncoding::Latin1:
        break;
    }
    return QString::fromLatin1(bytes);
}

void KindEvidence::add(std::string_view field)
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

void KindEvidence::add(const KindEvidence &other)
{
    // A whole number is never a truth word and always a real number, so each flag holds for all the
    // fields exactly when it holds for each run of them.
    whole = whole && other.whole;
    real = real && other.real;
    truth = truth && other.truth;
    fits_signed = fits_signed && other.fits_signed;
    fits_unsigned = fits_unsigned && other.fits_unsigned;
}

ColumnKind KindEvidence::kind() const
{
    if (whole)
        return fits_signed ? ColumnKind::Int : fits_unsigned ? ColumnKind::UInt : ColumnKind::Text;
    if (real)
        return ColumnKind::Float;
    if (truth)
        return ColumnKind::Bool;
    return ColumnKind::Text;
}

namespace {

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
        if (real_field_shown_as_is(field))
            return false;
        char buffer[kRealChars];
        if (const char *end = real_text_chars(column.real_at(row), buffer))
            return !same_short_text(field, std::string_view(buffer, size_t(end - buffer)));
        return cell_text(column.value(row)) != QLatin1StringView(field.data(), qsizetype(field.size()));
    }
    case ColumnKind::Bool:
        return !same_short_text(field, column.truth_at(row) ? "1" : "0");
    case ColumnKind::Text:
        break;
    }
    // The cell text rule rewrites texts too ("2.0" in a column of texts shows as "2").
    const std::string_view text = column.utf8_at(row);
    if (text_surely_shown_as_is(text))
        return false;
    const QString stored = text_from_utf8(text);
    return cell_text(stored) != decoded_field(field, encoding);
}

} // namespace

void scan_chunk(FileChunk &chunk, qsizetype width, bool infer, const CancelFlag *cancel)
{
    chunk.evidence.assign(infer ? size_t(width) : 0, KindEvidence{});
    chunk.text_bytes.assign(size_t(width), 0);
    const qsizetype inferred = infer ? width : 0;
    chunk.line_count = for_each_line(chunk.text, [&](std::string_view line, qsizetype line_number) {
        if (line_number % CANCEL_CHECK_LINES == 0 && cancel_requested(cancel)) {
            chunk.cancelled = true;
            return false;
        }
        const qsizetype count = for_each_field(line, [&](qsizetype column, std::string_view field) {
            if (column >= width)
                return;
            chunk.text_bytes[size_t(column)] += qsizetype(field.size());
            if (column < inferred && chunk.evidence[size_t(column)].undecided())
                chunk.evidence[size_t(column)].add(field);
        });
        if (count > width) {
            chunk.long_line = LongLine{line_number, count};
            return false;
        }
        // The empty fields that complete a short line.
        for (qsizetype column = count; column < inferred; ++column)
            chunk.evidence[size_t(column)].add(std::string_view());
        chunk.lines.push_back(line);
        return true;
    });
}

bool fill_chunk(FileChunk &chunk, const ChunkCells &cells, qsizetype rows,
                const std::vector<qsizetype> &text_bytes, const CancelFlag *cancel)
{
    const size_t width = text_bytes.size();
    const bool want_values = !cells.kinds.empty();
    // Room for all the columns at once: a very wide table's columns, grown one at a time, would take
    // twice their room while they move.
    if (want_values)
        chunk.values.reserve(width);
    if (cells.file_texts)
        chunk.texts.reserve(width);
    for (size_t c = 0; c < width; ++c) {
        if (want_values) {
            chunk.values.emplace_back(cells.kinds[c]);
            chunk.values.back().reserve(rows, text_bytes[c]);
        }
        if (cells.file_texts) {
            chunk.texts.emplace_back(ColumnKind::Text);
            chunk.texts.back().reserve(rows, text_bytes[c]);
        }
    }
    std::string scratch;
    const TableEncoding encoding = cells.encoding;
    const auto add_field = [&](qsizetype column, std::string_view field) {
        if (want_values) {
            TableColumn &values = chunk.values[size_t(column)];
            append_value_field(values, field, encoding, scratch);
            if (cells.count_rewrites)
                chunk.rewritten += shows_other_text(values, field, encoding);
        }
        if (cells.file_texts)
            append_text_field(chunk.texts[size_t(column)], field, encoding, scratch);
    };
    const qsizetype lines = qsizetype(chunk.lines.size());
    for (qsizetype i = 0; i < lines; ++i) {
        if (i % CANCEL_CHECK_LINES == 0 && cancel_requested(cancel))
            return false;
        const qsizetype count = for_each_field(chunk.lines[size_t(i)], add_field);
        for (qsizetype column = count; column < qsizetype(width); ++column)
            add_field(column, {});
    }
    chunk.lines = {}; // the columns hold what the reader needs from here on
    return true;
}
