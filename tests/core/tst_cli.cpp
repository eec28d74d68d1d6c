// The command-line companion over the fixtures in tests/data/<case>/: input.txt, and the expected
// info.json and normalized.txt (absent when the command must fail).

#include "test_support.h"

#include <QDir>
#include <QtTest>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

// Runs the companion program through run_cli and judges each run by its exit code, its standard
// output and error, and the bytes left on disk. Qt Test calls a slot named with _data first and
// then runs the matching slot once per row, handing over the columns by name through QFETCH. The
// info and normalize tests take their rows from fixture folders, while the math tests work on one
// small table held in a constant. Exit code 0 stands for success, 1 for a command that failed and
// 2 for arguments that make no valid command.
class TestCli : public QObject {
    Q_OBJECT
private slots:
    void info_data();
    void info();
    void normalize_data();
    void normalize();
    void missing_file();
    void pipe_is_refused();
    void usage();
    void help_and_version();
    void math_data();
    void math();
    void math_reading_failures_data();
    void math_reading_failures();
};

namespace {

// Makes one row per fixture folder, in name order, so a new folder becomes a case of both info and
// normalize with no change here. A folder without input.txt is passed over without a failure.
void add_cases()
{
    QTest::addColumn<QString>("dir");
    const QDir data(QStringLiteral(MORVANE_TEST_DATA_DIR));
    for (const QString &name : data.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        if (QFile::exists(data.filePath(name + u"/input.txt"_s)))
            QTest::newRow(qPrintable(name)) << data.filePath(name);
    }
}

} // namespace

void TestCli::info_data()
{
    add_cases();
}

void TestCli::info()
{
    QFETCH(QString, dir);
    const Run run = run_cli({u"info"_s, dir + u"/input.txt"_s});
    // The presence of this file chooses the branch: deleting an info.json turns its case into one
    // where the command is expected to fail.
    const QString expected_path = dir + u"/info.json"_s;
    if (QFile::exists(expected_path)) {
        QCOMPARE(run.exit_code, 0);
        // Compared as raw bytes, so indentation, key order and line ends in the fixture all count.
        QCOMPARE(run.out, read_bytes(expected_path));
    } else {
        QCOMPARE(run.exit_code, 1);
        QCOMPARE(run.out, QByteArray());
        QVERIFY(run.err.startsWith("An error occurred: "));
    }
}

void TestCli::normalize_data()
{
    add_cases();
}

void TestCli::normalize()
{
    QFETCH(QString, dir);
    ScratchDir scratch;
    const QByteArray untouched("previous content\r\n");
    // The destination exists beforehand, so a successful run has to replace content and a failed
    // one can be caught touching it.
    const QString out = scratch.write(u"out.txt"_s, untouched);
    const Run run = run_cli({u"normalize"_s, dir + u"/input.txt"_s, out});
    QCOMPARE(run.out, QByteArray());
    const QString expected_path = dir + u"/normalized.txt"_s;
    if (QFile::exists(expected_path)) {
        QCOMPARE(run.exit_code, 0);
        QCOMPARE(read_bytes(out), read_bytes(expected_path));
        // The success message belongs to standard error; standard output was already required to
        // be empty.
        QVERIFY(run.err.contains("File saved successfully to "));
    } else {
        QCOMPARE(run.exit_code, 1);
        QCOMPARE(read_bytes(out), untouched);
    }
    // Checked after success and failure alike. The input stays in the fixture folder, so out.txt
    // is the one file expected here.
    QCOMPARE(QDir(scratch.path()).entryList(QDir::Files), QStringList{u"out.txt"_s}); // no temporary left
}

void TestCli::missing_file()
{
    ScratchDir scratch;
    const QString path = scratch.file(u"absent.txt"_s);
    const Run run = run_cli({u"info"_s, path});
    QCOMPARE(run.exit_code, 1);
    QCOMPARE(run.out, QByteArray());
    // The whole of standard error is compared, so any extra line fails the test. This wording
    // differs from the "An error occurred: " prefix used for other failures.
    QCOMPARE(run.err, (u"Error: File not found at "_s + path + u"\n"_s).toUtf8());

    const Run normalize = run_cli({u"normalize"_s, path, scratch.file(u"out.txt"_s)});
    QCOMPARE(normalize.exit_code, 1);
    // A missing input must not leave an empty destination behind.
    QVERIFY(!QFile::exists(scratch.file(u"out.txt"_s)));
}

// A pipe never gets a writer here: reading it would wait forever.
void TestCli::pipe_is_refused()
{
    ScratchDir scratch;
    const QString path = scratch.file(u"pipe.txt"_s);
    // mkfifo takes a native byte path, hence encodeName. Its result is checked because without a
    // pipe the run would fail for another reason, a missing file.
    QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    const Run run = run_cli({u"info"_s, path});
    QCOMPARE(run.exit_code, 1);
    QCOMPARE(run.err, (u"An error occurred: "_s + path + u" is not a regular file\n"_s).toUtf8());
}

void TestCli::usage()
{
    // In order: no command, info without a file, an unknown command, math without a request, math
    // with both request kinds, and --out given to info. The test creates none of the named files;
    // expecting 2 and not the 1 of a missing file shows that the arguments are judged first.
    QCOMPARE(run_cli({}).exit_code, 2);
    QCOMPARE(run_cli({u"info"_s}).exit_code, 2);
    QCOMPARE(run_cli({u"convert"_s, u"a"_s, u"b"_s}).exit_code, 2);
    QCOMPARE(run_cli({u"math"_s, u"a"_s}).exit_code, 2);
    QCOMPARE(run_cli({u"math"_s, u"a"_s, u"--request"_s, u"r"_s, u"--selection"_s, u"s"_s}).exit_code, 2);
    QCOMPARE(run_cli({u"info"_s, u"a"_s, u"--out"_s, u"b"_s}).exit_code, 2);

    const Run unknown = run_cli({u"info"_s, u"a"_s, u"--bogus"_s});
    QCOMPARE(unknown.exit_code, 2);
    QCOMPARE(unknown.out, QByteArray());
    // The reason comes first, then a blank line, then the usage text, all on standard error.
    QVERIFY(unknown.err.startsWith("Unknown option 'bogus'.\n\nUsage: morvane-txt [options] command"));
}

void TestCli::help_and_version()
{
    // Requested help is a success and goes to standard output, unlike the usage text after a
    // mistake.
    const Run help = run_cli({u"--help"_s});
    QCOMPARE(help.exit_code, 0);
    QVERIFY(help.out.startsWith("Usage: morvane-txt [options] command"));
    QVERIFY(help.out.contains("math FILE --request REQUEST.json [--out OUT]"));
    QVERIFY(help.out.contains("--selection <SELECTION.json>"));

    const Run version = run_cli({u"--version"_s});
    QCOMPARE(version.exit_code, 0);
    QVERIFY(version.out.startsWith("morvane-txt "));
    QVERIFY(version.out.endsWith("\n"));
}

namespace {

// lvl whole; primeevil texts, since one cell is empty.
const QByteArray kMathTable("name\tlvl\tprimeevil\r\nImp\t3\t1\r\nRat\t7\t\r\nOgre\t12\t1\r\n");
// The data rows of kMathTable as math prints them: without the header, and with numbers as
// strings. Refused requests are expected to print exactly these cells, that is, unchanged ones.
const QByteArray kMathCells(R"([["Imp","3","1"],["Rat","7",""],["Ogre","12","1"]])");

} // namespace

void TestCli::math_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("printed");
    // An empty value also tells math() to expect exit code 1.
    QTest::addColumn<QByteArray>("saved"); // empty: OUT keeps its content

    // Column indexes count from 0, so 1 is lvl. Imp and Ogre match and go from 3 to 4 and from 12
    // to 13; Rat's empty cell does not match, so its 7 stays. Increment accepts a null operand,
    // and the spaces around the condition do no harm.
    QTest::newRow("conditional, texts read as numbers")
        << u"--request"_s
        << QByteArray(R"({"condition": " primeevil == 1 ", "operation": "increment", "operand": null,
                          "target_columns": [1]})")
        << QByteArray(
               R"({"status":"ok","message":null,"cells":[["Imp","4","1"],["Rat","7",""],["Ogre","13","1"]]})")
        << QByteArray("name\tlvl\tprimeevil\r\nImp\t4\t1\r\nRat\t7\t\r\nOgre\t13\t1\r\n");
    // Column 1 is listed twice and is divided twice: Ogre goes 12, 6, 3, and Rat's 7 ends at 2.
    // Index 5 lies outside the three columns and is ignored. Imp's 3 fails the condition.
    QTest::newRow("conditional, halves to even")
        << u"--request"_s
        << QByteArray(
               R"({"condition": "lvl > 5", "operation": "divide", "operand": 2, "target_columns": [1, 1, 5]})")
        << QByteArray(
               R"({"status":"ok","message":null,"cells":[["Imp","3","1"],["Rat","2",""],["Ogre","3","1"]]})")
        << QByteArray("name\tlvl\tprimeevil\r\nImp\t3\t1\r\nRat\t2\t\r\nOgre\t3\t1\r\n");
    // No row has lvl above 100, yet the zero operand is still refused: the operand is checked
    // whether or not a row matches.
    QTest::newRow("conditional, divide by zero")
        << u"--request"_s
        << QByteArray(
               R"({"condition": "lvl > 100", "operation": "divide", "operand": 0, "target_columns": [1]})")
        << QByteArray(
               R"({"status":"invalid_operand","message":{"title":"Invalid Operand","text":"Cannot divide by zero."},"cells":)") +
               kMathCells + '}'
        << QByteArray();
    // The message quotes the condition without its trailing space.
    QTest::newRow("conditional, invalid")
        << u"--request"_s << QByteArray(R"({"condition": "lvl > ", "operation": "add", "operand": 1})")
        << QByteArray(
               R"({"status":"invalid_condition","message":{"title":"Invalid Condition","text":"Could not evaluate condition: lvl >"},"cells":)") +
               kMathCells + '}'
        << QByteArray();
    QTest::newRow("conditional, not a mask")
        << u"--request"_s << QByteArray(R"({"condition": "lvl", "operation": "add", "operand": 1})")
        << QByteArray(
               R"({"status":"not_boolean_mask","message":{"title":"Invalid Condition","text":"Condition did not produce a boolean mask."},"cells":)") +
               kMathCells + '}'
        << QByteArray();
    // Cells are [row, column] pairs counted from 0. Imp's 3 becomes 7.5 and is saved as 8, and
    // Ogre's 12 becomes 30. The text cell, the empty cell and the two pairs outside the table are
    // skipped, and the status is still ok.
    QTest::newRow("selection")
        << u"--selection"_s
        << QByteArray(
               R"({"action": "multiply", "operand": 2.5, "cells": [[0, 1], [2, 1], [0, 0], [1, 2], [9, 9], [-1, 0]]})")
        << QByteArray(
               R"({"status":"ok","message":null,"cells":[["Imp","8","1"],["Rat","7",""],["Ogre","30","1"]]})")
        << QByteArray("name\tlvl\tprimeevil\r\nImp\t8\t1\r\nRat\t7\t\r\nOgre\t30\t1\r\n");
    // Unlike the conditional form, a selection divided by zero succeeds and sets its numbers to 0,
    // while the empty cell stays empty.
    QTest::newRow("selection, divide by zero")
        << u"--selection"_s
        << QByteArray(R"({"action": "divide", "operand": 0, "cells": [[1, 1], [1, 2], [2, 2]]})")
        << QByteArray(
               R"({"status":"ok","message":null,"cells":[["Imp","3","1"],["Rat","0",""],["Ogre","12","0"]]})")
        << QByteArray("name\tlvl\tprimeevil\r\nImp\t3\t1\r\nRat\t0\t\r\nOgre\t12\t0\r\n");
    // Add needs an operand, so leaving it out is refused with a status in the printed JSON.
    QTest::newRow("selection without operand")
        << u"--selection"_s << QByteArray(R"({"action": "add", "cells": [[1, 1]]})")
        << QByteArray(
               R"({"status":"invalid_operand","message":{"title":"Invalid Operand","text":"Operand must be numeric."},"cells":)") +
               kMathCells + '}'
        << QByteArray();
}

void TestCli::math()
{
    QFETCH(QString, mode);
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, printed);
    QFETCH(QByteArray, saved);

    ScratchDir scratch;
    const QString table = scratch.write(u"table.txt"_s, kMathTable);
    const QString request_file = scratch.write(u"request.json"_s, request);
    const QByteArray untouched("previous content\r\n");
    const QString out = scratch.write(u"out.txt"_s, untouched);

    // The first run has no --out and the second has one; both must print the same single line of
    // JSON.
    const Run printed_only = run_cli({u"math"_s, table, mode, request_file});
    QCOMPARE(printed_only.out, printed + '\n');
    QCOMPARE(printed_only.exit_code, saved.isEmpty() ? 1 : 0);

    const Run run = run_cli({u"math"_s, table, mode, request_file, u"--out"_s, out});
    QCOMPARE(run.out, printed + '\n');
    // A refused request must leave the existing OUT file alone.
    QCOMPARE(read_bytes(out), saved.isEmpty() ? untouched : saved);
    // The source table keeps its bytes even when the operation succeeds.
    QCOMPARE(read_bytes(table), kMathTable);
}

// These requests cannot be read at all. Unlike requests refused with a status, they print no JSON,
// only an error line.
void TestCli::math_reading_failures_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QByteArray>("request"); // empty: no request file
    QTest::addColumn<QByteArray>("error");

    QTest::newRow("no request file") << u"--request"_s << QByteArray() << QByteArray("An error occurred: ");
    QTest::newRow("malformed JSON") << u"--request"_s << QByteArray("{\"condition\": ")
                                    << QByteArray("An error occurred: ");
    QTest::newRow("not an object") << u"--request"_s << QByteArray("[1]")
                                   << QByteArray("An error occurred: ");
    QTest::newRow("condition of the wrong type")
        << u"--request"_s << QByteArray(R"({"condition": 1, "operation": "add"})")
        << QByteArray("An error occurred: ");
    // A number inside a string is not converted.
    QTest::newRow("operand of the wrong type")
        << u"--request"_s << QByteArray(R"({"condition": "lvl > 1", "operation": "add", "operand": "2"})")
        << QByteArray("An error occurred: ");
    QTest::newRow("index of the wrong type")
        << u"--request"_s
        << QByteArray(
               R"({"condition": "lvl > 1", "operation": "add", "operand": 2, "target_columns": [1.5]})")
        << QByteArray("An error occurred: ");
    // Increment needs no operand, which leaves the three-number cell as the only thing wrong.
    QTest::newRow("cell that is no pair")
        << u"--selection"_s << QByteArray(R"({"action": "increment", "cells": [[1, 1, 1]]})")
        << QByteArray("An error occurred: ");
}

void TestCli::math_reading_failures()
{
    QFETCH(QString, mode);
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, error);

    ScratchDir scratch;
    const QString table = scratch.write(u"table.txt"_s, kMathTable);
    // For an empty request the path is only named, not written, so opening it must fail.
    const QString request_file =
        request.isEmpty() ? scratch.file(u"absent.json"_s) : scratch.write(u"request.json"_s, request);
    const QString out = scratch.file(u"out.txt"_s);
    const Run run = run_cli({u"math"_s, table, mode, request_file, u"--out"_s, out});
    QCOMPARE(run.exit_code, 1);
    QCOMPARE(run.out, QByteArray());
    QVERIFY2(run.err.startsWith(error), run.err.constData());
    QVERIFY(!QFile::exists(out));

    // The request is still the bad one, so this exact message shows that a missing table is
    // reported ahead of any trouble with the request.
    const QString absent_table = scratch.file(u"absent.txt"_s);
    const Run no_table = run_cli({u"math"_s, absent_table, mode, request_file});
    QCOMPARE(no_table.exit_code, 1);
    QCOMPARE(no_table.err, (u"Error: File not found at "_s + absent_table + u"\n"_s).toUtf8());
}

// Starts a QCoreApplication, so no display is needed. The moc include after it is required because
// the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"
