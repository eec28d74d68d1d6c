#pragma once

#include <QList>
#include <QMetaType>
#include <QString>

#include <optional>

/**
 * What the grid's conditional-math prompt asks the window to do: apply one arithmetic step to whole
 * columns in every row where `condition` holds. The prompt fills it; the window's arithmetic consumes it.
 */
struct ConditionalMathRequest {
    /** The condition as typed, trimmed; never empty. Not validated here: the arithmetic evaluates it. */
    QString condition;
    /** One of "multiply", "divide", "add", "subtract", "increment", "decrement". */
    QString operation;
    /** The value entered for the first four operations; no value for "increment" and "decrement". */
    std::optional<double> operand;
    /**
     * Zero-based column indices: ascending and distinct when taken from the selection; in the order
     * typed, repeats kept, when typed as names.
     */
    QList<int> target_columns;

    friend bool operator==(const ConditionalMathRequest &, const ConditionalMathRequest &) = default;
};

Q_DECLARE_METATYPE(ConditionalMathRequest)
