/*
 * Checks the bounded undo and redo lists, the reading of their size limit from a stored setting,
 * the histories kept per document path, and how stored cells move when rows or columns are
 * inserted or deleted. Commands come from one helper that writes the original row into both texts,
 * so an entry can still be recognised after it has changed list or position. A second helper turns
 * a list into one string for comparison. Qt Test calls each function ending in _data first and
 * then runs the slot of the same name once per row.
 */
#include "undo_stack.h"

#include <QtTest>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;
using ordered_json = nlohmann::ordered_json;

// Makes the type known to Qt's meta-type system, through which the "stored" column passes its
// values to QFETCH.
Q_DECLARE_METATYPE(ordered_json)

namespace {

// The texts name the row only: edit(7, 3) gives cell (7,3) with "old 7" and "new 7". The column
// never shows in them.
UndoCommand edit(int row, int col = 0)
{
    return {row, col, u"old %1"_s.arg(row), u"new %1"_s.arg(row)};
}

/** The cells of `entries` in list order, "(row,col)" each, so that a failure shows the whole list. */
QString cells(const QList<UndoCommand> &entries)
{
    QStringList parts;
    for (const UndoCommand &entry : entries)
        parts.append(u"(%1,%2)"_s.arg(entry.row).arg(entry.col));
    // An empty list joins to an empty string, which compares equal to the QString() expected in
    // shift_data.
    return parts.join(u' ');
}

} // namespace

class TestUndoStack : public QObject {
    Q_OBJECT

private slots:
    void default_capacity_keeps_last_ten();
    void new_push_empties_redo();
    void undo_then_redo_round_trip();
    void negative_capacity_keeps_nothing();
    void max_size_from_setting_data();
    void max_size_from_setting();
    void histories_are_per_document();
    void histories_follow_rename_and_remove();
    void shift_data();
    void shift();
};

void TestUndoStack::default_capacity_keeps_last_ten()
{
    UndoStack stack;
    for (int row = 0; row < 12; ++row)
        stack.push(edit(row));
    // Rows 0 to 11 were pushed, so a limit of 10 has dropped the two oldest, rows 0 and 1. The
    // loop below therefore ends at row 2.
    QCOMPARE(stack.undo_stack.size(), 10);

    for (int row = 11; row >= 2; --row) {
        const std::optional<UndoCommand> undone = stack.undo();
        QVERIFY(undone);
        QCOMPARE(*undone, edit(row));
    }
    QVERIFY(!stack.can_undo());
    QCOMPARE(stack.undo(), std::nullopt);
    // Every undone command has moved to the redo list, and the undo that found nothing added
    // nothing.
    QCOMPARE(stack.redo_stack.size(), 10);
}

void TestUndoStack::new_push_empties_redo()
{
    UndoStack stack;
    stack.push(edit(0));
    // Fills the redo list, so that the next push has something to discard.
    stack.undo();
    QVERIFY(stack.can_redo());
    stack.push(edit(1));
    QVERIFY(!stack.can_redo());
    QCOMPARE(stack.redo(), std::nullopt);
    // Row 0 had left the undo list before row 1 was pushed, so it is now in neither list.
    QCOMPARE(cells(stack.undo_stack), u"(1,0)"_s);
}

void TestUndoStack::undo_then_redo_round_trip()
{
    UndoStack stack(3);
    for (int row = 0; row < 3; ++row)
        stack.push(edit(row));
    const QList<UndoCommand> before = stack.undo_stack;

    QCOMPARE(stack.undo(), edit(2));
    QCOMPARE(stack.undo(), edit(1));
    // Undone commands are appended, so the next one to redo stands last: here row 1, then row 2.
    QCOMPARE(cells(stack.redo_stack), u"(2,0) (1,0)"_s);
    QCOMPARE(stack.redo(), edit(1));
    QCOMPARE(stack.redo(), edit(2));
    QCOMPARE(stack.redo(), std::nullopt);
    QCOMPARE(stack.undo_stack, before);
    QVERIFY(stack.redo_stack.isEmpty());

    // Leaves two entries to undo and one to redo, so that clear() has to empty both lists.
    stack.undo();
    stack.clear();
    QVERIFY(!stack.can_undo());
    QVERIFY(!stack.can_redo());
}

void TestUndoStack::negative_capacity_keeps_nothing()
{
    // A negative limit is an accepted value, since undo_max_size_from_setting passes -1 on. Each
    // push must then leave the list empty.
    UndoStack stack(-1);
    stack.push(edit(0));
    stack.push(edit(1));
    QVERIFY(!stack.can_undo());
    QCOMPARE(stack.undo(), std::nullopt);
}

// A number is cut toward zero first, and a result of 0 then gives the default of 10, so 0.9 ends
// at 10 while 2.7 gives 2. Text has to be a whole number, apart from spaces around it: "2.7" as
// text gives 10.
void TestUndoStack::max_size_from_setting_data()
{
    QTest::addColumn<ordered_json>("stored");
    QTest::addColumn<long long>("max_size");

    const auto json = [](const char *text) { return ordered_json::parse(text); };
    QTest::newRow("whole number") << json("10") << 10LL;
    QTest::newRow("larger") << json("25") << 25LL;
    QTest::newRow("zero") << json("0") << 10LL;
    QTest::newRow("minus one keeps nothing") << json("-1") << -1LL;
    QTest::newRow("real cut") << json("2.7") << 2LL;
    QTest::newRow("negative real cut") << json("-2.7") << -2LL;
    QTest::newRow("real below one") << json("0.9") << 10LL;
    QTest::newRow("real with exponent") << json("1e2") << 100LL;
    QTest::newRow("real beyond 64 bits") << json("1e300") << 10LL;
    // JSON has no notation for this value, so it is built directly instead of parsed.
    QTest::newRow("not a number") << ordered_json(std::nan("")) << 10LL;
    // This is 2^64 - 1. A plain conversion to a signed 64-bit number would wrap to -1, which means
    // keeping nothing, so the default is expected instead.
    QTest::newRow("unsigned beyond signed 64 bits") << json("18446744073709551615") << 10LL;
    QTest::newRow("digits") << json(R"("12")") << 12LL;
    QTest::newRow("digits with spaces") << json(R"("  5 ")") << 5LL;
    QTest::newRow("signed digits") << json(R"("+7")") << 7LL;
    QTest::newRow("minus one as text") << json(R"("-1")") << -1LL;
    QTest::newRow("digits beyond 64 bits") << json(R"("99999999999999999999")") << 10LL;
    QTest::newRow("empty text") << json(R"("")") << 10LL;
    QTest::newRow("letters") << json(R"("abc")") << 10LL;
    QTest::newRow("real as text") << json(R"("2.7")") << 10LL;
    QTest::newRow("digits then letters") << json(R"("12px")") << 10LL;
    QTest::newRow("sign only") << json(R"("-")") << 10LL;
    QTest::newRow("null") << ordered_json() << 10LL;
    // A truth value counts as 1 or 0, the same reading every size setting gets.
    QTest::newRow("true") << json("true") << 1LL;
    QTest::newRow("false") << json("false") << 10LL;
    QTest::newRow("list") << json("[5]") << 10LL;
    QTest::newRow("object") << json(R"({"size": 5})") << 10LL;
}

void TestUndoStack::max_size_from_setting()
{
    QFETCH(ordered_json, stored);
    QFETCH(long long, max_size);
    QCOMPARE(undo_max_size_from_setting(stored), max_size);
}

void TestUndoStack::histories_are_per_document()
{
    UndoHistories histories(2);
    UndoStack &levels = histories.history_for(u"/data/Levels.txt"_s);
    UndoStack &items = histories.history_for(u"/data/Items.txt"_s);
    // Creating many more histories must not move the ones handed out earlier.
    for (int i = 0; i < 100; ++i)
        histories.history_for(u"/data/Other%1.txt"_s.arg(i));

    for (int row = 0; row < 3; ++row)
        levels.push(edit(row));
    items.push(edit(7, 3));

    // The limit of 2 has dropped row 0. Looking the path up again must reach the same stack that
    // `levels` refers to.
    QCOMPARE(cells(histories.history_for(u"/data/Levels.txt"_s).undo_stack), u"(1,0) (2,0)"_s);
    QCOMPARE(histories.history_for(u"/data/Items.txt"_s).undo(), edit(7, 3));
    QVERIFY(!items.can_undo());
    QCOMPARE(levels.undo(), edit(2));
    QCOMPARE(histories.history_for(u"/data/Other5.txt"_s).undo(), std::nullopt);
}

void TestUndoStack::histories_follow_rename_and_remove()
{
    UndoHistories histories;
    histories.set_max_size(3);
    UndoStack &levels = histories.history_for(u"/data/Levels.txt"_s);
    levels.push(edit(1));
    histories.history_for(u"/data/Copy.txt"_s).push(edit(9));

    // Save As onto another open file: the saved document's history wins.
    histories.rename(u"/data/Levels.txt"_s, u"/data/Copy.txt"_s);
    QVERIFY(!histories.contains(u"/data/Levels.txt"_s));
    // Comparing addresses shows that renaming keeps the stack object itself, so references handed
    // out earlier stay usable under the new path.
    QCOMPARE(&histories.history_for(u"/data/Copy.txt"_s), &levels);
    QCOMPARE(cells(levels.undo_stack), u"(1,0)"_s);
    QCOMPARE(levels.max_size, 3);

    // A document never edited has no history, and after Save As neither has its new path.
    histories.rename(u"/data/Never.txt"_s, u"/data/Copy.txt"_s);
    // The history that `levels` refers to is dropped by this rename, so the reference must not be
    // used from here on.
    QVERIFY(!histories.contains(u"/data/Copy.txt"_s));

    histories.history_for(u"/data/Items.txt"_s).push(edit(2));
    histories.remove(u"/data/Items.txt"_s);
    QVERIFY(!histories.history_for(u"/data/Items.txt"_s).can_undo());
}

// A positive count inserts before `first`, a negative one deletes that many positions starting at
// `first`.
void TestUndoStack::shift_data()
{
    QTest::addColumn<bool>("rows");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("undo_cells");
    QTest::addColumn<QString>("redo_cells");

    // The history before each row: undo list (0,0) (1,1) (2,2), redo list (4,4) (3,3).
    QTest::newRow("insert rows above all") << true << 0 << 2 << u"(2,0) (3,1) (4,2)"_s << u"(6,4) (5,3)"_s;
    QTest::newRow("insert rows in between") << true << 2 << 1 << u"(0,0) (1,1) (3,2)"_s << u"(5,4) (4,3)"_s;
    QTest::newRow("insert rows below all") << true << 5 << 3 << u"(0,0) (1,1) (2,2)"_s << u"(4,4) (3,3)"_s;
    QTest::newRow("delete one row") << true << 1 << -1 << u"(0,0) (1,2)"_s << u"(3,4) (2,3)"_s;
    // Rows 2 and 3 go, taking (2,2) from the undo list and (3,3) from the redo list. Row 4 moves
    // up to 2.
    QTest::newRow("delete rows across lists") << true << 2 << -2 << u"(0,0) (1,1)"_s << u"(2,4)"_s;
    QTest::newRow("delete all rows") << true << 0 << -5 << QString() << QString();
    QTest::newRow("nothing") << true << 1 << 0 << u"(0,0) (1,1) (2,2)"_s << u"(4,4) (3,3)"_s;
    QTest::newRow("insert columns") << false << 1 << 2 << u"(0,0) (1,3) (2,4)"_s << u"(4,6) (3,5)"_s;
    QTest::newRow("delete columns") << false << 0 << -2 << u"(2,0)"_s << u"(4,2) (3,1)"_s;
    QTest::newRow("delete columns below all")
        << false << 5 << -1 << u"(0,0) (1,1) (2,2)"_s << u"(4,4) (3,3)"_s;
    // Row 2 plus the largest int does not fit an int, so entries from row 2 on are dropped. Rows 0
    // and 1 lie before the insertion and stay.
    QTest::newRow("insert beyond the largest position")
        << true << 2 << std::numeric_limits<int>::max() << u"(0,0) (1,1)"_s << QString();
}

// Only one coordinate shifts, so the other still holds the number used in edit(i, i). The final
// loop uses it to find the text each entry must have kept.
void TestUndoStack::shift()
{
    QFETCH(bool, rows);
    QFETCH(int, first);
    QFETCH(int, count);
    QFETCH(QString, undo_cells);
    QFETCH(QString, redo_cells);

    UndoStack stack;
    for (int i = 0; i < 5; ++i)
        stack.push(edit(i, i));
    stack.undo();
    stack.undo();

    if (rows)
        stack.shift_rows(first, count);
    else
        stack.shift_columns(first, count);
    QCOMPARE(cells(stack.undo_stack), undo_cells);
    QCOMPARE(cells(stack.redo_stack), redo_cells);
    // Moving an entry keeps its texts.
    for (const UndoCommand &entry : stack.undo_stack)
        QCOMPARE(entry.old_value, u"old %1"_s.arg(rows ? entry.col : entry.row));
}

// Runs the slots under a QCoreApplication, without a GUI. The moc include below is needed because
// the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestUndoStack)
#include "tst_undo_stack.moc"
