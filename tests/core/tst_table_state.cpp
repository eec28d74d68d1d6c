// The column width record of a grid's view state, both ways.

#include "table_state.h"
#include "test_support.h"

#include <QtTest>

using namespace Qt::StringLiterals;
using nlohmann::ordered_json;

// Checks that column widths become the expected JSON record, that such a record gives the same
// widths back, and that damaged or ill-fitting records are read as far as possible. The writing
// cases serve the round trip as well, while reading has its own records and also checks the lines
// printed.
class TestTableState : public QObject {
    Q_OBJECT
private slots:
    void record_data();
    void record();
    void record_reads_back_data();
    void record_reads_back();
    void reading_data();
    void reading();
};

void TestTableState::record_data()
{
    QTest::addColumn<QList<int>>("widths");
    QTest::addColumn<QString>("record");
    // Ranges are grouped by width, not by position: both runs of 100 precede the 80 run at columns
    // 3 to 4. The end is inclusive, so 9 to 9 is one column.
    QTest::newRow("ten columns, three widths")
        << QList<int>{100, 100, 100, 80, 80, 100, 100, 100, 100, 60}
        << uR"({"format":"compact","ranges":[{"width":100,"start":0,"end":2},{"width":100,"start":5,"end":8},{"width":80,"start":3,"end":4},{"width":60,"start":9,"end":9}]})"_s;
    QTest::newRow("four columns, two widths") << QList<int>{100, 100, 100, 80}
                                              << uR"({"format":"raw","values":[100,100,100,80]})"_s;
    QTest::newRow("four equal columns") << QList<int>{100, 100, 100, 100}
                                        << uR"({"format":"compact","ranges":[{"width":100,"start":0,"end":3}]})"_s;
    QTest::newRow("three equal columns") << QList<int>{50, 50, 50} << uR"({"format":"raw","values":[50,50,50]})"_s;
    QTest::newRow("no columns") << QList<int>{} << uR"({"format":"raw","values":[]})"_s;
}

void TestTableState::record()
{
    QFETCH(QList<int>, widths);
    QFETCH(QString, record);
    // Comparing the dumped text pins the order of the keys as well as the values.
    QCOMPARE(QString::fromStdString(column_width_record(widths).dump()), record);
}

void TestTableState::record_reads_back_data()
{
    record_data();
}

void TestTableState::record_reads_back()
{
    QFETCH(QList<int>, widths);
    std::vector<std::pair<int, int>> pairs = column_widths_from_record(column_width_record(widths), int(widths.size()));
    // A compact record yields columns 5 to 8 before 3 and 4, so the pairs are sorted by column
    // first.
    std::sort(pairs.begin(), pairs.end());
    QList<int> read;
    for (const auto &[column, width] : pairs) {
        // The next column must equal the number read so far, which catches gaps and duplicates.
        QCOMPARE(column, int(read.size()));
        read.append(width);
    }
    QCOMPARE(read, widths);
}

void TestTableState::reading_data()
{
    QTest::addColumn<QString>("record");
    QTest::addColumn<int>("columns");
    QTest::addColumn<QString>("widths"); // "column:width" pairs in the order they are given
    QTest::addColumn<QStringList>("printed");
    QTest::newRow("twelve widths onto ten columns")
        << uR"({"format":"raw","values":[1,2,3,4,5,6,7,8,9,10,11,12]})"_s << 10
        << u"0:1 1:2 2:3 3:4 4:5 5:6 6:7 7:8 8:9 9:10"_s << QStringList{};
    // A skipped entry keeps its place: 2.9 still goes to column 2, cut to 2, and column 1 gets no
    // width.
    QTest::newRow("plain list, bad entry skipped silently") << u"[30, \"x\", 2.9]"_s << 5 << u"0:30 2:2"_s
                                                            << QStringList{};
    QTest::newRow("raw with a bad entry") << uR"({"values":[30,"x",40]})"_s << 5 << u"0:30 2:40"_s
                                          << QStringList{u"Error restoring column width: value is not a whole number: \"x\""_s};
    // A range without a width gets 100, and one without an end covers its start alone. End 99 is
    // clipped to column 5, the last of six.
    QTest::newRow("compact defaults and clipping")
        << uR"({"format":"compact","ranges":[{"start":3},{"width":70,"start":1,"end":2},{"width":9,"start":4,"end":99}]})"_s
        << 6 << u"3:100 1:70 2:70 4:9 5:9"_s << QStringList{};
    QTest::newRow("compact with a bad range")
        << uR"({"format":"compact","ranges":[{"width":"wide","start":0},5,{"width":20,"start":0,"end":0}]})"_s << 2
        << u"0:20"_s
        << QStringList{u"Error restoring column width range: width is not a whole number: \"wide\""_s,
                       u"Error restoring column width range: a range is not an object: 5"_s};
    QTest::newRow("missing values") << u"{}"_s << 3 << QString() << QStringList{};
}

void TestTableState::reading()
{
    QFETCH(QString, record);
    QFETCH(int, columns);
    QFETCH(QString, widths);
    QFETCH(QStringList, printed);
    // Must exist before the record is read, to catch what reading prints.
    CapturedLines lines;
    QStringList pairs;
    // Not sorted here, since the order of the pairs is part of what is expected.
    for (const auto &[column, width] : column_widths_from_record(ordered_json::parse(record.toStdString()), columns))
        pairs.append(u"%1:%2"_s.arg(column).arg(width));
    QCOMPARE(pairs.join(u' '), widths);
    QCOMPARE(lines.lines(), printed);
}

QTEST_GUILESS_MAIN(TestTableState)
#include "tst_table_state.moc"
