/*
 * Turns the text of a condition into a tree and works that tree out for each row of a table,
 * giving a mask of true and false rows. A tokenizer splits the text, a recursive descent parser
 * appends nodes to one vector where they refer to each other by index, and an evaluator walks down
 * from the root. Parsing needs no table: names are matched with columns when evaluating starts,
 * before the first row. Evaluating leaves the tree unchanged, so one parsed condition can serve
 * several tables. Each stage reports failure as false or -1 with a text set beside it.
 */
#include "condition_language.h"

#include "number_syntax.h"
#include "table_math.h"

#include <cmath>
#include <limits>
#include <optional>
#include <string>

using namespace Qt::StringLiterals;

namespace condition_detail {

// Whole numbers are computed in 128 bits so that sums and products of 64-bit cells stay exact; a result
// beyond that falls back to a real.
__extension__ typedef __int128 Wide;

// One set serves both tokens and nodes. The word "and" and the sign "&" give the same And, with
// the same low precedence, whereas "~" has its own Tilde because it binds tighter than "not".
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

// Identity stands for a leading "+". It changes no number, but keeps the sign in the tree so that
// a "+" before a text or truth value still fails when evaluated.
enum class NodeKind { Whole, Real, Text, Column, Negate, Identity, Arithmetic, Compare, Not, And, Or };

// The kind decides which fields mean something. `items` are indexes into Tree::nodes, and they are
// smaller than the node's own index, because operands are added before the node that joins them.
struct Node {
    NodeKind kind = NodeKind::Whole;
    Wide whole = 0;
    double real = 0;
    QString text;           // Text: the literal; Column: the name
    Op op = Op::Equal;      // Compare: the comparison
    std::vector<int> items; // operands, in order
    // One shorter than `items`: "a - b + c" holds three operands and the operators Minus, Plus.
    std::vector<Op> ops;    // Arithmetic: the operator before each operand after the first
};

// The source text is kept because the reading as numbers looks for column names in it, not in the
// nodes.
struct Tree {
    QString source;
    std::vector<Node> nodes;
    // Set only once the whole text has parsed.
    int root = -1;
};

} // namespace condition_detail

namespace {

using condition_detail::Node;
using condition_detail::NodeKind;
using condition_detail::Op;
using condition_detail::Tree;
using condition_detail::Wide;

// Bounds the recursion of the parser, and through the depth of the tree that of the evaluator, so
// a long run of "(" or "-" cannot use up the stack.
constexpr int kMaxDepth = 200;

// ASCII letters only: a column name with other letters, spaces or a leading digit has to be
// written in backquotes.
bool is_name_start(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_';
}

bool is_name_char(QChar c)
{
    return is_name_start(c) || (c >= u'0' && c <= u'9');
}

// QChar::isDigit would also accept the digits of other scripts, which the narrowing to char in
// number() could not carry.
bool is_digit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// ---- Tokens

struct Token {
    // A default token is End, which closes the list.
    enum Kind { End, Number, Text, Name, Operator } kind = End;
    // Counted from 0; the messages add 1.
    qsizetype position = 0;
    Op op = Op::Equal;
    QString text; // Text: the literal; Name: the column name
    // Tells which of the next two fields holds the number.
    bool whole = false;
    Wide whole_value = 0;
    double real_value = 0;
};

// Keeps only a view of the condition, so the text must outlive run(). The tokens own copies of
// their literals and names.
class Tokenizer {
public:
    explicit Tokenizer(QStringView s) : s_(s) {}

    // On success the list ends with an End token, on which the parser relies to know where to
    // stop. On failure `tokens` holds what was read before the error.
    bool run(std::vector<Token> &tokens, QString &error)
    {
        qsizetype i = 0;
        while (true) {
            // Only spaces and tabs separate tokens. A line break outside quotes ends up as an
            // unexpected character.
            while (i < s_.size() && (s_[i] == u' ' || s_[i] == u'\t'))
                ++i;
            Token token;
            token.position = i;
            if (i == s_.size()) {
                tokens.push_back(std::move(token));
                return true;
            }
            const QChar c = s_[i];
            if (c == QChar(0)) {
                error = u"NUL character at position %1"_s.arg(i + 1);
                return false;
            }
            // A point begins a number only with a digit behind it: ".5" is one, a lone "." is an
            // unexpected character.
            if (is_digit(c) || (c == u'.' && i + 1 < s_.size() && is_digit(s_[i + 1]))) {
                if (!number(i, token, error))
                    return false;
            } else if (c == u'\'' || c == u'"' || c == u'`') {
                // A literal ends at the next quote of its own kind, without escapes, so a text
                // holding ' has to be written between " and the other way round. An empty literal
                // is accepted.
                const qsizetype close = s_.indexOf(c, i + 1);
                if (close < 0) {
                    error = u"unclosed %1 at position %2"_s.arg(c).arg(i + 1);
                    return false;
                }
                const QStringView inside = s_.sliced(i + 1, close - i - 1);
                if (inside.contains(QChar(0))) {
                    // The text inside begins at i + 1, and positions are shown from 1, hence the
                    // 2: for a quote at i = 0 and a NUL at index 1 inside, the message says 3.
                    error = u"NUL character at position %1"_s.arg(i + 2 + inside.indexOf(QChar(0)));
                    return false;
                }
                // A backquoted word is always a name, so a column called "and" can be reached as
                // `and`.
                token.kind = c == u'`' ? Token::Name : Token::Text;
                token.text = inside.toString();
                i = close + 1;
            } else if (is_name_start(c)) {
                qsizetype end = i + 1;
                while (end < s_.size() && is_name_char(s_[end]))
                    ++end;
                const QStringView word = s_.sliced(i, end - i);
                // The operator words count in lower case only; "And" is read as a column name.
                if (word == u"and")
                    token = operator_token(i, Op::And);
                else if (word == u"or")
                    token = operator_token(i, Op::Or);
                else if (word == u"not")
                    token = operator_token(i, Op::Not);
                else {
                    token.kind = Token::Name;
                    token.text = word.toString();
                }
                i = end;
            } else {
                const std::optional<Spelled> spelled = operator_at(i);
                if (!spelled) {
                    error = u"unexpected character at position %1"_s.arg(i + 1);
                    return false;
                }
                const Op op = spelled->op;
                const qsizetype length = spelled->length;
                token = operator_token(i, op);
                i += length;
            }
            tokens.push_back(std::move(token));
        }
    }

private:
    struct Spelled {
        Op op;
        qsizetype length;
    };

    // The operator written at `i`: two-character spellings first ("<=" before "<"); "=" and "!" alone
    // are none.
    std::optional<Spelled> operator_at(qsizetype i) const
    {
        struct Spelling {
            const char16_t *text;
            Op op;
        };
        static constexpr Spelling kSpellings[] = {
            {u"==", Op::Equal}, {u"!=", Op::NotEqual}, {u"<=", Op::LessEqual}, {u">=", Op::GreaterEqual},
            {u"<", Op::Less},   {u">", Op::Greater},   {u"&", Op::And},        {u"|", Op::Or},
            {u"~", Op::Tilde},  {u"+", Op::Plus},      {u"-", Op::Minus},      {u"*", Op::Times},
            {u"/", Op::Divide}, {u"(", Op::Open},      {u")", Op::Close},
        };
        // The table is tried from the top, so the first spelling that fits wins.
        const QStringView rest = s_.sliced(i);
        for (const Spelling &spelling : kSpellings) {
            const QStringView text(spelling.text);
            if (rest.startsWith(text))
                return Spelled{spelling.op, text.size()};
        }
        return std::nullopt;
    }

    static Token operator_token(qsizetype position, Op op)
    {
        Token token;
        token.kind = Token::Operator;
        token.position = position;
        token.op = op;
        return token;
    }

    // A number literal: digits with an optional point (digits on one or both sides) and exponent. A
    // literal without point and exponent is whole ("007" is 7) unless it exceeds 2^64 - 1.
    bool number(qsizetype &i, Token &token, QString &error)
    {
        // `i` moves on while the literal is gathered; the start is kept for the messages. The
        // characters are copied to a narrow string because ascii_to_double takes one.
        const qsizetype start = i;
        std::string ascii;
        bool whole = true;
        auto digits = [&] {
            while (i < s_.size() && is_digit(s_[i]))
                ascii.push_back(char(s_[i++].unicode()));
        };
        digits();
        if (i < s_.size() && s_[i] == u'.') {
            whole = false;
            ascii.push_back('.');
            ++i;
            digits();
        }
        if (i < s_.size() && (s_[i] == u'e' || s_[i] == u'E')) {
            whole = false;
            ascii.push_back('e');
            ++i;
            if (i < s_.size() && (s_[i] == u'+' || s_[i] == u'-'))
                ascii.push_back(char(s_[i++].unicode()));
            // Comparing sizes shows whether the exponent has digits: "2e+" stays at 3 characters
            // and is incomplete.
            const size_t before = ascii.size();
            digits();
            if (ascii.size() == before) {
                error = u"incomplete number at position %1"_s.arg(start + 1);
                return false;
            }
        }
        // Without this "12ab" would be a number followed by a name, and "1.2.3" two numbers side
        // by side; the message would then point at the wrong place.
        if (i < s_.size() && (is_name_char(s_[i]) || s_[i] == u'.')) {
            error = u"malformed number at position %1"_s.arg(start + 1);
            return false;
        }
        token.kind = Token::Number;
        if (whole) {
            constexpr Wide kLimit = Wide(std::numeric_limits<quint64>::max());
            Wide value = 0;
            bool fits = true;
            for (const char digit : ascii) {
                // `value` is at most 2^64 - 1 before each step, so ten times it plus a digit fits
                // in 128 bits. Stopping at the first excess keeps that true for a literal of any
                // length: 18446744073709551615 stays whole, 18446744073709551616 becomes a real.
                value = value * 10 + (digit - '0');
                if (value > kLimit) {
                    fits = false;
                    break;
                }
            }
            if (fits) {
                token.whole = true;
                token.whole_value = value;
                return true;
            }
        }
        // Reached by literals with a point or exponent and by whole ones too large; `whole` is
        // still false for both.
        token.real_value = ascii_to_double(ascii.data(), ascii.data() + ascii.size());
        return true;
    }

    QStringView s_;
};

// ---- Parser: or > and > not > comparison > sum > product > sign > operand, each a level of
// recursion; parentheses, signs and "not" nest at most kMaxDepth deep.

class Parser {
public:
    Parser(std::vector<Token> tokens, Tree &tree) : tokens_(std::move(tokens)), tree_(tree) {}

    bool run(QString &error)
    {
        const int root = either();
        // A complete expression may end before the text does, as in "a == 1 b". When root is -1 an
        // error is already recorded.
        if (root >= 0 && peek().kind != Token::End)
            fail(u"unexpected input at position %1"_s.arg(peek().position + 1));
        // The recorded error decides, not the root: each way to a -1 goes through fail(), so a
        // failure cannot arrive here without a text.
        if (!error_.isEmpty()) {
            error = error_;
            return false;
        }
        tree_.root = root;
        return true;
    }

private:
    const Token &peek() const { return tokens_[position_]; }
    bool at(Op op) const { return peek().kind == Token::Operator && peek().op == op; }
    bool at_comparison() const
    {
        return peek().kind == Token::Operator &&
               (peek().op == Op::Equal || peek().op == Op::NotEqual || peek().op == Op::Less ||
                peek().op == Op::LessEqual || peek().op == Op::Greater || peek().op == Op::GreaterEqual);
    }
    // Does not step past the End token, so peek() stays within the list however often a failing
    // rule calls it.
    void advance()
    {
        if (peek().kind != Token::End)
            ++position_;
    }

    // Keeps the first error, the one nearest its cause, and returns -1 so that a rule can fail and
    // return in one statement.
    int fail(const QString &error)
    {
        if (error_.isEmpty())
            error_ = error;
        return -1;
    }
    int fail_here()
    {
        if (peek().kind == Token::End)
            return fail(u"unexpected end of condition"_s);
        return fail(u"unexpected input at position %1"_s.arg(peek().position + 1));
    }

    // Hands out an index, since a reference into the vector would break when a later push_back
    // moves the nodes.
    int add(Node node)
    {
        tree_.nodes.push_back(std::move(node));
        return int(tree_.nodes.size() - 1);
    }

    // A run of operands joined by one level's operators: one node holding them all.
    template <typename Next> int chain(NodeKind kind, Op a, Op b, Next next, bool keep_ops)
    {
        // Parses left to right: "1 - 2 + 3" becomes one node with three operands, so a long run
        // costs no nesting depth. A level with a single operator passes it as both `a` and `b`.
        const int first = next();
        if (first < 0)
            return -1;
        Node node;
        node.kind = kind;
        node.items.push_back(first);
        while (at(a) || at(b)) {
            const Op op = peek().op;
            advance();
            const int item = next();
            if (item < 0)
                return -1;
            node.items.push_back(item);
            if (keep_ops)
                node.ops.push_back(op);
        }
        // A lone operand is handed on as it is, so levels without an operator leave no node in the
        // tree.
        return node.items.size() == 1 ? first : add(std::move(node));
    }

    // The lowest level, so "a or b and c" becomes an Or holding a and the And of b and c.
    // Parentheses start again from here.
    int either()
    {
        return chain(
            NodeKind::Or, Op::Or, Op::Or, [this] { return both(); }, false);
    }
    int both()
    {
        return chain(
            NodeKind::And, Op::And, Op::And, [this] { return negation(); }, false);
    }

    // A node applying `kind` to one operand; -1 when the operand failed.
    int wrap(NodeKind kind, int item)
    {
        if (item < 0)
            return -1;
        Node node;
        node.kind = kind;
        node.items = {item};
        return add(std::move(node));
    }

    // Steps over the current token and parses what follows one nesting level deeper.
    template <typename Next> int nested(Next next)
    {
        // Counts the nestings around the current token: 200 are accepted, the 201st fails. The
        // depth goes down again after the operand, so nestings side by side do not add up.
        if (++depth_ > kMaxDepth)
            return fail(u"nested too deeply"_s);
        advance();
        const int item = next();
        --depth_;
        return item;
    }

    int negation()
    {
        // "not" sits above comparison, so "not a == b" negates the whole comparison. After a
        // comparison sign it is accepted only in parentheses, because sum() does not lead here.
        if (!at(Op::Not))
            return comparison();
        return wrap(NodeKind::Not, nested([this] { return negation(); }));
    }

    int comparison()
    {
        const int left = sum();
        if (left < 0 || !at_comparison())
            return left;
        const Op op = peek().op;
        advance();
        const int right = sum();
        if (right < 0)
            return -1;
        // "1 < a < 3" is refused, with the position of the second sign; it has to be written "1 <
        // a and a < 3".
        if (at_comparison())
            return fail(u"chained comparison at position %1"_s.arg(peek().position + 1));
        Node node;
        node.kind = NodeKind::Compare;
        node.op = op;
        node.items = {left, right};
        return add(std::move(node));
    }

    // Products are gathered below this level, so "1 + 2 * 3" adds 1 and a product node. The
    // operators are kept, as plus and minus share one node.
    int sum()
    {
        return chain(
            NodeKind::Arithmetic, Op::Plus, Op::Minus, [this] { return product(); }, true);
    }
    int product()
    {
        return chain(
            NodeKind::Arithmetic, Op::Times, Op::Divide, [this] { return sign(); }, true);
    }

    int sign()
    {
        // A sign takes only the operand behind it, so "-a * b" negates a before multiplying. Signs
        // may be repeated, each counting as one nesting.
        if (at(Op::Minus) || at(Op::Plus)) {
            const NodeKind kind = at(Op::Minus) ? NodeKind::Negate : NodeKind::Identity;
            return wrap(kind, nested([this] { return sign(); }));
        }
        if (at(Op::Tilde)) {
            // "~" negates only the name or parenthesised expression right after it.
            advance();
            // "~a == 1" thus compares the negated a, unlike "not a == 1". "~5" and "~~a" are
            // refused here.
            if (peek().kind != Token::Name && !at(Op::Open))
                return fail_here();
            return wrap(NodeKind::Not, operand());
        }
        return operand();
    }

    int operand()
    {
        const Token &token = peek();
        Node node;
        switch (token.kind) {
        case Token::Number:
            node.kind = token.whole ? NodeKind::Whole : NodeKind::Real;
            // Both values are copied, but only the one the kind names is read later.
            node.whole = token.whole_value;
            node.real = token.real_value;
            advance();
            return add(std::move(node));
        case Token::Text:
            node.kind = NodeKind::Text;
            node.text = token.text;
            advance();
            return add(std::move(node));
        case Token::Name:
            node.kind = NodeKind::Column;
            node.text = token.text;
            advance();
            return add(std::move(node));
        case Token::Operator:
            if (token.op == Op::Open) {
                // nested() steps over the "(" before parsing inside. The parentheses make no node
                // of their own: the index of the inner expression is returned, and its place in
                // the tree carries the grouping.
                const int inner = nested([this] { return either(); });
                if (inner < 0)
                    return -1;
                // Where the text ends before the ")", the message speaks of the unexpected end
                // instead of a position.
                if (!at(Op::Close))
                    return fail_here();
                advance();
                return inner;
            }
            return fail_here();
        case Token::End:
            return fail_here();
        }
        return fail_here();
    }

    std::vector<Token> tokens_;
    size_t position_ = 0;
    int depth_ = 0;
    Tree &tree_;
    QString error_;
};

// ---- Values and evaluation

struct Value {
    // Missing comes first as the default, so a plain Value() is a missing value.
    enum Kind : unsigned char { Missing, Bool, Whole, Real, Text } kind = Missing;
    bool truth = false;
    Wide whole = 0;
    double real = 0;
    // A view into a literal of the tree or a cell of the table, so neither may change while values
    // are in use.
    QStringView text;

    // A truth value is not a number here: signs and arithmetic refuse it, while comparisons
    // convert it first.
    bool is_number() const { return kind == Whole || kind == Real; }
};

// Unordered is the result for a missing value, a NaN, or a number tested for equality with a text;
// of the comparisons only "!=" is true for it.
enum class Order { Less, Equal, Greater, Unordered };

// Uses "<" alone, so a NaN would come out Equal; callers with reals test for it first.
template <typename T> Order order_of(T a, T b)
{
    return a < b ? Order::Less : (b < a ? Order::Greater : Order::Equal);
}

// A whole number against a real, by exact value: the whole number is never rounded to a double.
Order order_whole_real(Wide w, double d)
{
    if (std::isnan(d))
        return Order::Unordered;
    // Converting a real beyond the range of 128 bits is undefined, so such reals are decided
    // first. This relies on whole numbers staying below 2^126 in magnitude, which arithmetic()
    // ensures for its results.
    static const double kTop = std::ldexp(1.0, 126);
    if (d >= kTop)
        return Order::Less;
    if (d <= -kTop)
        return Order::Greater;
    const double integral = std::trunc(d);
    // Both sides are whole from here on: 9007199254740993 against the real 9007199254740992 is
    // Greater, where rounding the first to a double would make them equal.
    const Wide i = Wide(integral);
    if (w != i)
        return order_of(w, i);
    // The integral parts are equal, so the cut-off fraction decides: -2 against -2.5 is Greater.
    if (d > integral)
        return Order::Less;
    if (d < integral)
        return Order::Greater;
    return Order::Equal;
}

Order order_numbers(const Value &a, const Value &b)
{
    if (a.kind == Value::Whole && b.kind == Value::Whole)
        return order_of(a.whole, b.whole);
    if (a.kind == Value::Whole)
        return order_whole_real(a.whole, b.real);
    if (b.kind == Value::Whole) {
        // The operands go in swapped, so Less and Greater are swapped back; Equal and Unordered
        // read the same either way.
        const Order o = order_whole_real(b.whole, a.real);
        return o == Order::Less ? Order::Greater : (o == Order::Greater ? Order::Less : o);
    }
    if (std::isnan(a.real) || std::isnan(b.real))
        return Order::Unordered;
    return order_of(a.real, b.real);
}

// Texts by Unicode code point: UTF-16 units are shifted so that surrogates sort after U+FFFF.
Order order_texts(QStringView a, QStringView b)
{
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        char16_t x = a[i].unicode();
        char16_t y = b[i].unicode();
        if (x == y)
            continue;
        // U+E000 to U+FFFF move down to 0xD800 to 0xF7FF and the surrogates up to 0xF800 to
        // 0xFFFF. The shift keeps the order within each group, so the first differing unit
        // decides.
        auto key = [](char16_t u) -> int {
            if (u >= 0xE000)
                return u - 0x800;
            if (u >= 0xD800)
                return u + 0x2000;
            return u;
        };
        return order_of(key(x), key(y));
    }
    // When one text begins the other, the shorter comes first.
    return order_of(a.size(), b.size());
}

double to_double(const Value &v)
{
    // Whole numbers beyond 2^53 may be rounded here, so comparisons do not use it; division and
    // results too large for whole numbers do.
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
    if (v.kind != Value::Bool)
        return v;
    Value n;
    n.kind = Value::Whole;
    n.whole = v.truth ? 1 : 0;
    return n;
}

// Works out one tree over one table, holding both by reference. resolve() must have succeeded
// before eval(), which takes the column indexes from it. After either returns false, `error` holds
// the reason.
class Evaluator {
public:
    Evaluator(const Tree &tree, const TableData &table) : tree_(tree), table_(table) {}

    // Finds the column of every name; in the reading as numbers only the referenced columns are known.
    bool resolve(ConditionReading reading)
    {
        reading_ = reading;
        // The scan for referenced names sees only plain words, so in the reading as numbers a
        // backquoted name with a space in it is not known.
        const QStringList known = reading == ConditionReading::Numbers
                                      ? referenced_columns(tree_.source, table_)
                                      : table_.columns();
        // Runs parallel to the nodes, with -1 for those that are no column, so a cell is reached
        // by node index without looking up its name for each row.
        columns_.assign(tree_.nodes.size(), -1);
        for (size_t i = 0; i < tree_.nodes.size(); ++i) {
            const Node &node = tree_.nodes[i];
            if (node.kind != NodeKind::Column)
                continue;
            if (!known.contains(node.text)) {
                error = u"'%1' is no column"_s.arg(node.text);
                return false;
            }
            // Where several columns share the name, the first is taken.
            columns_[i] = table_.columns().indexOf(node.text);
        }
        return true;
    }

    bool eval(int index, qsizetype row, Value &out)
    {
        // Operands are worked out before the node that uses them, many directly into `out`, which
        // is then changed in place. After a failure `out` has no meaning.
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
            // The negation of a missing value stays missing.
            if (out.kind == Value::Bool)
                out.truth = !out.truth;
            else if (out.kind != Value::Missing)
                return fail(u"cannot negate a number or a text"_s);
            return true;
        case NodeKind::Arithmetic: {
            if (!eval(node.items[0], row, out))
                return false;
            // Works from left to right with `out` as the running result: "10 - 4 - 3" goes 10, 6,
            // 3.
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
            // The loop does not stop at an operand that decides the result, so a wrong kind
            // further right fails the same way in every row.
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
            // A deciding operand outweighs a missing one: false and missing is false, true or
            // missing is true, but true and missing is missing.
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

    Value cell(qsizetype row, qsizetype column) const
    {
        Value v;
        const CellValue &stored = table_.cell(row, column);
        if (reading_ == ConditionReading::Numbers) {
            // A cell without a number, whatever is stored in it, stays a missing value in this
            // reading.
            if (const std::optional<CellNumber> number = cell_number(stored)) {
                switch (number->kind) {
                case CellNumber::Whole:
                    v.kind = Value::Whole;
                    v.whole = number->whole;
                    break;
                case CellNumber::UnsignedWhole:
                    v.kind = Value::Whole;
                    // The 128-bit field holds the signed and the unsigned 64-bit range alike, so
                    // later steps need not tell them apart.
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
        std::visit(
            [&v](const auto &c) {
                using T = std::decay_t<decltype(c)>;
                // The stored type is matched exactly, without conversion, so a bool does not pass
                // for a number. A kind not named here leaves the value missing.
                if constexpr (std::is_same_v<T, QString>) {
                    v.kind = Value::Text;
                    v.text = c;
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

    bool sign(bool negate, Value &v)
    {
        // A missing value passes through either sign unchanged.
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

    bool arithmetic(Op op, Value &left, const Value &right)
    {
        // Missing values may take part, whereas a truth value or text on either side is an error.
        const auto numeric = [](const Value &v) { return v.is_number() || v.kind == Value::Missing; };
        if (!numeric(left) || !numeric(right))
            return fail(u"arithmetic applies only to numbers"_s);
        // Tested before missing values are handled, so a zero divisor fails even under a missing
        // dividend. A missing divisor must be left out, since its unused `real` is 0 and would
        // look like a zero.
        if (op == Op::Divide && right.is_number() && to_double(right) == 0 &&
            !(right.kind == Value::Real && std::isnan(right.real)))
            return fail(u"division by zero"_s);
        // A missing operand on either side makes the result missing.
        if (left.kind == Value::Missing || right.kind == Value::Missing) {
            left = Value();
            return true;
        }
        // Division always goes to reals: 7 / 2 is 3.5, and 6 / 2 the real 3.
        if (left.kind == Value::Whole && right.kind == Value::Whole && op != Op::Divide) {
            // Operands stay below 2^126 in magnitude, so sums and differences cannot overflow 128 bits;
            // a product is checked before it is formed.
            const Wide limit = Wide(1) << 126;
            // The magnitudes serve the product check, which divides to avoid overflowing. With a
            // limit of 100 and a = 7, 99 / 7 gives 14: 14 * 7 = 98 fits, 15 * 7 = 105 does not. A
            // zero `a` skips the division.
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
            // Keeps each whole result below 2^126 in magnitude, which the next operation and the
            // comparison with reals rely on. A larger one, such as 2^125 + 2^125, is worked out
            // again below as a real.
            if (fits && result < limit && result > -limit) {
                left.whole = result;
                return true;
            }
        }
        // Reals follow floating-point rules: a result too large becomes infinite and a NaN is
        // carried on, without an error.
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
        // Division is the only operator left here.
        default:
            result = a / b;
            break;
        }
        left = Value();
        left.kind = Value::Real;
        left.real = result;
        return true;
    }

    bool compare(Op op, const Value &a, const Value &b, Value &out)
    {
        // Truth values become 1 or 0 first, so a true cell equals 1 and can be ordered against
        // numbers.
        const Value x = as_comparable(a);
        const Value y = as_comparable(b);
        const bool ordering = op != Op::Equal && op != Op::NotEqual;
        Order order = Order::Unordered;
        // A missing value does not make the comparison missing: "==" and the orderings give false,
        // "!=" gives true, even between two missing values.
        if (x.kind == Value::Missing || y.kind == Value::Missing) {
            order = Order::Unordered;
        } else if (x.is_number() && y.is_number()) {
            order = order_numbers(x, y);
        } else if (x.kind == Value::Text && y.kind == Value::Text) {
            order = order_texts(x.text, y.text);
        } else if (ordering) {
            // Only orderings fail for a number against a text; "==" and "!=" treat the two as
            // different.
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
        // Greater or equal is written out instead of "not less", which would be true for
        // Unordered.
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

// Returns a Condition even for bad text: it then has an error and no tree, and evaluate() reports
// that error again.
Condition Condition::parse(QStringView text)
{
    Condition condition;
    auto tree = std::make_shared<Tree>();
    tree->source = text.toString();
    std::vector<Token> tokens;
    QString error;
    // The parser runs only when the tokenizer succeeded, since it needs the closing End token.
    // Both write to the same `error`.
    if (!Tokenizer(text).run(tokens, error) || !Parser(std::move(tokens), *tree).run(error)) {
        condition.error_ = error.isEmpty() ? u"invalid condition"_s : error;
        return condition;
    }
    // The tree is attached only when complete, so a half-built one is not left in a failed
    // condition.
    condition.tree_ = std::move(tree);
    return condition;
}

ConditionEvaluation Condition::evaluate(const TableData &table, ConditionReading reading) const
{
    ConditionEvaluation result;
    if (!is_valid() || !tree_) {
        result.error = error_.isEmpty() ? u"invalid condition"_s : error_;
        return result;
    }
    Evaluator evaluator(*tree_, table);
    if (!evaluator.resolve(reading)) {
        result.error = evaluator.error;
        return result;
    }
    const qsizetype rows = table.row_count();
    // Every row starts as false, and a row whose value is missing stays so.
    result.mask.assign(size_t(rows), false);
    bool boolean = true;
    // In a table without rows nothing is evaluated, so the outcome is an empty mask even for a
    // condition such as "1 + 1".
    for (qsizetype row = 0; row < rows; ++row) {
        Value value;
        // One failing row gives up the whole evaluation; the rows already worked out are not
        // returned.
        if (!evaluator.eval(tree_->root, row, value)) {
            result.mask.clear();
            result.error = evaluator.error;
            return result;
        }
        if (value.kind == Value::Bool) {
            result.mask[size_t(row)] = value.truth;
            result.true_count += value.truth ? 1 : 0;
        } else if (value.kind != Value::Missing) {
            // The loop goes on after a number or text, so that an error in a later row is still
            // reported in preference to NotBoolean.
            boolean = false;
        }
    }
    // One row with a number or text is enough to refuse the mask, even if the others gave truth
    // values.
    if (!boolean) {
        result.outcome = ConditionEvaluation::Outcome::NotBoolean;
        result.mask.clear();
        result.true_count = 0;
        return result;
    }
    result.outcome = ConditionEvaluation::Outcome::Mask;
    return result;
}

// Scans the raw text without the tokenizer, so it also works on a condition that does not parse,
// and a column name inside a quoted text counts as well. Names come in order of first appearance,
// each once.
QStringList referenced_columns(QStringView condition, const TableData &table)
{
    QStringList names;
    qsizetype i = 0;
    while (i < condition.size()) {
        if (!is_name_start(condition[i])) {
            // Digits and signs are stepped over one by one, so in "2a" the "a" is looked up as a
            // name.
            ++i;
            continue;
        }
        qsizetype end = i + 1;
        while (end < condition.size() && is_name_char(condition[end]))
            ++end;
        const QString name = condition.sliced(i, end - i).toString();
        if (table.columns().contains(name) && !names.contains(name))
            names.push_back(name);
        i = end;
    }
    return names;
}
