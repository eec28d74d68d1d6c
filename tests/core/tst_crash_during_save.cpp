// A process saving a table of several MB over and over (the new content beside the file, a backup, then
// the file replaced) killed at random moments: after every kill the file holds one of the two contents
// whole, every backup is whole, and at most one temporary file of the file's and one of a backup's are
// left, which the next save removes.

#include "backups.h"
#include "file_parser.h"
#include "save_loop_tables.h"
#include "test_support.h"

#include <QDir>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>
#include <QtTest>

using namespace Qt::StringLiterals;

class TestCrashDuringSave : public QObject {
    Q_OBJECT
private slots:
    void killed_saves_leave_whole_files();
};

void TestCrashDuringSave::killed_saves_leave_whole_files()
{
    const QByteArray contents[2] = {*encode_table(save_loop_table(0)).bytes,
                                    *encode_table(save_loop_table(1)).bytes};
    QVERIFY(contents[0].size() > 4'000'000);
    ScratchDir dir;
    const QString path = dir.write(u"t.txt"_s, contents[0]);

    QRandomGenerator random(test_seed()); // the moments of the kills
    constexpr int kKills = 60;
    int left_temporaries = 0;
    for (int kill = 0; kill < kKills; ++kill) {
        QProcess child;
        child.start(QStringLiteral(MORVANE_SAVE_LOOP_PATH), {path});
        QVERIFY(child.waitForReadyRead(30000));
        QVERIFY(child.readAll().startsWith("ready"));
        QThread::usleep(random.bounded(400'000));
        QCOMPARE(child.state(), QProcess::Running); // still saving, not stopped by a failure
        child.kill();                               // SIGKILL
        QVERIFY(child.waitForFinished(30000));

        const QByteArray where = "kill " + QByteArray::number(kill);
        const QByteArray now = read_bytes(path);
        QVERIFY2(now == contents[0] || now == contents[1], where);
        int temporaries = 0;
        int backup_temporaries = 0;
        for (const QString &name :
             QDir(dir.path())
                 .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
            if (name.startsWith(u".t.txt.morvane-save."_s)) {
                ++temporaries;
            } else if (name.contains(u".morvane-save."_s)) {
                ++backup_temporaries;
            } else if (is_backup_of(name, u"t"_s)) {
                const QByteArray backup = read_bytes(dir.file(name));
                QVERIFY2(backup == contents[0] || backup == contents[1], where + " " + name.toUtf8());
            } else {
                QVERIFY2(name == u"t.txt"_s, where + " left " + name.toUtf8());
            }
        }
        QVERIFY2(temporaries <= 1 && backup_temporaries <= 1, where);
        left_temporaries += temporaries + backup_temporaries;
    }
    qInfo("%d of %d kills left a temporary file", left_temporaries, kKills);

    CapturedLines lines;
    QVERIFY(save_txt_file(save_loop_table(1), path, create_backup(path).value_or(QString())));
    QCOMPARE(read_bytes(path), contents[1]);
    const QStringList left =
        QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    QVERIFY2(std::none_of(left.begin(), left.end(),
                          [](const QString &name) { return name.contains(u".morvane-save."_s); }),
             qPrintable(left.join(u", "_s)));
}

QTEST_GUILESS_MAIN(TestCrashDuringSave)
#include "tst_crash_during_save.moc"
