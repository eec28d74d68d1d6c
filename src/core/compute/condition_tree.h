#pragma once

// The expression tree of a condition, shared by its parser and its evaluator; not for use elsewhere.

#include "condition_language.h"

#include <QChar>
#include <QString>
#include <QStringView>

#include <vector>

namespace condition_detail {

// Whole numbers are computed in 128 bits so that sums and products of 64-bit cells stay exact; a result
// beyond that falls back to a real.
__extension__ typedef __int128 Wide;

enum class Op {
    Equal,
    NotEqual,
    Less,
    LessEqual,
    Greater,
    GreaterEqual,
    And,
    Or,
    Not,
    Tilde,
    Plus,
    Minus,
    Times,
    Divide,
    Open,
    Close,
};

enum class NodeKind { Whole, Real, Text, Column, Negate, Identity, Arithmetic, Compare, Not, And, Or };

struct Node {
    NodeKind kind = NodeKind::Whole;
    Wide whole = 0;
    double real = 0;
    QString text;           // Text: the literal; Column: the name
    Op op = Op::Equal;      // Compare: the comparison
    std::vector<int> items; // operands, in order
    std::vector<Op> ops;    // Arithmetic: the operator before each operand after the first
};

struct Tree {
    QString source;
    std::vector<Node> nodes;
    int root = -1;
};

/** How deep parentheses, signs and "not" may nest. */
constexpr int kMaxDepth = 200;

inline bool is_name_start(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_';
}

inline bool is_name_char(QChar c)
{
    return is_name_start(c) || (c >= u'0' && c <= u'9');
}

inline bool is_digit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

/** Reads `text` into `tree`; false with the reason in `error` when it is no condition. */
bool parse_tree(QStringView text, Tree &tree, QString &error);

/** Evaluates a parsed tree for every row of `table` (see Condition::evaluate). */
ConditionEvaluation evaluate_tree(const Tree &tree, const TableData &table, ConditionReading reading);

} // namespace condition_detail
