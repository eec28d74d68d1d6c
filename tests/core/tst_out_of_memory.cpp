// A table too big for the memory the process may take is a failed read, not a crash: the companion,
// run with a lowered address-space limit, reports it and exits with its reading-failure status.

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
};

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

QTEST_GUILESS_MAIN(TestOutOfMemory)
#include "tst_out_of_memory.moc"
