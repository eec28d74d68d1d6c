#pragma once

#include "cell_value.h"
#include "table_column.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

/**
 * The in-memory table of one document: ordered column names and, for each column, exactly one cell per
 * row, stored column by column (see TableColumn). A plain value type: a copy is independent of its
 * original.
 */
class TableData {
public:
    TableData() = default;
    /** A table of `columns` without rows. */
    explicit TableData(QStringList columns);
    /** A table whose cells are given row by row; `cells.size()` must be a multiple of the column count. */
    TableData(QStringList columns, const std::vector<CellValue> &cells);
    /** A table of built columns, each of `rows` cells (a table without columns keeps its `rows`). */
    TableData(QStringList names, std::vector<TableColumn> columns, qsizetype rows);

    /** A table of text cells; a row shorter than the columns is completed with empty texts. */
    static TableData from_texts(const QStringList &columns, const QList<QStringList> &rows);

    qsizetype row_count() const { return rows_; }
    qsizetype column_count() const { return names_.size(); }
    const QStringList &columns() const { return names_; }
    const QString &column_name(qsizetype column) const { return names_.at(column); }

    /** The value of a cell; made for the call, so a loop over a whole column reads column_cells instead. */
    CellValue cell(qsizetype row, qsizetype column) const { return columns_[size_t(column)].value(row); }
    void set_cell(qsizetype row, qsizetype column, CellValue value)
    {
        columns_[size_t(column)].set(row, std::move(value));
    }
    /** Writes texts into cells of `column` as TableColumn::set_texts does. */
    void set_texts(qsizetype column, const TextWrites &cells) { columns_[size_t(column)].set_texts(cells); }
    /** Exchanges the cells of `column` with `cells`, a column of as many cells. */
    void swap_column_cells(qsizetype column, TableColumn &cells) noexcept
    {
        std::swap(columns_[size_t(column)], cells);
    }
    /** A column's cells as stored, for reading whole columns. */
    const TableColumn &column_cells(qsizetype column) const { return columns_[size_t(column)]; }

    /** Inserts `count` rows of missing cells before `row` (row_count() appends). */
    void insert_row(qsizetype row, qsizetype count = 1);
    /** Removes the `count` rows from `row` on. */
    void remove_row(qsizetype row, qsizetype count = 1);
    /** Inserts a column of missing cells named `name` before `column` (column_count() appends). */
    void insert_column(qsizetype column, const QString &name) { insert_columns(column, {name}); }
    /** Inserts one column of missing cells per name, side by side from `column` on. */
    void insert_columns(qsizetype column, const QStringList &names);
    /** Removes the `count` columns from `column` on. */
    void remove_column(qsizetype column, qsizetype count = 1);

    /** The bytes the cells take in memory, roughly. */
    qsizetype memory_bytes() const;

    friend bool operator==(const TableData &, const TableData &) = default;

private:
    QStringList names_;
    std::vector<TableColumn> columns_;
    qsizetype rows_ = 0; // kept apart so that a table without columns keeps its rows
};
