// Comparing two tables read from file bytes, and the cells an unedited save rewrites.

#include "file_parser.h"
#include "table_diff.h"
#include "test_support.h"

#include <QtTest>

using namespace Qt::StringLiterals;

// Each comparison is reduced to short text lines by described, and the data rows hold those lines
// as the expected result, so the order of the records is checked as well as their content.
class TestTableDiff : public QObject {
    Q_OBJECT
private slots:
    void compares_data();
    void compares();
    void repeated_column_names_pair_in_order();
    void cells_that_are_no_texts();
    void missing_key_column_data();
    void missing_key_column();
    void rewritten_cells_data();
    void rewritten_cells();
    void notice_data();
    void notice();
};

namespace {

// The texts compared: the fields as the file holds them, or the texts the editor shows for them.
TableData texts(const QByteArray &bytes, bool normalized)
{
    // With normalized set, fields are read as values and turned back into shown texts, so 01
    // becomes 1; otherwise they stay as the file spells them.
    const ParseResult read =
        parse_table_bytes(bytes, nullptr, normalized ? ReadCells::Values : ReadCells::FileTexts);
    // The helper returns a table, so it cannot use QVERIFY, which leaves the function without a
    // value on failure. An unreadable fixture ends the whole test program instead.
    if (!read.table)
        qFatal("fixture does not read: %s", qPrintable(read.error));
    return normalized ? cell_text_table(read.table->table) : read.table->table;
}

// Without a key there is no note, while an empty key gives " []", so the two stay apart in the
// expected lines.
QString key_note(const std::optional<QString> &key)
{
    return key ? u" [%1]"_s.arg(*key) : QString();
}

// One short line per record, so that a failure shows every field of every record.
QStringList described(const TableDifferences &differences)
{
    // Columns come first, then cells, then rows; within each group the order is the one the
    // comparison returned. Expected lists have to follow this.
    QStringList lines;
    for (const ColumnChange &c : differences.columns) {
        const char *kind = c.kind == ColumnChange::Removed ? "removed"
                           : c.kind == ColumnChange::Added ? "added"
                                                           : "moved";
        lines.append(
            u"%1 column %2 %3>%4"_s.arg(QLatin1StringView(kind), c.name).arg(c.old_column).arg(c.new_column));
    }
    for (const CellDifference &c : differences.cells) {
        // The column name and both texts go in through one arg call at the end, so a percent sign
        // and digit inside a cell are not taken for a placeholder. Appending the key afterwards
        // has the same effect.
        lines.append(
            u"cell %1>%2 %3: %4 > %5"_s.arg(c.old_row).arg(c.new_row).arg(c.column, c.old_text, c.new_text) +
            key_note(c.key));
    }
    for (const RowChange &r : differences.rows) {
        lines.append((r.kind == RowChange::Removed ? u"removed row %1"_s : u"added row %1"_s).arg(r.row) +
                     key_note(r.key));
    }
    return lines;
}

// Each name occurs once, so the name column can serve as a key without repeats. Imp, Rat and Ogre
// are rows 0, 1 and 2.
const QByteArray kMonsters("name\tlvl\tMinDam\r\nImp\t3\t5\r\nRat\t7\t1\r\nOgre\t12\t20\r\n");

} // namespace

void TestTableDiff::compares_data()
{
    QTest::addColumn<QByteArray>("old_bytes");
    QTest::addColumn<QByteArray>("new_bytes");
    QTest::addColumn<QString>("key"); // empty: rows by position
    QTest::addColumn<bool>("normalized");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("same") << kMonsters << kMonsters << QString() << false << QStringList{};
    QTest::newRow("same, other line ends and blank lines")
        << kMonsters << QByteArray("\nname\tlvl\tMinDam\nImp\t3\t5\n\nRat\t7\t1\nOgre\t12\t20") << QString()
        << false << QStringList{};
    QTest::newRow("one cell") << kMonsters
                              << QByteArray("name\tlvl\tMinDam\r\nImp\t3\t5\r\nRat\t7\t1\r\nOgre\t12\t21\r\n")
                              << QString() << false << QStringList{u"cell 2>2 MinDam: 20 > 21"_s};
    QTest::newRow("spaces count") << QByteArray("a\r\nx\r\n") << QByteArray("a\r\nx \r\n") << QString()
                                  << false << QStringList{u"cell 0>0 a: x > x "_s};
    // MinDam shifts from index 2 to 3 but keeps its order among the shared columns, so it does not
    // count as moved. The -1 marks the side on which a column does not exist.
    QTest::newRow("added column")
        << kMonsters
        << QByteArray("name\tlvl\tSpeed\tMinDam\r\nImp\t3\t1\t5\r\nRat\t7\t2\t1\r\nOgre\t12\t3\t20\r\n")
        << QString() << false << QStringList{u"added column Speed -1>2"_s};
    QTest::newRow("column added in front moves nothing")
        << kMonsters
        << QByteArray("id\tname\tlvl\tMinDam\r\n1\tImp\t3\t5\r\n2\tRat\t7\t1\r\n3\tOgre\t12\t20\r\n")
        << QString() << false << QStringList{u"added column id -1>0"_s};
    QTest::newRow("removed column") << kMonsters
                                    << QByteArray("name\tMinDam\r\nImp\t5\r\nRat\t1\r\nOgre\t20\r\n")
                                    << QString() << false << QStringList{u"removed column lvl 1>-1"_s};
    // lvl and MinDam swap places, yet one move is reported, for MinDam. Cells pair by column name,
    // so 12 in old column 1 meets 13 in new column 2.
    QTest::newRow("moved column, its cells still compared")
        << kMonsters << QByteArray("name\tMinDam\tlvl\r\nImp\t5\t3\r\nRat\t1\t7\r\nOgre\t20\t13\r\n")
        << QString() << false << QStringList{u"moved column MinDam 2>1"_s, u"cell 2>2 lvl: 12 > 13"_s};
    // b, c and d each shift one place left but keep their order, so the move of a alone accounts
    // for the change.
    QTest::newRow("first column moved to the end")
        << QByteArray("a\tb\tc\td\r\n1\t2\t3\t4\r\n") << QByteArray("b\tc\td\ta\r\n2\t3\t4\t1\r\n")
        << QString() << false << QStringList{u"moved column a 0>3"_s};
    // The removed column comes first, then moved and added ones by new position: d at 0, e at 2, a
    // at 3. Of the shared columns, b is the one counted as staying.
    QTest::newRow("columns removed, added and moved")
        << QByteArray("a\tb\tc\td\r\n1\t2\t3\t4\r\n") << QByteArray("d\tb\te\ta\r\n4\t2\t5\t1\r\n")
        << QString() << false
        << QStringList{u"removed column c 2>-1"_s, u"moved column d 3>0"_s, u"added column e -1>2"_s,
                       u"moved column a 0>3"_s};
    QTest::newRow("rows by position, rows added")
        << kMonsters << kMonsters + "Bat\t1\t1\r\nWolf\t5\t4\r\n"
        << QString() << false << QStringList{u"added row 3"_s, u"added row 4"_s};
    // By position the old Rat row meets the new Ogre row, so three cells differ and the last old
    // row counts as removed. The next case compares the same bytes by key and gets a single
    // record.
    QTest::newRow("rows by position, a row removed in the middle")
        << kMonsters << QByteArray("name\tlvl\tMinDam\r\nImp\t3\t5\r\nOgre\t12\t20\r\n") << QString() << false
        << QStringList{u"cell 1>1 name: Rat > Ogre"_s, u"cell 1>1 lvl: 7 > 12"_s,
                       u"cell 1>1 MinDam: 1 > 20"_s, u"removed row 2"_s};
    QTest::newRow("keyed, a row removed in the middle")
        << kMonsters << QByteArray("name\tlvl\tMinDam\r\nImp\t3\t5\r\nOgre\t12\t20\r\n") << u"name"_s << false
        << QStringList{u"removed row 1 [Rat]"_s};
    // Ogre pairs old row 2 with new row 0, and Imp old row 0 with new row 1. A changed position
    // alone gives no record, so Imp is not listed.
    QTest::newRow("keyed rows added, removed, changed and reordered")
        << kMonsters << QByteArray("name\tlvl\tMinDam\r\nOgre\t13\t20\r\nImp\t3\t5\r\nBat\t1\t1\r\n")
        << u"name"_s << false
        << QStringList{u"cell 2>0 lvl: 12 > 13 [Ogre]"_s, u"removed row 1 [Rat]"_s, u"added row 2 [Bat]"_s};
    // Old rows 0 and 1 pair with new rows 1 and 2: the first pair is equal, the second differs as
    // 2 against 9. The third a, in new row 3, has no partner left and counts as added.
    QTest::newRow("keyed, repeated keys pair in file order")
        << QByteArray("id\tv\r\na\t1\r\na\t2\r\nb\t3\r\n")
        << QByteArray("id\tv\r\nb\t3\r\na\t1\r\na\t9\r\na\t4\r\n") << u"id"_s << false
        << QStringList{u"cell 1>2 v: 2 > 9 [a]"_s, u"added row 3 [a]"_s};
    QTest::newRow("keyed, the empty key is a key")
        << QByteArray("id\tv\r\n\t1\r\nx\t2\r\n") << QByteArray("id\tv\r\nx\t2\r\n\t5\r\n") << u"id"_s
        << false << QStringList{u"cell 0>1 v: 1 > 5 []"_s};
    QTest::newRow("keyed, key column moved")
        << kMonsters << QByteArray("lvl\tMinDam\tname\r\n3\t5\tImp\r\n7\t1\tRat\r\n12\t20\tOgre\r\n")
        << u"name"_s << false << QStringList{u"moved column name 0>2"_s};
    // As file texts, 01 and 1 are different keys, so the row is removed and added. The next case
    // reads the same bytes as shown texts, where both keys are 1 and pair.
    QTest::newRow("keyed by raw text")
        << QByteArray("id\tv\r\n01\ta\r\n") << QByteArray("id\tv\r\n1\ta\r\n") << u"id"_s << false
        << QStringList{u"removed row 0 [01]"_s, u"added row 0 [1]"_s};
    QTest::newRow("keyed by shown text")
        << QByteArray("id\tv\r\n01\ta\r\n") << QByteArray("id\tv\r\n1\ta\r\n") << u"id"_s << true
        << QStringList{};

    // Apart from 2 and abc, each field is spelled in a form that changes when shown: leading zero,
    // plus sign, padding spaces, exponent, truth word, or underscore between digits.
    const QByteArray file(
        "id\tlvl\tratio\tflag\tname\r\n01\t+5\t2.0\tTRUE\t1_0\r\n2\t 7 \t1e3\tfalse\tabc\r\n");
    const QByteArray saved("id\tlvl\tratio\tflag\tname\r\n1\t5\t2\t1\t10\r\n2\t7\t1000\t0\tabc\r\n");
    QTest::newRow("normalised save, texts")
        << file << saved << QString() << false
        << QStringList{u"cell 0>0 id: 01 > 1"_s,        u"cell 0>0 lvl: +5 > 5"_s,
                       u"cell 0>0 ratio: 2.0 > 2"_s,    u"cell 0>0 flag: TRUE > 1"_s,
                       u"cell 0>0 name: 1_0 > 10"_s,    u"cell 1>1 lvl:  7  > 7"_s,
                       u"cell 1>1 ratio: 1e3 > 1000"_s, u"cell 1>1 flag: false > 0"_s};
    QTest::newRow("normalised save, shown texts") << file << saved << QString() << true << QStringList{};
    // The old side reads 7 although the file pads it with spaces, so the real edit is the one
    // record left.
    QTest::newRow("normalised save with an edit, shown texts")
        << file << QByteArray("id\tlvl\tratio\tflag\tname\r\n1\t5\t2\t1\t10\r\n2\t8\t1000\t0\tabc\r\n")
        << QString() << true << QStringList{u"cell 1>1 lvl: 7 > 8"_s};

    // The same texts in windows-1252 and in UTF-8 (which "Ł" forces) are equal; a changed one is not.
    QTest::newRow("non-ASCII texts across encodings")
        << QByteArray("n\xE4me\tv\r\n\xC6gir\tx\r\nL\tx\r\n")
        << QByteArray("n\xC3\xA4me\tv\r\n\xC3\x86gir\tx\r\n\xC5\x81\tx\r\n") << QString() << false
        << QStringList{u"cell 1>1 n\u00E4me: L > \u0141"_s};
}

void TestTableDiff::compares()
{
    QFETCH(QByteArray, old_bytes);
    QFETCH(QByteArray, new_bytes);
    QFETCH(QString, key);
    QFETCH(bool, normalized);
    QFETCH(QStringList, expected);

    const TableData old_texts = texts(old_bytes, normalized);
    const TableData new_texts = texts(new_bytes, normalized);
    // An empty key in the test data means pairing by position. That is unrelated to an empty value
    // inside the key column, which is a key like any other.
    const std::optional<QString> key_column = key.isEmpty() ? std::nullopt : std::optional(key);
    const DiffResult result = compare_tables(old_texts, new_texts, key_column);
    QVERIFY2(result.differences, qPrintable(result.error));
    QCOMPARE(described(*result.differences), expected);
    QCOMPARE(result.differences->empty(), expected.isEmpty());

    // Comparing the other way round swaps every record.
    const DiffResult back = compare_tables(new_texts, old_texts, key_column);
    QVERIFY(back.differences);
    // The group sizes are compared, not the records, because those change sides: a removed row
    // comes back as an added one, and 12 > 13 as 13 > 12.
    QCOMPARE(back.differences->columns.size(), result.differences->columns.size());
    QCOMPARE(back.differences->cells.size(), result.differences->cells.size());
    QCOMPARE(back.differences->rows.size(), result.differences->rows.size());
}

// Tables built in the editor can repeat a column name: the first of a name pairs with the first.
void TestTableDiff::repeated_column_names_pair_in_order()
{
    const TableData old_table = TableData::from_texts({u"a"_s, u"x"_s, u"x"_s}, {{u"1"_s, u"2"_s, u"3"_s}});
    const TableData new_table = TableData::from_texts({u"a"_s, u"x"_s, u"y"_s, u"x"_s, u"x"_s},
                                                      {{u"1"_s, u"2"_s, u"9"_s, u"4"_s, u"5"_s}});
    // The first x pairs at index 1 on both sides, the second pairs old index 2 with new index 3,
    // so 3 meets 4. The third, at new index 4, has no partner and counts as added.
    const DiffResult result = compare_tables(old_table, new_table);
    QVERIFY(result.differences);
    QCOMPARE(described(*result.differences),
             (QStringList{u"added column y -1>2"_s, u"added column x -1>4"_s, u"cell 0>0 x: 3 > 4"_s}));
}

// No value compares as the empty text, any other value as the text the grid shows for it.
void TestTableDiff::cells_that_are_no_texts()
{
    TableData old_table = TableData::from_texts({u"a"_s, u"b"_s, u"c"_s}, {{QString(), u"1.5"_s, u"01"_s}});
    old_table.set_cell(0, 0, Missing{});
    TableData new_table =
        TableData::from_texts({u"a"_s, u"b"_s, u"c"_s}, {{QString(), QString(), QString()}});
    // The number 1.5 equals the old text 1.5, and Missing in column a equals the empty text. In
    // column c the number shows as 1, which differs from the old text 01.
    new_table.set_cell(0, 1, 1.5);
    new_table.set_cell(0, 2, qint64(1));
    const DiffResult result = compare_tables(old_table, new_table);
    QVERIFY(result.differences);
    QCOMPARE(described(*result.differences), QStringList{u"cell 0>0 c: 01 > 1"_s});
}

void TestTableDiff::missing_key_column_data()
{
    QTest::addColumn<QByteArray>("old_bytes");
    QTest::addColumn<QByteArray>("new_bytes");
    QTest::addColumn<QString>("error");
    QTest::newRow("not in old") << QByteArray("id\tv\r\n") << QByteArray("name\tv\r\n")
                                << u"the old table has no column \"name\""_s;
    QTest::newRow("not in new") << QByteArray("name\tv\r\n") << QByteArray("id\tv\r\n")
                                << u"the new table has no column \"name\""_s;
    // When both tables lack the column, the error names the old one.
    QTest::newRow("in neither") << QByteArray("v\r\n") << QByteArray("v\r\n")
                                << u"the old table has no column \"name\""_s;
}

void TestTableDiff::missing_key_column()
{
    QFETCH(QByteArray, old_bytes);
    QFETCH(QByteArray, new_bytes);
    QFETCH(QString, error);
    const DiffResult result = compare_tables(texts(old_bytes, false), texts(new_bytes, false), u"name"_s);
    // A key column absent from either side yields no result at all, not a fallback to pairing by
    // position.
    QVERIFY(!result.differences);
    QCOMPARE(result.error, error);
}

void TestTableDiff::rewritten_cells_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("plain file") << kMonsters << QStringList{};
    QTest::newRow("numbers in their plain form")
        << QByteArray("id\tlvl\tratio\tflag\tname\r\n01\t+5\t2.0\tTRUE\t1_0\r\n2\t 7 \t1e3\tfalse\tabc\r\n")
        << QStringList{u"cell 0>0 id: 01 > 1"_s,        u"cell 0>0 lvl: +5 > 5"_s,
                       u"cell 0>0 ratio: 2.0 > 2"_s,    u"cell 0>0 flag: TRUE > 1"_s,
                       u"cell 0>0 name: 1_0 > 10"_s,    u"cell 1>1 lvl:  7  > 7"_s,
                       u"cell 1>1 ratio: 1e3 > 1000"_s, u"cell 1>1 flag: false > 0"_s};
    // The text abc makes this a text column, where 1.50 stays as written. The whole value 2.0 is
    // still shortened to 2, so row 2 is the one record.
    QTest::newRow("a text column keeps its reals")
        << QByteArray("v\r\n1.50\r\nabc\r\n2.0\r\n") << QStringList{u"cell 2>2 v: 2.0 > 2"_s};
    // The line holding just 1 is padded with empty fields, which are shown as empty too, and the
    // blank line makes no row.
    QTest::newRow("short lines, blank lines and line ends change no cell")
        << QByteArray("a\tb\tc\n\n1\n\t\tx\r\n") << QStringList{};
    QTest::newRow("non-ASCII texts") << QByteArray("n\xC3\xA4me\r\n\xC5\x81\r\n07\r\n")
                                     << QStringList{u"cell 1>1 n\u00E4me: 07 > 7"_s};
}

void TestTableDiff::rewritten_cells()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, expected);
    const ParseResult read = parse_table_bytes(bytes, nullptr, ReadCells::ValuesAndFileTexts);
    QVERIFY(read.table && read.table->file_texts);
    const TableData &values = read.table->table;
    const TableData &file_texts = *read.table->file_texts;

    // The leading :: is needed, because inside this class the slot of the same name hides the free
    // function.
    const std::vector<CellDifference> changes = ::rewritten_cells(file_texts, values);
    QCOMPARE(described({{}, changes, {}}), expected);
    QCOMPARE(rewritten_cell_count(file_texts, values), qsizetype(expected.size()));
    // A read that counts them without keeping the texts counts the same, over the same values.
    const ParseResult counted = parse_table_bytes(bytes, nullptr, ReadCells::ValuesCountingRewrites);
    QVERIFY(counted.table && !counted.table->file_texts);
    // An absent count becomes -1, which no list size can equal, so a read that skipped counting
    // fails even where nothing is rewritten.
    QCOMPARE(counted.table->rewritten_cells.value_or(-1), qsizetype(expected.size()));
    QCOMPARE(counted.table->table, values);
    // They are exactly the differences between the file and its unedited save.
    const DiffResult saved = compare_tables(file_texts, cell_text_table(values));
    QVERIFY(saved.differences);
    QVERIFY(saved.differences->columns.empty() && saved.differences->rows.empty());
    // Vector equality covers order too, so both functions have to list the cells in the same
    // sequence.
    QCOMPARE(saved.differences->cells, changes);
}

void TestTableDiff::notice_data()
{
    QTest::addColumn<qsizetype>("count");
    QTest::addColumn<QString>("grouped");
    QTest::addColumn<QString>("notice");
    const QString tail = u" (numbers in their plain form) — File > Review Changes"_s;
    // Zero still formats as 0, but the notice is empty, so there is nothing to show.
    QTest::newRow("none") << qsizetype(0) << u"0"_s << QString();
    QTest::newRow("one") << qsizetype(1) << u"1"_s << u"Saving will rewrite 1 cell"_s + tail;
    QTest::newRow("three digits") << qsizetype(999) << u"999"_s << u"Saving will rewrite 999 cells"_s + tail;
    QTest::newRow("four digits") << qsizetype(1234) << u"1,234"_s
                                 << u"Saving will rewrite 1,234 cells"_s + tail;
    // A digit count divisible by three gets no leading comma: 100,000, as with 999 above.
    QTest::newRow("six digits") << qsizetype(100000) << u"100,000"_s
                                << u"Saving will rewrite 100,000 cells"_s + tail;
    QTest::newRow("ten million") << qsizetype(10000000) << u"10,000,000"_s
                                 << u"Saving will rewrite 10,000,000 cells"_s + tail;
}

void TestTableDiff::notice()
{
    QFETCH(qsizetype, count);
    QFETCH(QString, grouped);
    QFETCH(QString, notice);
    QCOMPARE(thousands_separated(count), grouped);
    QCOMPARE(rewrite_notice(count), notice);
}

QTEST_GUILESS_MAIN(TestTableDiff)
#include "tst_table_diff.moc"
