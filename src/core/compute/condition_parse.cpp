// Reading a condition: its tokens, and a recursive-descent parser building the expression tree.

#include "condition_tree.h"

#include "number_syntax.h"

#include <limits>
#include <string>

using namespace Qt::StringLiterals;

namespace {

using condition_detail::is_digit;
using condition_detail::is_name_char;
using condition_detail::is_name_start;
using condition_detail::kMaxDepth;
using condition_detail::Node;
using condition_detail::NodeKind;
using condition_detail::Op;
using condition_detail::Tree;
using condition_detail::Wide;

// ---- Tokens

struct Token {
    // A fresh token is an End token, so run() can push one untouched, apart from its position, as
    // the end mark.
    enum Kind { End, Number, Text, Name, Operator } kind = End;
    // Zero-based index into the condition; messages add 1 to it.
    qsizetype position = 0;
    Op op = Op::Equal;
    QString text; // Text: the literal; Name: the column name
    // Number: true when `whole_value` holds the literal, false when `real_value` does.
    bool whole = false;
    Wide whole_value = 0;
    double real_value = 0;
};

// Cuts the condition into tokens. It keeps only a view, so the text must outlive it.
class Tokenizer {
public:
    explicit Tokenizer(QStringView s) : s_(s) {}

    // On success the last token is an End token, even for a blank condition. The parser depends on
    // that, since it reads the current token without checking bounds. On failure `tokens` may hold
    // the tokens read before the error.
    bool run(std::vector<Token> &tokens, QString &error)
    {
        qsizetype i = 0;
        while (true) {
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
            // A point starts a number only when a digit follows: ".5" is a number, while a lone
            // "." falls through to the operators and is refused as an unexpected character.
            if (is_digit(c) || (c == u'.' && i + 1 < s_.size() && is_digit(s_[i + 1]))) {
                if (!number(i, token, error))
                    return false;
            } else if (c == u'\'' || c == u'"' || c == u'`') {
                // There is no escape character: the literal ends at the next quote of the same
                // sort. The other two sorts may stand inside, so 'a"b' is one text.
                const qsizetype close = s_.indexOf(c, i + 1);
                if (close < 0) {
                    error = u"unclosed %1 at position %2"_s.arg(c).arg(i + 1);
                    return false;
                }
                const QStringView inside = s_.sliced(i + 1, close - i - 1);
                if (inside.contains(QChar(0))) {
                    // `inside` starts at index i + 1, which is position i + 2 counted from one.
                    // With the opening quote at index 0 and a NUL right after one letter, the
                    // offset is 1 and the reported position 3.
                    error = u"NUL character at position %1"_s.arg(i + 2 + inside.indexOf(QChar(0)));
                    return false;
                }
                // Backticks allow a column name that the bare form cannot spell, such as one with
                // spaces or the word "and", because their content is never compared with the
                // keywords.
                token.kind = c == u'`' ? Token::Name : Token::Text;
                token.text = inside.toString();
                i = close + 1;
            } else if (is_name_start(c)) {
                qsizetype end = i + 1;
                while (end < s_.size() && is_name_char(s_[end]))
                    ++end;
                const QStringView word = s_.sliced(i, end - i);
                // Keywords match as whole words and in lower case only: "android" and "AND" are
                // column names.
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
            // Every branch that gets here has moved `i` past its token, so the loop always makes
            // progress.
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
        // `i` moves along with the reading, so the start is kept for the error messages.
        const qsizetype start = i;
        // Receives only ASCII digits, a point, an "e" and a sign, so narrowing each character to
        // char loses nothing.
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
            // An exponent needs at least one digit after its optional sign: "1e5" passes, while
            // "1e" and "1e+" are incomplete.
            const size_t before = ascii.size();
            digits();
            if (ascii.size() == before) {
                error = u"incomplete number at position %1"_s.arg(start + 1);
                return false;
            }
        }
        // Refuses "12abc" and "1.2.3" as a whole; otherwise the rest would be read as a separate
        // token and the error would point there.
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
                value = value * 10 + (digit - '0');
                // Checked after every digit, so `value` is at most 2^64 - 1 before each
                // multiplication and cannot overflow 128 bits, however long the literal is.
                // 18446744073709551615 stays whole; one more makes it a real.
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
        // Reached by literals with a point or exponent and by whole ones that did not fit;
        // `token.whole` is still false for both.
        token.real_value = ascii_to_double(ascii.data(), ascii.data() + ascii.size());
        return true;
    }

    QStringView s_;
};

// ---- Parser: or > and > not > comparison > sum > product > sign > operand, each a level of
// recursion; parentheses, signs and "not" nest at most kMaxDepth deep.

class Parser {
public:
    // `tokens` must end with an End token. The tree is filled in place and must outlive the
    // parser.
    Parser(std::vector<Token> tokens, Tree &tree) : tokens_(std::move(tokens)), tree_(tree) {}

    // Sets the root only on success. After a failure the tree may still hold nodes that were built
    // before the error.
    bool run(QString &error)
    {
        const int root = either();
        // A complete condition may be followed by more tokens, as in "a b" or "(a))"; without this
        // check they would be silently ignored.
        if (root >= 0 && peek().kind != Token::End)
            fail(u"unexpected input at position %1"_s.arg(peek().position + 1));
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
    // Never steps past the End token, which keeps `position_` a valid index for peek().
    void advance()
    {
        if (peek().kind != Token::End)
            ++position_;
    }

    // Keeps the first error, the one nearest the cause, and returns -1. The parsing methods pass
    // that -1 up as "no node".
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

    // Nodes refer to each other by index because the vector may move its elements as it grows.
    // Operands are added before the node that uses them, so their indices are lower than its own.
    int add(Node node)
    {
        tree_.nodes.push_back(std::move(node));
        return int(tree_.nodes.size() - 1);
    }

    // A run of operands joined by one level's operators: one node holding them all.
    template <typename Next> int chain(NodeKind kind, Op a, Op b, Next next, bool keep_ops)
    {
        const int first = next();
        if (first < 0)
            return -1;
        Node node;
        node.kind = kind;
        node.items.push_back(first);
        // A loop rather than recursion: a long run such as "a & b & c" adds no nesting level, and
        // its operands stay in written order. Levels with a single operator pass it as both `a`
        // and `b`.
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
        // A lone operand passes through unchanged, so the levels that find no operator leave no
        // node behind.
        return node.items.size() == 1 ? first : add(std::move(node));
    }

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
        // Bounds the recursion, so that deeply nested input cannot exhaust the stack. Level 200 is
        // accepted and level 201 fails. The level is given back after the operand, so "(a) & (b)"
        // never goes deeper than one.
        if (++depth_ > kMaxDepth)
            return fail(u"nested too deeply"_s);
        advance();
        const int item = next();
        --depth_;
        return item;
    }

    // "not" binds looser than a comparison: "not a == 1" negates the whole comparison, while "not
    // a & b" negates only `a`. Since sums never come back here, "a == not b" is refused unless the
    // right side is in parentheses.
    int negation()
    {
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
        // "1 < a < 5" is refused at its second operator instead of comparing a truth value with 5.
        // "(a < b) == c" is read, because the parentheses make the first comparison an operand.
        if (at_comparison())
            return fail(u"chained comparison at position %1"_s.arg(peek().position + 1));
        Node node;
        node.kind = NodeKind::Compare;
        node.op = op;
        node.items = {left, right};
        return add(std::move(node));
    }

    // For "2 + 3 * 4" the literals become nodes 0, 1 and 2, product() adds node 3 over 1 and 2,
    // and this level adds node 4 over 0 and 3, which becomes the root.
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

    // A sign binds tighter than "*", so "-a * b" negates only `a`. In "2 - -3" the first minus is
    // taken by sum() and the second one here.
    int sign()
    {
        if (at(Op::Minus) || at(Op::Plus)) {
            const NodeKind kind = at(Op::Minus) ? NodeKind::Negate : NodeKind::Identity;
            return wrap(kind, nested([this] { return sign(); }));
        }
        if (at(Op::Tilde)) {
            // "~" negates only the name or parenthesised expression right after it.
            advance();
            // "~a == 1" therefore compares the negated `a` with 1, unlike "not a == 1". "~~a" and
            // "~5" are refused. No nesting level is counted for "~" itself, since it can repeat
            // only through a parenthesis, which counts.
            if (peek().kind != Token::Name && !at(Op::Open))
                return fail_here();
            return wrap(NodeKind::Not, operand());
        }
        return operand();
    }

    int operand()
    {
        // The reference stays valid after advance(), since the token list does not change during
        // parsing.
        const Token &token = peek();
        Node node;
        switch (token.kind) {
        case Token::Number:
            node.kind = token.whole ? NodeKind::Whole : NodeKind::Real;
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
                // nested() steps over the opening parenthesis. The group gets no node of its own;
                // its inner root stands for it.
                const int inner = nested([this] { return either(); });
                if (inner < 0)
                    return -1;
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

} // namespace

bool condition_detail::parse_tree(QStringView text, Tree &tree, QString &error)
{
    // Copied first, so the tree has its source text even when reading fails.
    tree.source = text.toString();
    std::vector<Token> tokens;
    // The parser runs only when the tokenizer succeeded, and thus only on a list closed by an End
    // token.
    return Tokenizer(text).run(tokens, error) && Parser(std::move(tokens), tree).run(error);
}
