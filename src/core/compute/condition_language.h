#pragma once

// The condition language of conditional arithmetic: a condition such as `lvl > 5 & type == 1` is read
// once into a small expression tree and then evaluated for every row of a table.

#include "table_data.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <memory>
#include <vector>

/** How a condition's column names read their cells. */
enum class ConditionReading {
    /** Each cell as stored: texts, whole numbers, reals, truth values (as 1 or 0) and no value. */
    StoredKinds,
    /**
     * Only the columns that referenced_columns() finds are known, and their cells read as numbers: a
     * number cell gives itself, a text that reads as a number gives that number, any other cell no value.
     */
    Numbers,
};

/** What evaluating a condition over every row of a table gave. */
struct ConditionEvaluation {
    enum class Outcome {
        Mask,       // one truth value per row
        Failed,     // the condition could not be read or evaluated
        NotBoolean, // it was evaluated, but some row gave a number or a text
    };
    Outcome outcome = Outcome::Failed;
    /** Mask: whether the condition holds in each row; a row without a truth value does not match. */
    std::vector<bool> mask;
    qsizetype true_count = 0;
    /** Failed: why, in a few words. */
    QString error;
};

namespace condition_detail {
struct Tree;
}

/** A condition read into an expression tree; copies share the tree. */
class Condition {
public:
    /**
     * Reads `text`. Nesting (parentheses, signs, "not") deeper than 200 levels, a NUL character or any
     * form the language lacks makes the condition invalid.
     */
    static Condition parse(QStringView text);

    bool is_valid() const { return error_.isEmpty(); }
    /** Why the text is no condition; empty when it is one. */
    const QString &error() const { return error_; }

    /**
     * Evaluates the condition for every row of `table`, both sides of every operator in every row. A
     * name that is no (known) column, ordering a number against a text, arithmetic on texts or truth
     * values, "not" or "~" on a number or a text, and division by zero make the evaluation fail.
     */
    ConditionEvaluation evaluate(const TableData &table, ConditionReading reading) const;

private:
    std::shared_ptr<const condition_detail::Tree> tree_;
    QString error_;
};

/**
 * The column names a condition mentions, for the reading as numbers: every run of an ASCII letter or
 * underscore followed by ASCII letters, digits and underscores, scanned from left to right anywhere in
 * `condition`, that equals a column name of `table`; each name once, in the order first found.
 */
QStringList referenced_columns(QStringView condition, const TableData &table);
