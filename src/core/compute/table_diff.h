#pragma once

// Comparing two tables of texts cell by cell, and telling which cells an unedited save rewrites.
//
// Columns are matched by name: the first column of a name in one table with the first of that name in
// the other, the second with the second, and so on. Rows are matched by position, or by the text of a
// key column: rows with the same key are matched in file order, the first with the first, and a key's
// rows beyond those the other table has are added or removed rows. The empty text is a key like any
// other.

#include "table_data.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

/** A column present in one table only, or whose place among the shared columns differs. */
struct ColumnChange {
    enum Kind { Removed, Added, Moved } kind = Removed;
    QString name;
    qsizetype old_column = -1; // zero-based; -1 for an added column
    qsizetype new_column = -1; // zero-based; -1 for a removed column

    friend bool operator==(const ColumnChange &, const ColumnChange &) = default;
};

/** A row present in one table only: `row` is its zero-based number in the table that has it. */
struct RowChange {
    enum Kind { Removed, Added } kind = Removed;
    qsizetype row = 0;
    std::optional<QString> key; // its key text when rows are matched by a key column

    friend bool operator==(const RowChange &, const RowChange &) = default;
};

/** A cell whose text differs, with its zero-based row in each table. */
struct CellDifference {
    qsizetype old_row = 0;
    qsizetype new_row = 0;
    QString column;
    QString old_text;
    QString new_text;
    std::optional<QString> key; // the row's key text when rows are matched by a key column

    friend bool operator==(const CellDifference &, const CellDifference &) = default;
};

/**
 * Everything that differs between two tables. Columns: removed ones in the old table's order, then
 * added and moved ones in the new table's order. Cells: in the new table's row and column order, only
 * in the columns and rows both tables have. Rows: removed ones in the old table's order, then added ones
 * in the new table's order.
 */
struct TableDifferences {
    std::vector<ColumnChange> columns;
    std::vector<CellDifference> cells;
    std::vector<RowChange> rows;

    bool empty() const { return columns.empty() && cells.empty() && rows.empty(); }
};

/** The differences, or why the tables could not be compared (a key column one of them lacks). */
struct DiffResult {
    std::optional<TableDifferences> differences;
    QString error;
};

/**
 * Compares two tables of texts; a cell holding no value counts as the empty text, any other value as
 * its cell text. Rows are matched by position, or by the first column named `key_column` if given.
 * A column counts as moved when it must move for the shared columns to stand in the new order: the
 * fewest such columns are reported.
 */
DiffResult compare_tables(const TableData &old_texts, const TableData &new_texts,
                          const std::optional<QString> &key_column = std::nullopt);

/** Where compare_differences hands the differences, one at a time. */
struct DifferenceVisitor {
    std::function<void(const ColumnChange &)> column;
    std::function<void(const CellDifference &)> cell;
    std::function<void(const RowChange &)> row;
};

/**
 * Compares the tables as compare_tables does, handing each difference to `visit` as soon as it is found,
 * in the order TableDifferences lists them, without keeping them: the differences of two large tables
 * may take far more memory than the tables. Gives why the tables could not be compared, if so, in
 * which case nothing was handed on.
 */
std::optional<QString> compare_differences(const TableData &old_texts, const TableData &new_texts,
                                           const std::optional<QString> &key_column,
                                           const DifferenceVisitor &visit);

/**
 * The cells whose text an unedited save of `values` (a table as read) would write differently from
 * `file_texts` (the same file read as texts), in file order, with the file's text as the old text.
 */
std::vector<CellDifference> rewritten_cells(const TableData &file_texts, const TableData &values);

/** How many cells rewritten_cells would list, without listing them. */
qsizetype rewritten_cell_count(const TableData &file_texts, const TableData &values);

/** `count` with a comma between groups of three digits: 1234567 gives "1,234,567". */
QString thousands_separated(qsizetype count);

/**
 * The status line of a document whose unedited save rewrites `count` cells, "Saving will rewrite 1,234
 * cells (numbers in their plain form) — File > Review Changes"; the empty text when `count` is 0.
 */
QString rewrite_notice(qsizetype count);
