#pragma once

#include <QString>

#include <variant>

/** No value in a cell: an inserted row or column, or a cell the user emptied. */
struct Missing {
    friend bool operator==(Missing, Missing) { return true; }
};

/**
 * One cell of a table: no value, a text, a whole number (signed or, for columns beyond the signed
 * range, unsigned 64-bit), a real number or a truth value.
 */
using CellValue = std::variant<Missing, QString, qint64, quint64, double, bool>;

/** A cell to write by its row and column: the table stores `value`, the grid shows `text`. */
struct CellWrite {
    qsizetype row = 0;
    qsizetype column = 0;
    CellValue value;
    QString text;
};

/** The kind a column was read as. */
enum class ColumnKind { Int, UInt, Float, Bool, Text };

/** The kind name used in reports: "int", "uint", "float", "bool" or "text". */
QString column_kind_name(ColumnKind kind);
