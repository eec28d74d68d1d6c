// Writing table files: windows-1252, CR LF after every line, replaced in one rename.

#include "atomic_file.h"
#include "console.h"
#include "file_parser.h"
#include "windows_1252.h"

using namespace Qt::StringLiterals;

namespace {

bool holds_line_structure(QStringView text)
{
    for (QChar c : text) {
        if (c == u'\t' || c == u'\n' || c == u'\r')
            return true;
    }
    return false;
}

// Appends one field. On a text the file cannot hold, gives the reason, naming the place with `where`,
// which is built only then because it costs an allocation per field.
template <typename Where>
std::optional<QString> append_field(QStringView text, QByteArray &out, Where where)
{
    if (holds_line_structure(text))
        return where() + u" holds a tab or a line break, which a table file cannot store"_s;
    const qsizetype bad = append_windows_1252(text, out);
    if (bad < 0)
        return std::nullopt;
    const char32_t cp = code_point_at(text, bad);
    return u"the character '%1' (U+%2) in %3 cannot be encoded in windows-1252"_s.arg(
        QString::fromUcs4(&cp, 1), QString::number(uint(cp), 16).toUpper().rightJustified(4, u'0'), where());
}

} // namespace

EncodeResult encode_table(const TableData &table)
{
    const qsizetype rows = table.row_count();
    const qsizetype columns = table.column_count();
    QByteArray out;
    out.reserve(rows * columns * 8 + 1024);

    for (qsizetype c = 0; c < columns; ++c) {
        if (c > 0)
            out.append('\t');
        const QString &name = table.column_name(c);
        if (auto error = append_field(name, out, [&] { return u"the column name \"%1\""_s.arg(name); }))
            return {std::nullopt, *error};
    }
    out.append("\r\n");

    for (qsizetype r = 0; r < rows; ++r) {
        for (qsizetype c = 0; c < columns; ++c) {
            if (c > 0)
                out.append('\t');
            const CellValue &value = table.cell(r, c);
            const QString *text = std::get_if<QString>(&value);
            const QString converted = text ? QString() : cell_text(value);
            auto where = [&] { return u"row %1, column \"%2\""_s.arg(r + 1).arg(table.column_name(c)); };
            if (auto error = append_field(text ? *text : converted, out, where)) {
                return {std::nullopt, *error};
            }
        }
        out.append("\r\n");
    }
    return {std::move(out), {}};
}

bool save_txt_file(const TableData &table, const QString &file_path)
{
    const EncodeResult encoded = encode_table(table);
    if (!encoded.bytes) {
        print_line(u"An error occurred while saving: "_s + encoded.error);
        return false;
    }
    if (const std::optional<QString> failure = replace_file_contents(file_path, *encoded.bytes)) {
        print_line(u"An error occurred while saving: cannot write %1: %2"_s.arg(file_path, *failure));
        return false;
    }
    print_line(u"File saved successfully to "_s + file_path);
    return true;
}
