/*
 * Runs a settings store against real files in scratch directories and compares its answers, the
 * bytes on disk and the directory listing with literal expectations. The table functions supply
 * rows, and Qt Test calls the matching slot once per row, with a new scratch directory each time,
 * so no row depends on another. Reading, the written form and failed writes are checked with one
 * store, then several stores on one path are checked against each other, with file opens counted
 * at the end. Files are compared byte for byte, so a change to the store's key order, indentation,
 * escaping or pre-filled values has to be matched here, mostly in the shared block of pre-filled
 * lines.
 */
#include "config_manager.h"
#include "fault_injector.h"
#include "json_text.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QtTest>

#ifdef Q_OS_LINUX
#include <csignal>
#include <sys/resource.h>
#endif

using namespace Qt::StringLiterals;

namespace {

// The eleven pre-filled settings exactly as the store writes them, without a separator after the last.
const QByteArray prefilled_lines = R"(        "multi_column_selection_enabled": false,
        "ignore_empty_cells_on_column_select": false,
        "debug_mode_enabled": false,
        "show_row_numbers_on_frozen_column": false,
        "undo_stack_max_size": 10,
        "crosshair_enabled": true,
        "crosshair_thickness": 1,
        "crosshair_hover_enabled": true,
        "enable_column_colors": true,
        "column_color_overrides": {},
        "custom_column_color_palette": [])";

/** A document holding only "settings": the pre-filled keys, then `later_lines` (already indented). */
QByteArray settings_only(const QByteArray &later_lines)
{
    // The separator is added only when lines follow. An empty argument therefore ends the object
    // right after the palette line, which is how a store without any other key looks.
    return "{\n    \"settings\": {\n" + prefilled_lines + (later_lines.isEmpty() ? "" : ",\n" + later_lines) +
           "\n    }\n}";
}

} // namespace

// Qt Test finds the private slots by name: one ending in _data fills the table for the slot
// without that ending and is not run as a test itself. Renaming one of a pair without the other
// separates the rows from their test.
class TestConfigManager : public QObject {
    Q_OBJECT

private slots:
    void read_data();
    void read();
    void written_form_data();
    void written_form();
    void failed_write_data();
    void failed_write();
    void instances_meet_only_in_the_file();
    void instance_copy();
    void unchanged_file_is_not_parsed_again();
};

// Values and defaults travel as JSON text, so one column type serves numbers, lists and objects. A
// default of "null" stands for having no default.
void TestConfigManager::read_data()
{
    QTest::addColumn<bool>("has_file");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QByteArray>("default_value");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("no file: pre-filled value beats the default")
        << false << QByteArray() << u"crosshair_thickness"_s << QByteArray("5") << QByteArray("1");
    QTest::newRow("no file: key without pre-fill gets the default")
        << false << QByteArray() << u"header_min_section_size"_s << QByteArray("40") << QByteArray("40");
    QTest::newRow("no file: pre-filled empty list")
        << false << QByteArray() << u"custom_column_color_palette"_s << QByteArray("null")
        << QByteArray("[]");
    QTest::newRow("no file: no default is no value")
        << false << QByteArray() << u"workspace_files"_s << QByteArray("null") << QByteArray("null");

    // The 2.7 sits under a key whose pre-filled value is the integer 10, so a store that forced
    // the pre-filled type on it would return 2 or 3 and fail its row.
    const QByteArray stored = R"({"settings": {"k": null, "off": false, "crosshair_thickness": 4,
                                               "undo_stack_max_size": 2.7, "name": "é", "colors": {"hp": {"bg": "#FFCDD2"}}}})";
    QTest::newRow("stored null is no value, not the default")
        << true << stored << u"k"_s << QByteArray("7") << QByteArray("null");
    QTest::newRow("stored false is kept")
        << true << stored << u"off"_s << QByteArray("true") << QByteArray("false");
    QTest::newRow("absent key gets the default")
        << true << stored << u"missing"_s << QByteArray("7") << QByteArray("7");
    QTest::newRow("file overrides a pre-filled value")
        << true << stored << u"crosshair_thickness"_s << QByteArray("5") << QByteArray("4");
    QTest::newRow("number read as stored")
        << true << stored << u"undo_stack_max_size"_s << QByteArray("10") << QByteArray("2.7");
    QTest::newRow("UTF-8 text") << true << stored << u"name"_s << QByteArray("null") << QByteArray("\"é\"");
    QTest::newRow("object value") << true << stored << u"colors"_s << QByteArray("{}")
                                  << QByteArray(R"({"hp":{"bg":"#FFCDD2"}})");
    QTest::newRow("byte order mark tolerated") << true << QByteArray("\xEF\xBB\xBF{\"settings\": {\"k\": 3}}")
                                               << u"k"_s << QByteArray("null") << QByteArray("3");

    // Whatever the broken file holds under "k" must not be seen; pre-filling still applies.
    const auto broken = [](const char *name, const QByteArray &file) {
        // Each broken file gives two rows. Key "k" has no pre-filled value and must yield the
        // default 7; crosshair_thickness must yield the pre-filled 1, neither the default 5 nor
        // the 3 that several of the files carry.
        QTest::newRow((QByteArrayLiteral("broken, stored key: ") + name).constData())
            << true << file << u"k"_s << QByteArray("7") << QByteArray("7");
        QTest::newRow((QByteArrayLiteral("broken, pre-filled key: ") + name).constData())
            << true << file << u"crosshair_thickness"_s << QByteArray("5") << QByteArray("1");
    };
    broken("empty file", "");
    // Both keys come before the trailing comma that makes the text invalid, so a parser that kept
    // what it had read up to the error would return 1 and 3 and be caught.
    broken("not JSON", R"({"settings": {"k": 1, "crosshair_thickness": 3},})");
    broken("top level a list", R"([{"settings": {"k": 1, "crosshair_thickness": 3}}])");
    broken("top level a text", R"("settings")");
    broken("settings a list", R"({"settings": [{"k": 1, "crosshair_thickness": 3}]})");
    // The byte FF occurs nowhere in valid UTF-8. The JSON structure around it is sound, so only a
    // check of the text itself rejects this file.
    broken("invalid UTF-8", "{\"settings\": {\"k\": \"\xFF\", \"crosshair_thickness\": 3}}");
    // ED A0 80 is U+D800 put into three bytes by the usual UTF-8 pattern, which the encoding
    // forbids for surrogates.
    broken("encoded surrogate", "{\"settings\": {\"k\": \"\xED\xA0\x80\", \"crosshair_thickness\": 3}}");
    // The raw string passes the backslash on, so the parser sees the escape of a high surrogate
    // with no low one after it. The bytes are plain ASCII, and the fault shows only once the
    // escape is decoded.
    broken("unpaired surrogate escape", R"({"settings": {"k": "\ud83d", "crosshair_thickness": 3}})");
}

// Checks a single lookup and the whole loaded document for one row, then that neither the
// constructor nor the reads touched the disk.
void TestConfigManager::read()
{
    QFETCH(bool, has_file);
    QFETCH(QByteArray, file);
    QFETCH(QString, key);
    QFETCH(QByteArray, default_value);
    QFETCH(QByteArray, expected);

    ScratchDir dir;
    const QString path = dir.file(u"config.json"_s);
    if (has_file)
        write_bytes(path, file);

    ConfigManager store(path);
    QCOMPARE(dumped(store.get_setting(key, json_of(default_value))), expected);
    // Even for a missing or broken file the loaded document must be an object with a "settings"
    // object inside, so callers may index it without testing first.
    const ordered_json document = store.load_config();
    QVERIFY(document.is_object());
    QVERIFY(document.at("settings").is_object());

    // Reading neither creates nor repairs the file.
    QCOMPARE(QFileInfo::exists(path), has_file);
    if (has_file)
        QCOMPARE(read_bytes(path), file);
    // The listing would also show a temporary or a kept copy left beside the file, which comparing
    // the file's own bytes cannot.
    QCOMPARE(dir_entries(dir.path()), has_file ? QStringList{u"config.json"_s} : QStringList{});
}

// Expected files are spelled out in full: four spaces per level, a space after each colon, ASCII
// only, and no newline after the last brace.
void TestConfigManager::written_form_data()
{
    QTest::addColumn<bool>("has_file");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("writes"); // "key=JSON value", in order
    QTest::addColumn<QByteArray>("expected");
    // The file could not be read, so the first write keeps it beside the new one.
    QTest::addColumn<bool>("kept_unreadable");

    QTest::newRow("first write creates the file")
        << false << QByteArray() << QStringList{u"header_min_section_size=60"_s}
        << settings_only(R"(        "header_min_section_size": 60)") << false;

    // The second value is an ordinary literal with a doubled backslash, so the JSON parser
    // receives the escape and decodes it to a control character, which must be escaped again on
    // writing. U+1F600 less 10000 hex is F600; its upper ten bits give d83d and its lower ten
    // de00.
    QTest::newRow("non-ASCII escaped, beyond U+FFFF as surrogates")
        << false << QByteArray() << QStringList{u"name=\"café ☕ 😀\""_s, u"palette=[\"Ωmega\", \"\\u0007\"]"_s}
        << settings_only(R"(        "name": "caf\u00e9 \u2615 \ud83d\ude00",
        "palette": [
            "\u03a9mega",
            "\u0007"
        ])")
        << false;

    // Empty containers stay on one line as {} or [], at whatever depth, while filled ones open a
    // new level.
    QTest::newRow("nested and empty containers")
        << false << QByteArray()
        << QStringList{uR"(layout={"panes": {}, "order": [], "deep": [[], {"x": []}], "n": -2.5})"_s}
        << settings_only(R"(        "layout": {
            "panes": {},
            "order": [],
            "deep": [
                [],
                {
                    "x": []
                }
            ],
            "n": -2.5
        })")
        << false;

    // The stored "a" keeps first place, the pre-filled keys are added behind it on the first
    // write, and new keys follow in the order first written. Writing "b" twice leaves it ahead of
    // "c" with the later value, and a null is stored as a member, not taken as a removal. The last
    // number does not fit in 32 bits.
    QTest::newRow("other members keep their place, keys keep theirs")
        << true << QByteArray(R"({"version": 3, "settings": {"a": 1}, "recent": ["x", "y"], "empty": {}})")
        << QStringList{u"b=true"_s, u"a=2"_s, u"c=null"_s, u"b=\"text\""_s, u"big=12345678901234"_s}
        << QByteArray(R"({
    "version": 3,
    "settings": {
        "a": 2,
)" + prefilled_lines + R"(,
        "b": "text",
        "c": null,
        "big": 12345678901234
    },
    "recent": [
        "x",
        "y"
    ],
    "empty": {}
})") << false;

    // Two of the eleven pre-filled keys are stored already, so nine are appended. The stored
    // debug_mode_enabled stays true although its pre-filled value is false.
    QTest::newRow("stored pre-filled keys stay put, missing ones follow in order")
        << true
        << QByteArray(
               R"({"settings": {"crosshair_thickness": 4, "workspace_files": ["/t/a.txt"], "debug_mode_enabled": true}})")
        << QStringList{u"crosshair_thickness=2"_s} << QByteArray(R"({
    "settings": {
        "crosshair_thickness": 2,
        "workspace_files": [
            "/t/a.txt"
        ],
        "debug_mode_enabled": true,
        "multi_column_selection_enabled": false,
        "ignore_empty_cells_on_column_select": false,
        "show_row_numbers_on_frozen_column": false,
        "undo_stack_max_size": 10,
        "crosshair_enabled": true,
        "crosshair_hover_enabled": true,
        "enable_column_colors": true,
        "column_color_overrides": {},
        "custom_column_color_palette": []
    }
})") << false;

    QTest::newRow("missing settings added last")
        << true << QByteArray(R"({"version": 3, "name": "x"})") << QStringList{u"k=1"_s} << QByteArray(R"({
    "version": 3,
    "name": "x",
    "settings": {
)" + prefilled_lines + R"(,
        "k": 1
    }
})") << false;

    QTest::newRow("settings that is no object replaced in its place")
        << true << QByteArray(R"({"a": 1, "settings": [{"old": 1}], "z": 0})") << QStringList{u"k=1"_s}
        << QByteArray(R"({
    "a": 1,
    "settings": {
)" + prefilled_lines + R"(,
        "k": 1
    },
    "z": 0
})") << false;

    // The bytes C3 A9 are U+00E9 and come back as an escape, and the byte order mark is not
    // written again.
    QTest::newRow("hand-edited UTF-8 with a byte order mark comes back as ASCII")
        << true << QByteArray("\xEF\xBB\xBF{\"settings\": {\"name\": \"\xC3\xA9t\xC3\xA9\"}}")
        << QStringList{u"k=1"_s} << QByteArray(R"({
    "settings": {
        "name": "\u00e9t\u00e9",
)" + prefilled_lines + R"(,
        "k": 1
    }
})") << false;

    // Shared by the rows whose old content is given up: nothing of "old" may survive, so the
    // result equals a first write to a missing file.
    const QByteArray replaced = settings_only(R"(        "k": 1)");
    // An empty file has nothing worth keeping, so unlike the three rows below it leaves no
    // .unreadable copy and no printed line.
    QTest::newRow("empty file replaced")
        << true << QByteArray("") << QStringList{u"k=1"_s} << replaced << false;
    QTest::newRow("invalid JSON replaced")
        << true << QByteArray(R"({"settings": {"old": 1},)") << QStringList{u"k=1"_s} << replaced << true;
    QTest::newRow("top level list replaced")
        << true << QByteArray(R"([{"settings": {"old": 1}}])") << QStringList{u"k=1"_s} << replaced << true;
    // C3 announces a two-byte character, but 28 is an opening parenthesis and no continuation
    // byte.
    QTest::newRow("invalid UTF-8 replaced") << true << QByteArray("{\"settings\": {\"old\": \"\xC3\x28\"}}")
                                            << QStringList{u"k=1"_s} << replaced << true;
}

// Applies the row's writes in order through one store, then checks the file, its neighbours, the
// printed lines and the store's own copy.
void TestConfigManager::written_form()
{
    QFETCH(bool, has_file);
    QFETCH(QByteArray, file);
    QFETCH(QStringList, writes);
    QFETCH(QByteArray, expected);
    QFETCH(bool, kept_unreadable);

    ScratchDir dir;
    const QString path = dir.file(u"config.json"_s);
    if (has_file)
        write_bytes(path, file);

    ConfigManager store(path);
    CapturedLines lines;
    for (const QString &write : writes) {
        // Splits at the first equals sign, so a value may contain more of them: "a=2" gives key
        // "a" and JSON text "2".
        const qsizetype equals = write.indexOf(u'=');
        QVERIFY(store.set_setting(write.left(equals), json_of(write.mid(equals + 1).toUtf8())));
    }
    QCOMPARE(read_bytes(path), expected);
    if (kept_unreadable) {
        QCOMPARE(dir_entries(dir.path()), (QStringList{u"config.json"_s, u"config.json.unreadable"_s}));
        // The kept file must equal the old bytes exactly, so that its owner can still repair it by
        // hand.
        QCOMPARE(read_bytes(path + u".unreadable"_s), file);
        // Both %1 places are filled by the single arg call. The comparison is with the whole list,
        // so a second line, or a repeated one, fails too.
        QCOMPARE(lines.lines(), QStringList{u"%1 could not be read; kept it as %1.unreadable"_s.arg(path)});
    } else {
        QCOMPARE(dir_entries(dir.path()), QStringList{u"config.json"_s});
        QCOMPARE(lines.lines(), QStringList{});
    }

    // The instance's copy is what was written, and writing it again changes nothing.
    QCOMPARE(json_text(store.config()), expected);
    QVERIFY(store.save_config());
    QCOMPARE(read_bytes(path), expected);
}

// Ways to make a write fail. The values go through an int column, and the switches in failed_write
// compare that int with these names.
enum FailureKind {
    ReadOnlyDirectory,
    ReadOnlyFile,
    PathIsDirectory,
    MissingDirectory,
    FileSizeLimit,
    NotText
};

void TestConfigManager::failed_write_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("read-only directory") << int(ReadOnlyDirectory);
    QTest::newRow("read-only file") << int(ReadOnlyFile);
    QTest::newRow("path is a directory") << int(PathIsDirectory);
    QTest::newRow("directory missing") << int(MissingDirectory);
    QTest::newRow("write cut short") << int(FileSizeLimit);
    QTest::newRow("value not valid UTF-8") << int(NotText);
}

// Builds one obstacle, tries to write "b", and expects a false result with the directory, the old
// content and later reads as they were before.
void TestConfigManager::failed_write()
{
    QFETCH(int, kind);

    ScratchDir scratch;
    const QString dir = scratch.file(u"store"_s);
    QVERIFY(QDir().mkpath(dir));
    QString path = dir + u"/config.json"_s;
    const QByteArray old_content = R"({"settings": {"a": 1}})";

    switch (kind) {
    case ReadOnlyDirectory:
    case ReadOnlyFile:
    case FileSizeLimit:
    case NotText:
        write_bytes(path, old_content);
        break;
    // A directory takes the place of the file. The file inside it shows whether a failed write
    // removed or emptied that directory.
    case PathIsDirectory:
        QVERIFY(QDir().mkpath(path));
        write_bytes(path + u"/keep"_s, old_content);
        break;
    case MissingDirectory:
        path = dir + u"/missing/config.json"_s;
        break;
    }

    // A read-only directory stops new entries from being made in it, while a read-only file sits
    // in a directory that still allows them, so a store that simply replaced the file would
    // succeed there.
    const QString locked = kind == ReadOnlyDirectory ? dir : path;
    const QFileDevice::Permissions permissions = QFile::permissions(locked);
    // Declared after the scratch directory and so run before its destructor, which needs write
    // permission to remove the contents. It also runs when a failed check or a skip returns early.
    const auto unlock = qScopeGuard([&] { QFile::setPermissions(locked, permissions); });
    if (kind == ReadOnlyDirectory || kind == ReadOnlyFile) {
        // The execute bit stays set because a directory without it cannot be searched, and the old
        // file in it could then not be read.
        QVERIFY(QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        // A user such as root may write despite the permission bits. The failure would not happen,
        // so the row is skipped.
        if (QFileInfo(locked).isWritable())
            QSKIP("file permissions do not bind this user");
    }
    // Taken before the store is made, so anything its constructor leaves behind counts as a
    // difference as well.
    const QStringList entries_before = dir_entries(dir);

    ConfigManager store(path);
    bool stored = true;
    if (kind == FileSizeLimit) {
#ifdef Q_OS_LINUX
        // The temporary file hits the size limit part way through, well after it was opened.
        rlimit previous{};
        QVERIFY(getrlimit(RLIMIT_FSIZE, &previous) == 0);
        rlimit limited = previous;
        // Only the soft limit is lowered, because a process without privileges may raise it again
        // up to the hard one. The pre-filled lines alone run to several hundred bytes, so 64 cuts
        // the output short.
        limited.rlim_cur = 64;
        // Exceeding the limit raises SIGXFSZ, which ends the process by default; once ignored, the
        // write call returns an error instead. It must be ignored before the limit applies and
        // restored only after the limit is lifted.
        const auto previous_handler = std::signal(SIGXFSZ, SIG_IGN);
        QVERIFY(setrlimit(RLIMIT_FSIZE, &limited) == 0);
        // The result is checked further down and not here, since a failing QVERIFY would return
        // with the limit still in force and spoil the rows that follow.
        stored = store.set_setting(u"b"_s, true);
        setrlimit(RLIMIT_FSIZE, &previous);
        std::signal(SIGXFSZ, previous_handler);
#else
        QSKIP("needs a file size limit");
#endif
    } else if (kind == NotText) {
        // Here the path is fine and the value is at fault: a lone FF byte cannot be written as
        // JSON text.
        stored = store.set_setting(u"b"_s, std::string("\xFF"));
    } else {
        stored = store.set_setting(u"b"_s, true);
        // Saving is tried only where the obstacle still stands. In the two branches above, the
        // limit is gone again or the path was writable all along.
        QVERIFY(!store.save_config());
    }
    QVERIFY(!stored);

    // Equal listings mean no temporary file and no kept copy remain after the failure.
    QCOMPARE(dir_entries(dir), entries_before);
    switch (kind) {
    case PathIsDirectory:
        QVERIFY(QFileInfo(path).isDir());
        QCOMPARE(read_bytes(path + u"/keep"_s), old_content);
        break;
    case MissingDirectory:
        // The store must not create missing parent directories on its own.
        QVERIFY(!QFileInfo::exists(dir + u"/missing"_s));
        break;
    default:
        QCOMPARE(read_bytes(path), old_content);
        QCOMPARE(dumped(store.get_setting(u"a"_s)), QByteArray("1"));
        // The rejected value must not show up in reads: "b" is still absent, and without a default
        // that gives null.
        QCOMPARE(dumped(store.get_setting(u"b"_s)), QByteArray("null"));
    }
}

// Three stores write different keys in turn, each holding a copy older than the others' writes.
// One that wrote its old copy back would drop those keys.
void TestConfigManager::instances_meet_only_in_the_file()
{
    ScratchDir dir;
    const QString path = dir.file(u"config.json"_s);

    // As in the program: the window, a grid and a settings dialog, all made before any write.
    ConfigManager window(path);
    ConfigManager grid(path);
    ConfigManager dialog(path);
    QVERIFY(dialog.set_setting(u"show_column_letters_enabled"_s, true));
    QVERIFY(dialog.set_setting(u"crosshair_thickness"_s, 3));
    QVERIFY(grid.set_setting(u"column_color_overrides"_s, json_of(R"({"hp": {"bg": "#FFCDD2"}})")));
    QVERIFY(window.set_setting(u"workspace_files"_s, json_of(R"(["/t/a.txt"])")));

    for (ConfigManager *store : {&window, &grid, &dialog}) {
        QCOMPARE(dumped(store->get_setting(u"show_column_letters_enabled"_s, false)), QByteArray("true"));
        QCOMPARE(dumped(store->get_setting(u"crosshair_thickness"_s)), QByteArray("3"));
        QCOMPARE(dumped(store->get_setting(u"column_color_overrides"_s)),
                 QByteArray(R"({"hp":{"bg":"#FFCDD2"}})"));
        QCOMPARE(dumped(store->get_setting(u"workspace_files"_s)), QByteArray(R"(["/t/a.txt"])"));
    }
    // The two pre-filled keys are changed in their places, and the two new ones follow in the
    // order written, whichever store wrote them. Each replace pattern includes the key and its old
    // value, so it matches one line only.
    QCOMPARE(read_bytes(path), settings_only(R"(        "show_column_letters_enabled": true,
        "workspace_files": [
            "/t/a.txt"
        ])")
                                   .replace("\"crosshair_thickness\": 1", "\"crosshair_thickness\": 3")
                                   .replace("\"column_color_overrides\": {}", R"("column_color_overrides": {
            "hp": {
                "bg": "#FFCDD2"
            }
        })"));
}

// Separates two views of one store: get_setting and load_config follow the file, while config()
// returns the store's own copy.
void TestConfigManager::instance_copy()
{
    ScratchDir dir;
    const QString path = dir.file(u"config.json"_s);

    ConfigManager early(path);
    QVERIFY(!QFileInfo::exists(path));
    QCOMPARE(json_text(early.config()), settings_only({}));

    // Another instance's write reaches this one's reads, but not its copy, which is taken at
    // construction and at the instance's own writes only.
    ConfigManager other(path);
    QVERIFY(other.set_setting(u"k"_s, 1));
    QCOMPARE(dumped(early.get_setting(u"k"_s)), QByteArray("1"));
    QCOMPARE(dumped(early.load_config().at("settings").at("k")), QByteArray("1"));
    QCOMPARE(json_text(early.config()), settings_only({}));

    // The instance's own write reads the file afresh: the other's key stays, and the copy is the result.
    QVERIFY(early.set_setting(u"j"_s, 2));
    const QByteArray both = settings_only(R"(        "k": 1,
        "j": 2)");
    QCOMPARE(json_text(early.config()), both);
    QCOMPARE(read_bytes(path), both);

    // save_config writes the copy, in the written form.
    QVERIFY(QFile::remove(path));
    QVERIFY(early.save_config());
    QCOMPARE(read_bytes(path), both);
}

// Counts how often the file is opened over a hundred reads after each kind of change, expecting
// one open per change and none without one.
void TestConfigManager::unchanged_file_is_not_parsed_again()
{
    ScratchDir dir;
    const QString path = dir.file(u"config.json"_s);
    write_bytes(path, R"({"settings": {"a": 1}})");
    ConfigManager reader(path);
    ConfigManager writer(path);

    int opens = 0;
    FaultInjector counter;
    // Returning false lets the operation go ahead, so the rule only counts. It compares the full
    // encoded path, which leaves out files with other names such as temporaries.
    counter.rule = [&](FileOps::Op op, const QByteArray &file) {
        opens += op == FileOps::Op::Open && file == QFile::encodeName(path);
        return false;
    };
    auto reads = [&](const QString &key) {
        // Reset for each batch, so opens made by the write just before are not counted. The pair
        // returned holds the last value read and the number of opens.
        opens = 0;
        QByteArray value;
        for (int i = 0; i < 100; ++i)
            value = dumped(reader.get_setting(key));
        return std::pair(value, opens);
    };

    // No open at all, because the constructor has already read the file and it has not changed
    // since.
    QCOMPARE(reads(u"a"_s), std::pair(QByteArray("1"), 0));
    // Another instance's write, of the same size, is seen at once and parsed once.
    QVERIFY(writer.set_setting(u"a"_s, 2));
    QCOMPARE(reads(u"a"_s), std::pair(QByteArray("2"), 1));
    // So is a write by another program, in place.
    write_bytes(path, R"({"settings": {"a": 300}})");
    QCOMPARE(reads(u"a"_s), std::pair(QByteArray("300"), 1));
    // And the file's removal.
    QVERIFY(QFile::remove(path));
    // The one open is an attempt on a path that no longer exists. The other 99 reads must remember
    // the absence and not try again.
    QCOMPARE(reads(u"a"_s), std::pair(QByteArray("null"), 1));
    // The instance's own write is read back from the file.
    QVERIFY(reader.set_setting(u"a"_s, 4));
    // A store's own write does not spare it the next read: one open follows, as after another
    // store's write.
    QCOMPARE(reads(u"a"_s), std::pair(QByteArray("4"), 1));
}

// Makes a main with a QCoreApplication, so no display is needed. The moc output is included below
// because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(TestConfigManager)
#include "tst_config_manager.moc"
