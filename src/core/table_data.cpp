/*
 * Stores a table as one row-major vector of cells beside its column names and row count, and
 * carries out the structural edits on it. Row edits insert or erase one contiguous stretch, while
 * column edits touch every row and so rebuild the vector in a single pass. Each edit must leave
 * exactly rows times columns cells, since cell lookup computes its offset from the column count.
 * Positions and counts are not checked here; callers must pass valid ones.
 */
#include "table_data.h"

#include <algorithm>

QString column_kind_name(ColumnKind kind)
{
    switch (kind) {
    case ColumnKind::Int:
        return QStringLiteral("int");
    case ColumnKind::UInt:
        return QStringLiteral("uint");
    case ColumnKind::Float:
        return QStringLiteral("float");
    case ColumnKind::Bool:
        return QStringLiteral("bool");
    case ColumnKind::Text:
        // Leaves the switch so that the final return serves this kind and also gives a value for a
        // number outside the enumeration.
        break;
    }
    return QStringLiteral("text");
}

TableData::TableData(QStringList columns) : columns_(std::move(columns)) {}

TableData::TableData(QStringList columns, std::vector<CellValue> cells)
    : columns_(std::move(columns)), cells_(std::move(cells))
{
    Q_ASSERT(columns_.isEmpty() ? cells_.empty() : cells_.size() % size_t(columns_.size()) == 0);
    // Six cells under three columns make two rows. Without columns the cells cannot tell a row
    // count, and the test avoids dividing by zero.
    rows_ = columns_.isEmpty() ? 0 : qsizetype(cells_.size()) / columns_.size();
}

TableData TableData::from_texts(const QStringList &columns, const QList<QStringList> &rows)
{
    const qsizetype width = columns.size();
    std::vector<CellValue> cells;
    cells.reserve(size_t(rows.size()) * size_t(width));
    for (const QStringList &row : rows) {
        // Fields beyond the last column are dropped.
        for (qsizetype c = 0; c < width; ++c)
            cells.emplace_back(c < row.size() ? row.at(c) : QString());
    }
    TableData table(columns, std::move(cells));
    // Changes the result only when there are no columns: the constructor then counted zero rows,
    // but the given rows must be kept.
    table.rows_ = rows.size();
    return table;
}

void TableData::insert_row(qsizetype row, qsizetype count)
{
    // With `row` equal to the row count this is the end of the vector, so the rows are appended.
    const auto at = cells_.begin() + std::ptrdiff_t(index(row, 0));
    cells_.insert(at, size_t(count) * size_t(columns_.size()), CellValue{Missing{}});
    rows_ += count;
}

void TableData::remove_row(qsizetype row, qsizetype count)
{
    const auto first = cells_.begin() + std::ptrdiff_t(index(row, 0));
    cells_.erase(first, first + std::ptrdiff_t(count * columns_.size()));
    rows_ -= count;
}

void TableData::insert_columns(qsizetype column, const QStringList &names)
{
    const qsizetype rows = row_count();
    const qsizetype old_width = columns_.size();
    const qsizetype added = names.size();
    std::vector<CellValue> cells;
    cells.reserve(size_t(rows) * size_t(old_width + added));
    for (qsizetype r = 0; r < rows; ++r) {
        const auto row_begin = cells_.begin() + std::ptrdiff_t(r * old_width);
        // With width 3, `column` 1 and two names, each row becomes its cell 0, two missing cells,
        // then its cells 1 and 2.
        std::move(row_begin, row_begin + column, std::back_inserter(cells));
        cells.insert(cells.end(), size_t(added), CellValue{Missing{}});
        std::move(row_begin + column, row_begin + old_width, std::back_inserter(cells));
    }
    cells_ = std::move(cells);
    // The names change only after the cells were regrouped by the old width; the growing offset
    // keeps them in the given order.
    for (qsizetype i = 0; i < added; ++i)
        columns_.insert(column + i, names.at(i));
}

void TableData::remove_column(qsizetype column, qsizetype count)
{
    const qsizetype rows = row_count();
    const qsizetype old_width = columns_.size();
    std::vector<CellValue> cells;
    cells.reserve(size_t(rows) * size_t(old_width - count));
    for (qsizetype r = 0; r < rows; ++r) {
        for (qsizetype c = 0; c < old_width; ++c) {
            if (c < column || c >= column + count)
                cells.push_back(std::move(cells_[size_t(r * old_width + c)]));
        }
    }
    // Removing all columns leaves no cells, but `rows_` is untouched, so the table keeps its rows.
    cells_ = std::move(cells);
    columns_.remove(column, count);
}
