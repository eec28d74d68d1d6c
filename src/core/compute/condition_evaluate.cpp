// Evaluating a condition's tree row by row, over the cells as stored or read as numbers.

#include "condition_tree.h"

#include "table_math.h"
#include "value_order.h"

#include <cmath>
#include <limits>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

using condition_detail::Node;
using condition_detail::NodeKind;
using condition_detail::Op;
using condition_detail::Tree;
using condition_detail::Wide;

// ---- Values and evaluation

struct Value {
    // Tells which field below holds the value; the others keep their defaults. A new Value is
    // therefore a missing one, which the code relies on wherever it assigns Value().
    enum Kind : unsigned char { Missing, Bool, Whole, Real, Text } kind = Missing;
    bool truth = false;
    Wide whole = 0;
    double real = 0;
    QStringView text;  // a literal of the condition, or `cell_text`
    // Kept beside the view so that a copied or moved Value still holds the buffer its `text`
    // points into, since QString copies share their data. For a literal it stays empty and the
    // view points into the tree.
    QString cell_text; // a text cell's text: a cell is read into a value made for the read

    bool is_number() const { return kind == Whole || kind == Real; }
};

// Unordered covers a missing operand, a NaN, and a number beside a text. Of the six comparisons,
// only "not equal" is true for it.
enum class Order { Less, Equal, Greater, Unordered };

// Never gives Unordered: a NaN would pass for Equal here, so callers with reals must rule it out
// first.
template <typename T> Order order_of(T a, T b)
{
    return a < b ? Order::Less : (b < a ? Order::Greater : Order::Equal);
}

Order order_from(std::partial_ordering o)
{
    if (o < 0)
        return Order::Less;
    if (o > 0)
        return Order::Greater;
    // An unordered result fails both tests above and this one as well, which is how it is told
    // apart.
    return o == 0 ? Order::Equal : Order::Unordered;
}

// Compares without turning the whole number into a double, which above 2^53 could make two
// different values look equal.
Order order_whole_real(Wide w, double d)
{
    return order_from(compare_whole_real(w, d));
}

Order order_numbers(const Value &a, const Value &b)
{
    if (a.kind == Value::Whole && b.kind == Value::Whole)
        return order_of(a.whole, b.whole);
    if (a.kind == Value::Whole)
        return order_whole_real(a.whole, b.real);
    // The helper takes the whole number first, so the operands go in swapped and the answer is
    // turned round. For 2.5 against 3 it compares 3 with 2.5, gets Greater, and gives Less. Equal
    // and Unordered read the same both ways.
    if (b.kind == Value::Whole) {
        const Order o = order_whole_real(b.whole, a.real);
        return o == Order::Less ? Order::Greater : (o == Order::Greater ? Order::Less : o);
    }
    if (std::isnan(a.real) || std::isnan(b.real))
        return Order::Unordered;
    return order_of(a.real, b.real);
}

Order order_texts(QStringView a, QStringView b)
{
    return order_from(compare_code_points(a, b));
}

// For numbers only: a text or a missing value would read as 0. Whole numbers beyond 2^53 may be
// rounded.
double to_double(const Value &v)
{
    return v.kind == Value::Whole ? double(v.whole) : v.real;
}

Value truth(bool b)
{
    Value v;
    v.kind = Value::Bool;
    v.truth = b;
    return v;
}

// A truth value stands for 1 or 0 in comparisons.
Value as_comparable(const Value &v)
{
    // Other kinds pass through unchanged, so a missing value stays missing and does not become 0.
    if (v.kind != Value::Bool)
        return v;
    Value n;
    n.kind = Value::Whole;
    n.whole = v.truth ? 1 : 0;
    return n;
}

// Walks the tree once per row. resolve() must succeed before eval() is called, because it sets the
// reading and the column positions eval() uses. Both return false on failure and leave the reason
// in `error`. The tree and table are held by reference and must outlive the evaluator.
class Evaluator {
public:
    Evaluator(const Tree &tree, const TableData &table) : tree_(tree), table_(table) {}

    // Finds the column of every name; in the reading as numbers only the referenced columns are known.
    bool resolve(ConditionReading reading)
    {
        reading_ = reading;
        // The names found by scanning the source text count as known here. A column whose name
        // that scan does not pick up as one word is refused, even though the table has it.
        const QStringList known = reading == ConditionReading::Numbers
                                      ? referenced_columns(tree_.source, table_)
                                      : table_.columns();
        // Indexed by node, so eval() finds a column's position without a name lookup in every row.
        // Nodes of other kinds keep -1, which is never read.
        columns_.assign(tree_.nodes.size(), -1);
        for (size_t i = 0; i < tree_.nodes.size(); ++i) {
            const Node &node = tree_.nodes[i];
            if (node.kind != NodeKind::Column)
                continue;
            if (!known.contains(node.text)) {
                error = u"'%1' is no column"_s.arg(node.text);
                return false;
            }
            columns_[i] = table_.columns().indexOf(node.text);
        }
        return true;
    }

    // Works out the node at `index` for one row, children first. The result in `out` counts only
    // when true is returned.
    bool eval(int index, qsizetype row, Value &out)
    {
        const Node &node = tree_.nodes[size_t(index)];
        switch (node.kind) {
        case NodeKind::Whole:
            out = Value();
            out.kind = Value::Whole;
            out.whole = node.whole;
            return true;
        case NodeKind::Real:
            out = Value();
            out.kind = Value::Real;
            out.real = node.real;
            return true;
        case NodeKind::Text:
            out = Value();
            out.kind = Value::Text;
            out.text = node.text;
            return true;
        case NodeKind::Column:
            out = cell(row, columns_[size_t(index)]);
            return true;
        case NodeKind::Negate:
        case NodeKind::Identity:
            if (!eval(node.items[0], row, out))
                return false;
            return sign(node.kind == NodeKind::Negate, out);
        case NodeKind::Not:
            if (!eval(node.items[0], row, out))
                return false;
            // Not of a missing value stays missing, so such a row is not selected either way.
            // Numbers and texts fail.
            if (out.kind == Value::Bool)
                out.truth = !out.truth;
            else if (out.kind != Value::Missing)
                return fail(u"cannot negate a number or a text"_s);
            return true;
        case NodeKind::Arithmetic: {
            if (!eval(node.items[0], row, out))
                return false;
            // A chain is folded from the left, with `out` as the running result and ops[k - 1]
            // standing before items[k]. For 10 - 4 - 3 it holds 10, then 6, then 3.
            for (size_t k = 1; k < node.items.size(); ++k) {
                Value right;
                if (!eval(node.items[k], row, right) || !arithmetic(node.ops[k - 1], out, right))
                    return false;
            }
            return true;
        }
        case NodeKind::Compare: {
            Value left;
            Value right;
            if (!eval(node.items[0], row, left) || !eval(node.items[1], row, right))
                return false;
            return compare(node.op, left, right, out);
        }
        case NodeKind::And:
        case NodeKind::Or: {
            // Every operand is evaluated, so a failure in any of them is found.
            const bool is_and = node.kind == NodeKind::And;
            bool decided = false; // a false operand of "and", a true operand of "or"
            bool missing = false;
            for (const int item : node.items) {
                Value v;
                if (!eval(item, row, v))
                    return false;
                if (v.kind == Value::Missing)
                    missing = true;
                else if (v.kind != Value::Bool)
                    return fail(u"'and' and 'or' combine only truth values"_s);
                else if (v.truth != is_and)
                    decided = true;
            }
            // A deciding operand outweighs a missing one: false and missing gives false, true or
            // missing gives true. Without one, a missing operand makes the whole missing, as in
            // true and missing.
            if (decided)
                out = truth(!is_and);
            else if (missing)
                out = Value();
            else
                out = truth(is_and);
            return true;
        }
        }
        return fail(u"unknown expression"_s);
    }

    QString error;

private:
    bool fail(const QString &text)
    {
        error = text;
        return false;
    }

    // Gives a cell in the reading chosen by resolve(). Read as numbers, a cell is a whole number,
    // a real or missing, never a text or a truth value.
    Value cell(qsizetype row, qsizetype column) const
    {
        Value v;
        const CellValue &stored = table_.cell(row, column);
        if (reading_ == ConditionReading::Numbers) {
            // A cell that yields no number leaves `v` missing, so it takes part in the condition
            // like an empty cell.
            if (const std::optional<CellNumber> number = cell_number(stored)) {
                switch (number->kind) {
                case CellNumber::Whole:
                    v.kind = Value::Whole;
                    v.whole = number->whole;
                    break;
                case CellNumber::UnsignedWhole:
                    v.kind = Value::Whole;
                    v.whole = number->unsigned_whole;
                    break;
                case CellNumber::Real:
                    v.kind = Value::Real;
                    v.real = number->real;
                    break;
                }
            }
            return v;
        }
        // A missing cell matches none of the branches and leaves `v` as it was made, that is
        // missing.
        std::visit(
            [&v](const auto &c) {
                using T = std::decay_t<decltype(c)>;
                if constexpr (std::is_same_v<T, QString>) {
                    v.kind = Value::Text;
                    v.cell_text = c;
                    v.text = v.cell_text;
                } else if constexpr (std::is_same_v<T, bool>) {
                    v.kind = Value::Bool;
                    v.truth = c;
                } else if constexpr (std::is_same_v<T, double>) {
                    v.kind = Value::Real;
                    v.real = c;
                } else if constexpr (std::is_same_v<T, qint64> || std::is_same_v<T, quint64>) {
                    v.kind = Value::Whole;
                    v.whole = c;
                }
            },
            stored);
        return v;
    }

    // Plus and minus share this check, so a plus sign before a text or a truth value fails too. A
    // missing value keeps no sign and stays missing.
    bool sign(bool negate, Value &v)
    {
        if (v.kind == Value::Missing)
            return true;
        if (!v.is_number())
            return fail(u"a sign applies only to numbers"_s);
        if (negate) {
            if (v.kind == Value::Whole)
                v.whole = -v.whole; // |whole| stays far below the 128-bit limit
            else
                v.real = -v.real;
        }
        return true;
    }

    // Leaves the result in `left`. Unlike in comparisons, a truth value does not count as 1 or 0
    // here but fails, even beside a missing operand.
    bool arithmetic(Op op, Value &left, const Value &right)
    {
        const auto numeric = [](const Value &v) { return v.is_number() || v.kind == Value::Missing; };
        if (!numeric(left) || !numeric(right))
            return fail(u"arithmetic applies only to numbers"_s);
        // Tested before the missing case below, so a missing value divided by 0 still fails, while
        // 0 divided by a missing value is missing.
        if (op == Op::Divide && right.is_number() && to_double(right) == 0 &&
            !(right.kind == Value::Real && std::isnan(right.real)))
            return fail(u"division by zero"_s);
        if (left.kind == Value::Missing || right.kind == Value::Missing) {
            left = Value();
            return true;
        }
        // Whole numbers stay exact as long as the result fits. Division is left out, so it gives a
        // real even when it comes out even: 6 / 3 is the real 2.
        if (left.kind == Value::Whole && right.kind == Value::Whole && op != Op::Divide) {
            // Operands stay below 2^126 in magnitude, so sums and differences cannot overflow 128 bits;
            // a product is checked before it is formed.
            const Wide limit = Wide(1) << 126;
            // Magnitudes, so that one division checks products of either sign. With a = 2^100,
            // (limit - 1) / a is 2^26 - 1, so b = 2^26 is refused: the product would be 2^126, the
            // limit itself. The test for a != 0 keeps that division valid.
            const Wide a = left.whole < 0 ? -left.whole : left.whole;
            const Wide b = right.whole < 0 ? -right.whole : right.whole;
            bool fits = true;
            Wide result = 0;
            if (op == Op::Plus)
                result = left.whole + right.whole;
            else if (op == Op::Minus)
                result = left.whole - right.whole;
            else if (a != 0 && b > (limit - 1) / a)
                fits = false;
            else
                result = left.whole * right.whole;
            // A result at or past the limit is not stored, which keeps the bound for the next step
            // of a chain. It is worked out again below as a real, with a double's precision, and
            // is not an error.
            if (fits && result < limit && result > -limit) {
                left.whole = result;
                return true;
            }
        }
        const double a = to_double(left);
        const double b = to_double(right);
        double result = 0;
        switch (op) {
        case Op::Plus:
            result = a + b;
            break;
        case Op::Minus:
            result = a - b;
            break;
        case Op::Times:
            result = a * b;
            break;
        default:
            result = a / b;
            break;
        }
        left = Value();
        left.kind = Value::Real;
        left.real = result;
        return true;
    }

    // Gives a truth value whenever it succeeds, also for missing operands. With a missing x, x < 5
    // is false, so "not" of that comparison is true, unlike "not" of a missing value.
    bool compare(Op op, const Value &a, const Value &b, Value &out)
    {
        const Value x = as_comparable(a);
        const Value y = as_comparable(b);
        const bool ordering = op != Op::Equal && op != Op::NotEqual;
        Order order = Order::Unordered;
        if (x.kind == Value::Missing || y.kind == Value::Missing) {
            order = Order::Unordered;
        } else if (x.is_number() && y.is_number()) {
            order = order_numbers(x, y);
        } else if (x.kind == Value::Text && y.kind == Value::Text) {
            // Number against text is no error for equality: the order stays Unordered, so they are
            // simply not equal. Only the four ordering operators fail.
            order = order_texts(x.text, y.text);
        } else if (ordering) {
            return fail(u"cannot order a number and a text"_s);
        }
        switch (op) {
        case Op::Equal:
            out = truth(order == Order::Equal);
            break;
        case Op::NotEqual:
            out = truth(order != Order::Equal);
            break;
        case Op::Less:
            out = truth(order == Order::Less);
            break;
        case Op::LessEqual:
            out = truth(order == Order::Less || order == Order::Equal);
            break;
        case Op::Greater:
            out = truth(order == Order::Greater);
            break;
        default:
            out = truth(order == Order::Greater || order == Order::Equal);
            break;
        }
        return true;
    }

    const Tree &tree_;
    const TableData &table_;
    ConditionReading reading_ = ConditionReading::StoredKinds;
    std::vector<qsizetype> columns_;
};

} // namespace

// Gives one mask entry per row. A table without rows yields an empty mask, and only the column
// names are checked.
ConditionEvaluation condition_detail::evaluate_tree(const Tree &tree, const TableData &table,
                                                    ConditionReading reading)
{
    ConditionEvaluation result;
    Evaluator evaluator(tree, table);
    if (!evaluator.resolve(reading)) {
        result.error = evaluator.error;
        return result;
    }
    const qsizetype rows = table.row_count();
    result.mask.assign(size_t(rows), false);
    bool boolean = true;
    for (qsizetype row = 0; row < rows; ++row) {
        Value value;
        // One failing row fails the whole condition, and the mask of the rows before it is
        // dropped.
        if (!evaluator.eval(tree.root, row, value)) {
            result.mask.clear();
            result.error = evaluator.error;
            return result;
        }
        if (value.kind == Value::Bool) {
            result.mask[size_t(row)] = value.truth;
            result.true_count += value.truth ? 1 : 0;
        } else if (value.kind != Value::Missing) {
            // The loop goes on, because a later row may still fail, and that error takes
            // precedence over the NotBoolean outcome. A missing result is no objection: its row
            // just stays false in the mask.
            boolean = false;
        }
    }
    if (!boolean) {
        result.outcome = ConditionEvaluation::Outcome::NotBoolean;
        result.mask.clear();
        result.true_count = 0;
        return result;
    }
    result.outcome = ConditionEvaluation::Outcome::Mask;
    return result;
}
