/*
 * Checks the black or white text chosen for a color, the luminance of a color, and the trimmed,
 * lower-case key made from a column name. QtTest calls contrast() and key() once for each row
 * their _data slots add, while luminance() runs once on fixed colors. The tests share no state, so
 * their order does not matter.
 */
#include "column_colors.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TestColumnColors : public QObject {
    Q_OBJECT
private slots:
    void contrast_data()
    {
        QTest::addColumn<int>("red");
        QTest::addColumn<int>("green");
        QTest::addColumn<int>("blue");
        QTest::addColumn<QString>("text");
        QTest::newRow("pale yellow, 244.752") << 0xFF << 0xF9 << 0xC4 << u"#000000"_s;
        QTest::newRow("dark blue, 45.71") << 18 << 52 << 86 << u"#ffffff"_s;
        // A grey's luminance is its own value. Black text needs more than 186, so 186 still gets
        // white and 187 gets black.
        QTest::newRow("grey 186 is exactly the threshold") << 186 << 186 << 186 << u"#ffffff"_s;
        QTest::newRow("grey 187") << 187 << 187 << 187 << u"#000000"_s;
        QTest::newRow("black") << 0 << 0 << 0 << u"#ffffff"_s;
        QTest::newRow("white") << 255 << 255 << 255 << u"#000000"_s;
        QTest::newRow("pure green, 149.685") << 0 << 255 << 0 << u"#ffffff"_s;
    }
    void contrast()
    {
        QFETCH(int, red);
        QFETCH(int, green);
        QFETCH(int, blue);
        QFETCH(QString, text);
        QCOMPARE(contrast_text_color(red, green, blue), text);
    }

    void luminance()
    {
        // Scaling and rounding compares whole numbers: 244.752 becomes 244752. The figures fit the
        // weights 0.299, 0.587 and 0.114 for red, green and blue.
        QCOMPARE(qRound(color_luminance(0xFF, 0xF9, 0xC4) * 1000), 244752);
        QCOMPARE(qRound(color_luminance(18, 52, 86) * 100), 4571);
    }

    void key_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("key");
        QTest::newRow("plain") << u"Level"_s << u"level"_s;
        QTest::newRow("spaces around") << u"  Name\t"_s << u"name"_s;
        QTest::newRow("inner space kept") << u"Min Lvl"_s << u"min lvl"_s;
        QTest::newRow("empty") << QString() << QString();
    }
    void key()
    {
        QFETCH(QString, name);
        QFETCH(QString, key);
        QCOMPARE(normalize_column_key(name), key);
    }
};

QTEST_APPLESS_MAIN(TestColumnColors)
#include "tst_column_colors.moc"
