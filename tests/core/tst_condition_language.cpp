// The condition language: which rows a condition matches, read with the stored kinds and with columns
// read as numbers, and conditions that are no conditions, however malformed or large.

#include "condition_language.h"
#include "file_parser.h"

#include <QtTest>

using namespace Qt::StringLiterals;

// Most tests compare a whole evaluation with a short text from outcome_text, so that a mask, a
// result that is no truth value and a failure can stand in the same column of expected values.
class TestConditionLanguage : public QObject {
    Q_OBJECT
private slots:
    void mask_data();
    void mask();
    void bad_input_data();
    void bad_input();
    void long_flat_condition();
    void referenced_columns_data();
    void referenced_columns();
};

namespace {

// Kinds as read from a file: lvl, max hp, and, big whole; huge unsigned; ratio real; flag truth;
// hp and code texts (an empty cell each, or a non-number).
const char kUnits[] = "name\tlvl\thp\tflag\tmax hp\tand\tbig\thuge\tratio\tcode\r\n"
                      "Imp\t3\t10\tTrue\t5\t1\t9007199254740993\t18446744073709551615\t0.5\t007\r\n"
                      "Rat\t7\t\tFalse\t15\t2\t1\t1\t2.5\ta\\b\r\n"
                      "Ogre\t12\t30\tTrue\t25\t3\t2\t2\t-1e3\t\r\n"
                      "Bat\t7\t1_000\tFalse\t35\t4\t3\t3\t7\t1e3\r\n";

// The name "glyphs" gives a one-column table of four rows, and "edited" the units table with two
// cells cleared; other names give the plain units table. Each call builds a new table, so no test
// sees another's changes.
TableData fixture(const QString &name)
{
    if (name == u"glyphs")
        return TableData::from_texts({u"glyph"_s}, {{u"\uE000"_s}, {u"\U0001F600"_s}, {u"a"_s}, {QString()}});
    TableData table = parse_table_bytes(QByteArray(kUnits)).table->table;
    if (name == u"edited") { // cells the user emptied hold no value
        // Rows and columns count from zero: Rat loses its lvl and Ogre its flag. A cleared cell is
        // not the same as Rat's empty hp, which is an empty text read from the file.
        table.set_cell(1, 1, Missing());
        table.set_cell(2, 3, Missing());
    }
    return table;
}

// "0110": the mask; "failed" or "not boolean" otherwise.
QString outcome_text(const ConditionEvaluation &evaluation)
{
    // The two other outcomes return at once; only a mask goes on to be written as one bit per row.
    switch (evaluation.outcome) {
    case ConditionEvaluation::Outcome::Failed:
        return u"failed"_s;
    case ConditionEvaluation::Outcome::NotBoolean:
        return u"not boolean"_s;
    case ConditionEvaluation::Outcome::Mask:
        break;
    }
    QString bits;
    for (const bool match : evaluation.mask)
        bits += match ? u'1' : u'0';
    return bits;
}

// Parsing reports no error of its own here: a malformed condition shows up as a Failed outcome
// when it is evaluated.
ConditionEvaluation evaluate(const QString &condition, const TableData &table,
                             ConditionReading reading = ConditionReading::StoredKinds)
{
    return Condition::parse(condition).evaluate(table, reading);
}

} // namespace

void TestConditionLanguage::mask_data()
{
    // The bits of an expected mask stand for Imp, Rat, Ogre and Bat in that order. With lvl at 3,
    // 7, 12 and 7, the condition "lvl > 5" gives 0111.
    QTest::addColumn<QString>("table");
    QTest::addColumn<bool>("numbers"); // the second reading: named columns as numbers
    QTest::addColumn<QString>("condition");
    QTest::addColumn<QString>("expected");

    const QString units = u"units"_s;
    auto stored = [&](const char *name, const char *condition, const char *expected) {
        QTest::newRow(name) << units << false << QString::fromUtf8(condition) << QString::fromUtf8(expected);
    };
    auto numbers = [&](const char *name, const char *condition, const char *expected) {
        QTest::newRow(name) << units << true << QString::fromUtf8(condition) << QString::fromUtf8(expected);
    };

    stored("ordering", "lvl > 5", "0111");
    stored("leading zeros", "lvl == 007", "0101");
    stored("whole equals real", "lvl == 7.0", "0101");
    // The two comparisons give 0111 and 1110, which combine to 0110. If & bound tighter, it would
    // join the number 7 with a text and fail.
    stored("comparison binds tighter than &", "lvl >= 7 & name != 'Bat'", "0110");
    // Grouped as Imp or (Rat and lvl > 100), this keeps Imp. The next row puts the parentheses the
    // other way and matches nothing, so the pair pins the precedence down.
    stored("and binds tighter than or", "name == 'Imp' or name == 'Rat' and lvl > 100", "1000");
    stored("parentheses", "(name == 'Imp' or name == 'Rat') and lvl > 100", "0000");
    stored("mixed spellings", "lvl > 5 and name == \"Ogre\" | name == 'Imp'", "1010");
    stored("not negates the comparison", "not lvl > 5", "1000");
    stored("tilde on parentheses", "~(lvl > 5)", "1000");
    stored("truth column", "flag", "1010");
    stored("tilde on a truth column", "~flag", "0101");
    stored("not on a truth column", "not flag", "0101");
    stored("truth compares as 1", "flag == 1", "1010");
    // This reads as lvl * 2 - 2 == 12, which holds for lvl 7.
    stored("arithmetic precedence", "lvl * 2 - 4 / 2 == 12", "0101");
    stored("unary minus", "-lvl < -5", "0111");
    // 7 / 2 has to be 3.5; whole-number division would give 3 and match no row.
    stored("division gives reals", "lvl / 2 == 3.5", "0101");
    // Rat's empty cell makes hp a text column, so even Imp's "10" is unequal to the number 10. The
    // second reading, further down, treats the same cells as numbers.
    stored("text never equals a number", "hp == 10", "0000");
    stored("text is unequal to a number", "hp != 10", "1111");
    stored("text equals text", "hp == '10'", "1000");
    stored("empty text", "hp == ''", "0100");
    stored("text kept as typed", "code == '007'", "1000");
    stored("backslash is ordinary", "code == 'a\\b'", "0100");
    stored("backticks", "`max hp` > 10", "0111");
    stored("keyword column in backticks", "`and` == 2", "0100");
    // The cell holds 2^53 + 1, which a double cannot represent. Converted to a real it would round
    // to 2^53 and wrongly equal the literal, so the comparison has to be exact.
    stored("whole exact against real", "big == 9007199254740992.0", "0000");
    stored("whole exact ordering", "big > 9007199254740992.0", "1000");
    stored("whole exact", "big == 9007199254740993", "1000");
    // The cell holds 2^64 - 1 and the literal is the largest signed 64-bit value; a comparison in
    // signed numbers would see the cell as -1.
    stored("unsigned whole", "huge > 9223372036854775807", "1000");
    stored("reals", "ratio < 1", "1010");
    stored("real exponent", "ratio == -1e3", "0010");
    stored("no column, true", "1 == 1", "1111");
    stored("no column, false", "1 == 2", "0000");
    // A well-formed condition whose result is a number or a text is told apart from one that
    // fails.
    stored("number result", "lvl", "not boolean");
    stored("number literal", "1 + 2", "not boolean");
    stored("text column", "name", "not boolean");
    stored("unknown column", "level > 1", "failed");
    stored("keyword without backticks", "and == 2", "failed");
    stored("True is no column", "True", "failed");
    stored("inf is no column", "lvl < inf", "failed");
    stored("ordering number and text", "hp > 5", "failed");
    // The left side already holds for three rows, yet the invalid comparison on the right still
    // fails the whole condition.
    stored("no short-circuit", "lvl > 5 or name > 1", "failed");
    stored("division by zero", "lvl / 0 > 1", "failed");
    // Only Imp, with lvl 3, has a zero divisor, and that one row is enough to fail the condition
    // for the table.
    stored("division by zero in one row", "lvl / (lvl - 3) > 0", "failed");
    stored("arithmetic on truth values", "flag + 1 == 2", "failed");
    stored("arithmetic on texts", "name + 'x' == 'Impx'", "failed");
    stored("minus on a text", "-name == 1", "failed");
    stored("tilde on a number", "~lvl", "failed");
    // Tilde binds tighter than the comparison and so meets the number 1. Were it read as ~(1 ==
    // 1), like "not" above, the outcome would be a mask of zeros.
    stored("tilde on a literal", "~1 == 1", "failed");
    stored("not on a text", "not name", "failed");
    stored("chained comparison", "1 < lvl < 5", "failed");
    stored("membership", "lvl in 3", "failed");
    stored("modulo", "lvl % 2 == 1", "failed");
    stored("power", "lvl ** 2 > 1", "failed");
    stored("call", "abs(lvl) > 1", "failed");
    stored("attribute", "name.upper == 'IMP'", "failed");
    stored("assignment", "lvl = 3", "failed");
    stored("and on numbers", "lvl & 1", "failed");

    // Read as numbers, hp is 10, missing, 30 and 1000. A missing value satisfies no comparison
    // except !=, and arithmetic on it gives missing again.
    numbers("numbers: texts read as numbers", "hp > 15", "0011");
    numbers("numbers: missing unequal", "hp != 10", "0111");
    numbers("numbers: underscore", "hp == 1000", "0001");
    numbers("numbers: leading zeros", "code == 7", "1000");
    numbers("numbers: exponent", "code == 1000", "0001");
    numbers("numbers: missing in arithmetic", "hp + 1 > 11", "0011");
    // Truth cells have no number in this reading, so == holds for no row and != for all four.
    numbers("numbers: truth cells are missing", "flag == 1", "0000");
    numbers("numbers: truth cells unequal", "flag != 1", "1111");
    numbers("numbers: words are missing", "name == 1", "0000");
    numbers("numbers: whole columns", "lvl > 5", "0111");
    numbers("numbers: backticked identifier", "`lvl` > 5", "0111");
    // The same condition gives 0111 with the stored kinds. Here a column whose name is not a plain
    // identifier is unknown, even in backticks, while `lvl` in backticks is found.
    numbers("numbers: other names unknown", "`max hp` > 10", "failed");
    numbers("numbers: unknown column", "level > 1", "failed");

    const QString edited = u"edited"_s;
    QTest::newRow("missing: ==") << edited << false << u"lvl == 7"_s << u"0001"_s;
    QTest::newRow("missing: !=") << edited << false << u"lvl != 7"_s << u"1110"_s;
    QTest::newRow("missing: <") << edited << false << u"lvl < 100"_s << u"1011"_s;
    // A cell without a value does not equal the empty text either.
    QTest::newRow("missing: against a text") << edited << false << u"lvl == ''"_s << u"0000"_s;
    QTest::newRow("missing truth") << edited << false << u"flag"_s << u"1000"_s;
    // Flag is true, false, missing, false. Negating a missing truth value leaves it missing, so
    // Ogre matches neither "flag" nor "~flag".
    QTest::newRow("missing truth negated") << edited << false << u"~flag"_s << u"0101"_s;
    QTest::newRow("missing truth, and") << edited << false << u"flag and lvl > 1"_s << u"1000"_s;
    // With Ogre's flag missing, the other side of the "or" decides: lvl 12 is not above 12, so the
    // row stays out, but it is above 5 in the next condition and the row matches.
    QTest::newRow("missing truth, or false") << edited << false << u"flag | lvl > 12"_s << u"1000"_s;
    QTest::newRow("missing truth, or true") << edited << false << u"flag | lvl > 5"_s << u"1011"_s;

    // In UTF-16 the second glyph starts with the unit D83D, which sorts below E000. Only an order
    // by code points places U+1F600 after U+E000 and gives 0100.
    QTest::newRow("code point order") << u"glyphs"_s << false << u"glyph > '\uE000'"_s << u"0100"_s;
    // The null QString in the last row counts as an empty text that sorts before "b"; a missing
    // value would not match.
    QTest::newRow("text order") << u"glyphs"_s << false << u"glyph < 'b'"_s << u"0011"_s;
}

void TestConditionLanguage::mask()
{
    QFETCH(QString, table);
    QFETCH(bool, numbers);
    QFETCH(QString, condition);
    QFETCH(QString, expected);
    const ConditionEvaluation evaluation = evaluate(
        condition, fixture(table), numbers ? ConditionReading::Numbers : ConditionReading::StoredKinds);
    QCOMPARE(outcome_text(evaluation), expected);
    // The count kept beside the mask must agree with its bits, and a failure must come with a
    // message.
    if (evaluation.outcome == ConditionEvaluation::Outcome::Mask)
        QCOMPARE(evaluation.true_count, expected.count(u'1'));
    else if (evaluation.outcome == ConditionEvaluation::Outcome::Failed)
        QVERIFY(!evaluation.error.isEmpty());
}

void TestConditionLanguage::bad_input_data()
{
    QTest::addColumn<QString>("condition");

    QTest::newRow("100,000 characters of one name") << QString(100000, u'x');
    // 8333 repeats of 12 characters and the 6 at the end make 100,002 characters, with the error
    // only at the very end.
    QTest::newRow("100,000 characters ending in an operator")
        << u"lvl == 1 or "_s.repeated(8333) + u"lvl =="_s;
    // Nesting this deep has to end in an ordinary failure; a recursive parser without a bound
    // could run out of stack on it.
    QTest::newRow("10,000 nested parentheses") << QString(10000, u'(') + u"lvl == 1"_s + QString(10000, u')');
    QTest::newRow("10,000 unclosed parentheses") << QString(10000, u'(') + u"lvl"_s;
    QTest::newRow("10,000 nots") << u"not "_s.repeated(10000) + u"lvl == 1"_s;
    QTest::newRow("10,000 tildes") << u"~"_s.repeated(10000) + u"flag"_s;
    QTest::newRow("10,000 minus signs") << u"-"_s.repeated(10000) + u"lvl == 1"_s;
    QTest::newRow("unclosed single quote") << u"name == 'Imp"_s;
    QTest::newRow("unclosed double quote") << u"name == \"Imp"_s;
    QTest::newRow("mismatched quotes") << u"name == 'Imp\""_s;
    QTest::newRow("unclosed backtick") << u"`max hp > 1"_s;
    // QString keeps an embedded NUL, so the parser sees the character and must not take it for the
    // end of the text.
    QTest::newRow("NUL character") << u"lvl == 1"_s + QChar(0);
    QTest::newRow("NUL in a text") << u"name == 'I"_s + QChar(0) + u"mp'"_s;
    QTest::newRow("NUL in backticks") << u"`max"_s + QChar(0) + u"hp` > 1"_s;
    QTest::newRow("empty") << QString();
    QTest::newRow("only parentheses") << u"()"_s;
    QTest::newRow("unmatched closing") << u"lvl == 1)"_s;
    QTest::newRow("incomplete exponent") << u"lvl == 1e"_s;
    QTest::newRow("name after number") << u"lvl == 1abc"_s;
    QTest::newRow("two points") << u"lvl == 1.2.3"_s;
    QTest::newRow("underscore in a literal") << u"lvl == 1_000"_s;
    QTest::newRow("non-ASCII name") << u"lvé == 1"_s;
    QTest::newRow("line break") << u"lvl == 1\nlvl == 2"_s;
    // Each of these leaves an operand missing or cannot follow a finished comparison; a lone "="
    // or "!" is no operator at all.
    const char *operators[] = {"==",  "!=", "<", "<=", ">", ">=", "and", "&", "or", "|",
                               "not", "~",  "+", "-",  "*", "/",  "(",   "=", "!"};
    for (const char *op : operators)
        QTest::newRow(qPrintable(u"ends with "_s + QLatin1StringView(op)))
            << u"lvl > 1 "_s + QLatin1StringView(op);
}

void TestConditionLanguage::bad_input()
{
    QFETCH(QString, condition);
    const Condition parsed = Condition::parse(condition);
    const ConditionEvaluation evaluation =
        parsed.evaluate(fixture(u"units"_s), ConditionReading::StoredKinds);
    QCOMPARE(evaluation.outcome, ConditionEvaluation::Outcome::Failed);
    QVERIFY(!evaluation.error.isEmpty());
    // A copy is evaluated, in the other reading, so the failure must survive copying and not
    // depend on how columns are read.
    QCOMPARE(Condition(parsed).evaluate(fixture(u"units"_s), ConditionReading::Numbers).outcome,
             ConditionEvaluation::Outcome::Failed);
}

// Nesting is bounded, not length: a long run of alternatives is one level deep.
void TestConditionLanguage::long_flat_condition()
{
    // The repeats join so that the first "lvl == 12" matches Ogre, while each later one reads "1 +
    // lvl == 12" and needs an lvl of 11, which no row has. The end, "1 + 1 == 0", is false, so the
    // mask is 0010.
    const QString condition =
        u"lvl == 1 or "_s.repeated(5000) + u"lvl == 12 or 1 + "_s.repeated(2000) + u"1 == 0"_s;
    QVERIFY(condition.size() > 60000);
    QCOMPARE(outcome_text(evaluate(condition, fixture(u"units"_s))), u"0010"_s);
    // 200 levels of parentheses are accepted and one more fails, which fixes the exact bound.
    const QString nested = QString(200, u'(') + u"lvl == 3"_s + QString(200, u')');
    QCOMPARE(outcome_text(evaluate(nested, fixture(u"units"_s))), u"1000"_s);
    QCOMPARE(outcome_text(evaluate(u'(' + nested + u')', fixture(u"units"_s))), u"failed"_s);
}

void TestConditionLanguage::referenced_columns_data()
{
    // The names come from a scan for runs of identifier characters, not from parsing. That is why
    // words inside quotes or backticks count when a column bears that name, why "max" is left out,
    // and why the malformed "1lvl" still yields lvl.
    QTest::addColumn<QString>("condition");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("in order, once") << u"lvl > 1 & hp == 2 | lvl < 0"_s << QStringList{u"lvl"_s, u"hp"_s};
    QTest::newRow("a keyword naming a column")
        << u"lvl > 1 and hp == 2"_s << QStringList{u"lvl"_s, u"and"_s, u"hp"_s};
    QTest::newRow("runs inside backticks and texts")
        << u"`max hp` == 'name'"_s << QStringList{u"hp"_s, u"name"_s};
    QTest::newRow("a run after a digit") << u"1lvl == 2"_s << QStringList{u"lvl"_s};
    QTest::newRow("longer runs are other names") << u"lvl2 == hp_"_s << QStringList();
}

void TestConditionLanguage::referenced_columns()
{
    QFETCH(QString, condition);
    QFETCH(QStringList, names);
    // The leading :: is needed because the test method of the same name hides the free function.
    QCOMPARE(::referenced_columns(condition, fixture(u"units"_s)), names);
}

QTEST_GUILESS_MAIN(TestConditionLanguage)
#include "tst_condition_language.moc"
