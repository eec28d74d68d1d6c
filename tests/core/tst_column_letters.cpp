/*
 * Checks the conversion of zero-based column indexes to spreadsheet letters at the points where
 * the number of letters grows, through both the integer and the double overload, and the exact
 * message of the exception thrown for unusable indexes.
 */
#include "column_letters.h"

#include <QtTest>

using namespace Qt::StringLiterals;

class TestColumnLetters : public QObject {
    Q_OBJECT
private slots:
    void letters_data();
    void letters();
    void rejects_data();
    void rejects();
};

void TestColumnLetters::letters_data()
{
    QTest::addColumn<long long>("index");
    QTest::addColumn<QString>("letters");
    QTest::newRow("first") << 0LL << u"A"_s;
    QTest::newRow("last single") << 25LL << u"Z"_s;
    QTest::newRow("first double") << 26LL << u"AA"_s;
    QTest::newRow("second double") << 27LL << u"AB"_s;
    // The single letters take 0 to 25 and AA to AZ take 26 to 51, so 52 is the first index whose
    // leading letter moves on.
    QTest::newRow("AZ to BA") << 52LL << u"BA"_s;
    QTest::newRow("last double") << 701LL << u"ZZ"_s;
    QTest::newRow("first triple") << 702LL << u"AAA"_s;
    // There are 26 + 676 + 17576 = 18278 names of up to three letters, so the last has index
    // 18277.
    QTest::newRow("last triple") << 18277LL << u"ZZZ"_s;
}

void TestColumnLetters::letters()
{
    QFETCH(long long, index);
    QFETCH(QString, letters);
    QCOMPARE(index_to_column_letters(index), letters);
    QCOMPARE(index_to_column_letters(double(index)), letters);
}

void TestColumnLetters::rejects_data()
{
    QTest::addColumn<double>("index");
    QTest::addColumn<QString>("message");
    QTest::newRow("negative") << -1.0 << u"index must be non-negative"_s;
    QTest::newRow("fraction") << 1.5 << u"index must be an int"_s;
    // This index is both negative and fractional; the expected message shows that the fraction is
    // reported first.
    QTest::newRow("negative fraction") << -0.5 << u"index must be an int"_s;
    QTest::newRow("not a number") << qQNaN() << u"index must be an int"_s;
    QTest::newRow("infinite") << qInf() << u"index must be an int"_s;
}

void TestColumnLetters::rejects()
{
    QFETCH(double, index);
    QFETCH(QString, message);
    try {
        index_to_column_letters(index);
        QFAIL("no exception");
    } catch (const std::invalid_argument &e) {
        QCOMPARE(QString::fromUtf8(e.what()), message);
    }
    // The table only holds doubles, so the integer overload's own refusal of negative indexes is
    // checked here, once, beside the matching row.
    if (index == -1.0) {
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, index_to_column_letters(-1LL));
    }
}

QTEST_GUILESS_MAIN(TestColumnLetters)
#include "tst_column_letters.moc"
