// The command-line companion over the fixtures in tests/data/<case>/: input.txt, and the expected
// info.json and normalized.txt (absent when the command must fail).

#include "test_support.h"

#include <QDir>
#include <QProcess>
#include <QtTest>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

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
};

namespace {

struct Run {
    int exit_code = -1;
    QByteArray out;
    QByteArray err;
};

Run run_cli(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral(MORVANE_CLI_PATH), arguments);
    if (!process.waitForFinished(60000))
        return {};
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            process.readAllStandardOutput(), process.readAllStandardError()};
}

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
    const QString expected_path = dir + u"/info.json"_s;
    if (QFile::exists(expected_path)) {
        QCOMPARE(run.exit_code, 0);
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
    const QString out = scratch.write(u"out.txt"_s, untouched);
    const Run run = run_cli({u"normalize"_s, dir + u"/input.txt"_s, out});
    QCOMPARE(run.out, QByteArray());
    const QString expected_path = dir + u"/normalized.txt"_s;
    if (QFile::exists(expected_path)) {
        QCOMPARE(run.exit_code, 0);
        QCOMPARE(read_bytes(out), read_bytes(expected_path));
        QVERIFY(run.err.contains("File saved successfully to "));
    } else {
        QCOMPARE(run.exit_code, 1);
        QCOMPARE(read_bytes(out), untouched);
    }
    QCOMPARE(QDir(scratch.path()).entryList(QDir::Files), QStringList{u"out.txt"_s}); // no temporary left
}

void TestCli::missing_file()
{
    ScratchDir scratch;
    const QString path = scratch.file(u"absent.txt"_s);
    const Run run = run_cli({u"info"_s, path});
    QCOMPARE(run.exit_code, 1);
    QCOMPARE(run.out, QByteArray());
    QCOMPARE(run.err, (u"Error: File not found at "_s + path + u"\n"_s).toUtf8());

    const Run normalize = run_cli({u"normalize"_s, path, scratch.file(u"out.txt"_s)});
    QCOMPARE(normalize.exit_code, 1);
    QVERIFY(!QFile::exists(scratch.file(u"out.txt"_s)));
}

// A pipe never gets a writer here: reading it would wait forever.
void TestCli::pipe_is_refused()
{
    ScratchDir scratch;
    const QString path = scratch.file(u"pipe.txt"_s);
    QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    const Run run = run_cli({u"info"_s, path});
    QCOMPARE(run.exit_code, 1);
    QCOMPARE(run.err, (u"An error occurred: "_s + path + u" is not a regular file\n"_s).toUtf8());
}

void TestCli::usage()
{
    QCOMPARE(run_cli({}).exit_code, 2);
    QCOMPARE(run_cli({u"info"_s}).exit_code, 2);
    QCOMPARE(run_cli({u"convert"_s, u"a"_s, u"b"_s}).exit_code, 2);
}

QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"
