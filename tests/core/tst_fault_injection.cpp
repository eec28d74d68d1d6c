// Saving a table, making and rotating backups and writing config.json, each run once for every file
// operation it makes, with that operation failing: whatever fails, the file holds its old or its new
// bytes, existing backups keep theirs, no temporary file stays, the failure is reported with its
// reason, and the next save succeeds.

#include "backups.h"
#include "config_manager.h"
#include "fault_injector.h"
#include "file_io.h"
#include "file_parser.h"
#include "json_text.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

#include <cerrno>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

const QByteArray kOld("id\tname\r\n1\told\r\n");
const QByteArray kNew("id\tname\r\n1\tnew\r\n2\tmore\r\n");
const TableData kNewTable =
    TableData::from_texts({u"id"_s, u"name"_s}, {{u"1"_s, u"new"_s}, {u"2"_s, u"more"_s}});

QDateTime at(int day, int second = 0)
{
    return QDateTime(QDate(2026, 3, day), QTime(12, 0, second));
}

void set_modified(const QString &path, const QDateTime &time)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite) || !file.setFileTime(time, QFileDevice::FileModificationTime))
        qFatal("cannot set a test file's time");
}

QStringList entries(const QString &dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                               QDir::Name);
}

/** Fails the test when a temporary file of a save or backup is left in `dir`. */
bool no_temporary_files(const QString &dir)
{
    for (const QString &name : entries(dir)) {
        if (name.contains(u".morvane-save."_s)) {
            qWarning("left behind: %s", qPrintable(name));
            return false;
        }
    }
    return true;
}

bool any_line_starts_with(const QStringList &lines, const QString &start)
{
    return std::any_of(lines.begin(), lines.end(), [&](const QString &line) {
        return line.startsWith(start) && line.size() > start.size();
    });
}

// Levels.txt with five backups, the oldest first, all older than the backup a save makes.
struct SaveScene {
    ScratchDir dir;
    QString path;
    QStringList backups;

    SaveScene()
    {
        path = dir.write(u"Levels.txt"_s, kOld);
        for (int day = 1; day <= 5; ++day) {
            const QString name = u"Levels_202603%1_120000.bak"_s.arg(day, 2, 10, QChar(u'0'));
            set_modified(dir.write(name, "backup " + QByteArray::number(day)), at(day));
            backups.append(name);
        }
        set_modified(path, at(10));
    }

    // The save of the window: the table written beside the file, a backup, then the file replaced.
    // Whether the backup was tried goes to `backup_tried`.
    bool save(int second = 0, bool *backup_tried = nullptr) const
    {
        const auto back_up = [&] {
            if (backup_tried)
                *backup_tried = true;
            return create_backup(path, [second] { return at(20, second); }).value_or(QString());
        };
        return save_shown_table(kNewTable, {}, path, back_up);
    }
};

} // namespace

class TestFaultInjection : public QObject {
    Q_OBJECT
private slots:
    void saving_data();
    void saving();
    void writing_config_data();
    void writing_config();
};

void TestFaultInjection::saving_data()
{
    QTest::addColumn<int>("error");
    QTest::addColumn<bool>("linked");
    QTest::newRow("input/output error") << EIO << false;
    QTest::newRow("disk full") << ENOSPC << false;
    QTest::newRow("permission denied") << EACCES << false;
    QTest::newRow("in place, input/output error") << EIO << true;
    QTest::newRow("in place, disk full") << ENOSPC << true;
}

void TestFaultInjection::saving()
{
    QFETCH(int, error);
    QFETCH(bool, linked);
    for (int n = 0;; ++n) {
        SaveScene scene;
        // A second name makes the save write the file in place.
        if (linked)
            QVERIFY(hard_link(scene.path, scene.dir.file(u"Levels (link).txt"_s)));
        CapturedLines lines;
        bool saved = false;
        bool reached = false;
        bool backup_tried = false;
        {
            FaultInjector faults;
            faults.fail_at = n;
            faults.error = error;
            saved = scene.save(0, &backup_tried);
            reached = faults.failed;
        }
        if (!reached) {
            QVERIFY2(n > 10, "a save makes more file operations than that");
            QVERIFY(saved);
            break;
        }
        const QByteArray where =
            "operation " + QByteArray::number(n) + ": " + lines.lines().join(u" | "_s).toUtf8();

        const QString made = u"Levels_20260320_120000.bak"_s;
        const QByteArray now = read_bytes(scene.path);
        if (linked && now != kOld && now != kNew) {
            // Cut short while written in place: said so, with the backup that holds the old bytes.
            QVERIFY2(!saved, where);
            QVERIFY2(any_line_starts_with(lines.lines(), u"An error occurred while saving: "_s), where);
            QVERIFY2(lines.lines().last().endsWith(u"its previous content is in the backup "_s +
                                                   scene.dir.file(made)),
                     where);
            QVERIFY2(read_bytes(scene.dir.file(made)) == kOld, where);
        } else {
            QVERIFY2(now == kOld || now == kNew, where);
        }
        QVERIFY2(!saved || now == kNew, where);
        if (now != kNew) {
            QVERIFY2(!saved, where);
            QVERIFY2(any_line_starts_with(lines.lines(), u"An error occurred while saving: "_s), where);
        }
        QVERIFY2(no_temporary_files(scene.dir.path()), where);

        // Existing backups keep their bytes; only the oldest may go, and only by the rotation.
        for (int i = 0; i < scene.backups.size(); ++i) {
            const QString backup = scene.dir.file(scene.backups[i]);
            if (QFile::exists(backup))
                QVERIFY2(read_bytes(backup) == "backup " + QByteArray::number(i + 1), where);
            else
                QVERIFY2(i == 0 && QFile::exists(scene.dir.file(made)), where);
        }
        if (QFile::exists(scene.dir.file(made))) {
            QVERIFY2(read_bytes(scene.dir.file(made)) == kOld, where);
            // A backup whose last step failed after it took its name is there, but reported, and not rotated.
            if (QFile::exists(scene.dir.file(scene.backups[0])))
                QVERIFY2(any_line_starts_with(lines.lines(), u"Failed to cleanup old backups: "_s) ||
                             any_line_starts_with(lines.lines(), u"Failed to create backup: "_s),
                         where);
        } else if (backup_tried) {
            QVERIFY2(any_line_starts_with(lines.lines(), u"Failed to create backup: "_s), where);
        } else {
            // Failed before all the new content was written: no backup was due.
            QVERIFY2(!saved && now == kOld, where);
        }
        QVERIFY2(entries(scene.dir.path()).size() <= (linked ? 8 : 7), where);

        // Nothing is left that stops the next save.
        lines.clear();
        QVERIFY2(scene.save(1), where);
        QCOMPARE(read_bytes(scene.path), kNew);
        QVERIFY(no_temporary_files(scene.dir.path()));
    }
}

void TestFaultInjection::writing_config_data()
{
    QTest::addColumn<int>("error");
    QTest::newRow("input/output error") << EIO;
    QTest::newRow("disk full") << ENOSPC;
}

void TestFaultInjection::writing_config()
{
    QFETCH(int, error);
    for (int n = 0;; ++n) {
        ScratchDir dir;
        const QString path = dir.file(u"config.json"_s);
        ConfigManager config(path);
        QVERIFY(config.set_setting(u"font_size"_s, 11));
        const QByteArray before = read_bytes(path);
        bool saved = false;
        bool reached = false;
        {
            FaultInjector faults;
            faults.fail_at = n;
            faults.error = error;
            saved = config.set_setting(u"font_size"_s, 14);
            reached = faults.failed;
        }
        if (!reached) {
            QVERIFY(saved);
            break;
        }
        const QByteArray where = "operation " + QByteArray::number(n);
        const QByteArray now = read_bytes(path);
        QVERIFY2(now == before || now.contains("14"), where);
        QVERIFY2(!saved || now.contains("14"), where);
        QVERIFY2(no_temporary_files(dir.path()), where);
        QVERIFY2(config.set_setting(u"font_size"_s, 16), where);
        QVERIFY(read_bytes(path).contains("16"));
    }
}

QTEST_GUILESS_MAIN(TestFaultInjection)
#include "tst_fault_injection.moc"
