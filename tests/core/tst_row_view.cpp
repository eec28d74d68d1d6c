// The rows a filtered and sorted view of a table shows, in view order, or the warning that refuses it.

#include "file_parser.h"
#include "row_view.h"

#include <QtTest>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

// Checks view_rows by naming the table rows it must return, in order, or the warning it must give
// instead. Each data row names a table, a filter, its sort keys and the expected outcome as one
// string; the test builds the table with fixture, turns the key texts into SortKey values and
// compares the text made by shown. Row numbers count from 0 in the table's own order, so the
// digits in an expected string can be checked by hand against the fixture. Sorting by column index
// is tested apart, against the same sort by name.
class TestRowView : public QObject {
    Q_OBJECT
private slots:
    // Qt Test pairs this with rows() through the _data suffix and runs rows() once for each row
    // added here.
    void rows_data();
    void rows();
    void sort_key_by_index();
};

namespace {

// As read from a file: name texts; lvl whole (with ties); primeevil and hp texts (each has an empty
// cell), hp also with a text that is no number; ratio real; big whole beyond 2^53; ubig unsigned
// 64-bit; flag truth values.
const char kMonsters[] = "name\tlvl\tprimeevil\thp\tratio\tbig\tubig\tflag\r\n"
                         "Imp\t3\t1\t9\t0.5\t9007199254740993\t18446744073709551615\tTrue\r\n"
                         "Rat\t7\t\t10\t2.5\t9007199254740992\t0\tFalse\r\n"
                         "Ogre\t12\t1\t2\t3.5\t9007199254740994\t9223372036854775808\ttrue\r\n"
                         "Bat\t5\t0\t\t-2.5\t-9223372036854775808\t18446744073709551614\tFALSE\r\n"
                         "Elf\t7\t1\t10\t0.25\t9007199254740993\t9223372036854775807\tTrue\r\n"
                         "Orc\t5\t0\tx\t2.5\t1\t1\tfalse\r\n";

// Cells as edits leave them: kinds mixed in one column, and whole numbers beside reals that a double
// cannot tell apart from them.
TableData mixed()
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<CellValue> kinds = {
        qint64(5), u"b"_s,    Missing(), true, 2.5, u""_s, u"A"_s, std::numeric_limits<quint64>::max(),
        nan,       qint64(-1)};
    // As doubles, 9007199254740993 rounds to 9007199254740992, so row 0 would tie with rows 1 and
    // 3. Compared exactly, rows 1 and 3 are equal and row 0 falls between them and row 2.
    const std::vector<CellValue> exact = {qint64(9007199254740993), 9007199254740992.0, 9007199254740994.0,
                                          qint64(9007199254740992)};
    std::vector<CellValue> cells;
    for (size_t row = 0; row < kinds.size(); ++row) {
        // TableData takes the cells row by row, so each pass adds one cell for each column. The
        // exact column has four values; the rows after them are filled with Missing to keep the
        // cells aligned.
        cells.push_back(kinds[row]);
        cells.push_back(row < exact.size() ? exact[row] : CellValue(Missing()));
    }
    return TableData({u"kinds"_s, u"exact"_s}, std::move(cells));
}

TableData fixture(const QString &name)
{
    if (name == u"monsters")
        return parse_table_bytes(QByteArray(kMonsters)).table->table;
    if (name == u"mixed")
        return mixed();
    if (name == u"glyphs") // U+1F600 is a surrogate pair; U+FF21 a single unit above them
        return TableData::from_texts({u"glyph"_s}, {{u"é"_s},
                                                    {u"z"_s},
                                                    {u"Z"_s},
                                                    {u"ä"_s},
                                                    {u"\U0001F600"_s},
                                                    {u"\uFF21"_s},
                                                    {u"abc"_s},
                                                    {u"ab"_s}});
    // Row 3 differs at the eighth unit already, where Z comes before h. The other rows can be told
    // apart only by what follows the eighth, or by ending there.
    if (name == u"long texts") // alike in their first eight units
        return TableData::from_texts({u"text"_s}, {{u"abcdefghij"_s},
                                                   {u"abcdefgh"_s},
                                                   {u"abcdefghi"_s},
                                                   {u"abcdefgZ"_s},
                                                   {u"abcdefgh\U0001F600"_s},
                                                   {u"abcdefgh\uFF21"_s}});
    // A name matched by none of the branches above ends here, which is how "header only" gets a
    // table with two columns and no rows.
    return parse_table_bytes(QByteArray("name\tlvl\r\n")).table->table;
}

// "lvl" or "lvl:desc".
std::vector<SortKey> sort_keys(const QStringList &texts)
{
    std::vector<SortKey> keys;
    for (const QString &text : texts) {
        const bool descending = text.endsWith(u":desc"_s);
        // The five characters dropped are ":desc", so "lvl:desc" becomes the column lvl,
        // descending. The order of the texts is kept, because the first key decides and later ones
        // break its ties.
        keys.push_back({descending ? text.chopped(5) : text, descending});
    }
    return keys;
}

// The rows separated by spaces, or the warning as "title: text".
QString shown(const RowViewResult &result)
{
    // A warning takes the place of the rows. A view without rows and without a warning gives an
    // empty string, which is what the cases matching nothing expect.
    if (result.message)
        return result.message->title + u": "_s + result.message->text;
    QStringList rows;
    for (const qsizetype row : result.rows)
        rows << QString::number(row);
    return rows.join(u' ');
}

} // namespace

void TestRowView::rows_data()
{
    // The column names and types must match the QFETCH lines in rows().
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("sort");
    QTest::addColumn<QString>("expected");

    const QString monsters = u"monsters"_s;
    const QStringList unsorted;
    const QString all = u"0 1 2 3 4 5"_s;

    // Filters: the condition language, first over the stored kinds, then over numbers.
    QTest::newRow("blank filter") << monsters << u"  "_s << unsorted << all;
    QTest::newRow("first evaluation") << monsters << u"lvl > 5 and lvl < 12"_s << unsorted << u"1 4"_s;
    // The cells hold texts, so comparing them with the number 1 matches nothing at first. Read as
    // numbers, rows 0, 2 and 4 hold 1.
    QTest::newRow("texts compared as numbers the second time")
        << monsters << u"primeevil == 1"_s << unsorted << u"0 2 4"_s;
    // A text differs from the number 1, so the first evaluation already matches every row. A
    // second one over numbers would have dropped rows 0, 2 and 4.
    QTest::newRow("a first evaluation matching rows is final")
        << monsters << u"primeevil != 1"_s << unsorted << all;
    QTest::newRow("texts and reals") << monsters << u"name == 'Elf' | ratio < 0"_s << unsorted << u"3 4"_s;
    // Row 1 holds 9007199254740992, which would match too if both sides were turned into doubles.
    QTest::newRow("whole numbers beyond 2^53 exactly")
        << monsters << u"big == 9007199254740993"_s << unsorted << u"0 4"_s;
    QTest::newRow("truth values as 1 and 0") << monsters << u"flag == 1"_s << unsorted << u"0 2 4"_s;
    QTest::newRow("no row matching") << monsters << u"lvl > 100"_s << unsorted << QString();
    // The blanks around the condition are gone in the warning. The cell x in row 5 keeps the
    // column from being ordered as numbers.
    QTest::newRow("ordering a text column") << monsters << u" hp > 5  "_s << unsorted
                                            << u"Invalid Condition: Could not evaluate condition: hp > 5"_s;
    QTest::newRow("unknown column") << monsters << u"level > 1"_s << unsorted
                                    << u"Invalid Condition: Could not evaluate condition: level > 1"_s;
    // The sort key is valid here, so the warning must come from the filter.
    QTest::newRow("malformed") << monsters << u"lvl >"_s << QStringList{u"lvl"_s}
                               << u"Invalid Condition: Could not evaluate condition: lvl >"_s;
    QTest::newRow("not boolean") << monsters << u"lvl * 2"_s << unsorted
                                 << u"Invalid Condition: Condition did not produce a boolean mask."_s;
    QTest::newRow("invalid on a table without rows")
        << u"header only"_s << u"lvl >"_s << unsorted
        << u"Invalid Condition: Could not evaluate condition: lvl >"_s;
    QTest::newRow("table without rows")
        << u"header only"_s << u"lvl > 1"_s << QStringList{u"name"_s} << QString();
    QTest::newRow("texts by code point in conditions")
        << u"glyphs"_s << u"glyph > '\uFF21'"_s << unsorted << u"4"_s;

    // Sorting: by value, missing last both ways, equal keys in file order.
    QTest::newRow("whole, ties in file order")
        << monsters << QString() << QStringList{u"lvl"_s} << u"0 3 5 1 4 2"_s;
    // This is not the ascending result reversed: rows 1 and 4 both hold 7 and stay in file order,
    // where a reversal would give 4 before 1.
    QTest::newRow("whole descending, ties in file order")
        << monsters << QString() << QStringList{u"lvl:desc"_s} << u"2 1 4 3 5 0"_s;
    QTest::newRow("real") << monsters << QString() << QStringList{u"ratio"_s} << u"3 4 0 1 5 2"_s;
    QTest::newRow("whole beyond 2^53") << monsters << QString() << QStringList{u"big"_s} << u"3 5 1 0 4 2"_s;
    // As doubles, rows 2 and 4 would tie at 2^63 and rows 0 and 3 at 2^64, and file order would
    // then swap both pairs.
    QTest::newRow("unsigned 64-bit") << monsters << QString() << QStringList{u"ubig"_s} << u"1 5 4 2 3 0"_s;
    QTest::newRow("unsigned 64-bit descending")
        << monsters << QString() << QStringList{u"ubig:desc"_s} << u"0 3 2 4 5 1"_s;
    QTest::newRow("truth values") << monsters << QString() << QStringList{u"flag"_s} << u"1 3 5 0 2 4"_s;
    QTest::newRow("texts read as numbers, missing last")
        << monsters << QString() << QStringList{u"primeevil"_s} << u"3 5 0 2 4 1"_s;
    QTest::newRow("texts read as numbers, missing last descending")
        << monsters << QString() << QStringList{u"primeevil:desc"_s} << u"0 2 4 3 5 1"_s;
    // The numbers go by value, so 2 comes before 9 and 10, and the text x follows them. The empty
    // cell of row 3 stays last in the descending case too.
    QTest::newRow("numbers, then texts, then missing")
        << monsters << QString() << QStringList{u"hp"_s} << u"2 0 1 4 5 3"_s;
    QTest::newRow("texts, then numbers, then missing descending")
        << monsters << QString() << QStringList{u"hp:desc"_s} << u"5 1 4 0 2 3"_s;
    // The rows with 0 tie again on lvl 5 and keep file order, 3 then 5. Those with 1 go by lvl 12,
    // 7, 3, giving 2 4 0, and row 1 has no value.
    QTest::newRow("several keys") << monsters << QString() << QStringList{u"primeevil"_s, u"lvl:desc"_s}
                                  << u"3 5 2 4 0 1"_s;
    QTest::newRow("several keys, a text breaking ties")
        << monsters << QString() << QStringList{u"lvl"_s, u"name:desc"_s} << u"0 5 3 1 4 2"_s;
    // The numbers are still those of the whole table, not positions among the filtered rows.
    QTest::newRow("filtered, then sorted")
        << monsters << u"lvl > 4"_s << QStringList{u"ratio:desc"_s} << u"2 1 5 4 3"_s;
    // True sorts as 1, between -1 and 2.5. The empty text and the NaN count as missing along with
    // row 2, so 2 5 8 end the list in file order both ways.
    QTest::newRow("mixed kinds") << u"mixed"_s << QString() << QStringList{u"kinds"_s}
                                 << u"9 3 4 0 7 6 1 2 5 8"_s;
    QTest::newRow("mixed kinds descending")
        << u"mixed"_s << QString() << QStringList{u"kinds:desc"_s} << u"1 6 7 0 4 3 9 2 5 8"_s;
    QTest::newRow("whole against real, exactly")
        << u"mixed"_s << QString() << QStringList{u"exact"_s} << u"1 3 0 2 4 5 6 7 8 9"_s;
    // U+1F600 begins with the unit D83D, which is below FF21, so comparing UTF-16 units would put
    // row 4 before row 5.
    QTest::newRow("code points, beyond U+FFFF last")
        << u"glyphs"_s << QString() << QStringList{u"glyph"_s} << u"2 7 6 1 3 0 5 4"_s;
    QTest::newRow("code points descending")
        << u"glyphs"_s << QString() << QStringList{u"glyph:desc"_s} << u"4 5 0 3 1 6 7 2"_s;
    QTest::newRow("code points after a long common beginning")
        << u"long texts"_s << QString() << QStringList{u"text"_s} << u"3 1 2 0 5 4"_s;
    // Column names are matched by case, and the warning names the second key although the first
    // one and the filter are valid.
    QTest::newRow("unknown sort column") << monsters << u"lvl > 1"_s << QStringList{u"lvl"_s, u"Lvl"_s}
                                         << u"Invalid Sort: No column named 'Lvl' to sort by."_s;
}

void TestRowView::rows()
{
    QFETCH(QString, table);
    QFETCH(QString, filter);
    QFETCH(QStringList, sort);
    QFETCH(QString, expected);

    const RowViewResult result = view_rows(fixture(table), {filter, sort_keys(sort)});
    QCOMPARE(shown(result), expected);
    // The status must agree with the message: Ok exactly when there is no warning.
    QCOMPARE(result.status == RowViewStatus::Ok, !result.message.has_value());
}

void TestRowView::sort_key_by_index()
{
    const TableData table = fixture(u"monsters"_s);
    const RowViewResult by_name = view_rows(table, {QString(), {{u"ratio"_s, true}, {u"lvl"_s, false}}});
    // Indexes count from 0 in header order, so 4 is ratio and 1 is lvl.
    const RowViewResult by_index =
        view_rows(table, {QString(), {{qsizetype(4), true}, {qsizetype(1), false}}});
    QCOMPARE(by_index.rows, by_name.rows);

    // The table has eight columns, so 8 is the first index past the end.
    const RowViewResult outside = view_rows(table, {QString(), {{qsizetype(8), false}}});
    QCOMPARE(outside.status, RowViewStatus::UnknownSortColumn);
    QCOMPARE(shown(outside), u"Invalid Sort: No column at index 8 to sort by."_s);
}

QTEST_GUILESS_MAIN(TestRowView)
#include "tst_row_view.moc"
