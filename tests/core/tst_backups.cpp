/*
 * Checks `create_backup`, `cleanup_old_backups` and `list_backups` on real files in scratch
 * directories: how a backup is named, what it carries over, which files count as backups of a
 * table and which of them the rotation to five removes. Most tests hand `create_backup` a clock,
 * so that the names are known beforehand, and set file times by hand, because backups are ordered
 * by modification time and then by name. `CapturedLines` collects the reported lines, which the
 * tests compare along with what is left in the directory.
 */
#include "backups.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// No time zone is given, so the result is local time, and the names expected below carry the same
// digits: 12:00:05 gives "120005".
QDateTime local_time(int year, int month, int day, int hour, int minute, int second, int ms = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second, ms));
}

/** Gives the file at `path` the modification time `modified` and the access time `accessed`. */
void set_times(const QString &path, const QDateTime &modified, const QDateTime &accessed = {})
{
    // `setFileTime` works on an open file only, and opening for reading leaves the content alone.
    // A failure ends the whole run, as the checks of order mean nothing with wrong times.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || !file.setFileTime(modified, QFileDevice::FileModificationTime) ||
        !file.setFileTime(accessed.isValid() ? accessed : modified, QFileDevice::FileAccessTime))
        qFatal("cannot set the times of a test file");
}

/** Every entry of `dir`, sorted by name. */
QStringList entries(const QString &dir)
{
    // Hidden and system entries are listed too, so that a leftover temporary file shows up when a
    // test compares the whole directory.
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                               QDir::Name);
}

// The name filter ignores case and takes anything before ".bak", so a test with look-alikes in its
// directory has to narrow the result itself. Directories are left out.
QStringList backups(const QString &dir)
{
    return QDir(dir).entryList({u"*.bak"_s}, QDir::Files, QDir::Name);
}

/** Writes `count` files "Levels_20260101_1200{ss}.bak" without saving, their modification time `modified`. */
void put_backups(const ScratchDir &dir, const QStringList &seconds, const QDateTime &modified)
{
    // One call gives all its files the same modification time, whatever their names say; two calls
    // can thus set the order by time against the order by name.
    for (const QString &ss : seconds)
        set_times(dir.write(u"Levels_20260101_1200%1.bak"_s.arg(ss), "old"), modified);
}

} // namespace

// QtTest runs each slot as a test, except that a slot ending in `_data` fills the rows for the
// test it is named after. Each test makes its own scratch directory, so none depends on another
// having run.
class TestBackups : public QObject {
    Q_OBJECT

private slots:
    void six_saves_keep_five();
    void saves_in_one_second_leave_one_backup_data();
    void saves_in_one_second_leave_one_backup();
    void look_alikes_survive();
    void backup_name_data();
    void backup_name();
    void backup_carries_content_times_and_permissions();
    void long_unchanged_file_makes_an_old_backup();
    void missing_file_makes_nothing();
    void equal_times_ordered_by_name();
    void rotation_stops_at_first_failure();
    void backups_listed_newest_first();
    void failed_copy_data();
    void failed_copy();
};

void TestBackups::six_saves_keep_five()
{
    ScratchDir dir;
    const QString path = dir.write(u"Levels.txt"_s, "v0");
    QDateTime now = local_time(2026, 1, 1, 12, 0, 0);
    CapturedLines out;

    for (int save = 0; save < 6; ++save) {
        write_bytes(path, "v" + QByteArray::number(save));
        // A backup takes over the table's time, so that time must advance with the saves for the
        // rotation to see them in order: 11:59:30 for v0, 11:59:35 for v5.
        set_times(path, now.addSecs(-30));
        create_backup(path, [&now] { return now; });
        now = now.addSecs(1);
    }

    // The new backup is written first and counted with the others: the sixth makes six, and the
    // oldest, that of v0, goes.
    QCOMPARE(out.lines(), QStringList({
                              u"Backup created: Levels_20260101_120000.bak"_s,
                              u"Backup created: Levels_20260101_120001.bak"_s,
                              u"Backup created: Levels_20260101_120002.bak"_s,
                              u"Backup created: Levels_20260101_120003.bak"_s,
                              u"Backup created: Levels_20260101_120004.bak"_s,
                              u"Backup created: Levels_20260101_120005.bak"_s,
                              u"Removed old backup: Levels_20260101_120000.bak"_s,
                          }));
    const QStringList kept = backups(dir.path());
    QCOMPARE(kept.size(), 5);
    // The names sort in the order of the saves, so index 0 holds v1 and index 4 holds v5.
    for (int save = 1; save <= 5; ++save)
        QCOMPARE(read_bytes(dir.file(kept.at(save - 1))), "v" + QByteArray::number(save));
}

void TestBackups::saves_in_one_second_leave_one_backup_data()
{
    QTest::addColumn<bool>("read_only");
    QTest::newRow("writable file") << false;
    // The first backup then is read-only too, and the second must still replace it.
    QTest::newRow("read-only file") << true;
}

void TestBackups::saves_in_one_second_leave_one_backup()
{
    QFETCH(bool, read_only);
    ScratchDir dir;
    const QString path = dir.write(u"Levels.txt"_s, "first");
    const QFileDevice::Permissions permissions =
        read_only ? QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther
                  : QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup;
    // A name holds no milliseconds: 12:00:00.100 here and 12:00:00.900 below both give "120000",
    // so the second save has to replace the first backup.
    const auto clock = [] { return local_time(2026, 1, 1, 12, 0, 0, 100); };
    CapturedLines out;

    QVERIFY(QFile::setPermissions(path, permissions));
    create_backup(path, clock);
    // The table is made writable just for the new content; the row's permissions are back before
    // the second backup is made, so that it copies them again.
    QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    write_bytes(path, "second");
    QVERIFY(QFile::setPermissions(path, permissions));
    create_backup(path, [] { return local_time(2026, 1, 1, 12, 0, 0, 900); });

    QCOMPARE(out.lines(), QStringList({u"Backup created: Levels_20260101_120000.bak"_s,
                                       u"Backup created: Levels_20260101_120000.bak"_s}));
    // Comparing the whole directory rules out a second backup under another name as well as a
    // leftover of the replacement.
    QCOMPARE(entries(dir.path()), QStringList({u"Levels.txt"_s, u"Levels_20260101_120000.bak"_s}));
    QCOMPARE(read_bytes(dir.file(u"Levels_20260101_120000.bak"_s)), "second");
}

void TestBackups::look_alikes_survive()
{
    ScratchDir dir;
    // None of these fits "Levels_", eight digits, "_", six digits, ".bak" exactly: a part of the
    // stamp is missing or malformed, the case differs, or something stands before, between or
    // after. The "Levels_extra" names have the form of backups of another table, Levels_extra.txt.
    const QStringList look_alikes = {
        u"Levels_old.bak"_s,
        u"Levels_20260101.bak"_s,
        u"Levels_extra_20260101_120000.bak"_s,
        u"Levels_extra_20200101_120000.bak"_s,
        u"levels_20200101_120000.bak"_s,
        u"Levels_20200101_120000.BAK"_s,
        u"Levels_20200101_1200000.bak"_s,
        u"Levels_2020010a_120000.bak"_s,
        u"Levels_20200101-120000.bak"_s,
        u"Levels_20200101_120000.bak.txt"_s,
        u"xLevels_20200101_120000.bak"_s,
    };
    for (const QString &name : look_alikes)
        set_times(dir.write(name, "keep"), local_time(2000, 1, 1, 0, 0, 0));
    // Real backups older than all the look-alikes: the rotation must reach past the look-alikes to them.
    put_backups(dir, {u"00"_s, u"01"_s, u"02"_s}, local_time(1999, 1, 1, 0, 0, 0));
    const QString path = dir.write(u"Levels.txt"_s, "now");
    CapturedLines out;

    // Three saves join the three old backups. The second save brings them to five, which removes
    // nothing; the third makes six, and among the equal times of 1999 the earliest name, "120000",
    // is the one to go.
    QDateTime now = local_time(2026, 2, 1, 9, 0, 0);
    for (int save = 0; save < 3; ++save) {
        create_backup(path, [&now] { return now; });
        now = now.addSecs(60);
    }

    QCOMPARE(out.lines().filter(u"Removed old backup: "_s),
             QStringList({u"Removed old backup: Levels_20260101_120000.bak"_s}));
    for (const QString &name : look_alikes)
        QVERIFY2(QFile::exists(dir.file(name)), qPrintable(name));
    // `backups` returns most of the look-alikes as well, so the pattern picks out the real backups
    // of Levels.txt.
    QCOMPARE(backups(dir.path()).filter(QRegularExpression(u"^Levels_\\d{8}_\\d{6}\\.bak$"_s)),
             QStringList({u"Levels_20260101_120001.bak"_s, u"Levels_20260101_120002.bak"_s,
                          u"Levels_20260201_090000.bak"_s, u"Levels_20260201_090100.bak"_s,
                          u"Levels_20260201_090200.bak"_s}));
}

// The stem ends at the last dot, but a dot that starts the name does not count: ".levels" stays
// whole, while ".levels.txt" loses ".txt".
void TestBackups::backup_name_data()
{
    QTest::addColumn<QString>("file_name");
    QTest::addColumn<QString>("backup_name");
    QTest::newRow("table") << u"Levels.txt"_s << u"Levels_20261231_235958.bak"_s;
    QTest::newRow("last extension only") << u"Levels.v2.txt"_s << u"Levels.v2_20261231_235958.bak"_s;
    QTest::newRow("no extension") << u"Levels"_s << u"Levels_20261231_235958.bak"_s;
    QTest::newRow("hidden file") << u".levels"_s << u".levels_20261231_235958.bak"_s;
    QTest::newRow("hidden file with extension") << u".levels.txt"_s << u".levels_20261231_235958.bak"_s;
    QTest::newRow("non-ASCII name") << u"Niveaux é.txt"_s << u"Niveaux é_20261231_235958.bak"_s;
}

void TestBackups::backup_name()
{
    QFETCH(QString, file_name);
    QFETCH(QString, backup_name);
    ScratchDir dir;
    const QString path = dir.write(file_name, "x");
    CapturedLines out;

    // All rows share one moment, 2026-12-31 23:59:58, written as "20261231_235958"; only the stem
    // differs between them.
    create_backup(path, [] { return local_time(2026, 12, 31, 23, 59, 58); });

    QCOMPARE(out.lines(), QStringList({u"Backup created: "_s + backup_name}));
    QCOMPARE(read_bytes(dir.file(backup_name)), "x");
}

void TestBackups::backup_carries_content_times_and_permissions()
{
    ScratchDir dir;
    // Every byte value, and more than one buffer of them.
    QByteArray content;
    // 300 * 1024 is 307200 bytes, the 256 values 1200 times over. Zero bytes and line ends are
    // among them, so a copy that treats the file as text would not match.
    for (int i = 0; i < 300 * 1024; ++i)
        content.append(char(i % 256));
    const QString path = dir.write(u"Levels.txt"_s, content);
    const QFileDevice::Permissions permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                 QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                                 QFileDevice::ReadOther;
    QVERIFY(QFile::setPermissions(path, permissions));
    // The two times differ from each other and from the present, so a backup stamped with the time
    // of copying, or with one time for both, fails. The 250 ms show whether fractions of a second
    // survive.
    const QDateTime modified = local_time(2001, 2, 3, 4, 5, 6, 250);
    const QDateTime accessed = local_time(2002, 3, 4, 5, 6, 7);
    set_times(path, modified, accessed);
    CapturedLines out;

    create_backup(path, [] { return local_time(2026, 5, 6, 7, 8, 9); });

    const QString backup = dir.file(u"Levels_20260506_070809.bak"_s);
    const QFileInfo info(backup);
    // The times are compared before `read_bytes` opens the backup, since reading a file can move
    // its access time.
    QCOMPARE(info.lastModified(), modified);
    QCOMPARE(info.lastRead(), accessed);
    QCOMPARE(info.permissions(), QFileInfo(path).permissions());
    // Qt also reports the current user's rights, in flags of their own that were not part of
    // `permissions`; the mask leaves the owner, group and other bits, which can be compared with
    // what was set.
    const QFileDevice::Permissions bits_mask =
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup |
        QFileDevice::WriteGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::WriteOther |
        QFileDevice::ExeOther;
    QCOMPARE(info.permissions() & bits_mask, permissions);
    QCOMPARE(read_bytes(backup), content);
    QCOMPARE(entries(dir.path()), QStringList({u"Levels.txt"_s, u"Levels_20260506_070809.bak"_s}));
}

// A backup is ranked by the time it takes over from the table and not by when it was made. Here
// that is 1990, against 2026 for the five others, so the new backup is the oldest of six and is
// removed as soon as it is created.
void TestBackups::long_unchanged_file_makes_an_old_backup()
{
    ScratchDir dir;
    put_backups(dir, {u"00"_s, u"01"_s, u"02"_s, u"03"_s, u"04"_s}, local_time(2026, 1, 1, 12, 0, 0));
    const QString path = dir.write(u"Levels.txt"_s, "old content");
    set_times(path, local_time(1990, 1, 1, 0, 0, 0));
    CapturedLines out;

    create_backup(path, [] { return local_time(2026, 6, 1, 12, 0, 0); });

    QCOMPARE(out.lines(), QStringList({u"Backup created: Levels_20260601_120000.bak"_s,
                                       u"Removed old backup: Levels_20260601_120000.bak"_s}));
    QCOMPARE(backups(dir.path()).size(), 5);
}

// Six backups are one more than a rotation keeps. All six staying, with nothing reported, shows
// that a missing table ends the call before any rotation.
void TestBackups::missing_file_makes_nothing()
{
    ScratchDir dir;
    put_backups(dir, {u"00"_s, u"01"_s, u"02"_s, u"03"_s, u"04"_s, u"05"_s},
                local_time(2026, 1, 1, 12, 0, 0));
    CapturedLines out;

    create_backup(dir.file(u"Levels.txt"_s));

    QVERIFY(out.lines().isEmpty());
    QCOMPARE(backups(dir.path()).size(), 6);
}

void TestBackups::equal_times_ordered_by_name()
{
    ScratchDir dir;
    const QDateTime time = local_time(2026, 1, 1, 12, 0, 0);
    // Written in mixed order, so that the order of creation cannot pass for the order by name.
    put_backups(dir, {u"05"_s, u"00"_s, u"03"_s, u"01"_s, u"04"_s, u"02"_s}, time);
    // The latest name, but the oldest time: time decides before name does.
    put_backups(dir, {u"09"_s}, time.addSecs(-1));
    CapturedLines out;

    cleanup_old_backups(dir.path(), u"Levels"_s);

    // Newest first, the seven are 05, 04, 03, 02, 01, 00, 09. Removal starts at the sixth and goes
    // on towards the oldest, so 00 is reported before 09.
    QCOMPARE(out.lines(), QStringList({u"Removed old backup: Levels_20260101_120000.bak"_s,
                                       u"Removed old backup: Levels_20260101_120009.bak"_s}));
    QCOMPARE(backups(dir.path()),
             QStringList({u"Levels_20260101_120001.bak"_s, u"Levels_20260101_120002.bak"_s,
                          u"Levels_20260101_120003.bak"_s, u"Levels_20260101_120004.bak"_s,
                          u"Levels_20260101_120005.bak"_s}));
}

// Sets up, newest first: five backups to keep, one that can be removed, one entry that cannot, and
// one behind it. The directory's time is that of its making, so the entries meant to sort before
// it get times in the future, from half an hour to five hours ahead.
void TestBackups::rotation_stops_at_first_failure()
{
    ScratchDir dir;
    const QDateTime now = QDateTime::currentDateTime();
    for (int hour = 1; hour <= 5; ++hour)
        set_times(dir.write(u"Levels_20260101_10000%1.bak"_s.arg(hour), "kept"), now.addSecs(3600 * hour));
    set_times(dir.write(u"Levels_20260101_090000.bak"_s, "removed"), now.addSecs(1800));
    // A directory under a backup's name cannot be deleted as a file; made now, it sorts after the one above.
    QVERIFY(QDir(dir.path()).mkdir(u"Levels_20260101_080000.bak"_s));
    set_times(dir.write(u"Levels_20260101_070000.bak"_s, "never reached"), now.addSecs(-3600));
    CapturedLines out;

    cleanup_old_backups(dir.path(), u"Levels"_s);

    // The file of 09:00 goes, the directory of 08:00 fails and ends the rotation, and so the file
    // of 07:00 stays although it too is past the fifth place.
    QCOMPARE(out.lines().size(), 2);
    QCOMPARE(out.lines().at(0), u"Removed old backup: Levels_20260101_090000.bak"_s);
    QVERIFY2(out.lines().at(1).startsWith(u"Failed to cleanup old backups: "_s),
             qPrintable(out.lines().at(1)));
    QVERIFY(QFileInfo(dir.file(u"Levels_20260101_080000.bak"_s)).isDir());
    QVERIFY(QFile::exists(dir.file(u"Levels_20260101_070000.bak"_s)));

    out.clear();
    // A directory that does not exist is reported with the same opening words, as one line.
    cleanup_old_backups(dir.file(u"missing"_s), u"Levels"_s);
    QCOMPARE(out.lines().size(), 1);
    QVERIFY2(out.lines().at(0).startsWith(u"Failed to cleanup old backups: "_s),
             qPrintable(out.lines().at(0)));
}

void TestBackups::backups_listed_newest_first()
{
    ScratchDir dir;
    const QDateTime time = local_time(2026, 1, 1, 12, 0, 0);
    dir.write(u"Levels.txt"_s, "a\r\n");
    put_backups(dir, {u"01"_s, u"03"_s, u"02"_s}, time);
    put_backups(dir, {u"09"_s}, time.addSecs(-60)); // oldest, whatever its name says
    // The text is 14 bytes long, which the check of `size` below counts on.
    set_times(dir.write(u"Levels_20260101_120004.bak"_s, "newest content"), time.addSecs(60));
    // Not backups of Levels.txt.
    dir.write(u"Levels_old.bak"_s, "x");
    dir.write(u"Levels_extra_20260101_120000.bak"_s, "x");
    dir.write(u"levels_20260101_120000.bak"_s, "x");

    QString failure;
    // The table's path is enough: its directory is the one searched and its stem picks the
    // backups. On success `failure` stays empty.
    const std::vector<BackupFile> listed = list_backups(dir.file(u"Levels.txt"_s), &failure);
    QVERIFY(failure.isEmpty());
    QStringList names;
    for (const BackupFile &backup : listed)
        names.append(backup.name);
    // The order rotation keeps them in: newest first, the later name first between equal times.
    QCOMPARE(names, (QStringList{u"Levels_20260101_120004.bak"_s, u"Levels_20260101_120003.bak"_s,
                                 u"Levels_20260101_120002.bak"_s, u"Levels_20260101_120001.bak"_s,
                                 u"Levels_20260101_120009.bak"_s}));
    // A failed `QCOMPARE` returns from the test, so `front()` is reached only when the list holds
    // the five names above.
    QCOMPARE(listed.front().path, dir.file(u"Levels_20260101_120004.bak"_s));
    QCOMPARE(listed.front().modified, time.addSecs(60));
    QCOMPARE(listed.front().size, qint64(14));

    // A directory that cannot be listed gives none, and says why.
    const std::vector<BackupFile> none = list_backups(dir.file(u"missing/Levels.txt"_s), &failure);
    QVERIFY(none.empty());
    QVERIFY(!failure.isEmpty());
}

// Two ways to make the copy fail: what stands at the table's path is no file, or the table is fine
// but no file can be created beside it.
void TestBackups::failed_copy_data()
{
    QTest::addColumn<bool>("directory_at_path");
    QTest::newRow("directory at the file's path") << true;
    QTest::newRow("read-only directory") << false;
}

void TestBackups::failed_copy()
{
    QFETCH(bool, directory_at_path);
    ScratchDir scratch;
    // The test works in a subdirectory, so that taking away write permission does not touch the
    // scratch directory itself.
    const QString dir = scratch.file(u"tables"_s);
    QVERIFY(QDir().mkdir(dir));
    const QString path = dir + u"/Levels.txt"_s;
    // Six old backups, which a rotation would thin out.
    for (int i = 0; i < 6; ++i) {
        const QString name = dir + u"/Levels_20200101_12000%1.bak"_s.arg(i);
        write_bytes(name, "old");
        set_times(name, local_time(2020, 1, 1, 12, 0, i));
    }
    const QFileDevice::Permissions writable = QFileInfo(dir).permissions();
    // Runs on every way out, a failed check or a skip included. Being declared after `scratch`, it
    // acts before that is destroyed, while the files inside could not be deleted from a read-only
    // directory.
    const auto restore = qScopeGuard([&] { QFile::setPermissions(dir, writable); });
    if (directory_at_path) {
        QVERIFY(QDir().mkdir(path));
    } else {
        write_bytes(path, "content");
        QVERIFY(QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        // Some users, root for one, can write whatever the permission bits say. The copy would
        // then succeed, so an attempt to create a file decides whether this row can be tested.
        QFile probe(dir + u"/probe"_s);
        if (probe.open(QIODevice::WriteOnly)) {
            probe.remove();
            QSKIP("this user can write into read-only directories");
        }
    }
    // Taken after the set-up, so that an equal list at the end shows both that no partial backup
    // is left and that a failed copy does not rotate the six old ones.
    const QStringList before = entries(dir);
    CapturedLines out;

    create_backup(path, [] { return local_time(2026, 1, 1, 12, 0, 0); });

    QCOMPARE(out.lines().size(), 1);
    QVERIFY2(out.lines().at(0).startsWith(u"Failed to create backup: "_s), qPrintable(out.lines().at(0)));
    QCOMPARE(entries(dir), before);
}

// Nothing here needs a GUI application. The class with `Q_OBJECT` is defined in this source file,
// so the code moc generates for it is included after it.
QTEST_GUILESS_MAIN(TestBackups)
#include "tst_backups.moc"
