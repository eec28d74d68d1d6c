/*
 * Finds the cells of a shown table that break a value list, repeat an earlier value of the first
 * column or hold text a table file cannot store. table_problems turns the value lists into sets of
 * UTF-8 bytes, sorts the shown texts by column and splits the columns into parts that run in
 * parallel. Each part runs check_column on its columns and fills its own result vector; the
 * vectors are then joined and sorted into reading order. The text helpers look at one text alone,
 * and the replace planning in tables_search.cpp uses unwritable_text_reason too.
 */
#include "table_problems.h"

#include "parallel_parts.h"
#include "shown_cells.h"
#include "utf8_text.h"
#include "windows_1252.h"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <unordered_set>

using namespace Qt::StringLiterals;

namespace {

// Looks texts up by their UTF-8 bytes without making a string of each.
struct Utf8Hash {
    using is_transparent = void;
    // A string and a string_view of the same bytes hash alike by the standard, so a view finds a
    // key stored as a string. That lookup also needs the transparent std::equal_to<> in the
    // aliases below.
    size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};
using Utf8Set = std::unordered_set<std::string, Utf8Hash, std::equal_to<>>;
using Utf8Rows = std::unordered_map<std::string, qsizetype, Utf8Hash, std::equal_to<>>;

std::string utf8_of(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), size_t(bytes.size()));
}

// Expects a tab or a line break to be set: with neither, it would still answer with the line break
// text.
QString describe_faults(const TextFaults &faults)
{
    if (faults.tab && faults.line_break)
        return u"holds a tab and a line break, which a table file cannot store"_s;
    return faults.tab ? u"holds a tab, which a table file cannot store"_s
                      : u"holds a line break, which a table file cannot store"_s;
}

// `index` must be where the character starts, the high surrogate of a pair. The code is padded to
// at least four digits: 0x100 gives U+0100, while 0x1F600 keeps its five.
QString describe_unencodable(QStringView text, qsizetype index)
{
    const char32_t cp = code_point_at(text, index);
    return u"the character '%1' (U+%2) cannot be encoded in windows-1252"_s.arg(
        QStringView(QChar::fromUcs4(cp)).toString(),
        QString::number(uint(cp), 16).toUpper().rightJustified(4, u'0'));
}

// Adds the problems of a text a table file cannot store.
void add_fault_problems(QStringView text, qsizetype row, qsizetype column, std::vector<TableProblem> &out)
{
    const TextFaults faults = text_faults(text);
    // This problem goes in before the tab or line break one to keep ProblemKind's order, which the
    // final sort does not restore.
    if (faults.unencodable >= 0)
        out.push_back(
            {row, column, ProblemKind::NotWindows1252, describe_unencodable(text, faults.unencodable)});
    if (faults.tab || faults.line_break)
        out.push_back({row, column, ProblemKind::TabOrLineBreak, describe_faults(faults)});
}

// What checking one column needs beside its cells.
struct ColumnCheck {
    // Null means the column has no list; an empty set is different and refuses every cell that is
    // not empty.
    const Utf8Set *value_list = nullptr;
    Utf8Rows *first_rows = nullptr; // for the first column: the row each value first stands in
};

void check_column(const TableData &table, qsizetype c, const ColumnCheck &check,
                  const std::vector<ShownText> &overrides, std::vector<TableProblem> &out)
{
    const TableColumn &column = table.column_cells(c);
    // Cell texts of numbers and truth values are plain ASCII; a column of them needs a closer look only
    // for a value list, the first column's repeats, or a text shown in place of a cell's.
    if (!check.value_list && !check.first_rows && overrides.empty() && column.kind() != ColumnKind::Text &&
        !column.has_irregular_cells())
        return;
    std::string scratch;
    for_each_shown_cell(column, 0, table.row_count(), overrides, [&](qsizetype row, const ShownCell &cell) {
        // Blank cells leave here, so they are neither missing from a value list nor repeats of
        // each other.
        if (cell.empty())
            return;
        std::string_view utf8 = cell.utf8;
        if (cell.text) {
            // `utf8` views `scratch` until the next such cell overwrites it, so anything kept
            // longer has to be a copy, like the key made for first_rows.
            scratch = utf8_of(*cell.text);
            utf8 = scratch;
        }
        if (check.value_list && !check.value_list->contains(utf8)) {
            const QString text = cell.text ? *cell.text : text_from_utf8(utf8);
            out.push_back({row, c, ProblemKind::NotInValueList,
                           quoted_text(text) + u" is not in the column's value list"_s});
        }
        if (check.first_rows) {
            // try_emplace leaves an existing entry alone, so each repeat names the first row: with
            // the same value in rows 0, 4 and 7, both later ones say "is already in row 1".
            const auto [first, added] = check.first_rows->try_emplace(std::string(utf8), row);
            if (!added) {
                const QString text = cell.text ? *cell.text : text_from_utf8(utf8);
                out.push_back(
                    {row, c, ProblemKind::RepeatedValue,
                     quoted_text(text) + u" is already in row "_s + QString::number(first->second + 1)});
            }
        }
        if (!plain_ascii(utf8)) {
            if (cell.text)
                add_fault_problems(*cell.text, row, c, out);
            else
                add_fault_problems(text_from_utf8(utf8), row, c, out);
        }
    });
}

} // namespace

QString problem_kind_name(ProblemKind kind)
{
    switch (kind) {
    case ProblemKind::NotInValueList:
        return u"not_in_value_list"_s;
    case ProblemKind::RepeatedValue:
        return u"repeated_value"_s;
    case ProblemKind::NotWindows1252:
        return u"not_windows_1252"_s;
    case ProblemKind::TabOrLineBreak:
        break;
    }
    return u"tab_or_line_break"_s;
}

// Reads to the end, since a tab or line break may follow the first character that cannot be
// encoded. For "a", tab, "中", line feed it sets both flags and unencodable to 2.
TextFaults text_faults(QStringView text)
{
    TextFaults faults;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c == u'\t')
            faults.tab = true;
        else if (c == u'\n' || c == u'\r')
            faults.line_break = true;
        else if (faults.unencodable < 0 && windows_1252_byte(c) < 0)
            faults.unencodable = i;
    }
    return faults;
}

QString unwritable_text_reason(QStringView text, qsizetype row, const QString &column_name)
{
    // The writer stops at the first character it cannot write; its words for either kind.
    const QString where = u"row %1, column \"%2\""_s.arg(row + 1).arg(column_name);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c == u'\t' || c == u'\n' || c == u'\r')
            return where + u" holds a tab or a line break, which a table file cannot store"_s;
        if (windows_1252_byte(c) < 0) {
            const char32_t cp = code_point_at(text, i);
            // One arg call with all three texts replaces the markers in a single pass, so markers
            // within `where` are not filled in.
            return u"the character '%1' (U+%2) in %3 cannot be encoded in windows-1252"_s.arg(
                QStringView(QChar::fromUcs4(cp)).toString(),
                QString::number(uint(cp), 16).toUpper().rightJustified(4, u'0'), where);
        }
    }
    return {};
}

QString quoted_text(QStringView text)
{
    QString out;
    out.reserve(text.size() + 2);
    out += u'"';
    for (const QChar c : text) {
        switch (c.unicode()) {
        // Escaping the backslash keeps a typed backslash and "n" (written \\n) apart from a real
        // line feed (written \n).
        case u'"':
        case u'\\':
            out += u'\\';
            out += c;
            break;
        case u'\t':
            out += u"\\t"_s;
            break;
        case u'\n':
            out += u"\\n"_s;
            break;
        case u'\r':
            out += u"\\r"_s;
            break;
        default:
            out += c;
        }
    }
    out += u'"';
    return out;
}

std::vector<TableProblem> table_problems(const TableData &table, const ColumnValueLists &value_lists,
                                         const ShownTexts &shown)
{
    const qsizetype columns = table.column_count();
    std::vector<Utf8Set> lists(static_cast<size_t>(columns));
    // Tells a column whose value list is empty from one without a list; both have an empty set in
    // `lists`.
    std::vector<bool> listed(size_t(columns), false);
    for (const auto &[column, values] : value_lists) {
        if (column < 0 || column >= columns)
            continue;
        listed[size_t(column)] = true;
        for (const QString &value : values)
            lists[size_t(column)].insert(utf8_of(value));
    }
    const std::vector<std::vector<ShownText>> overrides = shown_texts_by_column(table, shown);

    std::vector<TableProblem> problems;
    for (qsizetype c = 0; c < columns; ++c)
        add_fault_problems(table.column_name(c), -1, c, problems);

    // The columns are checked on every core, each part taking every so many columns.
    Utf8Rows first_rows;
    // No more parts than columns. With 10 columns and 4 parts, part 1 takes columns 1, 5 and 9.
    const size_t parts = std::min(
        parallel_part_count(size_t(table.row_count()) * size_t(columns), size_t(1) << 18), size_t(columns));
    std::vector<std::vector<TableProblem>> found(std::max<size_t>(parts, 1));
    for_each_part(parts, [&](size_t part) {
        for (qsizetype c = qsizetype(part); c < columns; c += qsizetype(parts)) {
            // Column 0 falls to part 0 alone, so first_rows needs no lock; the lists are only read
            // while the parts run.
            const ColumnCheck check{listed[size_t(c)] ? &lists[size_t(c)] : nullptr,
                                    c == 0 ? &first_rows : nullptr};
            check_column(table, c, check, overrides[size_t(c)], found[part]);
        }
    });
    // The header's problems are already in column order and stay in front, outside the sorted
    // range.
    const size_t header_problems = problems.size();
    for (std::vector<TableProblem> &part : found) {
        problems.insert(problems.end(), std::make_move_iterator(part.begin()),
                        std::make_move_iterator(part.end()));
        part = {};
    }
    // Each column's problems are in row order already, the kinds of a cell in ProblemKind's order.
    std::stable_sort(problems.begin() + qsizetype(header_problems), problems.end(),
                     [](const TableProblem &a, const TableProblem &b) {
                         // Problems of one cell compare equal and come from one part, so the
                         // stable sort keeps them as check_column added them.
                         return a.row != b.row ? a.row < b.row : a.column < b.column;
                     });
    return problems;
}
