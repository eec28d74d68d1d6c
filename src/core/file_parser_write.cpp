// Writing table files: windows-1252, CR LF after every line, replaced in one rename.

#include "console.h"
#include "file_io.h"
#include "file_parser.h"
#include "windows_1252.h"

using namespace Qt::StringLiterals;

namespace {

// What keeps a text out of a table file, and where in the text.
struct FieldProblem {
    enum Kind { None, LineStructure, Unencodable } kind = None;
    qsizetype index = 0;
};

// Writes `text` in windows-1252 at `out`, which has room for one byte per UTF-16 unit, and advances it.
inline FieldProblem put_field(QStringView text, char *&out)
{
    const char16_t *src = text.utf16();
    const qsizetype n = text.size();
    // Fast path for printable ASCII, the usual content of a table: both loops vectorise.
    bool plain = true;
    for (qsizetype i = 0; i < n; ++i)
        plain &= char16_t(src[i] - 0x20) < 0x60;
    if (plain) {
        for (qsizetype i = 0; i < n; ++i)
            out[i] = char(src[i]);
        out += n;
        return {};
    }
    char *dst = out;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = src[i];
        // The format has no quoting: a tab or line break would change the table's shape.
        if (c == u'\t' || c == u'\n' || c == u'\r')
            return {FieldProblem::LineStructure, i};
        const int byte = windows_1252_byte(c);
        if (byte < 0)
            return {FieldProblem::Unencodable, i};
        *dst++ = char(byte);
    }
    out = dst;
    return {};
}

QString describe(FieldProblem problem, QStringView text, const QString &where)
{
    if (problem.kind == FieldProblem::LineStructure)
        return where + u" holds a tab or a line break, which a table file cannot store"_s;
    const char32_t cp = code_point_at(text, problem.index);
    return u"the character '%1' (U+%2) in %3 cannot be encoded in windows-1252"_s.arg(
        QString::fromUcs4(&cp, 1), QString::number(uint(cp), 16).toUpper().rightJustified(4, u'0'), where);
}

// The text a cell is written as: a text as it stands (no copy), anything else as the grid would show
// it, kept in `storage`.
const QString &field_text(const CellValue &value, QString &storage)
{
    if (const QString *text = std::get_if<QString>(&value))
        return *text;
    storage = cell_text(value);
    return storage;
}

} // namespace

EncodeResult encode_table(const TableData &table)
{
    return encode_cells(table.columns(), table.row_count(),
                        [&table](qsizetype r, qsizetype c, QString &storage) -> const QString & {
                            return field_text(table.cell(r, c), storage);
                        });
}

EncodeResult encode_cells(const QStringList &names, qsizetype rows, const CellTextSource &text_at)
{
    const qsizetype columns = names.size();

    // Every UTF-16 unit takes at most one byte; `room` makes sure a field and its separators fit.
    QByteArray bytes;
    bytes.resize(qMax<qsizetype>(4096, (rows + 1) * columns * 8));
    char *out = bytes.data();
    auto room = [&](qsizetype needed) {
        const qsizetype used = out - bytes.data();
        if (bytes.size() - used < needed + 3) {
            bytes.resize(qMax(bytes.size() * 2, used + needed + 3));
            out = bytes.data() + used;
        }
    };

    for (qsizetype c = 0; c < columns; ++c) {
        const QString &name = names.at(c);
        room(name.size());
        if (c > 0)
            *out++ = '\t';
        if (const FieldProblem problem = put_field(name, out); problem.kind != FieldProblem::None)
            return {std::nullopt, describe(problem, name, u"the column name \"%1\""_s.arg(name))};
    }
    room(0);
    *out++ = '\r';
    *out++ = '\n';
    QString storage;
    for (qsizetype r = 0; r < rows; ++r) {
        for (qsizetype c = 0; c < columns; ++c) {
            const QString &text = text_at(r, c, storage);
            room(text.size());
            if (c > 0)
                *out++ = '\t';
            if (const FieldProblem problem = put_field(text, out); problem.kind != FieldProblem::None) {
                const QString where = u"row %1, column \"%2\""_s.arg(r + 1).arg(names.at(c));
                return {std::nullopt, describe(problem, text, where)};
            }
        }
        room(0);
        *out++ = '\r';
        *out++ = '\n';
    }
    bytes.truncate(out - bytes.data());
    return {std::move(bytes), {}};
}

bool save_txt_file(const TableData &table, const QString &file_path, const QString &backup_path)
{
    return save_encoded_table(encode_table(table), file_path, backup_path);
}

bool save_encoded_table(const EncodeResult &encoded, const QString &file_path, const QString &backup_path,
                        QString *failure)
{
    const auto fail = [failure](const QString &reason) {
        print_line(u"An error occurred while saving: "_s + reason);
        if (failure)
            *failure = reason;
        return false;
    };
    if (!encoded.bytes)
        return fail(encoded.error);
    if (const std::optional<WriteFailure> write = replace_file_contents(file_path, *encoded.bytes)) {
        QString reason = write->reason;
        if (write->damaged) {
            reason += u"; the file was being written in place and may now be incomplete: "_s;
            reason += backup_path.isEmpty() ? u"no backup holds its previous content"_s
                                            : u"its previous content is in the backup "_s + backup_path;
        }
        return fail(reason);
    }
    print_line(u"File saved successfully to "_s + file_path);
    return true;
}
