// Writing table files: windows-1252, CR LF after every line, replaced in one rename.

#include "console.h"
#include "file_io.h"
#include "file_parser.h"
#include "windows_1252.h"

#include <charconv>
#include <string_view>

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

// The bytes of a table file as they are written, growing as needed.
class Output {
public:
    explicit Output(qsizetype estimate)
    {
        bytes_.resize(qMax<qsizetype>(4096, estimate));
        out = bytes_.data();
    }

    /** Makes sure `needed` bytes and a line end fit at `out`. */
    void room(qsizetype needed)
    {
        const qsizetype used = out - bytes_.data();
        if (bytes_.size() - used < needed + 3) {
            bytes_.resize(qMax(bytes_.size() * 2, used + needed + 3));
            out = bytes_.data() + used;
        }
    }
    void end_line()
    {
        room(0);
        *out++ = '\r';
        *out++ = '\n';
    }
    QByteArray take()
    {
        bytes_.truncate(out - bytes_.data());
        return std::move(bytes_);
    }

    char *out = nullptr; // where the next byte goes

private:
    QByteArray bytes_;
};

bool is_printable_ascii(std::string_view text)
{
    bool plain = true;
    for (const char c : text)
        plain &= static_cast<unsigned char>(c - 0x20) < 0x60;
    return plain;
}

// How a table's text cells are written: as they stand, or as the grid shows them.
enum class TextForm { Stored, Shown };

// A text that could not be written, and why.
struct CellProblem {
    FieldProblem problem;
    QString text;
};

// Writes one cell of `column`.
CellProblem put_cell(const TableColumn &column, qsizetype row, TextForm form, Output &output)
{
    if (!column.has_irregular_cells() || column.holds_own_kind(row)) {
        switch (column.kind()) {
        case ColumnKind::Int:
            output.room(24);
            output.out = std::to_chars(output.out, output.out + 24, column.whole_at(row)).ptr;
            return {};
        case ColumnKind::UInt:
            output.room(24);
            output.out = std::to_chars(output.out, output.out + 24, column.unsigned_at(row)).ptr;
            return {};
        case ColumnKind::Float:
            output.room(kRealChars);
            if (char *end = real_text_chars(column.real_at(row), output.out)) {
                output.out = end;
                return {};
            }
            break; // a huge integral value: spelled out below
        case ColumnKind::Bool:
            output.room(1);
            *output.out++ = column.truth_at(row) ? '1' : '0';
            return {};
        case ColumnKind::Text: {
            const std::string_view text = column.utf8_at(row);
            if (is_printable_ascii(text) && (form == TextForm::Stored || text_surely_shown_as_is(text))) {
                output.room(qsizetype(text.size()));
                output.out = std::copy(text.begin(), text.end(), output.out);
                return {};
            }
            break;
        }
        }
    }
    const CellValue value = column.value(row);
    const QString *stored = std::get_if<QString>(&value);
    const QString text = stored && form == TextForm::Stored ? *stored : cell_text(value);
    output.room(text.size());
    return {put_field(text, output.out), text};
}

EncodeResult encode(const TableData &table, TextForm form, const ShownTextLookup &shown)
{
    const QStringList &names = table.columns();
    const qsizetype columns = names.size();
    const qsizetype rows = table.row_count();

    Output output((rows + 1) * columns * 8);
    for (qsizetype c = 0; c < columns; ++c) {
        const QString &name = names.at(c);
        output.room(name.size() + 1);
        if (c > 0)
            *output.out++ = '\t';
        if (const FieldProblem problem = put_field(name, output.out); problem.kind != FieldProblem::None)
            return {std::nullopt, describe(problem, name, u"the column name \"%1\""_s.arg(name))};
    }
    output.end_line();
    for (qsizetype r = 0; r < rows; ++r) {
        for (qsizetype c = 0; c < columns; ++c) {
            if (c > 0) {
                output.room(1);
                *output.out++ = '\t';
            }
            const QString *text = shown ? shown(r, c) : nullptr;
            CellProblem cell;
            if (text) {
                output.room(text->size());
                cell = {put_field(*text, output.out), *text};
            } else {
                cell = put_cell(table.column_cells(c), r, form, output);
            }
            if (cell.problem.kind != FieldProblem::None) {
                const QString where = u"row %1, column \"%2\""_s.arg(r + 1).arg(names.at(c));
                return {std::nullopt, describe(cell.problem, cell.text, where)};
            }
        }
        output.end_line();
    }
    return {output.take(), {}};
}

} // namespace

EncodeResult encode_table(const TableData &table)
{
    return encode(table, TextForm::Stored, {});
}

EncodeResult encode_shown_table(const TableData &table, const ShownTextLookup &shown)
{
    return encode(table, TextForm::Shown, shown);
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
