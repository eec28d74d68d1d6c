#pragma once

// The rows a view of a table shows: those where a filter condition holds, in the order of its sort
// keys. A view only lists file row numbers; the table and the order it is saved in never change.
//
// Sort order, for each key:
// - numbers by value: whole numbers (signed or unsigned 64-bit) exactly, reals by value, a whole number
//   against a real without rounding either; a truth value counts as 1 or 0, as in conditions; a text
//   that reads as a number (as conditional arithmetic reads it) counts as that number;
// - other texts by Unicode code point;
// - numbers before texts ascending, texts before numbers descending;
// - missing values (no value, the empty text, a real that is not a number) last in both directions.
// Rows whose keys are all equal keep their file order, in both directions.

#include "table_math.h"

#include <QString>

#include <optional>
#include <variant>
#include <vector>

/** One column to sort by, by name (the first column of that name) or by zero-based index. */
struct SortKey {
    std::variant<QString, qsizetype> column;
    bool descending = false;

    friend bool operator==(const SortKey &, const SortKey &) = default;
};

/** What a view shows: the rows where `filter` holds (all of them when it is blank), sorted by the keys. */
struct RowView {
    /** A condition as conditional arithmetic reads it. */
    QString filter;
    /** The first key decides; each later one orders the rows the earlier ones leave equal. */
    std::vector<SortKey> sort_keys;

    friend bool operator==(const RowView &, const RowView &) = default;
};

/** Why a view could not be made. */
enum class RowViewStatus { Ok, InvalidCondition, NotBooleanMask, UnknownSortColumn };

/** The rows a view shows, or the warning that refused it. */
struct RowViewResult {
    RowViewStatus status = RowViewStatus::Ok;
    /**
     * The warning to show: for a filter the one conditional arithmetic shows ("Invalid Condition"), for
     * a sort key naming no column "Invalid Sort" with "No column named '{name}' to sort by." or
     * "No column at index {index} to sort by."
     */
    std::optional<MathMessage> message;
    /** Zero-based file row numbers, in view order; empty unless the status is Ok. */
    std::vector<qsizetype> rows;
};

/** The rows of `table` that `view` shows, in view order, or the warning that refuses the view. */
RowViewResult view_rows(const TableData &table, const RowView &view);
