// The condition language's public face: reading a condition once and evaluating it over a table.
// The tree, its parser and its evaluator live in condition_tree.h, condition_parse.cpp and
// condition_evaluate.cpp.

#include "condition_language.h"

#include "condition_tree.h"

using namespace Qt::StringLiterals;

using condition_detail::is_name_char;
using condition_detail::is_name_start;

// Always returns a condition: one with a tree, or one with a reason and no tree. The reason is
// never empty, as a parser failure without a text gets a general one.
Condition Condition::parse(QStringView text)
{
    Condition condition;
    auto tree = std::make_shared<condition_detail::Tree>();
    QString error;
    if (!condition_detail::parse_tree(text, *tree, error)) {
        condition.error_ = error.isEmpty() ? u"invalid condition"_s : error;
        return condition;
    }
    condition.tree_ = std::move(tree);
    return condition;
}

ConditionEvaluation Condition::evaluate(const TableData &table, ConditionReading reading) const
{
    // Also covers a condition that holds no tree, so the tree is dereferenced only past this
    // point.
    if (!is_valid() || !tree_) {
        ConditionEvaluation result;
        result.error = error_.isEmpty() ? u"invalid condition"_s : error_;
        return result;
    }
    return condition_detail::evaluate_tree(*tree_, table, reading);
}

// Scans the text word by word without parsing it, so a column name inside a quoted literal counts
// too. Names come in order of first use, once each: with columns cost and price, "price > cost and
// price < 9" gives price, cost.
QStringList referenced_columns(QStringView condition, const TableData &table)
{
    QStringList names;
    qsizetype i = 0;
    while (i < condition.size()) {
        if (!is_name_start(condition[i])) {
            ++i;
            continue;
        }
        qsizetype end = i + 1;
        while (end < condition.size() && is_name_char(condition[end]))
            ++end;
        const QString name = condition.sliced(i, end - i).toString();
        // Words such as "and" drop out here unless the table has a column of that name.
        if (table.columns().contains(name) && !names.contains(name))
            names.push_back(name);
        i = end;
    }
    return names;
}
