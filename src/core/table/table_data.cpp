/*
 * Keeps a table as three things that change together: the column names, the columns of cells and
 * the row count. The constructors build each column in full, from row-wise values or texts, before
 * adding it. Row edits then pass through the columns one by one, while column edits change the
 * list of columns and the list of names at the same position. Positions and counts go on as given,
 * so the caller keeps them in range.
 */
#include "table_data.h"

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
        break;
    }
    return QStringLiteral("text");
}

namespace {

// The kind a column of `cells` is stored as: that of its first value, texts when it has none.
ColumnKind stored_kind(const std::vector<CellValue> &cells, size_t first, size_t stride)
{
    // The cells lie row by row, so one column's cells are `stride` apart: with 3 columns, column 1
    // is read at 1, 4, 7 and so on. The case numbers are positions in CellValue's list of
    // alternatives and must follow its order.
    for (size_t i = first; i < cells.size(); i += stride) {
        switch (cells[i].index()) {
        case 0:
            continue;
        case 2:
            return ColumnKind::Int;
        case 3:
            return ColumnKind::UInt;
        case 4:
            return ColumnKind::Float;
        case 5:
            return ColumnKind::Bool;
        default:
            return ColumnKind::Text;
        }
    }
    return ColumnKind::Text;
}

} // namespace

// The column count is read from names_, not from the parameter, which has been moved from by then;
// this needs names_ to be declared before columns_.
TableData::TableData(QStringList columns) : names_(std::move(columns)), columns_(size_t(names_.size())) {}

TableData::TableData(QStringList columns, const std::vector<CellValue> &cells) : names_(std::move(columns))
{
    const size_t width = size_t(names_.size());
    Q_ASSERT(width == 0 ? cells.empty() : cells.size() % width == 0);
    rows_ = width == 0 ? 0 : qsizetype(cells.size() / width);
    columns_.reserve(width);
    for (size_t c = 0; c < width; ++c) {
        // The first value settles the kind for the whole column; later values of another kind keep
        // theirs in the column's side table. The cells 1, "x", 2 give an Int column with "x" set
        // aside.
        TableColumn column(stored_kind(cells, c, width));
        column.reserve(rows_);
        for (size_t i = c; i < cells.size(); i += width)
            column.append(cells[i]);
        columns_.push_back(std::move(column));
    }
}

TableData::TableData(QStringList names, std::vector<TableColumn> columns, qsizetype rows)
    : names_(std::move(names)), columns_(std::move(columns)), rows_(rows)
{
    // The row count cannot be read off an empty list of columns, so it is passed in; without
    // columns the second check holds for any `rows`.
    Q_ASSERT(qsizetype(columns_.size()) == names_.size());
    Q_ASSERT(std::all_of(columns_.cbegin(), columns_.cend(),
                         [rows](const TableColumn &column) { return column.size() == rows; }));
}

TableData TableData::from_texts(const QStringList &columns, const QList<QStringList> &rows)
{
    std::vector<TableColumn> built;
    built.reserve(size_t(columns.size()));
    for (qsizetype c = 0; c < columns.size(); ++c) {
        TableColumn column(ColumnKind::Text);
        column.reserve(rows.size());
        // Fields beyond the column count are never reached and so are left out.
        for (const QStringList &row : rows)
            column.append_text(c < row.size() ? QStringView(row.at(c)) : QStringView());
        built.push_back(std::move(column));
    }
    return TableData(columns, std::move(built), rows.size());
}

void TableData::insert_row(qsizetype row, qsizetype count)
{
    for (TableColumn &column : columns_)
        column.insert_rows(row, count);
    rows_ += count;
}

void TableData::remove_row(qsizetype row, qsizetype count)
{
    for (TableColumn &column : columns_)
        column.remove_rows(row, count);
    rows_ -= count;
}

void TableData::insert_columns(qsizetype column, const QStringList &names)
{
    // The new columns are made at the present row count, which keeps one cell per row in every
    // column, and before the table is touched.
    std::vector<TableColumn> added;
    added.reserve(size_t(names.size()));
    for (qsizetype i = 0; i < names.size(); ++i)
        added.push_back(TableColumn::of_missing(rows_));
    columns_.insert(columns_.begin() + column, std::make_move_iterator(added.begin()),
                    std::make_move_iterator(added.end()));
    // Each name goes one place after the last, which keeps their order: A, B inserted at 1 into X,
    // Y gives X, A, B, Y.
    for (qsizetype i = 0; i < names.size(); ++i)
        names_.insert(column + i, names.at(i));
}

void TableData::remove_column(qsizetype column, qsizetype count)
{
    // The row count stays, even when the last column goes.
    columns_.erase(columns_.begin() + column, columns_.begin() + column + count);
    names_.remove(column, count);
}

qsizetype TableData::memory_bytes() const
{
    qsizetype bytes = 0;
    for (const TableColumn &column : columns_)
        bytes += column.memory_bytes();
    return bytes;
}
