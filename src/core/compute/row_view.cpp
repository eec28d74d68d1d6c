#include "row_view.h"

#include "value_order.h"

#include "file_parser.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <numeric>
#include <string>
#include <string_view>

using namespace Qt::StringLiterals;

namespace {

__extension__ typedef unsigned __int128 TextPrefix;

// How many bytes of a text's UTF-8 form its prefix holds.
constexpr size_t kPrefixBytes = sizeof(TextPrefix);

// A cell as a sort key, extracted once per sorted row so that comparing never reads a cell again.
struct SortCell {
    enum Rank : unsigned char { Number, Text, Missing };
    Rank rank = Missing;
    bool is_real = false; // Number: `real` holds it, otherwise `whole`
    double real = 0;
    WideWhole whole = 0;
    // Text: its first bytes, so that most comparisons never read the text itself. UTF-8 orders texts by
    // code point byte for byte.
    TextPrefix prefix = 0;
    std::string_view text; // Text: its UTF-8 form, in the table's column or in the sort's own storage
};

TextPrefix text_prefix(std::string_view text)
{
    TextPrefix prefix = 0;
    for (size_t i = 0; i < kPrefixBytes; ++i) {
        prefix <<= 8;
        if (i < text.size())
            prefix |= static_cast<unsigned char>(text[i]);
    }
    return prefix;
}

// Whether a text's first bytes rule out every number form, so that it sorts as a text.
bool surely_not_a_number(std::string_view utf8)
{
    const auto first = static_cast<unsigned char>(utf8.front());
    return !(first >= '0' && first <= '9') && text_surely_shown_as_is(utf8);
}

SortCell text_cell(std::string_view utf8)
{
    SortCell cell;
    cell.rank = SortCell::Text;
    cell.text = utf8;
    cell.prefix = text_prefix(utf8);
    return cell;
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

// The sort key of a row's cell. A text held in the column is viewed there; any other is kept in `owned`,
// whose elements stay in place as it grows.
SortCell sort_cell(const TableColumn &column, qsizetype row, std::deque<std::string> &owned)
{
    if (column.kind() == ColumnKind::Text && column.holds_own_kind(row)) {
        const std::string_view text = column.utf8_at(row);
        if (text.empty())
            return {};
        if (surely_not_a_number(text))
            return text_cell(text);
    }
    const CellValue value = column.value(row);
    SortCell cell;
    if (const auto *text = std::get_if<QString>(&value)) {
        if (text->isEmpty())
            return cell;
        if (const std::optional<CellNumber> number = read_number(*text))
            return number_cell(*number);
        const QByteArray utf8 = text->toUtf8();
        return text_cell(owned.emplace_back(utf8.constData(), size_t(utf8.size())));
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
        else if (a.text.size() <= kPrefixBytes && b.text.size() <= kPrefixBytes)
            order = sign_of(a.text.size() <=> b.text.size()); // the longer one only adds zero bytes
        else
            order = sign_of(a.text.compare(b.text)); // byte by byte, unsigned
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
    std::deque<std::string> owned;
    for (size_t k = 0; k < keys.size(); ++k) {
        const TableColumn &column = table.column_cells(keys[k].column);
        cells[k].reserve(rows.size());
        for (const qsizetype row : rows)
            cells[k].push_back(sort_cell(column, row, owned));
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
