// The companion's diff command over pairs of table files: its lines, its JSON records and its exit
// statuses (0 equal, 1 different, 2 when it cannot compare).

#include "test_support.h"

#include <QtTest>

using namespace Qt::StringLiterals;

// Runs the diff command on pairs of small tables written to a scratch directory and checks
// standard output, standard error and the exit status together. Each _data function fills a table
// of cases, and Qt Test calls the function of the same name without the suffix once per case.
// Pairs that can be compared are checked for their exact printed text. Failed comparisons and
// wrong arguments must leave standard output empty, so a caller reading it never gets half a
// result. The byte tables below are shared between cases, so a changed cell there changes several
// expected texts.
class TestCliDiff : public QObject {
    Q_OBJECT
private slots:
    void compares_data();
    void compares();
    void cannot_compare_data();
    void cannot_compare();
    void usage_data();
    void usage();
    void help();
};

namespace {

// The printed row numbers count data rows from 1 and leave out the header, so Imp is row 1 and
// Ogre row 3.
const QByteArray kMonsters("name\tlvl\tMinDam\r\nImp\t3\t5\r\nRat\t7\t1\r\nOgre\t12\t20\r\n");

// The README's example.
const QByteArray
    kReadmeOld("Name\tLevel\tMinDam\tMaxDam\r\nImp\t3\t5\t9\r\nRat\t1\t1\t2\r\nOgre\t12\t20\t30\r\n");
// Against the old table, Speed comes in at C and MinDam goes from C to E, while MaxDam stays at D
// and so is not reported. Rat is gone and Bat is new.
const QByteArray kReadmeNew(
    "Name\tLevel\tSpeed\tMaxDam\tMinDam\r\nImp\t3\t4\t9\t7\r\nOgre\t12\t2\t30\t20\r\nBat\t2\t9\t3\t1\r\n");

} // namespace

void TestCliDiff::compares_data()
{
    QTest::addColumn<QByteArray>("old_bytes");
    QTest::addColumn<QByteArray>("new_bytes");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("exit_code");
    QTest::addColumn<QString>("printed");

    // Equal tables print nothing as text, but as JSON an empty list, so that the output still
    // parses.
    QTest::newRow("same") << kMonsters << kMonsters << QStringList{} << 0 << QString();
    QTest::newRow("same as JSON") << kMonsters << kMonsters << QStringList{u"--json"_s} << 0 << u"[]\n"_s;
    QTest::newRow("one cell") << kMonsters
                              << QByteArray("name\tlvl\tMinDam\r\nImp\t3\t5\r\nRat\t7\t1\r\nOgre\t12\t21\r\n")
                              << QStringList{} << 1 << u"row 3, MinDam: \"20\" → \"21\"\n"_s;
    // Ogre is row 3 in the old table and row 2 in the new one, yet nothing is printed for it: rows
    // are paired by key, and its cells agree. A removed row carries its old number, an added row
    // its new one.
    QTest::newRow("README example") << kReadmeOld << kReadmeNew << QStringList{u"--key"_s, u"Name"_s} << 1
                                    << u"column \"Speed\" added at C\n"
                                       "column \"MinDam\" moved from C to E\n"
                                       "row 1 (Name \"Imp\"), MinDam: \"5\" → \"7\"\n"
                                       "row 2 (Name \"Rat\") removed\n"
                                       "row 3 (Name \"Bat\") added\n"_s;
    // The same five changes in the same order. A side that does not exist is null, and a changed
    // cell gives both row numbers.
    QTest::newRow("README example as JSON")
        << kReadmeOld << kReadmeNew << QStringList{u"--key"_s, u"Name"_s, u"--json"_s} << 1
        << uR"([{"change":"column_added","column":"Speed","old_column":null,"new_column":"C"},)"
           uR"({"change":"column_moved","column":"MinDam","old_column":"C","new_column":"E"},)"
           uR"({"change":"cell_changed","old_row":1,"new_row":1,"key":"Imp","column":"MinDam","old":"5","new":"7"},)"
           uR"({"change":"row_removed","old_row":2,"new_row":null,"key":"Rat"},)"
           uR"({"change":"row_added","old_row":null,"new_row":3,"key":"Bat"}])"
           u"\n"_s;
    // Cells are compared by column name, so the moved columns a and d yield no cell changes. The
    // removed column comes first, then the others in the order of the new table.
    QTest::newRow("columns removed, added and moved")
        << QByteArray("a\tb\tc\td\r\n1\t2\t3\t4\r\n") << QByteArray("d\tb\te\ta\r\n4\t2\t5\t1\r\n")
        << QStringList{} << 1
        << u"column \"c\" removed from C\n"
           "column \"d\" moved from D to A\n"
           "column \"e\" added at C\n"
           "column \"a\" moved from A to D\n"_s;
    // Without x and y the old order is m, p, q, r and the new one p, q, m, r. Only m has changed
    // its place among the others, though its letter is C in both; p, q and r get new letters but
    // keep their order and are not reported.
    QTest::newRow("a column moved to its own letter")
        << QByteArray("x\ty\tm\tp\tq\tr\r\n1\t2\t3\t4\t5\t6\r\n")
        << QByteArray("p\tq\tm\tr\r\n4\t5\t3\t6\r\n") << QStringList{} << 1
        << u"column \"x\" removed from A\ncolumn \"y\" removed from B\ncolumn \"m\" moved, still at C\n"_s;
    QTest::newRow("rows by position, rows added") << kMonsters << kMonsters + "Bat\t1\t1\r\nWolf\t5\t4\r\n"
                                                  << QStringList{} << 1 << u"row 4 added\nrow 5 added\n"_s;
    QTest::newRow("rows by position, row removed")
        << kMonsters << QByteArray("name\tlvl\tMinDam\r\nImp\t3\t5\r\nRat\t7\t1\r\n") << QStringList{} << 1
        << u"row 3 removed\n"_s;
    // Without --key the records still have the key field, as null.
    QTest::newRow("rows by position as JSON")
        << QByteArray("a\r\nx\r\ny\r\n") << QByteArray("a\r\nz\r\n") << QStringList{u"--json"_s} << 1
        << uR"([{"change":"cell_changed","old_row":1,"new_row":1,"key":null,"column":"a","old":"x","new":"z"},)"
           uR"({"change":"row_removed","old_row":2,"new_row":null,"key":null}])"
           u"\n"_s;

    // The same values in two spellings: 01 and 1, 2.0 and 2, 1e3 and 1000. Compared as texts they
    // give three changes, and with --normalized none.
    const QByteArray file("id\tratio\tname\r\n01\t2.0\tImp\r\n2\t1e3\tRat\r\n");
    const QByteArray saved("id\tratio\tname\r\n1\t2\tImp\r\n2\t1000\tRat\r\n");
    QTest::newRow("normalised save, texts")
        << file << saved << QStringList{} << 1
        << u"row 1, id: \"01\" → \"1\"\nrow 1, ratio: \"2.0\" → \"2\"\nrow 2, ratio: \"1e3\" → \"1000\"\n"_s;
    QTest::newRow("normalised save, shown texts")
        << file << saved << QStringList{u"--normalized"_s} << 0 << QString();
    // The key 01 finds the new table's 1 because keys are normalised too. That row is first in the
    // old table and second in the new one, and the line shows the new number.
    QTest::newRow("keyed by shown texts")
        << file << QByteArray("id\tratio\tname\r\n2\t1000\tRat\r\n1\t2\tOrc\r\n")
        << QStringList{u"--normalized"_s, u"--key"_s, u"id"_s} << 1
        << u"row 2 (id \"1\"), name: \"Imp\" → \"Orc\"\n"_s;

    // The old bytes are windows-1252 and the new ones UTF-8. The header and the first row differ
    // as bytes but are the same text, so only the last name is reported.
    QTest::newRow("non-ASCII texts across encodings")
        << QByteArray("n\xE4me\tv\r\n\xC6gir\tx\r\nL\tx\r\n")
        << QByteArray("n\xC3\xA4me\tv\r\n\xC3\x86gir\tx\r\n\xC5\x81\tx\r\n") << QStringList{} << 1
        << u"row 2, n\u00E4me: \"L\" → \"\u0141\"\n"_s;
    // Backslashes are doubled here once for C++ and once for the output: C:\x is printed as C:\\x.
    QTest::newRow("quotes and backslashes escaped")
        << QByteArray("a\r\nsay \"hi\"\r\n") << QByteArray("a\r\nC:\\x\r\n") << QStringList{} << 1
        << u"row 1, a: \"say \\\"hi\\\"\" → \"C:\\\\x\"\n"_s;
}

void TestCliDiff::compares()
{
    QFETCH(QByteArray, old_bytes);
    QFETCH(QByteArray, new_bytes);
    QFETCH(QStringList, options);
    QFETCH(int, exit_code);
    QFETCH(QString, printed);

    ScratchDir scratch;
    const QString old_path = scratch.write(u"old.txt"_s, old_bytes);
    const QString new_path = scratch.write(u"new.txt"_s, new_bytes);
    const Run run = run_cli(QStringList{u"diff"_s, old_path, new_path} + options);
    // The text is compared before the status, as a failed QCOMPARE leaves the function and the
    // text tells more about what went wrong.
    QCOMPARE(run.out, printed.toUtf8());
    QCOMPARE(run.exit_code, exit_code);
    QVERIFY2(!run.err.contains("An error occurred"), run.err.constData());
}

void TestCliDiff::cannot_compare_data()
{
    QTest::addColumn<QByteArray>("old_bytes"); // null: no such file
    QTest::addColumn<QByteArray>("new_bytes");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("error"); // {old} and {new} stand for the paths

    // A default QByteArray is null and means that no file is written; QByteArray("") further down
    // is empty but not null and gives a file of zero bytes.
    QTest::newRow("old file missing")
        << QByteArray() << kMonsters << QStringList{} << u"Error: File not found at {old}\n"_s;
    QTest::newRow("new file missing")
        << kMonsters << QByteArray() << QStringList{u"--json"_s} << u"Error: File not found at {new}\n"_s;
    QTest::newRow("new file unreadable")
        << kMonsters << QByteArray("a\tb\n1\t2\n3\t4\n5\t6\t7\n") << QStringList{}
        << u"An error occurred: line 4 has 3 fields, but the header line has 2\n"_s;
    QTest::newRow("old file empty") << QByteArray("") << kMonsters << QStringList{u"--normalized"_s}
                                    << u"An error occurred: the file holds no header line\n"_s;
    QTest::newRow("key column missing")
        << kMonsters << QByteArray("id\tlvl\r\n1\t2\r\n") << QStringList{u"--key"_s, u"name"_s}
        << u"An error occurred: the new table has no column \"name\"\n"_s;
}

void TestCliDiff::cannot_compare()
{
    QFETCH(QByteArray, old_bytes);
    QFETCH(QByteArray, new_bytes);
    QFETCH(QStringList, options);
    QFETCH(QString, error);

    ScratchDir scratch;
    // file() is used for the path alone, so the file stays absent; write() creates it and returns
    // its path.
    const QString old_path =
        old_bytes.isNull() ? scratch.file(u"old.txt"_s) : scratch.write(u"old.txt"_s, old_bytes);
    const QString new_path =
        new_bytes.isNull() ? scratch.file(u"new.txt"_s) : scratch.write(u"new.txt"_s, new_bytes);
    const Run run = run_cli(QStringList{u"diff"_s, old_path, new_path} + options);
    QCOMPARE(run.exit_code, 2);
    QCOMPARE(run.out, QByteArray());
    // replace() changes the string in place, so it works on a copy of the fetched text.
    QCOMPARE(QString::fromUtf8(run.err),
             QString(error).replace(u"{old}"_s, old_path).replace(u"{new}"_s, new_path));
}

void TestCliDiff::usage_data()
{
    QTest::addColumn<QStringList>("arguments");
    // The names a, b and c stand for no real files: the arguments themselves must be refused.
    QTest::newRow("one file") << QStringList{u"diff"_s, u"a"_s};
    QTest::newRow("three files") << QStringList{u"diff"_s, u"a"_s, u"b"_s, u"c"_s};
    QTest::newRow("two keys") << QStringList{u"diff"_s, u"a"_s,     u"b"_s, u"--key"_s,
                                             u"x"_s,    u"--key"_s, u"y"_s};
    QTest::newRow("key without name") << QStringList{u"diff"_s, u"a"_s, u"b"_s, u"--key"_s};
    QTest::newRow("math option") << QStringList{u"diff"_s, u"a"_s, u"b"_s, u"--out"_s, u"c"_s};
    QTest::newRow("diff option on info") << QStringList{u"info"_s, u"a"_s, u"--json"_s};
    QTest::newRow("diff option on normalize")
        << QStringList{u"normalize"_s, u"a"_s, u"b"_s, u"--normalized"_s};
    QTest::newRow("diff option on math")
        << QStringList{u"math"_s, u"a"_s, u"--request"_s, u"r"_s, u"--key"_s, u"x"_s};
}

void TestCliDiff::usage()
{
    QFETCH(QStringList, arguments);
    const Run run = run_cli(arguments);
    QCOMPARE(run.exit_code, 2);
    QCOMPARE(run.out, QByteArray());
    // The match begins at the blank line before the usage text, so the reason printed above it may
    // differ from case to case.
    QVERIFY2(run.err.contains("\n\nUsage: morvane-txt [options] command"), run.err.constData());
}

void TestCliDiff::help()
{
    const Run help = run_cli({u"--help"_s});
    QCOMPARE(help.exit_code, 0);
    QVERIFY(help.out.contains("diff OLD NEW [--key NAME] [--normalized] [--json]"));
    QVERIFY(help.out.contains("--key <NAME>"));
    QVERIFY(help.out.contains("--normalized"));
}

// Supplies a main() with a QCoreApplication, so no display is needed. The moc file is included
// below because the Q_OBJECT class is declared in a source file, not a header.
QTEST_GUILESS_MAIN(TestCliDiff)
#include "tst_cli_diff.moc"
