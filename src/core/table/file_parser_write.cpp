// Writing table files: windows-1252, CR LF after every line, replaced in one rename.

#include "console.h"
#include "file_io.h"
#include "file_parser.h"
#include "parallel_parts.h"
#include "windows_1252.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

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

// A cell that could not be written, and why.
struct CellFault {
    FieldProblem problem;
    QString text;
};

// Copies a short text with a few moves of fixed size rather than a library call per cell.
inline char *copy_short(char *out, std::string_view text)
{
    const char *p = text.data();
    size_t n = text.size();
    for (; n >= 8; n -= 8, p += 8, out += 8)
        std::memcpy(out, p, 8);
    if (n >= 4) {
        std::memcpy(out, p, 4);
        std::memcpy(out + n - 4, p + n - 4, 4);
    } else if (n >= 2) {
        std::memcpy(out, p, 2);
        std::memcpy(out + n - 2, p + n - 2, 2);
    } else if (n == 1) {
        *out = *p;
    }
    return out + n;
}

// Writes one cell of `column`; the text of a cell that cannot be written, and why, otherwise.
std::optional<CellFault> put_cell(const TableColumn &column, qsizetype row, TextForm form, Output &output)
{
    if (!column.has_irregular_cells() || column.holds_own_kind(row)) {
        switch (column.kind()) {
        case ColumnKind::Int:
            output.room(24);
            output.out = std::to_chars(output.out, output.out + 24, column.whole_at(row)).ptr;
            return std::nullopt;
        case ColumnKind::UInt:
            output.room(24);
            output.out = std::to_chars(output.out, output.out + 24, column.unsigned_at(row)).ptr;
            return std::nullopt;
        case ColumnKind::Float:
            output.room(kRealChars);
            if (char *end = real_text_chars(column.real_at(row), output.out)) {
                output.out = end;
                return std::nullopt;
            }
            break; // a huge integral value: spelled out below
        case ColumnKind::Bool:
            output.room(1);
            *output.out++ = column.truth_at(row) ? '1' : '0';
            return std::nullopt;
        case ColumnKind::Text: {
            const std::string_view text = column.utf8_at(row);
            if (is_printable_ascii(text) && (form == TextForm::Stored || text_surely_shown_as_is(text))) {
                output.room(qsizetype(text.size()));
                output.out = copy_short(output.out, text);
                return std::nullopt;
            }
            break;
        }
        }
    }
    const CellValue value = column.value(row);
    const QString *stored = std::get_if<QString>(&value);
    const QString text = stored && form == TextForm::Stored ? *stored : cell_text(value);
    output.room(text.size());
    if (const FieldProblem problem = put_field(text, output.out); problem.kind != FieldProblem::None)
        return CellFault{problem, text};
    return std::nullopt;
}

// The reason a cell cannot be written, as the failed save names it.
QString fault_reason(const TableData &table, qsizetype row, qsizetype column, FieldProblem problem,
                     const QString &text)
{
    const QString where = u"row %1, column \"%2\""_s.arg(row + 1).arg(table.columns().at(column));
    return describe(problem, text, where);
}

// Writes rows [first, last) into `output`; the reason for the first cell that cannot be written stops it.
std::optional<QString> encode_rows(const TableData &table, TextForm form, const ShownTexts &shown,
                                   qsizetype first, qsizetype last, Output &output)
{
    const qsizetype columns = table.column_count();
    const ShownText *next_shown = shown.from_row(first);
    for (qsizetype r = first; r < last; ++r) {
        while (next_shown != shown.end() && next_shown->row < r)
            ++next_shown; // a text for a column the table does not have
        for (qsizetype c = 0; c < columns; ++c) {
            if (c > 0) {
                output.room(1);
                *output.out++ = '\t';
            }
            if (next_shown != shown.end() && next_shown->row == r && next_shown->column == c) {
                // The grid's own text stands in for the cell's, whatever its value.
                const QString &text = *next_shown++->text;
                output.room(text.size());
                if (const FieldProblem problem = put_field(text, output.out);
                    problem.kind != FieldProblem::None)
                    return fault_reason(table, r, c, problem, text);
                continue;
            }
            if (const std::optional<CellFault> fault = put_cell(table.column_cells(c), r, form, output))
                return fault_reason(table, r, c, fault->problem, fault->text);
        }
        output.end_line();
    }
    return std::nullopt;
}

EncodeResult encode(const TableData &table, TextForm form, const ShownTexts &shown)
{
    const QStringList &names = table.columns();
    const qsizetype columns = names.size();
    const qsizetype rows = table.row_count();

    // Large tables are written in parts of whole rows, one per thread, joined in order.
    constexpr size_t kCellsPerPart = size_t(1) << 18;
    const size_t part_count = columns == 0 ? 1 : parallel_part_count(size_t(rows * columns), kCellsPerPart);
    std::vector<std::optional<Output>> outputs(part_count);
    const qsizetype estimate = (rows + 1) * columns * 8;
    outputs[0].emplace(estimate);
    Output &output = *outputs[0];
    for (qsizetype c = 0; c < columns; ++c) {
        const QString &name = names.at(c);
        output.room(name.size() + 1);
        if (c > 0)
            *output.out++ = '\t';
        if (const FieldProblem problem = put_field(name, output.out); problem.kind != FieldProblem::None)
            return {std::nullopt, describe(problem, name, u"the column name \"%1\""_s.arg(name))};
    }
    output.end_line();

    std::vector<std::optional<QString>> failures(part_count);
    for_each_part(part_count, [&](size_t part) {
        const qsizetype first = rows * qsizetype(part) / qsizetype(part_count);
        const qsizetype last = rows * qsizetype(part + 1) / qsizetype(part_count);
        if (part > 0)
            outputs[part].emplace(estimate / qsizetype(part_count));
        failures[part] = encode_rows(table, form, shown, first, last, *outputs[part]);
    });
    for (const std::optional<QString> &failure : failures) {
        if (failure)
            return {std::nullopt, *failure};
    }
    QByteArray bytes = output.take();
    for (size_t part = 1; part < part_count; ++part) {
        bytes += outputs[part]->take();
        outputs[part].reset();
    }
    return {std::move(bytes), {}};
}

} // namespace

EncodeResult encode_table(const TableData &table)
{
    return encode(table, TextForm::Stored, {});
}

ShownTexts::ShownTexts(std::vector<ShownText> texts) : texts_(std::move(texts))
{
    std::sort(texts_.begin(), texts_.end(), [](const ShownText &a, const ShownText &b) {
        return std::pair(a.row, a.column) < std::pair(b.row, b.column);
    });
}

const QString *ShownTexts::find(qsizetype row, qsizetype column) const
{
    if (texts_.empty())
        return nullptr;
    const auto found =
        std::lower_bound(texts_.begin(), texts_.end(), std::pair(row, column),
                         [](const ShownText &text, const std::pair<qsizetype, qsizetype> &cell) {
                             return std::pair(text.row, text.column) < cell;
                         });
    return found != texts_.end() && found->row == row && found->column == column ? found->text : nullptr;
}

const ShownText *ShownTexts::from_row(qsizetype row) const
{
    const auto first = std::partition_point(texts_.begin(), texts_.end(),
                                            [row](const ShownText &text) { return text.row < row; });
    return texts_.data() + (first - texts_.begin());
}

EncodeResult encode_shown_table(const TableData &table, const ShownTexts &shown)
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
