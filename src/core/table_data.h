#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <variant>
#include <vector>

/** No value in a cell: an inserted row or column, or a cell the user emptied. */
struct Missing {
    friend bool operator==(Missing, Missing) { return true; }
};

/**
 * One cell of a table: no value, a text, a whole number (signed or, for columns beyond the signed
 * range, unsigned 64-bit), a real number or a truth value.
 */
using CellValue = std::variant<Missing, QString, qint64, quint64, double, bool>;

/** The kind a column was read as. */
enum class ColumnKind { Int, UInt, Float, Bool, Text };

/** The kind name used in reports: "int", "uint", "float", "bool" or "text". */
QString column_kind_name(ColumnKind kind);

/**
 * The in-memory table of one document: ordered column names and rows holding exactly one cell per
 * column. A plain value type: a copy is independent of its original.
 */
class TableData {
public:
    TableData() = default;
    /** A table of `columns` without rows. */
    explicit TableData(QStringList columns);
    /** A table whose cells are given row by row; `cells.size()` must be a multiple of the column count. */
    TableData(QStringList columns, std::vector<CellValue> cells);

    /** A table of text cells; a row shorter than the columns is completed with empty texts. */
    static TableData from_texts(const QStringList &columns, const QList<QStringList> &rows);

    qsizetype row_count() const { return rows_; }
    qsizetype column_count() const { return columns_.size(); }
    const QStringList &columns() const { return columns_; }
    const QString &column_name(qsizetype column) const { return columns_.at(column); }

    const CellValue &cell(qsizetype row, qsizetype column) const { return cells_[index(row, column)]; }
    void set_cell(qsizetype row, qsizetype column, CellValue value)
    {
        cells_[index(row, column)] = std::move(value);
    }

    /** Inserts `count` rows of missing cells before `row` (row_count() appends). */
    void insert_row(qsizetype row, qsizetype count = 1);
    /** Removes the `count` rows from `row` on. */
    void remove_row(qsizetype row, qsizetype count = 1);
    /** Inserts a column of missing cells named `name` before `column` (column_count() appends). */
    void insert_column(qsizetype column, const QString &name) { insert_columns(column, {name}); }
    /** Inserts one column of missing cells per name, side by side from `column` on, in one pass. */
    void insert_columns(qsizetype column, const QStringList &names);
    /** Removes the `count` columns from `column` on, in one pass. */
    void remove_column(qsizetype column, qsizetype count = 1);

    friend bool operator==(const TableData &, const TableData &) = default;

private:
    size_t index(qsizetype row, qsizetype column) const
    {
        return size_t(row) * size_t(columns_.size()) + size_t(column);
    }

    QStringList columns_;
    std::vector<CellValue> cells_; // row-major, row_count() * column_count() cells
    qsizetype rows_ = 0;           // kept apart so that a table without columns keeps its rows
};
