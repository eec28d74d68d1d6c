// The companion's rows command: the file row numbers of a filtered and sorted view, its failures and
// usage errors, and on a larger generated table the same rows conditional arithmetic changes.

#include "file_parser.h"
#include "table_math.h"
#include "test_support.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QtTest>

using namespace Qt::StringLiterals;

// Checks the rows command against exact output on a four-row table, and against the library on a
// generated one of 20000 rows. For filters the library's list of changed cells tells which rows to
// expect; for sorting, neighbouring rows are compared by the cells they point to. Printed rows
// count from 0, without the header. The large file is written by whichever test needs it first and
// then shared, so no test may alter it.
class TestCliRows : public QObject {
    Q_OBJECT
private slots:
    void rows_data();
    void rows();
    void missing_file();
    void same_rows_as_conditional_math_data();
    void same_rows_as_conditional_math();
    void sorted_at_scale();

private:
    // A member rather than a local, so the files outlast a single test function and generated_
    // stays valid.
    ScratchDir scratch_;
    QString generated_;
};

namespace {

// lvl whole; primeevil texts, since one cell is empty.
const QByteArray kTable("name\tlvl\tprimeevil\r\nImp\t3\t1\r\nRat\t7\t\r\nOgre\t12\t1\r\nBat\t7\t0\r\n");

// Follows directly after the error message when the arguments are refused.
const QByteArray kUsage("\n\nUsage: morvane-txt [options] command");

// A game-like table: id and lvl whole, kind short texts, flag texts with blanks (read as numbers only
// the second time), ratio reals.
QByteArray generated_table(int rows)
{
    // A fixed seed, so repeated runs of one build see the same table.
    QRandomGenerator random(22);
    // fire and Fire differ only in case, which makes a mix-up of the two visible in filters and in
    // sorting.
    const char *kinds[] = {"fire", "ice", "poison", "Fire"};
    QByteArray bytes("id\tlvl\tkind\tflag\tratio\r\n");
    for (int row = 0; row < rows; ++row) {
        // lvl runs from 0 to 59, about a third of the flags are blank, and ratio goes up to 49.875
        // in eighths. With 60 levels and 4 kinds there are at most 240 pairs, so 20000 rows are
        // sure to hold many ties.
        bytes += QByteArray::number(row) + '\t' + QByteArray::number(random.bounded(60)) + '\t' +
                 kinds[random.bounded(4)] + '\t' + (random.bounded(3) == 0 ? "" : "1") + '\t' +
                 QByteArray::number(random.bounded(400) / 8.0) + "\r\n";
    }
    return bytes;
}

std::vector<qsizetype> printed_rows(const QByteArray &out)
{
    std::vector<qsizetype> rows;
    for (const QByteArray &line : out.split('\n')) {
        // The output ends in a newline, so split() gives an empty last piece, which is not a row.
        if (!line.isEmpty())
            rows.push_back(line.toLongLong());
    }
    return rows;
}

} // namespace

void TestCliRows::rows_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("exit_code");
    QTest::addColumn<QByteArray>("out");
    QTest::addColumn<QByteArray>("err"); // the start of standard error

    QTest::newRow("every row") << QStringList() << 0 << QByteArray("0\n1\n2\n3\n") << QByteArray();
    QTest::newRow("filter") << QStringList{u"--filter"_s, u"lvl > 5"_s} << 0 << QByteArray("1\n2\n3\n")
                            << QByteArray();
    // The empty cell makes the column text, and a text is not equal to the number 1. Read again as
    // numbers, rows 0 and 2 match.
    QTest::newRow("filter read as numbers the second time")
        << QStringList{u"--filter=primeevil == 1"_s} << 0 << QByteArray("0\n2\n") << QByteArray();
    // Rat and Bat both have level 7. Descending order must not turn them round: row 1 stays before
    // row 3.
    QTest::newRow("sorted, ties in file order")
        << QStringList{u"--sort"_s, u"lvl:desc"_s} << 0 << QByteArray("2\n1\n3\n0\n") << QByteArray();
    // The first key decides and the second only breaks ties: at level 7, descending names put Rat,
    // row 1, before Bat, row 3.
    QTest::newRow("several keys, by name and by index")
        << QStringList{u"--sort"_s, u"lvl"_s, u"--sort"_s, u"0:desc"_s} << 0 << QByteArray("0\n1\n3\n2\n")
        << QByteArray();
    // Of rows 1, 2 and 3, Bat has 0, Ogre has 1 and Rat is empty. The empty cell goes last.
    QTest::newRow("filtered and sorted, JSON")
        << QStringList{u"--json"_s, u"--filter"_s, u"lvl > 5"_s, u"--sort"_s, u"primeevil:asc"_s} << 0
        << QByteArray("[3,2,1]\n") << QByteArray();
    // Selecting nothing is a success: status 0 with no output, or an empty list as JSON.
    QTest::newRow("no row") << QStringList{u"--filter"_s, u"lvl > 99"_s} << 0 << QByteArray() << QByteArray();
    QTest::newRow("no row, JSON") << QStringList{u"--filter"_s, u"lvl > 99"_s, u"--json"_s} << 0
                                  << QByteArray("[]\n") << QByteArray();
    // The message shows the condition without its outer spaces.
    QTest::newRow("invalid condition") << QStringList{u"--filter"_s, u" lvl > "_s} << 1 << QByteArray()
                                       << QByteArray("Could not evaluate condition: lvl >\n");
    QTest::newRow("not a mask") << QStringList{u"--filter"_s, u"lvl + 1"_s, u"--json"_s} << 1 << QByteArray()
                                << QByteArray("Condition did not produce a boolean mask.\n");
    QTest::newRow("unknown sort column") << QStringList{u"--sort"_s, u"level"_s} << 1 << QByteArray()
                                         << QByteArray("No column named 'level' to sort by.\n");
    // The table has three columns, so 2 is the last index and 3 the first one outside.
    QTest::newRow("sort index outside") << QStringList{u"--sort"_s, u"3"_s} << 1 << QByteArray()
                                        << QByteArray("No column at index 3 to sort by.\n");
    QTest::newRow("two filters") << QStringList{u"--filter"_s, u"lvl > 1"_s, u"--filter"_s, u"lvl < 9"_s} << 2
                                 << QByteArray() << QByteArray("The command's arguments do not fit it.");
    QTest::newRow("sort without column") << QStringList{u"--sort"_s, u":desc"_s} << 2 << QByteArray()
                                         << QByteArray("The command's arguments do not fit it.");
    QTest::newRow("an option of math") << QStringList{u"--out"_s, u"x.txt"_s} << 2 << QByteArray()
                                       << QByteArray("The command's arguments do not fit it.");
}

void TestCliRows::rows()
{
    QFETCH(QStringList, options);
    QFETCH(int, exit_code);
    QFETCH(QByteArray, out);
    QFETCH(QByteArray, err);

    const QString table = scratch_.write(u"table.txt"_s, kTable);
    const Run run = run_cli(QStringList{u"rows"_s, table} + options);
    QCOMPARE(run.exit_code, exit_code);
    QCOMPARE(run.out, out);
    // With status 2 the usage text follows the message, so only the start is compared. Otherwise
    // standard error must match in full, which for a success means empty.
    if (exit_code == 2)
        QVERIFY2(run.err.startsWith(err + kUsage), run.err.constData());
    else
        QCOMPARE(run.err, err);
}

void TestCliRows::missing_file()
{
    const QString path = scratch_.file(u"absent.txt"_s);
    const Run run = run_cli({u"rows"_s, path, u"--filter"_s, u"lvl > 1"_s});
    QCOMPARE(run.exit_code, 1);
    QCOMPARE(run.out, QByteArray());
    QCOMPARE(run.err, (u"Error: File not found at "_s + path + u"\n"_s).toUtf8());

    // The file is absent here as well, yet the usage error is expected: a wrong option is reported
    // ahead of a missing file.
    const Run other_command = run_cli({u"info"_s, path, u"--json"_s});
    QCOMPARE(other_command.exit_code, 2);
    QVERIFY(other_command.err.startsWith("The command's arguments do not fit it." + kUsage));
}

void TestCliRows::same_rows_as_conditional_math_data()
{
    QTest::addColumn<QString>("condition");
    QTest::newRow("two comparisons") << u"lvl > 20 and kind == 'fire'"_s;
    QTest::newRow("second evaluation") << u"flag == 1 & lvl < 30"_s;
    QTest::newRow("or, not, reals") << u"ratio <= 2.5 | not lvl >= 10"_s;
    QTest::newRow("arithmetic") << u"(lvl * 2 + ratio) / 3 > 25"_s;
    // lvl never exceeds 59, so both sides must give an empty list, with status Ok and exit 0.
    QTest::newRow("no row") << u"lvl > 1000"_s;
}

// Conditional arithmetic increments id, which every row has, in exactly the rows its condition selects.
void TestCliRows::same_rows_as_conditional_math()
{
    QFETCH(QString, condition);
    if (generated_.isEmpty())
        generated_ = scratch_.write(u"generated.txt"_s, generated_table(20000));
    const TableData table = parse_table_bytes(read_bytes(generated_)).table->table;
    // Only column 0 is a target, so a selected row yields one change and the list of changes
    // doubles as a list of rows.
    const MathOutcome math = apply_conditional_math(table, {condition, u"increment"_s, std::nullopt, {0}});
    QCOMPARE(math.status, MathStatus::Ok);
    std::vector<qsizetype> changed;
    for (const MathCellChange &change : math.changes)
        changed.push_back(change.row);

    const Run run = run_cli({u"rows"_s, generated_, u"--filter"_s, condition});
    QCOMPARE(run.exit_code, 0);
    // Compares order as well as content: an unsorted view has to list its rows in file order, as
    // the changes do.
    QCOMPARE(printed_rows(run.out), changed);
}

// Sorted by lvl descending, then by kind: every pair of neighbours in order, ties in file order.
void TestCliRows::sorted_at_scale()
{
    if (generated_.isEmpty())
        generated_ = scratch_.write(u"generated.txt"_s, generated_table(20000));
    const TableData table = parse_table_bytes(read_bytes(generated_)).table->table;
    const Run run = run_cli({u"rows"_s, generated_, u"--sort"_s, u"lvl:desc"_s, u"--sort"_s, u"kind"_s});
    QCOMPARE(run.exit_code, 0);
    const std::vector<qsizetype> rows = printed_rows(run.out);
    // The order checked below is strict and so rules out repeats; together with the full count, no
    // row can be missing.
    QCOMPARE(qsizetype(rows.size()), table.row_count());
    for (size_t i = 1; i < rows.size(); ++i) {
        const qint64 lvl_before = std::get<qint64>(table.cell(rows[i - 1], 1));
        const qint64 lvl = std::get<qint64>(table.cell(rows[i], 1));
        const QString kind_before = std::get<QString>(table.cell(rows[i - 1], 2));
        const QString kind = std::get<QString>(table.cell(rows[i], 2));
        // A higher lvl comes first, then the smaller kind, then the lower row number. QString
        // compares by code unit, so Fire comes before fire.
        const bool in_order =
            lvl_before > lvl ||
            (lvl_before == lvl && (kind_before < kind || (kind_before == kind && rows[i - 1] < rows[i])));
        QVERIFY2(in_order, qPrintable(u"rows %1 and %2"_s.arg(rows[i - 1]).arg(rows[i])));
    }
}

QTEST_GUILESS_MAIN(TestCliRows)
#include "tst_cli_rows.moc"
