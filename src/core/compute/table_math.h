#pragma once

// Arithmetic on cells: on the selected cells of a grid, and on whole columns in the rows where a
// condition holds. Both give whole numbers; the caller writes the changed cells into the grid and the
// table, and shows the message, if any.

#include "conditional_math_request.h"
#include "table_data.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>
#include <vector>

/** A number read from a cell or a cell's text. Whole numbers keep every digit up to 2^64 - 1. */
struct CellNumber {
    enum Kind { Whole, UnsignedWhole, Real } kind = Whole;
    qint64 whole = 0;           // Whole
    quint64 unsigned_whole = 0; // UnsignedWhole: a whole number beyond the signed 64-bit range
    double real = 0;            // Real

    double to_double() const;
};

/**
 * Reads `text` as a number: white space at both ends, an optional sign, digits (single underscores
 * between two digits are ignored) with an optional decimal point and exponent. The empty text, other
 * texts and the words for infinity and not-a-number give no value.
 */
std::optional<CellNumber> read_number(QStringView text);

/** A cell read as a number: a number cell gives itself, a text by read_number, anything else no value. */
std::optional<CellNumber> cell_number(const CellValue &value);

/** Whether `action` is one of "multiply", "divide", "add", "subtract", "increment" and "decrement". */
bool is_math_action(QStringView action);

/** The number prompt for an action that asks for its operand: "Multiply Column", "Enter value to multiply:".
 */
struct MathPrompt {
    QString title;
    QString label;
};

/** The prompt for "multiply", "divide", "add" and "subtract"; no value for the others. */
std::optional<MathPrompt> math_operand_prompt(QStringView action);

/** How an arithmetic operation ended. */
enum class MathStatus { Ok, InvalidCondition, NotBooleanMask, InvalidOperand };

/** "ok", "invalid_condition", "not_boolean_mask" or "invalid_operand". */
QString math_status_name(MathStatus status);

/** A warning box to show: title and text. */
struct MathMessage {
    QString title;
    QString text;

    friend bool operator==(const MathMessage &, const MathMessage &) = default;
};

/** One cell to change: the table cell gets `value`, the grid item at the same place `text`. */
using MathCellChange = CellWrite;

/** What an arithmetic operation did. Nothing is changed unless the status is Ok. */
struct MathOutcome {
    MathStatus status = MathStatus::Ok;
    /** The warning to show, if any. */
    std::optional<MathMessage> message;
    /** The cells to change, each once with its final value, in the order first changed. */
    std::vector<MathCellChange> changes;
    /** Diagnostic lines, without the debug prefix, for the caller to print in debug mode. */
    QStringList debug_lines;
};

/** A selected grid cell and the text of its item; no text when the grid has no item there. */
struct SelectedCell {
    qsizetype row = 0;
    qsizetype column = 0;
    std::optional<QString> text;
};

/**
 * Applies `action` to every selected cell whose text reads as a number, in the given order; a cell
 * listed twice is changed twice. `operand` is ignored by "increment" and "decrement"; "divide" by 0
 * turns every number into 0. A missing or non-numeric operand for the other actions changes nothing
 * (InvalidOperand, "Operand must be numeric."); an unknown action changes nothing.
 */
MathOutcome apply_math_to_cells(QStringView action, std::optional<double> operand,
                                const std::vector<SelectedCell> &cells);

/** Which rows of a table a condition selects, or the warning that refuses the condition. */
struct ConditionMask {
    /** Ok, InvalidCondition or NotBooleanMask; `mask` is filled only when Ok. */
    MathStatus status = MathStatus::Ok;
    std::optional<MathMessage> message;
    /** Whether the condition holds in each row. */
    std::vector<bool> mask;
    qsizetype true_count = 0;
    /** "Mask computed:", then "Coerced mask computed:" or "Coerced evaluation failed:" when read again. */
    QStringList debug_lines;
};

/**
 * Evaluates `condition` (trimmed) for every row of `table` as conditional arithmetic does: first with
 * the cells' stored kinds, then, when no row matches, with the named columns read as numbers.
 */
ConditionMask condition_mask(const TableData &table, const QString &condition);

/**
 * Applies the request's operation to its target columns in every row of `table` where its condition
 * holds (read first with the cells' stored kinds, then, when no row matches, with the named columns read
 * as numbers). Gives the cells to change, or the warning that stopped it with nothing changed.
 */
MathOutcome apply_conditional_math(const TableData &table, const ConditionalMathRequest &request);
