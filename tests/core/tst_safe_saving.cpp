// What reading and saving do to the files around a table: pipes and devices are refused without
// waiting, and a save keeps the file what it was (links, owner, bits, other names of it).

#include "backups.h"
#include "fault_injector.h"
#include "file_io.h"
#include "file_parser.h"
#include "file_type_detection.h"
#include "json_text.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

#include <cerrno>
#include <condition_variable>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

const QByteArray kOld("a\r\nold\r\n");
const QByteArray kNew("a\r\nnew\r\n");
const TableData kNewTable = TableData::from_texts({u"a"_s}, {{u"new"_s}});

struct stat status_of(const QString &path)
{
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        qFatal("cannot stat a test file");
    return status;
}

QStringList entries(const QString &dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                               QDir::Name);
}

// A table of several parts of a save, numbers and texts: row r holds r, "name r", r + 0.25 and "x".
TableData large_table(int rows)
{
    std::vector<CellValue> cells;
    cells.reserve(size_t(rows) * 4);
    for (int r = 0; r < rows; ++r) {
        cells.emplace_back(qint64(r));
        cells.emplace_back(u"name %1"_s.arg(r));
        cells.emplace_back(r + 0.25);
        cells.emplace_back(u"x"_s);
    }
    return TableData({u"id"_s, u"name"_s, u"real"_s, u"mark"_s}, cells);
}

// How many descriptors the process has open.
qsizetype open_descriptors()
{
    return QDir(u"/proc/self/fd"_s).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot).size();
}

// A listening Unix socket at `path`, closed with the object.
class SocketFile {
public:
    explicit SocketFile(const QString &path)
    {
        fd_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray name = QFile::encodeName(path);
        qstrncpy(address.sun_path, name.constData(), sizeof address.sun_path);
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0)
            qFatal("cannot make a socket file");
    }
    ~SocketFile() { ::close(fd_); }

private:
    int fd_ = -1;
};

} // namespace

class TestSafeSaving : public QObject {
    Q_OBJECT
private slots:
    void refuses_what_is_not_a_regular_file_data();
    void refuses_what_is_not_a_regular_file();
    void reads_through_a_symbolic_link();

    void replaces_through_a_new_file();
    void keeps_a_symbolic_link();
    void keeps_owner_and_group();
    void writes_in_place_data();
    void writes_in_place();
    void in_place_failure_names_the_backup();
    void in_place_without_room_leaves_the_file();
    void removes_leftovers_of_interrupted_saves();
    void saving_a_grid_backs_up_once_written_data();
    void saving_a_grid_backs_up_once_written();
    void backup_during_a_save_keeps_its_new_content();
    void save_out_of_memory_leaves_the_file();
    void replacing_a_big_file_lets_it_go_data();
    void replacing_a_big_file_lets_it_go();
    void slow_disk_keeps_few_parts_in_memory_data();
    void slow_disk_keeps_few_parts_in_memory();
};

void TestSafeSaving::refuses_what_is_not_a_regular_file_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("pipe") << u"pipe"_s;
    QTest::newRow("socket") << u"socket"_s;
    QTest::newRow("device") << u"device"_s;
    QTest::newRow("link to a pipe") << u"link"_s;
}

// Each of these reads used to wait forever for a writer to the pipe.
void TestSafeSaving::refuses_what_is_not_a_regular_file()
{
    QFETCH(QString, kind);
    ScratchDir dir;
    QString path = dir.file(u"table.txt"_s);
    std::optional<SocketFile> socket;
    if (kind == u"pipe"_s || kind == u"link"_s) {
        const QString pipe = dir.file(u"pipe"_s);
        QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        if (kind == u"link"_s)
            QVERIFY(QFile::link(pipe, path));
        else
            path = pipe;
    } else if (kind == u"socket"_s) {
        socket.emplace(dir.file(u"socket"_s));
        path = dir.file(u"socket"_s);
    } else {
        path = u"/dev/zero"_s;
    }

    CapturedLines lines;
    QVERIFY(!open_txt_file(path));
    QCOMPARE(lines.lines(), QStringList{u"An error occurred: %1 is not a regular file"_s.arg(path)});
    QCOMPARE(auto_detect_encoding(path), u"windows-1252"_s);
    QVERIFY(!read_json_file(path));
    detect_file_type(path); // reads the header line for fingerprints: must come back

    // Saving onto it is refused too: the path does not name a table file.
    if (kind != u"device"_s) {
        lines.clear();
        QVERIFY(!save_txt_file(kNewTable, path));
        QCOMPARE(lines.lines().size(), 1);
        QVERIFY2(lines.lines().first().endsWith(u" is not a regular file"_s),
                 qPrintable(lines.lines().first()));
    }
}

void TestSafeSaving::reads_through_a_symbolic_link()
{
    ScratchDir dir;
    const QString target = dir.write(u"real.txt"_s, kOld);
    QVERIFY(QFile::link(target, dir.file(u"link.txt"_s)));
    const std::optional<TableData> table = open_txt_file(dir.file(u"link.txt"_s));
    QVERIFY(table);
    QCOMPARE(cell_text(table->cell(0, 0)), u"old"_s);
}

void TestSafeSaving::replaces_through_a_new_file()
{
    ScratchDir dir;
    const QString path = dir.write(u"t.txt"_s, kOld);
    QVERIFY(QFile::setPermissions(path,
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther));
    const ino_t before = status_of(path).st_ino;
    QVERIFY(save_txt_file(kNewTable, path));
    QCOMPARE(read_bytes(path), kNew);
    QVERIFY(status_of(path).st_ino != before); // a new file took the old one's name
    QCOMPARE(status_of(path).st_mode & 07777, mode_t(0604));
    QCOMPARE(entries(dir.path()), QStringList{u"t.txt"_s});

    // A new file gets the usual bits of a new file.
    const mode_t mask = ::umask(022);
    QVERIFY(save_txt_file(kNewTable, dir.file(u"fresh.txt"_s)));
    ::umask(mask);
    QCOMPARE(status_of(dir.file(u"fresh.txt"_s)).st_mode & 07777, mode_t(0644));
}

void TestSafeSaving::keeps_a_symbolic_link()
{
    ScratchDir dir;
    QVERIFY(QDir(dir.path()).mkdir(u"data"_s));
    const QString target = dir.write(u"data/real.txt"_s, kOld);
    const QString link = dir.file(u"link.txt"_s);
    QVERIFY(QFile::link(u"data/real.txt"_s, link));
    QVERIFY(save_txt_file(kNewTable, link));
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(read_bytes(target), kNew);
    QCOMPARE(entries(dir.file(u"data"_s)), QStringList{u"real.txt"_s});
}

void TestSafeSaving::keeps_owner_and_group()
{
    if (::geteuid() != 0)
        QSKIP("only the superuser can give a file to another user");
    ScratchDir dir;
    const QString path = dir.write(u"t.txt"_s, kOld);
    QCOMPARE(::chown(QFile::encodeName(path).constData(), 4242, 4343), 0);
    const ino_t before = status_of(path).st_ino;
    QVERIFY(save_txt_file(kNewTable, path));
    QCOMPARE(read_bytes(path), kNew);
    QCOMPARE(status_of(path).st_uid, uid_t(4242));
    QCOMPARE(status_of(path).st_gid, gid_t(4343));
    QVERIFY(status_of(path).st_ino != before);
}

void TestSafeSaving::writes_in_place_data()
{
    QTest::addColumn<QString>("why");
    QTest::newRow("another hard link") << u"link"_s;
    QTest::newRow("owner cannot be kept") << u"owner"_s;
    QTest::newRow("directory takes no new file") << u"directory"_s;
}

// The file stays the same file (same inode), with the new content, and nothing else is left beside it.
void TestSafeSaving::writes_in_place()
{
    QFETCH(QString, why);
    ScratchDir dir;
    const QString path = dir.write(u"t.txt"_s, kOld + QByteArray(1000, 'x')); // longer than the new content
    QStringList expected_entries{u"t.txt"_s};
    FaultInjector faults;
    faults.error = EPERM;
    if (why == u"link"_s) {
        QVERIFY(hard_link(path, dir.file(u"other.txt"_s)));
        expected_entries.prepend(u"other.txt"_s);
    } else if (why == u"owner"_s) {
        // Only the superuser can make a file another user's; setting the owner is then refused.
        if (::geteuid() != 0)
            QSKIP("only the superuser can give a file to another user");
        QCOMPARE(::chown(QFile::encodeName(path).constData(), 4242, 4343), 0);
        faults.rule = [](FileOps::Op op, const QByteArray &) { return op == FileOps::Op::SetOwner; };
    } else {
        faults.error = EACCES;
        faults.rule = [](FileOps::Op op, const QByteArray &file) {
            return op == FileOps::Op::Open && file.contains(".morvane-save.");
        };
    }
    const struct stat before = status_of(path);

    CapturedLines lines;
    QVERIFY(save_txt_file(kNewTable, path));
    QCOMPARE(read_bytes(path), kNew);
    const struct stat after = status_of(path);
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(after.st_uid, before.st_uid);
    QCOMPARE(after.st_gid, before.st_gid);
    if (why == u"link"_s)
        QCOMPARE(read_bytes(dir.file(u"other.txt"_s)), kNew);
    else
        QVERIFY(faults.failed); // the refused step was reached, and the save went on in place
    QCOMPARE(entries(dir.path()), expected_entries);
}

void TestSafeSaving::in_place_failure_names_the_backup()
{
    ScratchDir dir;
    const QString path = dir.write(u"t.txt"_s, kOld);
    QVERIFY(hard_link(path, dir.file(u"other.txt"_s)));
    const std::optional<QString> backup = create_backup(path);
    QVERIFY(backup);

    FaultInjector faults;
    faults.error = ENOSPC;
    faults.rule = [](FileOps::Op op, const QByteArray &) { return op == FileOps::Op::Sync; };
    CapturedLines lines;
    QVERIFY(!save_txt_file(kNewTable, path, *backup));
    QCOMPARE(lines.lines(),
             QStringList{
                 u"An error occurred while saving: cannot write %1: %2; the file was being written in place "
                 "and may now be incomplete: its previous content is in the backup %3"_s.arg(
                     path, error_text(ENOSPC), *backup)});
    QCOMPARE(read_bytes(*backup), kOld);
}

void TestSafeSaving::in_place_without_room_leaves_the_file()
{
    ScratchDir dir;
    const QString path = dir.write(u"t.txt"_s, kOld);
    QVERIFY(hard_link(path, dir.file(u"other.txt"_s)));
    FaultInjector faults;
    faults.error = ENOSPC;
    faults.rule = [](FileOps::Op op, const QByteArray &) { return op == FileOps::Op::Allocate; };
    CapturedLines lines;
    QVERIFY(!save_txt_file(kNewTable, path));
    QCOMPARE(lines.lines(), QStringList{u"An error occurred while saving: cannot write %1: %2"_s.arg(
                                path, error_text(ENOSPC))});
    QCOMPARE(read_bytes(path), kOld);
}

void TestSafeSaving::removes_leftovers_of_interrupted_saves()
{
    ScratchDir dir;
    const QString path = dir.write(u"t.txt"_s, kOld);
    dir.write(u".t.txt.morvane-save.AbC123"_s, "partial"); // an interrupted save of t.txt
    dir.write(u".Levels_20260101_120000.bak.morvane-save.Zz9Yy8"_s, "partial"); // another file's: stays
    dir.write(u"t.txt.morvane-save.AbC123"_s, "a user's file");                 // not of that form: stays
    dir.write(u".t.txt.morvane-save.AbC12"_s, "a user's file");
    // A save running in another process holds its file locked.
    const QString running = dir.write(u".t.txt.morvane-save.Run999"_s, "in progress");
    const int held = ::open(QFile::encodeName(running).constData(), O_RDONLY);
    QCOMPARE(::flock(held, LOCK_EX), 0);

    QVERIFY(save_txt_file(kNewTable, path));
    ::close(held);
    QCOMPARE(
        entries(dir.path()),
        (QStringList{u".Levels_20260101_120000.bak.morvane-save.Zz9Yy8"_s, u".t.txt.morvane-save.AbC12"_s,
                     u".t.txt.morvane-save.Run999"_s, u"t.txt"_s, u"t.txt.morvane-save.AbC123"_s}));

    // Making a backup removes the leftovers of interrupted saves and backups of the same file.
    dir.write(u".t_20260101_120000.bak.morvane-save.Qq1Ww2"_s, "partial");
    dir.write(u".t.txt.morvane-save.Ee5Rr6"_s, "partial");
    QVERIFY(create_backup(path));
    QVERIFY(!QFile::exists(dir.file(u".t_20260101_120000.bak.morvane-save.Qq1Ww2"_s)));
    QVERIFY(!QFile::exists(dir.file(u".t.txt.morvane-save.Ee5Rr6"_s)));
    QVERIFY(QFile::exists(dir.file(u".Levels_20260101_120000.bak.morvane-save.Zz9Yy8"_s)));
}

void TestSafeSaving::saving_a_grid_backs_up_once_written_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<bool>("linked");
    QTest::newRow("written") << QString() << false;
    QTest::newRow("written in place") << QString() << true;
    QTest::newRow("a late cell holds a tab") << u"tab"_s << false;
    QTest::newRow("a late cell holds a tab, in place") << u"tab"_s << true;
    QTest::newRow("the disk fills part-way") << u"full"_s << false;
}

void TestSafeSaving::saving_a_grid_backs_up_once_written()
{
    QFETCH(QString, fault);
    QFETCH(bool, linked);
    ScratchDir dir;
    const QString path = dir.write(u"t.txt"_s, kOld);
    if (linked)
        QVERIFY(hard_link(path, dir.file(u"other.txt"_s)));
    constexpr int kRows = 150000; // written in several parts, made on several threads
    TableData table = large_table(kRows);
    if (fault == u"tab"_s)
        table.set_cell(kRows - 2, 1, u"tab\there"_s);
    const QByteArray expected = fault.isEmpty() ? *encode_shown_table(table).bytes : QByteArray();

    FaultInjector faults;
    int writes = 0;
    if (fault == u"full"_s) {
        faults.error = ENOSPC;
        faults.rule = [&writes](FileOps::Op op, const QByteArray &) {
            return op == FileOps::Op::Write && ++writes == 3; // after the column names and a first part
        };
    }
    int backups = 0;
    bool written_first = false;
    const auto back_up = [&] {
        ++backups;
        // The file is still what it was, and every byte is written beside it (or, for a file written
        // in place, made).
        const QStringList beside = entries(dir.path()).filter(u".t.txt.morvane-save."_s);
        written_first =
            read_bytes(path) == kOld &&
            (linked ? beside.isEmpty() : beside.size() == 1 && read_bytes(dir.file(beside[0])) == expected);
        return u"backup.bak"_s;
    };
    CapturedLines lines;
    const bool saved = save_shown_table(table, {}, path, back_up);

    QCOMPARE(saved, fault.isEmpty());
    QCOMPARE(backups, fault.isEmpty() ? 1 : 0);
    QCOMPARE(written_first, fault.isEmpty());
    QCOMPARE(read_bytes(path), fault.isEmpty() ? expected : kOld);
    QCOMPARE(entries(dir.path()),
             linked ? (QStringList{u"other.txt"_s, u"t.txt"_s}) : QStringList{u"t.txt"_s});
    if (fault == u"tab"_s)
        QCOMPARE(lines.lines(),
                 QStringList{u"An error occurred while saving: row %1, column \"name\" holds a "
                             "tab or a line break, which a table file cannot store"_s.arg(kRows - 1)});
    if (fault == u"full"_s)
        QCOMPARE(lines.lines(), QStringList{u"An error occurred while saving: cannot write %1: %2"_s.arg(
                                    path, error_text(ENOSPC))});
}

void TestSafeSaving::backup_during_a_save_keeps_its_new_content()
{
    // The backup is made while the new content waits beside the file, and making it clears leftovers
    // of interrupted saves. Where the system's lock does not keep this process's own waiting file out
    // (a process's own locks over NFS), it must stay all the same.
    ScratchDir dir;
    const QString path = dir.write(u"t.txt"_s, kOld);
    FaultInjector faults;
    int locks = 0;
    faults.rule = [&locks](FileOps::Op op, const QByteArray &) {
        return op == FileOps::Op::Lock && ++locks == 1;
    };
    CapturedLines lines;
    QVERIFY(
        save_shown_table(kNewTable, {}, path, [&path] { return create_backup(path).value_or(QString()); }));
    QCOMPARE(read_bytes(path), kNew);
    QCOMPARE(entries(dir.path()).size(), 2); // the file and its backup
}

void TestSafeSaving::save_out_of_memory_leaves_the_file()
{
    // Memory running out once the new content is written beside the file: a failed save, not a crash.
    ScratchDir dir;
    const QString path = dir.write(u"t.txt"_s, kOld);
    CapturedLines lines;
    QString failure;
    QVERIFY(!save_shown_table(
        kNewTable, {}, path, []() -> QString { throw std::bad_alloc(); }, &failure));
    QCOMPARE(failure, u"out of memory"_s);
    QCOMPARE(lines.lines(), QStringList{u"An error occurred while saving: out of memory"_s});
    QCOMPARE(read_bytes(path), kOld);
    QCOMPARE(entries(dir.path()), QStringList{u"t.txt"_s});
}

void TestSafeSaving::replacing_a_big_file_lets_it_go_data()
{
    QTest::addColumn<bool>("rename_fails");
    QTest::newRow("replaced") << false;
    QTest::newRow("rename fails") << true;
}

void TestSafeSaving::replacing_a_big_file_lets_it_go()
{
    // A big file is held open across the rename that replaces it and let go of afterwards, so the save
    // need not wait while the system gives back its space: the new content takes its name, and no
    // descriptor stays open, whether the rename happens or not.
    QFETCH(bool, rename_fails);
    ScratchDir dir;
    const QByteArray old_bytes = "a\r\n" + QByteArray(9 << 20, 'x') + "\r\n";
    const QString path = dir.write(u"t.txt"_s, old_bytes);
    const qsizetype descriptors = open_descriptors();
    FaultInjector faults;
    faults.rule = [rename_fails](FileOps::Op op, const QByteArray &) {
        return rename_fails && op == FileOps::Op::Rename;
    };
    CapturedLines lines;
    QCOMPARE(save_shown_table(kNewTable, {}, path), !rename_fails);
    QCOMPARE(read_bytes(path), rename_fails ? old_bytes : kNew);
    QCOMPARE(entries(dir.path()), QStringList{u"t.txt"_s});
    QTRY_COMPARE(open_descriptors(), descriptors);
}

void TestSafeSaving::slow_disk_keeps_few_parts_in_memory_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("failing_part"); // the part the sink refuses; -1 for none

    // Parts of at most 2^19 cells: these tables make 8 to 16 of them.
    QTest::newRow("narrow, many rows") << 4'000'000 << 2 << -1;
    QTest::newRow("wide, few rows") << 200 << 20'000 << -1;
    QTest::newRow("sink failing part-way") << 4'000'000 << 2 << 5;
}

// A sink slower than the encoding, as a slow disk is: the parts made wait for it, at most so many at a
// time, whatever else the encoding threads could make meanwhile.
void TestSafeSaving::slow_disk_keeps_few_parts_in_memory()
{
    QFETCH(int, rows);
    QFETCH(int, columns);
    QFETCH(int, failing_part);

    std::vector<TableColumn> cells;
    for (int c = 0; c < columns; ++c) {
        TableColumn column(ColumnKind::Int);
        column.reserve(rows);
        for (int r = 0; r < rows; ++r)
            column.append_whole(qint64(r) * 7 + c);
        cells.push_back(std::move(column));
    }
    QStringList names;
    for (int c = 0; c < columns; ++c)
        names.append(u"c%1"_s.arg(c));
    const TableData table(names, std::move(cells), rows);

    std::mutex mutex;
    std::condition_variable changed;
    size_t held = 0;
    size_t most = 0;
    size_t most_seen = 0;
    const EncodedPartsWatcher previous = watch_encoded_parts([&](size_t now, size_t limit) {
        const std::lock_guard lock(mutex);
        held = now;
        most = limit;
        most_seen = std::max(most_seen, now);
        changed.notify_all();
    });
    QByteArray written;
    int parts = 0;
    const std::optional<QString> failure = encode_shown_table_to(table, {}, [&](QByteArrayView part) {
        if (parts++ == 1) {
            // The first part of rows (after the header): taken only once the encoding has made all it
            // may ahead of it.
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return most > 0 && held == most; });
        }
        if (parts - 1 == failing_part)
            return std::optional<QString>(u"the disk is full"_s);
        written.append(part);
        return std::optional<QString>();
    });
    watch_encoded_parts(previous);

    qInfo() << "parts handed on:" << parts << "most held:" << most_seen << "of at most" << most;
    QVERIFY(most > 0);
    QVERIFY(most_seen <= most);
    QCOMPARE(most_seen, most);
    if (failing_part >= 0) {
        QCOMPARE(failure, std::optional<QString>(u"the disk is full"_s));
        QCOMPARE(parts, failing_part + 1);
        return;
    }
    QCOMPARE(failure, std::nullopt);
    QVERIFY(parts > int(most) + 1);
    QCOMPARE(written, *encode_shown_table(table).bytes);
}

QTEST_GUILESS_MAIN(TestSafeSaving)
#include "tst_safe_saving.moc"
