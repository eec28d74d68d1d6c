// Finding and replacing in cell texts: the case rule by Unicode case folding, and literal replacement.

#include "text_search.h"

#include <QtTest>

using namespace Qt::StringLiterals;

class TestTextSearch : public QObject {
    Q_OBJECT
private slots:
    void search_data();
    void search();
};

void TestTextSearch::search_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("search");
    QTest::addColumn<bool>("case_sensitive");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("replaced"); // with "<>"

    QTest::newRow("exact") << u"xaby"_s << u"ab"_s << true << true << u"x<>y"_s;
    QTest::newRow("other case, sensitive") << u"AB"_s << u"ab"_s << true << false << u"AB"_s;
    QTest::newRow("other case, ignored") << u"xAbyaB"_s << u"ab"_s << false << true << u"x<>y<>"_s;
    QTest::newRow("left to right, not overlapping") << u"aaaaa"_s << u"aa"_s << false << true << u"<><>a"_s;
    QTest::newRow("accented capitals") << u"CAFÉ café"_s << u"Café"_s << false << true << u"<> <>"_s;
    QTest::newRow("final sigma folds like sigma") << u"ΟΔΟΣ"_s << u"οδος"_s << false << true << u"<>"_s;
    QTest::newRow("outside the basic plane")
        << u"x\U00010400y"_s << u"\U00010428"_s << false << true << u"x<>y"_s;
    QTest::newRow("surrogates not split")
        << u"\U00010400"_s << u"\U00010428"_s << true << false << u"\U00010400"_s;
    // Simple case folding maps one character to one: sharp s does not match "ss".
    QTest::newRow("sharp s is one letter") << u"Straße"_s << u"STRASSE"_s << false << false << u"Straße"_s;
    QTest::newRow("capital sharp s") << u"STRAẞE"_s << u"straße"_s << false << true << u"<>"_s;
    QTest::newRow("pattern characters") << u"abc a.c"_s << u"a.c"_s << false << true << u"abc <>"_s;
    // An ASCII search in an ASCII text: letters of either case, and every other character as it is.
    QTest::newRow("ASCII, letters of both cases")
        << u"ItM item-ITM_iTm"_s << u"itm"_s << false << true << u"<> item-<>_<>"_s;
    QTest::newRow("ASCII, at both ends") << u"Zaz"_s << u"z"_s << false << true << u"<>a<>"_s;
    QTest::newRow("ASCII, not letters") << u"[@`{"_s << u"{@"_s << false << false << u"[@`{"_s;
    QTest::newRow("ASCII, longer than the text") << u"ab"_s << u"abc"_s << false << false << u"ab"_s;
    // A character outside ASCII may fold into one inside: the Kelvin sign and the long s.
    QTest::newRow("Kelvin sign folds to k") << u"\u212Aelvin"_s << u"kel"_s << false << true << u"<>vin"_s;
    QTest::newRow("long s folds to s") << u"pa\u017F"_s << u"PAS"_s << false << true << u"<>"_s;
    QTest::newRow("empty search") << u"abc"_s << QString() << false << false << u"abc"_s;
    QTest::newRow("empty text") << QString() << u"a"_s << false << false << QString();
}

void TestTextSearch::search()
{
    QFETCH(QString, text);
    QFETCH(QString, search);
    QFETCH(bool, case_sensitive);
    QFETCH(bool, found);
    QFETCH(QString, replaced);

    QCOMPARE(text_contains(text, search, case_sensitive), found);
    QCOMPARE(replace_occurrences(text, search, u"<>"_s, case_sensitive), replaced);
    QCOMPARE(replaced_if_found(text, search, u"<>"_s, case_sensitive),
             found ? std::optional(replaced) : std::nullopt);
    // Whatever the replacement holds is inserted as it is.
    const QString literal = uR"(\1$1$&\\\n)"_s;
    QCOMPARE(replace_occurrences(text, search, literal, case_sensitive),
             QString(replaced).replace(u"<>"_s, literal));
}

QTEST_GUILESS_MAIN(TestTextSearch)
#include "tst_text_search.moc"
