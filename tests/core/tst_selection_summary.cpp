// The status bar's count, sum and average of selected cells: decimal texts add up exactly, so the sum
// shows the digits the cells hold and no trace of binary fractions.

#include "selection_summary.h"

#include <QtTest>

using namespace Qt::StringLiterals;

// Feeds cell texts one at a time to a SelectionSummary and compares the finished status text,
// digit for digit. The data rows cover exact decimal sums, the passage to real numbers and texts
// that are no numbers, while a longer run repeats five prices to show that no error builds up. The
// last test mixes in cells counted without their texts, which leaves only the count to show.
class TestSelectionSummary : public QObject {
    Q_OBJECT
private slots:
    void sums_exactly_data();
    void sums_exactly();
    void many_cells_data();
    void many_cells();
    void unread_cells_leave_out_the_sum();
};

void TestSelectionSummary::sums_exactly_data()
{
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QString>("text");
    // Added as doubles these give 0.30000000000000004.
    QTest::newRow("0.1 + 0.2") << QStringList{u"0.1"_s, u"0.2"_s} << u"Count: 2 · Sum: 0.3 · Average: 0.15"_s;
    QTest::newRow("negatives") << QStringList{u"-12.345"_s, u"2.345"_s, u"-0.1"_s, u"-0.2"_s}
                               << u"Count: 4 · Sum: -10.3 · Average: -2.575"_s;
    // The zero is written without a sign or decimals.
    QTest::newRow("a sum of nothing but zero")
        << QStringList{u"0.7"_s, u"-0.7"_s} << u"Count: 2 · Sum: 0 · Average: 0"_s;
    // 2^53 + 1 has no double of its own, so a sum kept in doubles would lose the final 3. The
    // average is rounded to 15 digits.
    QTest::newRow("a whole number beyond 2^53 and a half")
        << QStringList{u"9007199254740993"_s, u"0.5"_s}
        << u"Count: 2 · Sum: 9007199254740993.5 · Average: 4.5035996273705e+15"_s;
    // Counted in tenths this sum is 92233720368547758075, which no longer fits in 64 bits, yet its
    // digits must stay exact.
    QTest::newRow("the largest 64-bit whole number and a half")
        << QStringList{u"9223372036854775807"_s, u"0.5"_s}
        << u"Count: 2 · Sum: 9223372036854775807.5 · Average: 4.61168601842739e+18"_s;
    // Spaces around a number and underscores within it are accepted: 3 + 0.25 - 1 + 1000 + 1000.5
    // + 0.25 = 2003.
    QTest::newRow("wholes, decimals and exponents")
        << QStringList{u"3"_s, u"0.25"_s, u"-1"_s, u"1e3"_s, u" 1_000.5 "_s, u"2.5E-1"_s}
        << u"Count: 6 · Sum: 2003 · Average: 333.833333333333"_s;
    QTest::newRow("trailing zeros") << QStringList{u"1.50"_s, u"2.500"_s, u"0.0"_s}
                                    << u"Count: 3 · Sum: 4 · Average: 1.33333333333333"_s;
    QTest::newRow("eighteen decimals")
        << QStringList{u"0.123456789012345678"_s, u"0.000000000000000001"_s}
        << u"Count: 2 · Sum: 0.123456789012345679 · Average: 0.0617283945061728"_s;
    // The sum is written out in full, while the average may take an exponent.
    QTest::newRow("small numbers") << QStringList{u"0.00001"_s, u"0.00002"_s}
                                   << u"Count: 2 · Sum: 0.00003 · Average: 1.5e-05"_s;
    // The average divides by the two numbers, not by the six cells: 0.3 / 2 = 0.15.
    QTest::newRow("texts that are not numbers are counted, not added")
        << QStringList{u"abc"_s, u""_s, u"0.1"_s, u"1.2.3"_s, u"x1"_s, u"0.2"_s}
        << u"Count: 6 · Sum: 0.3 · Average: 0.15"_s;
    QTest::newRow("an average rounded to 15 digits")
        << QStringList{u"1"_s, u"2"_s, u"2"_s} << u"Count: 3 · Sum: 5 · Average: 1.66666666666667"_s;
    // Beyond 64 bits the sum is a real number, as the grid shows such numbers.
    QTest::newRow("beyond 64 bits")
        << QStringList{u"9223372036854775807"_s, u"1"_s}
        << u"Count: 2 · Sum: 9.22337203685478e+18 · Average: 4.61168601842739e+18"_s;
    QTest::newRow("infinity") << QStringList{u"inf"_s, u"0.1"_s} << u"Count: 2 · Sum: inf · Average: inf"_s;
}

void TestSelectionSummary::sums_exactly()
{
    QFETCH(QStringList, texts);
    QFETCH(QString, text);
    SelectionSummary summary;
    for (const QString &cell : texts)
        summary.add(cell);
    QCOMPARE(summary.text(), text);
}

void TestSelectionSummary::many_cells_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("text");
    // The five prices add up to 179.87, and 200 rounds of them make 35974.
    QTest::newRow("1000 cells") << 1000 << u"Count: 1000 · Sum: 35974 · Average: 35.974"_s;
    QTest::newRow("10000 cells") << 10000 << u"Count: 10000 · Sum: 359740 · Average: 35.974"_s;
}

// Cells of two decimals, added one after the other, as a selection of a column of prices.
void TestSelectionSummary::many_cells()
{
    QFETCH(int, count);
    QFETCH(QString, text);
    const QStringList cells{u"12.34"_s, u"56.78"_s, u"0.01"_s, u"7.29"_s, u"103.45"_s};
    SelectionSummary summary;
    // The counts are multiples of five, so the prices go round a whole number of times.
    for (int i = 0; i < count; ++i)
        summary.add(cells[i % cells.size()]);
    QCOMPARE(summary.text(), text);
}

void TestSelectionSummary::unread_cells_leave_out_the_sum()
{
    SelectionSummary summary;
    summary.add(u"0.1"_s);
    // Three cells are counted without a text. The number added after them does not bring the sum
    // back, since it would still leave those three out.
    summary.add_unread(3);
    summary.add(u"0.2"_s);
    QCOMPARE(summary.count(), qsizetype(5));
    // Only the two texts count as numbers, while count() takes in the unread cells too: 2 + 3 = 5.
    QCOMPARE(summary.numbers(), qsizetype(2));
    QCOMPARE(summary.text(), u"Count: 5"_s);
}

QTEST_GUILESS_MAIN(TestSelectionSummary)
#include "tst_selection_summary.moc"
