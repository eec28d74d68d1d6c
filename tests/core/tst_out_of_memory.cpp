// A table too big for the memory the process may take is a failed read, not a crash: the companion,
// run with a lowered address-space limit, reports it and exits with its reading-failure status. Memory
// running out anywhere else in a command, however tight the limit, ends it with its error line and its
// failure status, never with an abort.

#include "test_support.h"

#include <QProcess>
#include <QtTest>

#include <sys/resource.h>

using namespace Qt::StringLiterals;

class TestOutOfMemory : public QObject {
    Q_OBJECT
private slots:
    void table_too_big_for_memory_is_a_failed_read_data();
    void table_too_big_for_memory_is_a_failed_read();
    void every_command_fails_cleanly_when_memory_runs_out_data();
    void every_command_fails_cleanly_when_memory_runs_out();
};

namespace {

// How a run of the companion under an address-space limit of `megabytes` ended.
struct LimitedRun {
    QProcess::ExitStatus status = QProcess::CrashExit;
    int code = -1;
    QByteArray out;
    QByteArray err;
};

LimitedRun run_limited(const QStringList &arguments, rlim_t megabytes)
{
    QProcess process;
    process.setChildProcessModifier([megabytes] {
        const rlimit limit{megabytes << 20, megabytes << 20};
        ::setrlimit(RLIMIT_AS, &limit);
    });
    process.start(QStringLiteral(MORVANE_CLI_PATH), arguments);
    if (!process.waitForFinished(120000))
        return {};
    return {process.exitStatus(), process.exitCode(), process.readAllStandardOutput(),
            process.readAllStandardError()};
}

// The least address space, to 2 MB, in which the companion starts at all: mapping its libraries takes
// tens of megabytes, more or fewer from one system to another.
rlim_t startup_megabytes()
{
    static const rlim_t found = [] {
        rlim_t fails = 8;
        rlim_t starts = 512;
        while (starts - fails > 2) {
            const rlim_t middle = (fails + starts) / 2;
            const LimitedRun run = run_limited({u"--version"_s}, middle);
            (run.status == QProcess::NormalExit && run.code == 0 ? starts : fails) = middle;
        }
        return starts;
    }();
    return found;
}

} // namespace

void TestOutOfMemory::table_too_big_for_memory_is_a_failed_read_data()
{
    QTest::addColumn<QString>("command");
    QTest::newRow("info") << u"info"_s;
    QTest::newRow("normalize") << u"normalize"_s;
}

void TestOutOfMemory::table_too_big_for_memory_is_a_failed_read()
{
#if defined(__SANITIZE_ADDRESS__)
    QSKIP("AddressSanitizer reserves more address space than the limit allows");
#endif
    QFETCH(QString, command);
    ScratchDir dir;
    // About 125 MB of text cells: the bytes read and the table built from them cannot both fit.
    QByteArray bytes;
    bytes.reserve(130'000'000);
    for (int c = 0; c < 20; ++c)
        bytes += "c" + QByteArray::number(c) + (c < 19 ? "\t" : "\n");
    for (int r = 0; r < 600'000; ++r) {
        for (int c = 0; c < 20; ++c)
            bytes +=
                "text" + QByteArray::number(r % 977) + '_' + QByteArray::number(c) + (c < 19 ? '\t' : '\n');
    }
    const QString path = dir.write(u"big.txt"_s, bytes);
    const QString out = dir.file(u"out.txt"_s);

    QProcess process;
    process.setChildProcessModifier([] {
        const rlimit limit{200ul << 20, 200ul << 20};
        ::setrlimit(RLIMIT_AS, &limit);
    });
    QStringList arguments{command, path};
    if (command == u"normalize")
        arguments.append(out);
    process.start(QStringLiteral(MORVANE_CLI_PATH), arguments);
    QVERIFY(process.waitForFinished(120000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 1);
    QVERIFY(process.readAllStandardOutput().isEmpty());
    const QByteArray errors = process.readAllStandardError();
    QVERIFY2(errors.startsWith("An error occurred: there is not enough memory to read the table"),
             errors.constData());
    QVERIFY(!QFile::exists(out));
}

void TestOutOfMemory::every_command_fails_cleanly_when_memory_runs_out_data()
{
    QTest::addColumn<QStringList>("arguments"); // OLD.txt, NEW.txt, REQUEST.json and OUT.txt for the files
    QTest::addColumn<int>("failure_status");

    QTest::newRow("info") << QStringList{u"info"_s, u"OLD.txt"_s} << 1;
    QTest::newRow("normalize") << QStringList{u"normalize"_s, u"OLD.txt"_s, u"OUT.txt"_s} << 1;
    QTest::newRow("math") << QStringList{u"math"_s,         u"OLD.txt"_s, u"--request"_s,
                                         u"REQUEST.json"_s, u"--out"_s,   u"OUT.txt"_s}
                          << 1;
    QTest::newRow("rows") << QStringList{u"rows"_s, u"OLD.txt"_s, u"--sort"_s, u"c1:desc"_s, u"--json"_s}
                          << 1;
    QTest::newRow("diff") << QStringList{u"diff"_s, u"--json"_s, u"OLD.txt"_s, u"NEW.txt"_s} << 2;
    QTest::newRow("check") << QStringList{u"check"_s, u"OLD.txt"_s, u"--json"_s} << 2;
    QTest::newRow("find") << QStringList{u"find"_s, u"itm5"_s, u"OLD.txt"_s, u"NEW.txt"_s} << 2;
}

// Under limits from far too tight to ample, each run either succeeds with exactly what an unlimited run
// prints, or fails with its status and an error line, having printed at most the beginning of it.
void TestOutOfMemory::every_command_fails_cleanly_when_memory_runs_out()
{
#if defined(__SANITIZE_ADDRESS__)
    QSKIP("AddressSanitizer reserves more address space than the limit allows");
#endif
    QFETCH(QStringList, arguments);
    QFETCH(int, failure_status);
    ScratchDir dir;
    // About 2.5 MB: numbers, reals and texts; the new table changes every tenth row.
    QByteArray old_bytes("c0\tc1\tc2\tc3\tc4\tc5\r\n");
    QByteArray new_bytes = old_bytes;
    for (int r = 0; r < 50'000; ++r) {
        const QByteArray line = QByteArray::number(r * 7) + '\t' + QByteArray::number(r / 8.0) + "\ttext" +
                                QByteArray::number(r % 977) + '\t' + QByteArray::number(r % 2) + "\titm" +
                                QByteArray::number(r % 501) + "\tw" + QByteArray::number(r) + "\r\n";
        old_bytes += line;
        new_bytes += r % 10 == 0 ? "x" + line : line;
    }
    QStringList files;
    for (const QString &argument : std::as_const(arguments)) {
        if (argument == u"OLD.txt")
            files.append(dir.write(argument, old_bytes));
        else if (argument == u"NEW.txt")
            files.append(dir.write(argument, new_bytes));
        else if (argument == u"REQUEST.json")
            files.append(dir.write(argument, R"({"condition": "c3 == 1", "operation": "add", "operand": 2,
                                                  "target_columns": [0, 1]})"));
        else if (argument == u"OUT.txt")
            files.append(dir.file(argument));
        else
            files.append(argument);
    }
    const QString out = dir.file(u"OUT.txt"_s);
    const Run unlimited = run_cli(files);
    QVERIFY(unlimited.exit_code == 0 || (arguments.first() == u"diff" && unlimited.exit_code == 1));
    const QByteArray written = read_bytes(out);

    bool failed = false;
    bool succeeded = false;
    const rlim_t startup = startup_megabytes();
    qInfo("the companion starts in %u MB", unsigned(startup));
    for (const rlim_t more : {4, 12, 20, 28, 1024}) {
        const rlim_t megabytes = startup + more;
        QFile::remove(out);
        const LimitedRun run = run_limited(files, megabytes);
        const QByteArray described = "limit " + QByteArray::number(quint64(megabytes)) + " MB, status " +
                                     QByteArray::number(run.code) + ": " + run.err.right(300);
        QVERIFY2(run.status == QProcess::NormalExit, described.constData());
        QVERIFY2(!run.err.contains("terminate called"), described.constData());
        if (run.code == unlimited.exit_code) {
            succeeded = true;
            QCOMPARE(run.out, unlimited.out);
            if (!written.isEmpty())
                QCOMPARE(read_bytes(out), written);
            continue;
        }
        failed = true;
        qInfo("%s", described.trimmed().constData());
        QVERIFY2(run.code == failure_status, described.constData());
        QVERIFY2(unlimited.out.startsWith(run.out), described.constData());
        const QList<QByteArray> lines = run.err.trimmed().split('\n');
        QVERIFY2(lines.last().startsWith("An error occurred"), described.constData());
        QVERIFY2(!QFile::exists(out) || read_bytes(out) == written, described.constData());
    }
    QVERIFY(failed);
    QVERIFY(succeeded);
}

QTEST_GUILESS_MAIN(TestOutOfMemory)
#include "tst_out_of_memory.moc"
