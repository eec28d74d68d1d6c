// The status bar: the current cell with its column's name, and the count, sum and average of the
// selected cells, following the selection and the tab shown.

#include "selection_summary.h"
#include "window_fixture.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QTabWidget>

using namespace Qt::StringLiterals;

// Checks the status bar texts at two levels: SelectionSummary is fed cell texts directly, and a
// window with a real table shows its results in cell_status and selection_status. The window tests
// share no state; each makes its own fixture. Updates that come through the event loop are waited
// for, while _update_status_bar() is called directly where time is measured or the limit is
// changed.
class TestStatusBar : public QObject {
    Q_OBJECT
private slots:
    void init();

    void summary_data();
    void summary();
    void in_the_window_data();
    void in_the_window();
    void follows_tabs_and_closing();
    void whole_columns_of_a_large_table();
};

void TestStatusBar::init()
{
    fail_on_qt_warnings();
}

void TestStatusBar::summary_data()
{
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QString>("text");
    QTest::newRow("whole numbers, exact")
        << QStringList{u"3"_s, u"4"_s, u"5"_s} << u"Count: 3 · Sum: 12 · Average: 4"_s;
    QTest::newRow("reals") << QStringList{u"1.5"_s, u"2"_s} << u"Count: 2 · Sum: 3.5 · Average: 1.75"_s;
    // The average divides by the two numbers and not by the four cells: 6 / 2 = 3.
    QTest::newRow("texts and empty cells are counted, not added")
        << QStringList{u"2"_s, u"abc"_s, u""_s, u"4"_s} << u"Count: 4 · Sum: 6 · Average: 3"_s;
    QTest::newRow("no numbers") << QStringList{u"a"_s, u"b"_s} << u"Count: 2"_s;
    // The first value is the largest signed 64-bit integer, so adding 1 leaves that range and the
    // sum is given as a real with 15 significant digits.
    QTest::newRow("beyond 64 bits")
        << QStringList{u"9223372036854775807"_s, u"1"_s}
        << u"Count: 2 · Sum: 9.22337203685478e+18 · Average: 4.61168601842739e+18"_s;
    // 2^53 + 1 has no exact double, so the sum ends in 993 only if whole numbers are added as
    // integers. The average is a real and is rounded.
    QTest::newRow("exact near the limit")
        << QStringList{u"9007199254740993"_s, u"0"_s}
        << u"Count: 2 · Sum: 9007199254740993 · Average: 4.5035996273705e+15"_s;
    // 1000 + 1000 - 2 = 1998: surrounding spaces, the underscore and the exponent are accepted.
    QTest::newRow("number forms of the grid")
        << QStringList{u" 1_000 "_s, u"1e3"_s, u"-2"_s} << u"Count: 3 · Sum: 1998 · Average: 666"_s;
}

void TestStatusBar::summary()
{
    QFETCH(QStringList, texts);
    QFETCH(QString, text);
    SelectionSummary summary;
    for (const QString &cell : texts)
        summary.add(cell);
    QCOMPARE(summary.text(), text);
}

void TestStatusBar::in_the_window_data()
{
    // Each point is (row, column), both from 0, so {11, 2} is C12. The first point becomes the
    // current cell.
    QTest::addColumn<QList<QPoint>>("selected");
    QTest::addColumn<QString>("cell");
    QTest::addColumn<QString>("selection");
    QTest::newRow("single cell") << QList<QPoint>{{11, 2}} << u"C12 · MonLvl"_s << QString();
    // Levels 1 and 2 plus Hp 0.5 and 1.5 make 5, which over four numbers is 1.25.
    QTest::newRow("block of numbers") << QList<QPoint>{{0, 2}, {1, 2}, {0, 1}, {1, 1}} << u"C1 · MonLvl"_s
                                      << u"Count: 4 · Sum: 5 · Average: 1.25"_s;
    QTest::newRow("mixed texts") << QList<QPoint>{{0, 0}, {0, 1}, {0, 2}} << u"A1 · Name"_s
                                 << u"Count: 3 · Sum: 1.5 · Average: 0.75"_s;
    QTest::newRow("texts only") << QList<QPoint>{{0, 0}, {1, 0}} << u"A1 · Name"_s << u"Count: 2"_s;
}

void TestStatusBar::in_the_window()
{
    QFETCH(QList<QPoint>, selected);
    QFETCH(QString, cell);
    QFETCH(QString, selection);
    WindowFixture fixture;
    fixture.enter();
    EditorWindow &w = fixture.make_window();
    QByteArray table = "Name\tHp\tMonLvl\n";
    // Row r holds a text, r + 0.5 and r + 1; twelve rows are needed to reach C12.
    for (int r = 0; r < 12; ++r)
        table += "m" + QByteArray::number(r) + "\t" + QByteArray::number(r + 0.5) + "\t" +
                 QByteArray::number(r + 1) + "\n";
    QVERIFY(fixture.open_table(u"t.txt"_s, table));
    fixture.select_cells(selected);
    // The status bar follows within one pass of the event loop; the cell may have been current already.
    QTRY_COMPARE(w.cell_status->text(), cell);
    QTRY_COMPARE(w.selection_status->text(), selection);
}

void TestStatusBar::follows_tabs_and_closing()
{
    WindowFixture fixture;
    fixture.enter();
    EditorWindow &w = fixture.make_window();
    QVERIFY(fixture.open_table(u"a.txt"_s, "x\ty\n1\t2\n"));
    fixture.select_cells({{0, 1}, {0, 0}});
    QVERIFY(fixture.open_table(u"b.txt"_s, "p\n7\n"));
    fixture.set_current(0, 0);
    QTRY_COMPARE(w.cell_status->text(), u"A1 · p"_s);
    QCOMPARE(w.selection_status->text(), QString());
    w.editorTabs->setCurrentIndex(0);
    // No waiting here: switching tabs updates both labels at once, from the selection a.txt kept.
    QCOMPARE(w.cell_status->text(), u"B1 · y"_s);
    QCOMPARE(w.selection_status->text(), u"Count: 2 · Sum: 3 · Average: 1.5"_s);
    w.on_tab_close(1);
    w.on_tab_close(0);
    QCOMPARE(w.cell_status->text(), QString());
    QCOMPARE(w.selection_status->text(), QString());
}

void TestStatusBar::whole_columns_of_a_large_table()
{
    WindowFixture fixture;
    fixture.enter();
    EditorWindow &w = fixture.make_window();
    QByteArray table = "a\tb\tc\n";
    // Twelve bytes a row are enough: the longest, such as row 199999, takes eleven.
    table.reserve(200'000 * 12);
    for (int r = 0; r < 200'000; ++r)
        table += QByteArray::number(r) + "\t" + QByteArray::number(r % 7) + "\tx\n";
    CleanTableView *view = fixture.open_table(u"big.txt"_s, table);
    QVERIFY(view);
    fixture.set_current(0, 0);

    QElapsedTimer clock;
    clock.start();
    emit view->select_column_requested(1);
    w._update_status_bar();
    const qint64 one_column = clock.elapsed();
    // r % 7 runs 28,571 times through 0 to 6, each adding 21, and ends with 0, 1 and 2: 599,991 +
    // 3.
    QCOMPARE(w.selection_status->text(), u"Count: 200000 · Sum: 599994 · Average: 2.99997"_s);
    qInfo("status of one whole column of 200,000 rows: %lld ms", one_column);

    clock.restart();
    view->selectAll();
    w._update_status_bar();
    qInfo("status of the whole table, 600,000 cells: %lld ms", clock.elapsed());
    // Column a adds 19,999,900,000 to the 599,994 of b. Only these 400,000 cells are numbers, so
    // the average divides by them.
    QCOMPARE(w.selection_status->text(), u"Count: 600000 · Sum: 20000499994 · Average: 50001.249985"_s);

    // Past the limit the cells are counted, not read.
    w.selection_summary_limit = 100'000;
    w._update_status_bar();
    QCOMPARE(w.selection_status->text(), u"Count: 600000"_s);
}

QTEST_MAIN(TestStatusBar)
#include "tst_status_bar.moc"
