/*
 * Checks the JSON file of named workspaces and the config file next to it: the exact bytes
 * written, what survives a rewrite, and what happens when the file cannot be read or written.
 * Tests of the stores work in a scratch directory of their own, hand a path to the store, and then
 * compare both the returned values and the bytes on disk. An empty result from save() means
 * success, and a string is the reason for the failure. Captured lines show the messages a store
 * puts out, and injected faults make chosen file operations fail. The last test covers the text
 * form of workspace timestamps.
 */
#include "config_manager.h"
#include "fault_injector.h"
#include "json_text.h"
#include "test_support.h"
#include "workspace_manager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

class TestWorkspaceManager : public QObject {
    Q_OBJECT

private slots:
    void written_form_data();
    void written_form();
    void replacing_keeps_the_place();
    void names_by_character_code();
    void get();
    void reading_fallbacks_data();
    void reading_fallbacks();
    void delete_workspace();
    void failed_write_data();
    void failed_write();
    void unreadable_file_is_kept_data();
    void unreadable_file_is_kept();
    void whole_numbers_keep_every_digit();
    void replacing_keeps_permission_bits();
    void config_unreadable_file_is_kept();
    void config_keeps_digits_outside_settings();
    void timestamp_data();
    void timestamp();
};

// The expected bytes are exact: two spaces of indentation, keys in the order of the snapshot,
// empty lists and objects on one line, and no newline at the end.
void TestWorkspaceManager::written_form_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("snapshot");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("new file")
        << u"Mods"_s
        << QByteArray(
               R"({"version": 1, "open_files": [], "active_file": null, "table": {}, "view_settings": {"crosshair_thickness": 2}})")
        << QByteArray(R"({
  "version": 1,
  "workspaces": {
    "Mods": {
      "version": 1,
      "open_files": [],
      "active_file": null,
      "table": {},
      "view_settings": {
        "crosshair_thickness": 2
      }
    }
  }
})");
    QTest::newRow("non-ASCII as lower-case escapes, beyond U+FFFF as a surrogate pair")
        << u"café 😀"_s << QByteArray(R"({"open_files": ["/t/é/ÿ.txt", "/t/😀.txt"]})") << QByteArray(R"({
  "version": 1,
  "workspaces": {
    "caf\u00e9 \ud83d\ude00": {
      "open_files": [
        "/t/\u00e9/\u00ff.txt",
        "/t/\ud83d\ude00.txt"
      ]
    }
  }
})");
}

void TestWorkspaceManager::written_form()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, snapshot);
    QFETCH(QByteArray, expected);

    ScratchDir dir;
    const QString path = dir.file(u"workspaces.json"_s);
    WorkspaceManager store(path);
    QCOMPARE(store.save(name, json_of(snapshot)), std::nullopt);
    QCOMPARE(read_bytes(path), expected);
    // The target must be the only entry, so no temporary file stays behind after a save.
    QCOMPARE(dir_entries(dir.path()), QStringList{u"workspaces.json"_s});
    // The escapes exist only in the file: the name is read back as it was given.
    QCOMPARE(store.list_names(), QStringList{name});
}

void TestWorkspaceManager::replacing_keeps_the_place()
{
    ScratchDir dir;
    // The keys are neither sorted nor in the order a new file gets, "extra" is not a key the store
    // writes itself, and "a" holds a list instead of an object. All of this must come through the
    // rewrite.
    const QString path = dir.write(
        u"workspaces.json"_s,
        R"({"workspaces": {"b": {"n": 1}, "Mods": {"n": 2}, "a": [3]}, "version": 7, "extra": {"x": []}})");
    WorkspaceManager store(path);
    QCOMPARE(store.save(u"Mods"_s, json_of(R"({"n": 9, "list": []})")), std::nullopt);
    // A name that is not there yet goes to the end, while "Mods" above keeps its place between "b"
    // and "a".
    QCOMPARE(store.save(u"new"_s, json_of("{}")), std::nullopt);
    QCOMPARE(read_bytes(path), QByteArray(R"({
  "workspaces": {
    "b": {
      "n": 1
    },
    "Mods": {
      "n": 9,
      "list": []
    },
    "a": [
      3
    ],
    "new": {}
  },
  "version": 7,
  "extra": {
    "x": []
  }
})"));
}

void TestWorkspaceManager::names_by_character_code()
{
    ScratchDir dir;
    WorkspaceManager store(dir.file(u"workspaces.json"_s));
    for (const QString &name : {u"beta"_s, u"alpha"_s, u"Alpha"_s, u"\U0001F600"_s, u"\uFFFD"_s, u"Zed"_s})
        QCOMPARE(store.save(name, ordered_json::object()), std::nullopt);
    // The last two names tell code points from UTF-16 units. U+1F600 starts with the unit 0xD83D,
    // which is below 0xFFFD, so comparing units would put it before U+FFFD. Capitals come before
    // small letters for the same reason: "Zed" precedes "alpha".
    QCOMPARE(store.list_names(),
             (QStringList{u"Alpha"_s, u"Zed"_s, u"alpha"_s, u"beta"_s, u"\uFFFD"_s, u"\U0001F600"_s}));
}

void TestWorkspaceManager::get()
{
    ScratchDir dir;
    const QString path =
        dir.write(u"workspaces.json"_s, R"({"version": 1, "workspaces": {"a": {"x": [1, "é"]}, "e": {}}})");
    WorkspaceManager store(path);
    QCOMPARE(dumped(store.get(u"a"_s).value()), QByteArray(R"({"x":[1,"é"]})"));
    // An empty workspace is still a value, distinct from the empty result for an unknown name.
    QCOMPARE(dumped(store.get(u"e"_s).value()), QByteArray("{}"));
    // Names are matched by exact case.
    QCOMPARE(store.get(u"A"_s), std::nullopt);
    // Reading leaves the file as it is.
    QCOMPARE(read_bytes(path),
             QByteArray(R"({"version": 1, "workspaces": {"a": {"x": [1, "é"]}, "e": {}}})"));
}

void TestWorkspaceManager::reading_fallbacks_data()
{
    // An empty byte array cannot tell a missing file from an empty one, hence the separate flag.
    QTest::addColumn<bool>("has_file");
    QTest::addColumn<QByteArray>("file");

    QTest::newRow("missing file") << false << QByteArray();
    QTest::newRow("empty file") << true << QByteArray();
    QTest::newRow("invalid JSON") << true << QByteArray(R"({"workspaces": {"a": {}},)");
    QTest::newRow("top-level list") << true << QByteArray(R"([{"workspaces": {"a": {}}}])");
    QTest::newRow("workspaces not an object") << true << QByteArray(R"({"version": 1, "workspaces": ["a"]})");
    // The syntax is valid, but no finite double can hold 1e400, and that makes the whole file
    // count as unreadable.
    QTest::newRow("number beyond double range")
        << true << QByteArray(R"({"workspaces": {"a": {"n": 1e400}}})");
    QTest::newRow("lone surrogate escape") << true << QByteArray(R"({"workspaces": {"\ud800": {}}})");
    // In UTF-8 the byte E9 opens a sequence of three, but a quotation mark follows it.
    QTest::newRow("not UTF-8") << true << QByteArray("{\"workspaces\": {\"\xE9\": {}}}");
}

void TestWorkspaceManager::reading_fallbacks()
{
    QFETCH(bool, has_file);
    QFETCH(QByteArray, file);

    ScratchDir dir;
    const QString path = dir.file(u"workspaces.json"_s);
    if (has_file)
        write_bytes(path, file);
    WorkspaceManager store(path);
    QCOMPARE(store.list_names(), QStringList{});
    QCOMPARE(store.get(u"a"_s), std::nullopt);
    // Deleting from a file without readable workspaces finds nothing, so it must not rewrite that
    // file either.
    QVERIFY(!store.delete_workspace(u"a"_s).deleted);
    // Reading and a delete that finds nothing write nothing.
    QCOMPARE(QFileInfo::exists(path), has_file);
    if (has_file)
        QCOMPARE(read_bytes(path), file);

    // The next save replaces the file with a document holding only the new workspace.
    CapturedLines lines;
    // The lines are captured because saving over an unreadable file puts out a message, as
    // unreadable_file_is_kept checks.
    QCOMPARE(store.save(u"w"_s, json_of(R"({"v": 1})")), std::nullopt);
    QCOMPARE(read_bytes(path), QByteArray(R"({
  "version": 1,
  "workspaces": {
    "w": {
      "v": 1
    }
  }
})"));
}

void TestWorkspaceManager::delete_workspace()
{
    ScratchDir dir;
    const QString path =
        dir.write(u"workspaces.json"_s, R"({"version": 1, "workspaces": {"a": {}, "b": {"x": 1}}})");
    WorkspaceManager store(path);
    const WorkspaceManager::Deletion missing = store.delete_workspace(u"B"_s);
    QVERIFY(!missing.deleted);
    // No deletion and no failure together mean that the name was not found. A delete that could
    // not be written reports a failure instead, see failed_write.
    QCOMPARE(missing.failure, std::nullopt);
    // The compact form is still there, which shows that the file was not written again.
    QCOMPARE(read_bytes(path), QByteArray(R"({"version": 1, "workspaces": {"a": {}, "b": {"x": 1}}})"));

    const WorkspaceManager::Deletion deleted = store.delete_workspace(u"a"_s);
    QVERIFY(deleted.deleted);
    QCOMPARE(deleted.failure, std::nullopt);
    QCOMPARE(read_bytes(path), QByteArray(R"({
  "version": 1,
  "workspaces": {
    "b": {
      "x": 1
    }
  }
})"));
    QVERIFY(store.delete_workspace(u"b"_s).deleted);
    // Removing the last workspace leaves an empty object, not a document without the key.
    QCOMPARE(read_bytes(path), QByteArray("{\n  \"version\": 1,\n  \"workspaces\": {}\n}"));
}

// The operation is passed as an int, which needs no meta-type of its own. `error` is the errno
// value to inject, and its system text ends the expected reason. %1 stands for the path of the
// workspace file.
void TestWorkspaceManager::failed_write_data()
{
    QTest::addColumn<int>("op");
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("reason");

    // A directory that takes no new file refuses the temporary file.
    QTest::newRow("read-only directory")
        << int(FileOps::Op::Open) << EACCES << u"cannot create %1.tmp: Permission denied"_s;
    QTest::newRow("disk full") << int(FileOps::Op::Write) << ENOSPC
                               << u"cannot write %1.tmp: No space left on device"_s;
    QTest::newRow("sync fails") << int(FileOps::Op::Sync) << EIO
                                << u"cannot write %1.tmp: Input/output error"_s;
    QTest::newRow("rename fails") << int(FileOps::Op::Rename) << EACCES
                                  << u"cannot replace %1: Permission denied"_s;
    // A file the user may not write is not replaced behind its permission bits.
    QTest::newRow("read-only file") << int(FileOps::Op::Access) << EACCES
                                    << u"cannot write %1: Permission denied"_s;
}

void TestWorkspaceManager::failed_write()
{
    QFETCH(int, op);
    QFETCH(int, error);
    QFETCH(QString, reason);

    ScratchDir dir;
    const QByteArray old_content = R"({"version": 1, "workspaces": {"old": {}}})";
    const QString path = dir.write(u"workspaces.json"_s, old_content);
    WorkspaceManager store(path);

    std::optional<QString> saved;
    WorkspaceManager::Deletion deletion;
    {
        // The inner block limits the faults to the save and the delete, so the checks after it
        // work on the files undisturbed.
        FaultInjector faults;
        faults.error = error;
        // Opening fails only for the .tmp name. Otherwise the store could not read its own file,
        // and the test would no longer be about writing.
        faults.rule = [&](FileOps::Op asked, const QByteArray &name) {
            return int(asked) == op && (asked != FileOps::Op::Open || name.endsWith(".tmp"));
        };
        saved = store.save(u"new"_s, json_of("{}"));
        deletion = store.delete_workspace(u"old"_s);
        QVERIFY(faults.failed);
    }
    // Saving and deleting go through the same steps to write the file, so both must report the
    // same reason.
    QCOMPARE(saved, std::optional<QString>(reason.arg(path)));
    QVERIFY(!deletion.deleted);
    QCOMPARE(deletion.failure, std::optional<QString>(reason.arg(path)));

    // A failed write leaves the old bytes and no temporary file.
    QCOMPARE(read_bytes(path), old_content);
    QCOMPARE(dir_entries(dir.path()), QStringList{u"workspaces.json"_s});
    // The failed delete must not show in the store either: "old" is still listed.
    QCOMPARE(store.list_names(), QStringList{u"old"_s});
}

void TestWorkspaceManager::unreadable_file_is_kept_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::newRow("typo") << QByteArray(R"({"version": 1, "workspaces": {"a": {}},})");
    QTest::newRow("number beyond double range") << QByteArray(R"({"workspaces": {"a": {"n": 1e400}}})");
    QTest::newRow("lone surrogate escape") << QByteArray(R"({"workspaces": {"\ud800": {}}})");
    // Well-formed JSON of the wrong shape is treated like a syntax error, since replacing it would
    // lose its content just the same.
    QTest::newRow("top-level list") << QByteArray(R"([1, 2])");
    QTest::newRow("workspaces not an object") << QByteArray(R"({"workspaces": 3})");
}

void TestWorkspaceManager::unreadable_file_is_kept()
{
    QFETCH(QByteArray, file);

    ScratchDir dir;
    const QString path = dir.write(u"workspaces.json"_s, file);
    // A copy from an earlier time is already there, and the new one has to replace it.
    write_bytes(path + u".unreadable"_s, "an older copy");
    WorkspaceManager store(path);

    CapturedLines lines;
    QCOMPARE(store.save(u"w"_s, json_of("{}")), std::nullopt);
    QCOMPARE(read_bytes(path + u".unreadable"_s), file);
    // QString::arg fills in both places marked %1, so the path appears twice in the message.
    QCOMPARE(lines.lines(), QStringList{u"%1 could not be read; kept it as %1.unreadable"_s.arg(path)});
    QCOMPARE(read_bytes(path),
             QByteArray("{\n  \"version\": 1,\n  \"workspaces\": {\n    \"w\": {}\n  }\n}"));

    // The copy is made once: the file is readable from now on.
    lines.clear();
    QCOMPARE(store.save(u"x"_s, json_of("{}")), std::nullopt);
    QCOMPARE(lines.lines(), QStringList{});
    QCOMPARE(read_bytes(path + u".unreadable"_s), file);
    QCOMPARE(dir_entries(dir.path()), (QStringList{u"workspaces.json"_s, u"workspaces.json.unreadable"_s}));
}

void TestWorkspaceManager::whole_numbers_keep_every_digit()
{
    ScratchDir dir;
    // The values lie at and beyond the limits of 64 bits: "u" is 2^64 - 1 and "i" is -2^63, while
    // the version, "big" and the list entry are larger in size than either. As doubles they would
    // keep about 17 digits.
    const QString path = dir.write(
        u"workspaces.json"_s,
        R"({"version": 123456789012345678901234567890, "workspaces": {"a": {"big": -98765432109876543210987, "u": 18446744073709551615, "i": -9223372036854775808, "r": 1.5e300, "list": [100000000000000000000]}}})");
    WorkspaceManager store(path);
    // Saving another workspace rewrites the whole file, so the numbers of "a" pass through reading
    // and writing.
    QCOMPARE(store.save(u"b"_s, json_of("{}")), std::nullopt);
    // Only whole numbers keep their spelling. The real 1.5e300 keeps its value but is written as
    // 1.5e+300.
    QCOMPARE(read_bytes(path), QByteArray(R"({
  "version": 123456789012345678901234567890,
  "workspaces": {
    "a": {
      "big": -98765432109876543210987,
      "u": 18446744073709551615,
      "i": -9223372036854775808,
      "r": 1.5e+300,
      "list": [
        100000000000000000000
      ]
    },
    "b": {}
  }
})"));
}

void TestWorkspaceManager::replacing_keeps_permission_bits()
{
    ScratchDir dir;
    const QString path = dir.write(u"workspaces.json"_s, R"({"version": 1, "workspaces": {}})");
    // With 0444 the save is refused unless the user is root. With 0640 it succeeds, and the file
    // put in place must take over these bits.
    for (const mode_t mode : {mode_t(0444), mode_t(0640)}) {
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode), 0);
        WorkspaceManager store(path);
        // Runs as any user: the test's own user may write a read-only file only when it is root.
        if (::access(QFile::encodeName(path).constData(), W_OK) != 0)
            QVERIFY(store.save(u"w"_s, json_of("{}")).has_value());
        else
            QCOMPARE(store.save(u"w"_s, json_of("{}")), std::nullopt);
        struct stat status;
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &status), 0);
        // st_mode also holds the file type, and the mask leaves only the permission bits.
        QCOMPARE(status.st_mode & 07777, mode);
    }
}

void TestWorkspaceManager::config_unreadable_file_is_kept()
{
    ScratchDir dir;
    // The one number out of range makes the whole file unreadable, including the setting before it
    // that is well-formed.
    const QByteArray broken = R"({"settings": {"crosshair_thickness": 3, "n": 1e400}, "mine": 1})";
    const QString path = dir.write(u"config.json"_s, broken);
    ConfigManager store(path);
    // The default 1 is returned, not the 3 in the file.
    QCOMPARE(dumped(store.get_setting(u"crosshair_thickness"_s)), QByteArray("1"));
    QCOMPARE(dir_entries(dir.path()), QStringList{u"config.json"_s}); // reading keeps no copy

    CapturedLines lines;
    // The first write is what makes the copy, since it is about to replace the unreadable file.
    QVERIFY(store.set_setting(u"k"_s, 1));
    QCOMPARE(read_bytes(path + u".unreadable"_s), broken);
    QCOMPARE(lines.lines(), QStringList{u"%1 could not be read; kept it as %1.unreadable"_s.arg(path)});
    lines.clear();
    // By now the file holds the readable result of the first write, so no second copy and no
    // message follow.
    QVERIFY(store.set_setting(u"k"_s, 2));
    QCOMPARE(lines.lines(), QStringList{});

    // When the copy cannot be made, the file is not replaced.
    write_bytes(path, broken);
    {
        // Every attempt to open a name with ".unreadable" in it fails, so the copy cannot be made.
        // The setting must then be refused, or the only copy of the user's text would be lost.
        FaultInjector faults;
        faults.rule = [](FileOps::Op op, const QByteArray &name) {
            return op == FileOps::Op::Open && name.contains(".unreadable");
        };
        QVERIFY(!store.set_setting(u"k"_s, 3));
    }
    QCOMPARE(read_bytes(path), broken);
}

void TestWorkspaceManager::config_keeps_digits_outside_settings()
{
    ScratchDir dir;
    const QString path = dir.write(
        u"config.json"_s,
        R"({"id": 123456789012345678901234567890, "settings": {"big": 123456789012345678901234567890}})");
    // The same 30 digits stand in two places: "id" outside the settings must be kept digit by
    // digit, while "big" inside them becomes a double.
    ConfigManager store(path);
    // The store's own values read as every reader expects numbers.
    QVERIFY(store.get_setting(u"big"_s).is_number_float());
    // Setting an unrelated key rewrites the whole file, which brings both numbers to the writer.
    QVERIFY(store.set_setting(u"k"_s, 1));
    const QByteArray written = read_bytes(path);
    // The config file is indented by four spaces, unlike the two of the workspace file.
    QVERIFY2(written.startsWith("{\n    \"id\": 123456789012345678901234567890,\n"), written.constData());
    // The digits kept are those a double needs to be read back to the same value.
    QVERIFY2(written.contains("\"big\": 1.2345678901234568e+29"), written.constData());
}

// The fraction is left out when it is zero and otherwise has six digits: 120 microseconds become
// .000120, and 250 milliseconds become .250000.
void TestWorkspaceManager::timestamp_data()
{
    QTest::addColumn<qint64>("micros");
    QTest::addColumn<QString>("expected");
    QTest::newRow("whole second") << qint64(1'777'638'605'000'000) << u"2026-05-01T12:30:05Z"_s;
    QTest::newRow("microseconds") << qint64(1'777'638'605'000'120) << u"2026-05-01T12:30:05.000120Z"_s;
    QTest::newRow("milliseconds") << qint64(1'777'638'605'250'000) << u"2026-05-01T12:30:05.250000Z"_s;
    QTest::newRow("epoch") << qint64(0) << u"1970-01-01T00:00:00Z"_s;
}

void TestWorkspaceManager::timestamp()
{
    QFETCH(qint64, micros);
    QFETCH(QString, expected);
    // The count is taken from the Unix epoch in UTC, so the result does not depend on the time
    // zone of the machine.
    QCOMPARE(workspace_timestamp(std::chrono::system_clock::time_point(std::chrono::microseconds(micros))),
             expected);
}

QTEST_GUILESS_MAIN(TestWorkspaceManager)
#include "tst_workspace_manager.moc"
