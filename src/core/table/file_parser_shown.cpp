// Reading a table file's fields as the texts a grid shows for them. The lines and the columns' kinds come
// from the reader's own first pass; each field's shown text then follows from the field and its column's
// kind, as the cell the reader would store for it shows: a number's plain form, a truth value's digit, a
// text as the cell text rule shows it.

#include "file_parser_shown.h"
#include "file_parser_chunk.h"
#include "number_syntax.h"
#include "utf8_text.h"

#include <charconv>
#include <string>

namespace {

// How many lines are read between two looks at the cancel request.
constexpr qsizetype CANCEL_CHECK_LINES = 4096;

bool is_ascii(std::string_view field)
{
    bool ascii = true;
    for (const char c : field)
        ascii &= static_cast<unsigned char>(c) < 0x80;
    return ascii;
}

// Whether a field of a whole-number column shows as itself: digits without a plus sign, a space or a
// leading zero, and a minus sign only before a number other than 0. Such a text is the one decimal form of
// its value, which the cell text rule writes.
bool whole_field_shown_as_is(std::string_view field)
{
    size_t i = !field.empty() && field[0] == '-' ? 1 : 0;
    if (i >= field.size())
        return false;
    if (field[i] == '0')
        return field.size() == 1;
    for (; i < field.size(); ++i) {
        if (field[i] < '0' || field[i] > '9')
            return false;
    }
    return true;
}

// The shown text of a non-empty field of a column of `kind`, made in `buffer` or `scratch` when it is
// not the field itself.
std::string_view shown_field(std::string_view field, ColumnKind kind, TableEncoding encoding,
                             char (&buffer)[kRealChars], std::string &scratch)
{
    const auto made = [&buffer](const char *end) { return std::string_view(buffer, size_t(end - buffer)); };
    switch (kind) {
    case ColumnKind::Int:
        if (whole_field_shown_as_is(field))
            return field;
        return made(std::to_chars(buffer, buffer + kRealChars, parse_whole_field(field).signed_value()).ptr);
    case ColumnKind::UInt:
        if (whole_field_shown_as_is(field))
            return field;
        return made(std::to_chars(buffer, buffer + kRealChars, parse_whole_field(field).magnitude).ptr);
    case ColumnKind::Float: {
        if (real_field_shown_as_is(field))
            return field;
        const double value = real_field_value(field);
        if (const char *end = real_text_chars(value, buffer))
            return made(end);
        const QByteArray text = cell_text(value).toUtf8();
        scratch.assign(text.constData(), size_t(text.size()));
        return scratch;
    }
    case ColumnKind::Bool:
        return *truth_field(field) ? "1" : "0";
    case ColumnKind::Text:
        break;
    }
    std::string_view text = field;
    if (encoding != TableEncoding::Utf8 && !is_ascii(field)) {
        scratch.clear();
        append_field_utf8(field, encoding, scratch);
        text = scratch;
    }
    if (text_surely_shown_as_is(text))
        return text;
    const QByteArray shown = cell_text(CellValue(text_from_utf8(text))).toUtf8();
    scratch.assign(shown.constData(), size_t(shown.size()));
    return scratch;
}

} // namespace

ShownFieldsRead read_shown_fields(const QByteArray &bytes, const CancelFlag *cancel,
                                  const std::function<bool(ColumnKind)> &wanted,
                                  const std::function<void(qsizetype, qsizetype, std::string_view)> &visit)
{
    ShownFieldsRead result;
    if (cancel_requested(cancel))
        return result;
    const Source source = source_of(bytes);
    result.encoding = source.encoding;
    const std::optional<HeaderLine> header = header_line(source.bytes);
    if (!header) {
        result.error = QStringLiteral("the file holds no header line");
        return result;
    }
    std::vector<std::string_view> header_fields;
    for_each_field(header->line, [&](qsizetype, std::string_view field) { header_fields.push_back(field); });
    const qsizetype width = qsizetype(header_fields.size());

    // The reader's first pass, over the whole file as one run: the lines and what each column may be.
    FileChunk chunk;
    chunk.text = header->rest;
    scan_chunk(chunk, width, true, cancel);
    if (chunk.cancelled || cancel_requested(cancel))
        return result;
    if (chunk.long_line) {
        result.error = QStringLiteral("line %1 has %2 fields, but the header line has %3")
                           .arg(header->line_number + chunk.long_line->line_number)
                           .arg(chunk.long_line->fields)
                           .arg(width);
        return result;
    }
    result.rows = qsizetype(chunk.lines.size());
    std::vector<bool> visited(static_cast<size_t>(width));
    bool any_visited = false;
    for (qsizetype c = 0; c < width; ++c) {
        result.kinds.push_back(result.rows > 0 ? chunk.evidence[size_t(c)].kind() : ColumnKind::Text);
        visited[size_t(c)] = wanted(result.kinds.back());
        any_visited = any_visited || visited[size_t(c)];
    }
    result.columns = column_names(header_fields, source.encoding);

    // The empty fields completing a short line show nothing, so only the fields a line holds are read.
    char buffer[kRealChars];
    std::string scratch;
    for (qsizetype row = 0; any_visited && row < result.rows; ++row) {
        if (row % CANCEL_CHECK_LINES == 0 && cancel_requested(cancel))
            return {};
        for_each_field(chunk.lines[size_t(row)], [&](qsizetype column, std::string_view field) {
            if (field.empty() || !visited[size_t(column)])
                return;
            visit(row, column,
                  shown_field(field, result.kinds[size_t(column)], source.encoding, buffer, scratch));
        });
    }
    result.read = true;
    return result;
}
