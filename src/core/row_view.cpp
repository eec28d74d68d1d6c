#include "row_view.h"

#include "value_order.h"

#include <algorithm>
#include <cmath>
#include <numeric>

using namespace Qt::StringLiterals;

namespace {

__extension__ typedef unsigned __int128 TextPrefix;

// How many UTF-16 units of a text its prefix holds.
constexpr qsizetype kPrefixUnits = 8;

// A cell as a sort key, extracted once per sorted row so that comparing never reads a cell again.
struct SortCell {
    enum Rank : unsigned char { Number, Text, Missing };
    Rank rank = Missing;
    bool is_real = false; // Number: `real` holds it, otherwise `whole`
    double real = 0;
    WideWhole whole = 0;
    // Text: its first units in code point order, so that most comparisons never read the text itself,
    // which lies elsewhere on the heap for every cell.
    TextPrefix prefix = 0;
    QStringView text; // Text: a view of the table's own text
};

TextPrefix text_prefix(QStringView text)
{
    TextPrefix prefix = 0;
    for (qsizetype i = 0; i < kPrefixUnits; ++i) {
        prefix <<= 16;
        if (i < text.size())
            prefix |= code_point_order_key(text[i].unicode());
    }
    return prefix;
}

SortCell number_cell(const CellNumber &number)
{
    SortCell cell;
    cell.rank = SortCell::Number;
    switch (number.kind) {
    case CellNumber::Whole:
        cell.whole = number.whole;
        break;
    case CellNumber::UnsignedWhole:
        cell.whole = number.unsigned_whole;
        break;
    case CellNumber::Real:
        cell.is_real = true;
        cell.real = number.real;
        break;
    }
    return cell;
}

SortCell sort_cell(const CellValue &value)
{
    SortCell cell;
    if (const auto *text = std::get_if<QString>(&value)) {
        if (text->isEmpty())
            return cell;
        if (const std::optional<CellNumber> number = read_number(*text))
            return number_cell(*number);
        cell.rank = SortCell::Text;
        cell.text = *text;
        cell.prefix = text_prefix(*text);
        return cell;
    }
    if (const auto *truth = std::get_if<bool>(&value)) {
        cell.rank = SortCell::Number;
        cell.whole = *truth ? 1 : 0;
        return cell;
    }
    if (const auto *real = std::get_if<double>(&value); real && std::isnan(*real))
        return cell; // shown as an empty cell
    if (const std::optional<CellNumber> number = cell_number(value))
        return number_cell(*number);
    return cell;
}

template <typename T> int sign_of(T ordering)
{
    return ordering < 0 ? -1 : (ordering > 0 ? 1 : 0);
}

// Missing values are never compared by direction: they stay last either way.
int compare_cells(const SortCell &a, const SortCell &b, bool descending)
{
    if (a.rank != b.rank) {
        if (a.rank == SortCell::Missing || b.rank == SortCell::Missing)
            return a.rank == SortCell::Missing ? 1 : -1;
        return (a.rank < b.rank) != descending ? -1 : 1;
    }
    int order = 0;
    if (a.rank == SortCell::Text) {
        if (a.prefix != b.prefix)
            order = a.prefix < b.prefix ? -1 : 1;
        else if (a.text.size() <= kPrefixUnits && b.text.size() <= kPrefixUnits)
            order = sign_of(a.text.size() <=> b.text.size()); // the longer one only adds U+0000s
        else
            order = sign_of(compare_code_points(a.text, b.text));
    } else if (a.rank == SortCell::Number) {
        if (!a.is_real && !b.is_real)
            order = sign_of(a.whole <=> b.whole);
        else if (a.is_real && b.is_real)
            order = sign_of(a.real <=> b.real); // no NaN: those are missing values
        else if (a.is_real)
            order = -sign_of(compare_whole_real(b.whole, a.real));
        else
            order = sign_of(compare_whole_real(a.whole, b.real));
    }
    return descending ? -order : order;
}

struct ResolvedKey {
    qsizetype column = 0;
    bool descending = false;
};

RowViewResult refused(RowViewStatus status, MathMessage message)
{
    RowViewResult result;
    result.status = status;
    result.message = std::move(message);
    return result;
}

// The sort columns, or the warning for the first key that names no column.
std::variant<std::vector<ResolvedKey>, MathMessage> resolve_keys(const TableData &table,
                                                                 const std::vector<SortKey> &keys)
{
    std::vector<ResolvedKey> resolved;
    for (const SortKey &key : keys) {
        const auto *name = std::get_if<QString>(&key.column);
        const qsizetype column = name ? table.columns().indexOf(*name) : std::get<qsizetype>(key.column);
        if (column < 0 || column >= table.column_count()) {
            const QString text = name ? u"No column named '%1' to sort by."_s.arg(*name)
                                      : u"No column at index %1 to sort by."_s.arg(column);
            return MathMessage{u"Invalid Sort"_s, text};
        }
        resolved.push_back({column, key.descending});
    }
    return resolved;
}

void sort_rows(const TableData &table, const std::vector<ResolvedKey> &keys, std::vector<qsizetype> &rows)
{
    std::vector<std::vector<SortCell>> cells(keys.size());
    for (size_t k = 0; k < keys.size(); ++k) {
        cells[k].reserve(rows.size());
        for (const qsizetype row : rows)
            cells[k].push_back(sort_cell(table.cell(row, keys[k].column)));
    }
    std::vector<qsizetype> positions(rows.size());
    std::iota(positions.begin(), positions.end(), qsizetype(0));
    // Equal keys fall back to the position, which follows the file order: the sort is stable.
    std::sort(positions.begin(), positions.end(), [&](qsizetype a, qsizetype b) {
        for (size_t k = 0; k < keys.size(); ++k) {
            const int order = compare_cells(cells[k][size_t(a)], cells[k][size_t(b)], keys[k].descending);
            if (order != 0)
                return order < 0;
        }
        return a < b;
    });
    std::vector<qsizetype> sorted;
    sorted.reserve(rows.size());
    for (const qsizetype position : positions)
        sorted.push_back(rows[size_t(position)]);
    rows = std::move(sorted);
}

} // namespace

RowViewResult view_rows(const TableData &table, const RowView &view)
{
    auto keys = resolve_keys(table, view.sort_keys);
    if (auto *message = std::get_if<MathMessage>(&keys))
        return refused(RowViewStatus::UnknownSortColumn, std::move(*message));

    RowViewResult result;
    if (view.filter.trimmed().isEmpty()) {
        result.rows.resize(size_t(table.row_count()));
        std::iota(result.rows.begin(), result.rows.end(), qsizetype(0));
    } else {
        ConditionMask selected = condition_mask(table, view.filter);
        if (selected.status != MathStatus::Ok)
            return refused(selected.status == MathStatus::NotBooleanMask ? RowViewStatus::NotBooleanMask
                                                                         : RowViewStatus::InvalidCondition,
                           std::move(*selected.message));
        result.rows.reserve(size_t(selected.true_count));
        for (size_t row = 0; row < selected.mask.size(); ++row) {
            if (selected.mask[row])
                result.rows.push_back(qsizetype(row));
        }
    }
    const auto &resolved = std::get<std::vector<ResolvedKey>>(keys);
    if (!resolved.empty())
        sort_rows(table, resolved, result.rows);
    return result;
}
