// Arithmetic on selected cells and conditional arithmetic on columns: the cells changed, the warning
// shown, and the diagnostic lines.

#include "file_parser.h"
#include "table_math.h"

#include <QtTest>

using namespace Qt::StringLiterals;

// The two entry points are tested apart: one takes a list of cell texts, the other a table with a
// condition and target columns. They differ on division by zero, which the first turns into 0 and
// the second refuses.
class TestTableMath : public QObject {
    Q_OBJECT
private slots:
    void selection_data();
    void selection();
    void selection_cell_listed_twice();
    void conditional_data();
    void conditional();
    void conditional_debug_lines();
    void operand_prompts();
};

namespace {

// Marks a selected cell without any text, since a QStringList cannot hold an empty optional. The
// selection test turns it into nullopt before the call.
const QString kNoItem = u"<no item>"_s;

// lvl whole; primeevil and hp texts (each has an empty cell); ratio real; big whole at the 64-bit edges.
const char kMonsters[] = "name\tlvl\tprimeevil\thp\tratio\tbig\r\n"
                         "Imp\t3\t1\t10\t0.5\t9007199254740993\r\n"
                         "Rat\t7\t\t20\t2.5\t9223372036854775807\r\n"
                         "Ogre\t12\t1\t30\t3.5\t1000000000000000000\r\n"
                         "Bat\t5\t0\t\t-2.5\t-9223372036854775808\r\n";

// Any name other than the two tested here gives the unedited monsters table, with rows 0 to 3 and
// columns 0 to 5.
TableData fixture(const QString &name)
{
    if (name == u"header only")
        return parse_table_bytes(QByteArray("name\tlvl\r\n")).table->table;
    TableData table = parse_table_bytes(QByteArray(kMonsters)).table->table;
    if (name == u"edited") // the user emptied Rat's lvl
        table.set_cell(1, 1, Missing());
    return table;
}

// An invalid QVariant means no operand was given, which has to stay distinct from an operand of 0.
std::optional<double> operand_of(const QVariant &operand)
{
    return operand.isValid() ? std::optional<double>(operand.toDouble()) : std::nullopt;
}

QString message_text(const std::optional<MathMessage> &message)
{
    return message ? message->title + u": "_s + message->text : QString();
}

// Each change as "row,column=text", after checking that the table cell and the grid text agree.
QStringList change_texts(const MathOutcome &outcome)
{
    QStringList texts;
    for (const MathCellChange &change : outcome.changes) {
        // A mismatch returns one marker line in place of the changes, as a value-returning helper
        // cannot use QVERIFY. Callers then fail on the comparison or look for the marker.
        if (change.text != cell_text(change.value) ||
            !(std::holds_alternative<qint64>(change.value) || std::holds_alternative<double>(change.value)))
            return {u"inconsistent change"_s};
        texts << u"%1,%2=%3"_s.arg(change.row).arg(change.column).arg(change.text);
    }
    return texts;
}

} // namespace

void TestTableMath::selection_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QVariant>("operand");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QString>("status");

    const QVariant none;
    QTest::newRow("multiply") << u"multiply"_s << QVariant(2.0) << QStringList{u"3"_s, u"2.5"_s, u"7"_s}
                              << QStringList{u"6"_s, u"5"_s, u"14"_s} << u"ok"_s;
    // Adding 0 still rounds: results become whole numbers, with halves going to the even
    // neighbour, so 2.5 gives 2 and 3.5 gives 4.
    QTest::newRow("halves to even") << u"add"_s << QVariant(0.0)
                                    << QStringList{u"2.5"_s, u"3.5"_s, u"-2.5"_s, u"-3.5"_s, u"0.5"_s}
                                    << QStringList{u"2"_s, u"4"_s, u"-2"_s, u"-4"_s, u"0"_s} << u"ok"_s;
    // The last text shows the order of steps: .5 plus 1 is 1.5, which then rounds to 2. Rounding
    // before the addition would give 1.
    QTest::newRow("increment number forms")
        << u"increment"_s << none << QStringList{u"-1"_s, u"1e3"_s, u"007"_s, u"1_000"_s, u" 5 "_s, u".5"_s}
        << QStringList{u"0"_s, u"1001"_s, u"8"_s, u"1001"_s, u"6"_s, u"2"_s} << u"ok"_s;
    QTest::newRow("decrement") << u"decrement"_s << none << QStringList{u"0"_s, u"-0"_s, u"+4"_s}
                               << QStringList{u"-1"_s, u"-1"_s, u"3"_s} << u"ok"_s;
    QTest::newRow("divide by 4") << u"divide"_s << QVariant(4.0) << QStringList{u"10"_s, u"-10"_s, u"6"_s}
                                 << QStringList{u"2"_s, u"-2"_s, u"2"_s} << u"ok"_s;
    // Every numeric cell becomes 0 and the status stays ok, while texts, empty cells and cells
    // without an item are left as they are.
    QTest::newRow("divide by 0") << u"divide"_s << QVariant(0.0)
                                 << QStringList{u"3"_s, u"2.5"_s, u"abc"_s, u""_s, u"-7"_s, kNoItem}
                                 << QStringList{u"0"_s, u"0"_s, u"abc"_s, u""_s, u"0"_s, kNoItem} << u"ok"_s;
    QTest::newRow("subtract a real") << u"subtract"_s << QVariant(0.5) << QStringList{u"3"_s, u"4"_s}
                                     << QStringList{u"2"_s, u"4"_s} << u"ok"_s;
    // Infinities and nan are left alone like plain words, and so are malformed forms such as a
    // doubled or leading underscore and an exponent without digits.
    QTest::newRow("not numbers") << u"increment"_s << none
                                 << QStringList{u"abc"_s,  u""_s,     u"inf"_s, u"nan"_s, u"-Infinity"_s,
                                                u"1e3x"_s, u"1__0"_s, u"_1"_s,  u"1e"_s}
                                 << QStringList{u"abc"_s,  u""_s,     u"inf"_s, u"nan"_s, u"-Infinity"_s,
                                                u"1e3x"_s, u"1__0"_s, u"_1"_s,  u"1e"_s}
                                 << u"ok"_s;
    QTest::newRow("no item") << u"increment"_s << none << QStringList{kNoItem, u"1"_s}
                             << QStringList{kNoItem, u"2"_s} << u"ok"_s;
    // 1e308 times 10 exceeds the largest double and 1e999 is already beyond it, so neither cell
    // changes.
    QTest::newRow("beyond the reals")
        << u"multiply"_s << QVariant(10.0) << QStringList{u"1e308"_s, u"1e999"_s}
        << QStringList{u"1e308"_s, u"1e999"_s} << u"ok"_s;
    // 9007199254740993 is 2 to the 53rd plus 1, which a double cannot hold, so the exact result
    // shows integer arithmetic. The largest 64-bit value plus 1 does not fit and is left
    // unchanged.
    QTest::newRow("whole numbers stay exact")
        << u"increment"_s << none
        << QStringList{u"9007199254740993"_s, u"9223372036854775807"_s, u"-9223372036854775808"_s}
        << QStringList{u"9007199254740994"_s, u"9223372036854775807"_s, u"-9223372036854775807"_s} << u"ok"_s;
    // The second text is 2 to the 64th minus 1; less 1 it still exceeds the signed 64-bit range,
    // so it stays as it was.
    QTest::newRow("exact result beyond 64 bits")
        << u"subtract"_s << QVariant(1.0) << QStringList{u"-9223372036854775808"_s, u"18446744073709551615"_s}
        << QStringList{u"-9223372036854775808"_s, u"18446744073709551615"_s} << u"ok"_s;
    // Unlike the whole numbers above, a text in exponent form is calculated as a real, and its
    // result may pass the 64-bit range; the change then carries a double.
    QTest::newRow("real result beyond 64 bits") << u"multiply"_s << QVariant(1.0) << QStringList{u"1e19"_s}
                                                << QStringList{u"10000000000000000000"_s} << u"ok"_s;
    QTest::newRow("digits of other scripts")
        << u"increment"_s << none << QStringList{u"\u0663"_s} << QStringList{u"4"_s} << u"ok"_s;
    QTest::newRow("no operand") << u"multiply"_s << none << QStringList{u"3"_s} << QStringList{u"3"_s}
                                << u"invalid_operand"_s;
    // An unknown action changes nothing and raises no warning, whereas a known one lacking its
    // operand does.
    QTest::newRow("unknown action") << u"modulo"_s << QVariant(2.0) << QStringList{u"3"_s}
                                    << QStringList{u"3"_s} << u"ok"_s;
}

void TestTableMath::selection()
{
    QFETCH(QString, action);
    QFETCH(QVariant, operand);
    QFETCH(QStringList, texts);
    QFETCH(QStringList, expected);
    QFETCH(QString, status);

    std::vector<SelectedCell> cells;
    // The row number doubles as the index into texts, which lets the check below put each change
    // back in its place.
    for (qsizetype i = 0; i < texts.size(); ++i)
        cells.push_back({i, 2, texts[i] == kNoItem ? std::nullopt : std::optional<QString>(texts[i])});
    const MathOutcome outcome = apply_math_to_cells(action, operand_of(operand), cells);
    QCOMPARE(math_status_name(outcome.status), status);
    QCOMPARE(outcome.message.has_value(), status != u"ok");
    QVERIFY(outcome.debug_lines.isEmpty());
    QVERIFY(!change_texts(outcome).contains(u"inconsistent change"_s));

    // Changes are laid over a copy of the input, so a cell without a change must appear in
    // expected with its old text.
    QStringList after = texts;
    for (const MathCellChange &change : outcome.changes) {
        QCOMPARE(change.column, 2);
        after[change.row] = change.text;
    }
    QCOMPARE(after, expected);
}

void TestTableMath::selection_cell_listed_twice()
{
    // The second entry for the same cell continues from the first result, 5 to 6 to 7, not from
    // the 5 it was given. Both steps end in one change.
    const MathOutcome outcome =
        apply_math_to_cells(u"increment", std::nullopt, {{0, 0, u"5"_s}, {1, 0, u"x"_s}, {0, 0, u"5"_s}});
    QCOMPARE(change_texts(outcome), QStringList{u"0,0=7"_s});
    QCOMPARE(std::get<qint64>(outcome.changes[0].value), qint64(7));
}

void TestTableMath::conditional_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("condition");
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QVariant>("operand");
    QTest::addColumn<QList<int>>("targets");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("changes");

    const QString monsters = u"monsters"_s;
    const QVariant none;
    const QString ok = u"ok"_s;
    const QStringList nothing;
    // Covers the monsters table alone; cases on the other two fixtures call QTest::newRow
    // themselves with the same column order.
    auto row = [&](const char *name, const QString &condition, const char *operation, const QVariant &operand,
                   const QList<int> &targets, const QString &status, const QString &message,
                   const QStringList &changes) {
        QTest::newRow(name) << monsters << condition << QString::fromLatin1(operation) << operand << targets
                            << status << message << changes;
    };
    const QString invalid = u"invalid_condition"_s;
    const QString bad_operand = u"invalid_operand"_s;

    // Rat's empty cell makes primeevil a text column, so comparing with the number 1 first matches
    // no row. A second evaluation, with the texts read as numbers, finds Imp and Ogre.
    row("texts matched by the second evaluation", u"primeevil == 1"_s, "increment", none, {1}, ok, {},
        {u"0,1=4"_s, u"2,1=13"_s});
    // As texts, all four cells are unequal to the number, so every row matches, even Imp and Ogre,
    // which hold 1. The numeric reading does not replace a result that already has rows.
    row("a number never equals a text", u"primeevil != 1"_s, "increment", none, {1}, ok, {},
        {u"0,1=4"_s, u"1,1=8"_s, u"2,1=13"_s, u"3,1=6"_s});
    row("empty text", u"primeevil == \"\""_s, "increment", none, {1}, ok, {}, {u"1,1=8"_s});
    // The message quotes the condition without its surrounding spaces.
    row("ordering a text column", u"  hp > 5 "_s, "increment", none, {1}, invalid,
        u"Invalid Condition: Could not evaluate condition: hp > 5"_s, nothing);
    row("unknown column", u"level > 1"_s, "increment", none, {1}, invalid,
        u"Invalid Condition: Could not evaluate condition: level > 1"_s, nothing);
    row("malformed", u"lvl >"_s, "increment", none, {1}, invalid,
        u"Invalid Condition: Could not evaluate condition: lvl >"_s, nothing);
    // The expression is valid but yields numbers instead of true or false per row, which has a
    // status of its own.
    row("not a mask", u"lvl * 2"_s, "increment", none, {1}, u"not_boolean_mask"_s,
        u"Invalid Condition: Condition did not produce a boolean mask."_s, nothing);
    row("divide by zero", u"lvl > 4"_s, "divide", 0.0, {1}, bad_operand,
        u"Invalid Operand: Cannot divide by zero."_s, nothing);
    // Zero is refused even though no row matches, because target 1 lies within the table. In the
    // next case the sole target, 9, lies outside it, and no warning appears.
    row("divide by zero, no row matching", u"lvl > 100"_s, "divide", 0.0, {9, 1}, bad_operand,
        u"Invalid Operand: Cannot divide by zero."_s, nothing);
    row("divide by zero, no column within the table", u"lvl > 4"_s, "divide", 0.0, {9}, ok, {}, nothing);
    row("no operand", u"lvl > 4"_s, "add", none, {1}, bad_operand,
        u"Invalid Operand: Operand must be numeric."_s, nothing);
    // Rat, Ogre and Bat match, but Bat's hp is empty and gets no change.
    row("empty target cell kept", u"lvl > 4"_s, "add", 5.0, {3}, ok, {}, {u"1,3=25"_s, u"2,3=35"_s});
    // Each listing applies the operation once more, so 7 becomes 9 within a single change.
    row("target listed twice", u"lvl > 4"_s, "increment", none, {1, 1}, ok, {},
        {u"1,1=9"_s, u"2,1=14"_s, u"3,1=7"_s});
    row("condition naming no column", u"1 == 1"_s, "decrement", none, {1}, ok, {},
        {u"0,1=2"_s, u"1,1=6"_s, u"2,1=11"_s, u"3,1=4"_s});
    row("no row matching", u"1 == 2"_s, "increment", none, {1}, ok, {}, nothing);
    // Valid column indices run from 0 to 5, so -1 and 6 are dropped and column 1 is still
    // processed.
    row("indices outside the table skipped", u"name == 'Imp'"_s, "increment", none, {-1, 6, 1}, ok, {},
        {u"0,1=4"_s});
    row("no targets", u"name == 'Imp'"_s, "increment", none, {}, ok, {}, nothing);
    // 3 times 2.5 is 7.5 and rounds to 8, while 5 times 2.5 is 12.5 and rounds down to 12.
    row("halves to even", u"1 == 1"_s, "multiply", 2.5, {1}, ok, {},
        {u"0,1=8"_s, u"1,1=18"_s, u"2,1=30"_s, u"3,1=12"_s});
    row("real cells", u"1 == 1"_s, "add", 0.0, {4}, ok, {},
        {u"0,4=0"_s, u"1,4=2"_s, u"2,4=4"_s, u"3,4=-2"_s});
    row("real operand on whole cells", u"name == 'Imp'"_s, "add", 0.5, {1}, ok, {}, {u"0,1=4"_s});
    // Row 1 holds the largest 64-bit value, so adding 1 would overflow and it is absent from the
    // changes; the other rows are still updated.
    row("whole numbers exact, overflow left", u"1 == 1"_s, "increment", none, {5}, ok, {},
        {u"0,5=9007199254740994"_s, u"2,5=1000000000000000001"_s, u"3,5=-9223372036854775807"_s});
    row("decrement below the range left", u"name == 'Bat'"_s, "decrement", none, {5}, ok, {}, nothing);
    // The result would be 1e20. In this whole-number column it is left out, unlike the selected
    // text 1e19 above.
    row("result beyond 64 bits left", u"name == 'Ogre'"_s, "multiply", 100.0, {5}, ok, {}, nothing);
    row("unknown operation", u"lvl > 4"_s, "modulo", 2.0, {1}, ok, {}, nothing);
    row("empty condition", u"   "_s, "increment", none, {1}, ok, {}, nothing);
    row("empty operation", u"lvl > 4"_s, "", none, {1}, ok, {}, nothing);

    // The condition names an unknown column, yet no warning comes, because a table without rows
    // gives an ok result with no changes.
    QTest::newRow("table without rows") << u"header only"_s << u"level > 1"_s << u"increment"_s << none
                                        << QList<int>{1} << ok << QString() << nothing;
    // Rat's emptied lvl counts as unequal to 7, so its hp goes from 20 to 21. Bat matches as well,
    // but has no hp to change.
    QTest::newRow("no value is unequal")
        << u"edited"_s << u"lvl != 7"_s << u"increment"_s << none << QList<int>{3} << ok << QString()
        << QStringList{u"0,3=11"_s, u"1,3=21"_s, u"2,3=31"_s};
    QTest::newRow("no value is kept") << u"edited"_s << u"1 == 1"_s << u"increment"_s << none << QList<int>{1}
                                      << ok << QString() << QStringList{u"0,1=4"_s, u"2,1=13"_s, u"3,1=6"_s};
}

void TestTableMath::conditional()
{
    QFETCH(QString, table);
    QFETCH(QString, condition);
    QFETCH(QString, operation);
    QFETCH(QVariant, operand);
    QFETCH(QList<int>, targets);
    QFETCH(QString, status);
    QFETCH(QString, message);
    QFETCH(QStringList, changes);

    const MathOutcome outcome =
        apply_conditional_math(fixture(table), {condition, operation, operand_of(operand), targets});
    QCOMPARE(math_status_name(outcome.status), status);
    QCOMPARE(message_text(outcome.message), message);
    // Changes are compared as a list, so their order counts: the expected ones run by row.
    QCOMPARE(change_texts(outcome), changes);
}

void TestTableMath::conditional_debug_lines()
{
    // Target 9 lies outside the table: the first line still lists its index, but gives a name for
    // column 1 alone.
    const MathOutcome matched = apply_conditional_math(
        fixture(u"monsters"_s), {u"primeevil == 1"_s, u"increment"_s, std::nullopt, {1, 9}});
    // The lines are compared character by character, so key order and spacing inside the JSON
    // matter. The first mask counts 0 rows and the coerced one 2, and the examples are pairs of
    // old and new values.
    QCOMPARE(
        matched.debug_lines,
        QStringList({
            uR"(Conditional math invoked: {"condition":"primeevil == 1","operation":"increment","operand":null,)"
            uR"("target_columns_indices":[1,9],"target_columns_names":["lvl"]})"_s,
            uR"(Mask computed: {"dtype":"bool","true_count":0,"total_rows":4})"_s,
            uR"(Coerced mask computed: {"referenced_cols":["primeevil"],"true_count":2})"_s,
            uR"(Applying 'increment' to column {"column_index":1,"column_name":"lvl","selected_non_na":2})"_s,
            uR"(Applied operation stats: {"updated_rows":2,"example_before_after":[[3,4],[12,13]]})"_s,
        }));

    // Backticks let a condition name a column containing a space; no such column exists here, so
    // the condition is invalid.
    const MathOutcome failed =
        apply_conditional_math(fixture(u"monsters"_s), {u"`hit points` == 1"_s, u"add"_s, 2.5, {}});
    QCOMPARE(failed.status, MathStatus::InvalidCondition);
    const MathOutcome unknown_second =
        apply_conditional_math(fixture(u"monsters"_s), {u"`name` == 1 or `x y` == 1"_s, u"add"_s, 2.5, {}});
    QCOMPARE(unknown_second.status, MathStatus::InvalidCondition); // `x y` is no column at all

    // Only the second evaluation knows too little: the first gives no row, the second fails quietly.
    TableData spaced = TableData::from_texts({u"max hp"_s, u"hp"_s}, {{u"1"_s, u"1"_s}});
    const MathOutcome quiet =
        apply_conditional_math(spaced, {u"`max hp` == 1"_s, u"increment"_s, std::nullopt, {1}});
    QCOMPARE(quiet.status, MathStatus::Ok);
    QVERIFY(!quiet.message);
    QVERIFY(quiet.changes.empty());
    // The failed second evaluation is recorded as the third line and the run still ends with
    // status ok, so the debug lines are the one place where the failure shows.
    QCOMPARE(quiet.debug_lines.size(), 5);
    QVERIFY(quiet.debug_lines[2].startsWith(u"Coerced evaluation failed: "_s));
}

void TestTableMath::operand_prompts()
{
    const std::optional<MathPrompt> multiply = math_operand_prompt(u"multiply");
    QVERIFY(multiply);
    QCOMPARE(multiply->title, u"Multiply Column"_s);
    QCOMPARE(multiply->label, u"Enter value to multiply:"_s);
    QCOMPARE(math_operand_prompt(u"subtract")->title, u"Subtract Column"_s);
    // Actions without an operand and unknown actions both return no prompt, so telling them apart
    // takes is_math_action.
    QVERIFY(!math_operand_prompt(u"increment"));
    QVERIFY(!math_operand_prompt(u"modulo"));
    QVERIFY(is_math_action(u"decrement"));
    // Action names are case-sensitive.
    QVERIFY(!is_math_action(u"Divide"));
}

QTEST_GUILESS_MAIN(TestTableMath)
#include "tst_table_math.moc"
