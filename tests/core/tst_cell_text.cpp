// What a cell shows for the values a table can hold, and for the field texts of a file.

#include "file_parser.h"
#include "test_support.h"

#include <QtTest>

#include <QRandomGenerator>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

using namespace Qt::StringLiterals;

// Fixed rows pin the rule for single values and fields. Two further tests draw many random
// numbers: one holds the reader's shortcut for real fields to the formatted text, the other holds
// the formatted text to `std::to_chars`.
class TestCellText : public QObject {
    Q_OBJECT
private slots:
    void field_in_file_data();
    void field_in_file();
    void real_values_data();
    void real_values();
    void text_values_data();
    void text_values();
    void other_values();
    void real_field_shown_as_is_data();
    void real_field_shown_as_is();
    void real_fields_judged_shown_as_is_show_as_themselves();
    void reals_with_a_fraction_show_their_shortest_plain_form();
};

// A field is read from the first column of a file (a second column keeps an empty field from making a
// blank line); a "text" column gets a second field "abc" so that it cannot be read as anything else.
void TestCellText::field_in_file_data()
{
    // `kind` is the kind the whole column must get, and the same field can show differently by it:
    // 1.50 shows as 1.5 in a float column but stays 1.50 in a text column, while 01 shows as 1 in
    // both.
    QTest::addColumn<QByteArray>("field");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("shown");
    QTest::newRow("01 whole") << QByteArray("01") << u"int"_s << u"1"_s;
    QTest::newRow("+5 whole") << QByteArray("+5") << u"int"_s << u"5"_s;
    QTest::newRow("' 7 ' whole") << QByteArray(" 7 ") << u"int"_s << u"7"_s;
    QTest::newRow("-0 whole") << QByteArray("-0") << u"int"_s << u"0"_s;
    QTest::newRow("1.50 real") << QByteArray("1.50") << u"float"_s << u"1.5"_s;
    QTest::newRow("2.0 real") << QByteArray("2.0") << u"float"_s << u"2"_s;
    QTest::newRow("1e3 real") << QByteArray("1e3") << u"float"_s << u"1000"_s;
    QTest::newRow(".5 real") << QByteArray(".5") << u"float"_s << u"0.5"_s;
    QTest::newRow("0.00001 real") << QByteArray("0.00001") << u"float"_s << u"1e-05"_s;
    QTest::newRow("INF real") << QByteArray("INF") << u"float"_s << u"inf"_s;
    QTest::newRow("-Infinity real") << QByteArray("-Infinity") << u"float"_s << u"-inf"_s;
    QTest::newRow("TRUE truth") << QByteArray("TRUE") << u"bool"_s << u"1"_s;
    QTest::newRow("false truth") << QByteArray("false") << u"bool"_s << u"0"_s;
    QTest::newRow("1.50 text") << QByteArray("1.50") << u"text"_s << u"1.50"_s;
    QTest::newRow(".5 text") << QByteArray(".5") << u"text"_s << u".5"_s;
    QTest::newRow("01 text") << QByteArray("01") << u"text"_s << u"1"_s;
    QTest::newRow("1e3 text") << QByteArray("1e3") << u"text"_s << u"1000"_s;
    QTest::newRow("' 7' text") << QByteArray(" 7") << u"text"_s << u"7"_s;
    QTest::newRow("1_0 text") << QByteArray("1_0") << u"text"_s << u"10"_s;
    QTest::newRow("nan text") << QByteArray("nan") << u"text"_s << u"nan"_s;
    QTest::newRow("Infinity text") << QByteArray("Infinity") << u"text"_s << u"Infinity"_s;
    QTest::newRow("abc text") << QByteArray("abc") << u"text"_s << u"abc"_s;
    QTest::newRow("empty text") << QByteArray("") << u"text"_s << u""_s;
    // Whole numbers keep every digit, in every kind of column.
    QTest::newRow("max signed") << QByteArray("9223372036854775807") << u"int"_s << u"9223372036854775807"_s;
    QTest::newRow("min signed") << QByteArray("-9223372036854775808") << u"int"_s
                                << u"-9223372036854775808"_s;
    // An int column reaches to 2^63 - 1 and a uint column to 2^64 - 1. One more,
    // 18446744073709551616, makes the column text and not a rounded real.
    QTest::newRow("beyond signed") << QByteArray("9223372036854775808") << u"uint"_s
                                   << u"9223372036854775808"_s;
    QTest::newRow("max unsigned") << QByteArray("18446744073709551615") << u"uint"_s
                                  << u"18446744073709551615"_s;
    QTest::newRow("beyond unsigned") << QByteArray("18446744073709551616") << u"text"_s
                                     << u"18446744073709551616"_s;
    QTest::newRow("20-digit id as text")
        << QByteArray("12345678901234567891") << u"text"_s << u"12345678901234567891"_s;
    // 2^53 + 1 is the first whole number a double cannot hold; a detour through one would show a
    // last digit of 2.
    QTest::newRow("2^53+1 as text") << QByteArray("9007199254740993") << u"text"_s << u"9007199254740993"_s;
    QTest::newRow("1e16 real") << QByteArray("1e16") << u"float"_s << u"10000000000000000"_s;
    // Beyond the largest double a real field reads as infinity. As a text, 1e400 stays as written,
    // which `text_values_data` checks.
    QTest::newRow("1e400 real") << QByteArray("1e400") << u"float"_s << u"inf"_s;
}

void TestCellText::field_in_file()
{
    QFETCH(QByteArray, field);
    QFETCH(QString, kind);
    QFETCH(QString, shown);
    ScratchDir dir;
    QByteArray content = "c\tpad\n" + field + "\tx\n";
    if (kind == u"text")
        content += "abc\tx\n";
    const std::optional<TableData> table = open_txt_file(dir.write(u"t.txt"_s, content));
    QVERIFY(table);
    // The kind comes first: a wrong text would say little if the column had been read as something
    // else.
    QCOMPARE(column_kind_name(*column_kind(*table, 0)), kind);
    QCOMPARE(cell_text(table->cell(0, 0)), shown);
}

void TestCellText::real_values_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("shown");
    QTest::newRow("half") << 0.5 << u"0.5"_s;
    QTest::newRow("negative") << -3.75 << u"-3.75"_s;
    QTest::newRow("tenth") << 0.1 << u"0.1"_s;
    // The sum is not the double nearest to 0.3, so it takes 17 digits to tell the two apart.
    QTest::newRow("sum") << 0.1 + 0.2 << u"0.30000000000000004"_s;
    // 0.0001 is the smallest size still written plainly. Below it a real gets an exponent of at
    // least two digits: 0.00009 shows as 9e-05.
    QTest::newRow("limit of plain") << 0.0001 << u"0.0001"_s;
    QTest::newRow("below plain") << 0.00009 << u"9e-05"_s;
    QTest::newRow("mantissa") << 1.25e-7 << u"1.25e-07"_s;
    QTest::newRow("three-digit exponent") << 1.5e-300 << u"1.5e-300"_s;
    QTest::newRow("negative small") << -5e-5 << u"-5e-05"_s;
    QTest::newRow("big fraction") << 123456789.125 << u"123456789.125"_s;
    QTest::newRow("whole") << 2.0 << u"2"_s;
    QTest::newRow("negative zero") << -0.0 << u"0"_s;
    // A whole real shows the exact value of the double, never an exponent. 1e22 is held exactly;
    // 1e23 is not, and the digits are those of the nearest double.
    QTest::newRow("1e22 exact") << 1e22 << u"10000000000000000000000"_s;
    QTest::newRow("1e23 exact double") << 1e23 << u"99999999999999991611392"_s;
    QTest::newRow("2^64") << 18446744073709551616.0 << u"18446744073709551616"_s;
    QTest::newRow("-2^63") << -9223372036854775808.0 << u"-9223372036854775808"_s;
    QTest::newRow("infinity") << qInf() << u"inf"_s;
    QTest::newRow("minus infinity") << -qInf() << u"-inf"_s;
    // Not a number shows as an empty cell, just as `Missing` does in `other_values`.
    QTest::newRow("not a number") << qQNaN() << u""_s;
}

void TestCellText::real_values()
{
    QFETCH(double, value);
    QFETCH(QString, shown);
    QCOMPARE(cell_text(CellValue(value)), shown);
}

// A text that reads as a whole number shows as that number, without plus sign, leading zeros,
// surrounding spaces or single underscores between digits. Any other text is shown unchanged, its
// spaces included.
void TestCellText::text_values_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    QTest::newRow("leading zeros") << u"-000"_s << u"0"_s;
    QTest::newRow("minus zero") << u"-0"_s << u"0"_s;
    // Thirty digits exceed 64 bits and the precision of a double, so the digits themselves have to
    // be kept; just the leading zeros go.
    QTest::newRow("30 digits") << u"000123456789012345678901234567890"_s
                               << u"123456789012345678901234567890"_s;
    QTest::newRow("negative 20 digits") << u"-98765432109876543210"_s << u"-98765432109876543210"_s;
    QTest::newRow("unicode spaces") << u"\u00A0\u3000 12\u2003"_s << u"12"_s;
    // Digits of other scripts count by their value and are shown as ASCII digits.
    QTest::newRow("fullwidth digits") << u"\uFF11\uFF12"_s << u"12"_s;
    QTest::newRow("arabic-indic digits") << u"\u0664\u0662"_s << u"42"_s;
    QTest::newRow("mathematical digits") << u"\U0001D7D9\U0001D7D8"_s << u"10"_s;
    QTest::newRow("underscores") << u"1_000_000"_s << u"1000000"_s;
    QTest::newRow("double underscore") << u"1__0"_s << u"1__0"_s;
    QTest::newRow("leading underscore") << u"_1"_s << u"_1"_s;
    QTest::newRow("trailing underscore") << u"1_"_s << u"1_"_s;
    QTest::newRow("underscore at point") << u"1_.5"_s << u"1_.5"_s;
    // What counts is whether the value is whole, not how it is written: "+.5e1" is 5 and shows so,
    // while "2.50" has a fraction and keeps even its trailing zero.
    QTest::newRow("whole real") << u"1.0"_s << u"1"_s;
    QTest::newRow("whole real exponent") << u"+.5e1"_s << u"5"_s;
    QTest::newRow("trailing point") << u"5."_s << u"5"_s;
    QTest::newRow("underscore exponent") << u"1e1_0"_s << u"10000000000"_s;
    QTest::newRow("negative zero real") << u"-0.0"_s << u"0"_s;
    // Too small for a double, 1e-400 reads as zero, which is whole and shows as 0. Too large,
    // 1e400 is no finite number, and the text stays.
    QTest::newRow("tiny is zero") << u"1e-400"_s << u"0"_s;
    QTest::newRow("huge stays") << u"1e400"_s << u"1e400"_s;
    QTest::newRow("fraction stays") << u"2.50"_s << u"2.50"_s;
    QTest::newRow("inf stays") << u" -inf "_s << u" -inf "_s;
    QTest::newRow("point alone") << u"."_s << u"."_s;
    QTest::newRow("sign alone") << u"-"_s << u"-"_s;
    QTest::newRow("exponent without digits") << u"1e"_s << u"1e"_s;
    QTest::newRow("spaces only") << u"  "_s << u"  "_s;
    QTest::newRow("hex") << u"0x10"_s << u"0x10"_s;
    QTest::newRow("quoted") << u"\"5\""_s << u"\"5\""_s;
    QTest::newRow("identifier") << u"item_01"_s << u"item_01"_s;
}

void TestCellText::text_values()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QCOMPARE(cell_text(CellValue(text)), shown);
}

void TestCellText::other_values()
{
    QCOMPARE(cell_text(CellValue(Missing{})), QString());
    QCOMPARE(cell_text(CellValue(true)), u"1"_s);
    QCOMPARE(cell_text(CellValue(false)), u"0"_s);
    QCOMPARE(cell_text(CellValue(qint64(-42))), u"-42"_s);
    // Taken through a signed 64-bit type, this value would show as -1.
    QCOMPARE(cell_text(CellValue(std::numeric_limits<quint64>::max())), u"18446744073709551615"_s);
}

// `main` needs only the class definition, so the slots defined below it run as well, in the order
// in which the class declares them.
QTEST_GUILESS_MAIN(TestCellText)
// The reader skips formatting a real field it can tell shows as itself; every other field is formatted
// and compared.
void TestCellText::real_field_shown_as_is_data()
{
    // A false does not say that the field shows differently, only that this quick check cannot
    // tell. A wrong true is the costly error, as the reader then skips the comparison.
    QTest::addColumn<QByteArray>("field");
    QTest::addColumn<bool>("as_is");
    QTest::newRow("plain") << QByteArray("126.625") << true;
    QTest::newRow("negative") << QByteArray("-3.75") << true;
    QTest::newRow("whole") << QByteArray("1201") << true;
    QTest::newRow("zero") << QByteArray("0") << true;
    QTest::newRow("half") << QByteArray("0.5") << true;
    QTest::newRow("limit of plain") << QByteArray("0.0001") << true;
    // Any decimal of up to 15 significant digits survives the way through a double; with 16 it may
    // not. Here 8 + 7 digits make 15, while "12345678.12345678" further down has 16. Zeros in
    // front do not count.
    QTest::newRow("15 digits") << QByteArray("12345678.1234567") << true;
    QTest::newRow("15 digits after zeros") << QByteArray("0.000123456789012345") << true;
    QTest::newRow("16 digits") << QByteArray("12345678.12345678") << false;
    QTest::newRow("16 whole digits") << QByteArray("1234567890123456") << false;
    // From here on come mostly fields whose shown text differs from them: 0.00009 shows as 9e-05,
    // -0 as 0 and 1.50 as 1.5.
    QTest::newRow("below plain") << QByteArray("0.00009") << false;
    QTest::newRow("minus zero") << QByteArray("-0") << false;
    QTest::newRow("trailing zero") << QByteArray("1.50") << false;
    QTest::newRow("point zero") << QByteArray("2.0") << false;
    QTest::newRow("leading zero") << QByteArray("01.5") << false;
    QTest::newRow("no integer part") << QByteArray(".5") << false;
    QTest::newRow("no fraction digits") << QByteArray("5.") << false;
    QTest::newRow("plus sign") << QByteArray("+1.5") << false;
    QTest::newRow("exponent") << QByteArray("1e3") << false;
    QTest::newRow("space") << QByteArray(" 1.5") << false;
    QTest::newRow("underscore") << QByteArray("1_0.5") << false;
    QTest::newRow("empty") << QByteArray("") << false;
    QTest::newRow("minus alone") << QByteArray("-") << false;
}

void TestCellText::real_field_shown_as_is()
{
    QFETCH(QByteArray, field);
    QFETCH(bool, as_is);
    // Inside the class the slot's name hides the function under test, so the leading `::` is
    // needed to reach that function.
    QCOMPARE(::real_field_shown_as_is(std::string_view(field.constData(), size_t(field.size()))), as_is);
}

// Decimal fields of every length and shape: whenever one is judged to show as itself, the rule's text
// of its value is the field.
void TestCellText::real_fields_judged_shown_as_is_show_as_themselves()
{
    // The fixed seed gives the same fields on every run, so a failure can be repeated.
    QRandomGenerator random(20261216);
    int judged = 0;
    for (int i = 0; i < 200000; ++i) {
        std::string field;
        if (random.bounded(4) == 0)
            field += '-';
        // The upper bound is exclusive: 1 to 17 digits, on both sides of the limit of 15. The loop
        // makes the first digit 0 more often than chance would, for fields with a leading zero.
        const int integer_digits = random.bounded(1, 18);
        for (int d = 0; d < integer_digits; ++d)
            field += char('0' + (d == 0 && random.bounded(3) == 0 ? 0 : random.bounded(10)));
        if (random.bounded(5) != 0) {
            field += '.';
            // Up to five zeros after the point put fields with the integer part 0 on both sides of
            // 0.0001.
            const int zeros = random.bounded(6);
            field.append(size_t(zeros), '0');
            const int fraction_digits = random.bounded(1, 18);
            for (int d = 0; d < fraction_digits; ++d)
                field += char('0' + random.bounded(10));
        }
        if (!::real_field_shown_as_is(field))
            continue;
        ++judged;
        char buffer[kRealChars];
        // The text ends at the returned pointer, and the string is built from the two ends without
        // counting on a terminating zero.
        const char *end = real_text_chars(std::strtod(field.c_str(), nullptr), buffer);
        QVERIFY(end);
        QCOMPARE(std::string(static_cast<const char *>(buffer), end), field);
    }
    // Without this a check that turned down every field would pass, having compared nothing.
    QVERIFY(judged > 10000);
}

// From 0.0001 up, a real with a fractional part shows as the shortest plain text that reads back as it:
// reals of few decimals, of many, sums that are not what they look like, and their neighbours.
void TestCellText::reals_with_a_fraction_show_their_shortest_plain_form()
{
    QRandomGenerator random(1216);
    std::vector<double> values = {0.1 + 0.2,
                                  0.0001,
                                  0.00010000000000000002,
                                  1.0 / 3,
                                  2.0 / 3,
                                  99999999999999.5,
                                  0.30000000000000004,
                                  1e14 - 0.5,
                                  123456789012.125,
                                  0.1,
                                  0.7,
                                  4.35,
                                  1.005};
    for (int i = 0; i < 100000; ++i) {
        const int decimals = random.bounded(1, 16);
        const double scale = std::pow(10.0, decimals);
        // The product stays below 2^50 and so is exact in a double; only the division by the power
        // of ten rounds, as it does for a decimal read from a file.
        const double v = double(random.bounded(1, 1 << 30)) * double(random.bounded(1, 1 << 20)) / scale;
        values.push_back(random.bounded(2) ? v : -v);
        // The next double towards zero usually needs 16 or 17 digits, although it lies right
        // beside a number of few decimals.
        values.push_back(std::nextafter(v, 0.0));
        values.push_back(random.generateDouble() * std::pow(10.0, random.bounded(-4, 14)));
        // Up to three decimals, the usual reals of a table, to 10^11 and somewhat beyond.
        const double thousandths = double(random.bounded(1, 1 << 30)) * double(random.bounded(1, 200));
        values.push_back(thousandths / 1000.0);
        values.push_back(-std::nextafter(thousandths / 1000.0, 1e300));
    }
    for (const double value : values) {
        // Whole values, values below 0.0001 and very large ones are left out; the first two follow
        // other rules, checked in `real_values`.
        if (std::trunc(value) == value || std::fabs(value) < 0.0001 || std::fabs(value) >= 1e16)
            continue;
        char expected[64];
        // Without a precision, `std::to_chars` gives the shortest digits that read back as the
        // same double, and `fixed` rules out an exponent. Within the limits above, 64 characters
        // are more than such a text takes.
        const auto made =
            std::to_chars(expected, expected + sizeof expected, value, std::chars_format::fixed);
        char buffer[kRealChars];
        const char *end = real_text_chars(value, buffer);
        QVERIFY(end);
        QCOMPARE(std::string(static_cast<const char *>(buffer), end),
                 std::string(static_cast<const char *>(expected), static_cast<const char *>(made.ptr)));
    }
}

#include "tst_cell_text.moc"
