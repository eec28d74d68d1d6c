// The description lookup of the column help box: description files in a temporary `specs` directory,
// the built-in levels texts, the per-run cache, and the binding's own descriptions before them.

#include "column_descriptions.h"
#include "file_bindings.h"
#include "test_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QSet>
#include <QtTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// The lookup answers with this text when no source describes a column. The tests compare it letter
// for letter, so it must change together with the program's own text.
const QString placeholder = u"No description available for this column."_s;
// The built-in text for Teleport. In the lookups below, getting this answer shows that no
// description file supplied one.
const QString teleport =
    u"Controls the functionality of Teleport/Dragon Flight. 0: disabled, 1: enabled, 2: enabled but adheres to room collision."_s;

// The levels table's columns as the game's file lists them; "mon" 1 to 25 stands for mon1 … mon25.
QStringList levels_column_names()
{
    QStringList names{u"Name"_s,        u"Id"_s,          u"Pal"_s,         u"Act"_s,         u"QuestFlag"_s,
                      u"QuestFlagEx"_s, u"Layer"_s,       u"SizeX"_s,       u"SizeX(N)"_s,    u"SizeX(H)"_s,
                      u"SizeY"_s,       u"SizeY(N)"_s,    u"SizeY(H)"_s,    u"OffsetX"_s,     u"OffsetY"_s,
                      u"Depend"_s,      u"Teleport"_s,    u"Rain"_s,        u"Mud"_s,         u"NoPer"_s,
                      u"LOSDraw"_s,     u"FloorFilter"_s, u"BlankScreen"_s, u"DrawEdges"_s,   u"DrlgType"_s,
                      u"LevelType"_s,   u"SubType"_s,     u"SubTheme"_s,    u"SubWaypoint"_s, u"SubShrine"_s};
    // Both ends are included, so Vis from 0 to 7 adds eight names. The names go to the end of the
    // list, which means that the calls have to follow the order of the columns.
    const auto range = [&names](const QString &prefix, int first, int last) {
        for (int i = first; i <= last; ++i)
            names.append(prefix + QString::number(i));
    };
    range(u"Vis"_s, 0, 7);
    range(u"Warp"_s, 0, 7);
    names << u"Intensity"_s << u"Red"_s << u"Green"_s << u"Blue"_s << u"Portal"_s << u"Position"_s
          << u"SaveMonsters"_s << u"Quest"_s << u"WarpDist"_s << u"MonLvl"_s << u"MonLvl(N)"_s
          << u"MonLvl(H)"_s << u"MonLvlEx"_s << u"MonLvlEx(N)"_s << u"MonLvlEx(H)"_s << u"MonDen"_s
          << u"MonDen(N)"_s << u"MonDen(H)"_s << u"MonUMin"_s << u"MonUMin(N)"_s << u"MonUMin(H)"_s
          << u"MonUMax"_s << u"MonUMax(N)"_s << u"MonUMax(H)"_s << u"MonWndr"_s << u"MonSpcWalk"_s
          << u"NumMon"_s;
    range(u"mon"_s, 1, 25);
    names << u"rangedspawn"_s;
    range(u"nmon"_s, 1, 25);
    range(u"umon"_s, 1, 25);
    range(u"cmon"_s, 1, 4);
    range(u"cpct"_s, 1, 4);
    range(u"camt"_s, 1, 4);
    names << u"Themes"_s << u"SoundEnv"_s << u"Waypoint"_s << u"LevelName"_s << u"LevelWarp"_s
          << u"LevelEntry"_s;
    range(u"ObjGrp"_s, 0, 7);
    range(u"ObjPrb"_s, 0, 7);
    names << u"LevelGroup"_s;
    return names;
}

} // namespace

// The tests share one piece of state outside the class, the description directory with its cache
// of files already read. init() and cleanup() set it anew around each test function and each data
// row. QtTest calls a _data slot before the init() of its rows, so those slots cannot use dir_ and
// hand over file names and contents for the test itself to write.
class TestColumnDescriptions : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void levels_columns_in_order();
    void quoted_levels_texts_data();
    void quoted_levels_texts();
    void lookup_data();
    void lookup();
    void answers_are_kept_for_the_run();
    void help_text_prefers_the_binding_data();
    void help_text_prefers_the_binding();
    void description_directory();

private:
    // Builds the path without creating anything, and is valid only between init() and cleanup().
    QString specs_file(const QString &name) const { return dir_->file(u"specs/"_s + name); }

    // Owned by the running test: made in init(), released in cleanup(), and null in between.
    std::unique_ptr<ScratchDir> dir_;
};

// Every test reads a fresh description directory with an empty cache, as at the start of a run.
void TestColumnDescriptions::init()
{
    dir_ = std::make_unique<ScratchDir>();
    QVERIFY(QDir(dir_->path()).mkpath(u"specs"_s));
    // Setting the directory also empties the cache, even when the path is the same as before.
    // Without this call, answers from an earlier data row would be given again.
    set_description_specs_dir(dir_->file(u"specs"_s));
}

void TestColumnDescriptions::cleanup()
{
    // The program's setting is put back before the scratch directory is released, so that it does
    // not go on naming a directory that belonged to a finished test.
    set_description_specs_dir(QString());
    dir_.reset();
}

void TestColumnDescriptions::levels_columns_in_order()
{
    QStringList names;
    for (const LevelsColumn &column : LEVELS_COLUMNS) {
        names.append(column.name.toString());
        QVERIFY2(!column.description.trimmed().isEmpty(), qPrintable(column.name.toString()));
    }
    // Compares order as well as content, so a column added to or moved in LEVELS_COLUMNS needs the
    // same change in levels_column_names().
    QCOMPARE(names, levels_column_names());
    // A set drops duplicates, so 184 different names also shows that no name occurs twice. The
    // list has 65 names written singly and 119 made by the ranges.
    QCOMPARE(QSet<QString>(names.cbegin(), names.cend()).size(), 184);
}

void TestColumnDescriptions::quoted_levels_texts_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("description");
    QTest::newRow("Name")
        << u"Name"_s
        << u"Defines the unique name pointer for the area level, which is used in other files."_s;
    QTest::newRow("Act")
        << u"Act"_s
        << u"Defines the Act number that the area level is a part of. This uses index values from 0 to 4 to convey Act 1 to Act 5."_s;
    QTest::newRow("Depend")
        << u"Depend"_s
        << u"Assigns another level to be this area level\u2019s depended level. Uses the level 'Id' field. If this equals 0, then ignore this."_s;
    QTest::newRow("Teleport") << u"Teleport"_s << teleport;
    QTest::newRow("DrlgType")
        << u"DrlgType"_s
        << u"Determines the type of Dynamic Random Level Generation. 0: None, 1: Maze, 2: Preset, 3: Outdoor."_s;
    QTest::newRow("MonDen") << u"MonDen"_s
                            << u"Monster density (random value out of 100000) for Normal Difficulty."_s;
    QTest::newRow("mon1") << u"mon1"_s << u"Monster ID from monstats.txt for Normal Difficulty."_s;
    QTest::newRow("Waypoint") << u"Waypoint"_s << u"Unique numeric ID for the Waypoint. Ignore if >= 255."_s;
    QTest::newRow("LevelGroup") << u"LevelGroup"_s
                                << u"Defines what group this level belongs to for terror zones messaging."_s;
}

void TestColumnDescriptions::quoted_levels_texts()
{
    QFETCH(QString, column);
    QFETCH(QString, description);
    // The expected text is wrapped in an optional, so an unknown column, which gives no value,
    // cannot pass for one with an empty text.
    QCOMPARE(levels_column_description(column), std::optional<QString>(description));
}

void TestColumnDescriptions::lookup_data()
{
    QTest::addColumn<QString>("spec_file");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("table_path");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("expected");
    // The log lines a lookup must produce, in order. The last character of each is a * standing
    // for any ending, and an empty list means that nothing may be logged.
    QTest::addColumn<QStringList>("lines");

    const QString levels = u"/data/Levels.txt"_s;
    QTest::newRow("built-in levels text")
        << QString() << QByteArray() << levels << u"Teleport"_s << teleport << QStringList();
    QTest::newRow("levels key without regard to case")
        << QString() << QByteArray() << u"LEVELS.TXT"_s << u"Teleport"_s << teleport << QStringList();
    QTest::newRow("levels backup") << QString() << QByteArray() << u"levels.bak"_s << u"Teleport"_s
                                   << teleport << QStringList();
    // Only the last extension comes off a table's name. That leaves levels.txt here, which is not
    // the key levels, whereas levels.bak in the case above does give it.
    QTest::newRow("levels.txt.bak is not a levels key")
        << QString() << QByteArray() << u"levels.txt.bak"_s << u"Teleport"_s << placeholder << QStringList();
    // The table's key ignores letter case but the column's name does not, so teleport finds
    // nothing where Teleport would.
    QTest::newRow("built-in column names are exact")
        << QString() << QByteArray() << levels << u"teleport"_s << placeholder << QStringList();
    QTest::newRow("column nobody describes")
        << QString() << QByteArray() << levels << u"Comment"_s << placeholder << QStringList();
    QTest::newRow("not a levels table")
        << QString() << QByteArray() << u"Armor.txt"_s << u"Name"_s << placeholder << QStringList();
    // The file does have a member with an empty name, yet an empty column name gets the
    // placeholder and not "blank".
    QTest::newRow("empty column name") << u"Levels.json"_s << QByteArray(R"({"": "blank"})") << levels
                                       << QString() << placeholder << QStringList();
    QTest::newRow("description file before built-in texts")
        << u"Levels.json"_s << QByteArray(R"({"Teleport": "From the file <i>as is</i>"})") << levels
        << u"Teleport"_s << u"From the file <i>as is</i>"_s << QStringList();
    QTest::newRow("description file for any table")
        << u"Armor.json"_s << QByteArray(R"({"Name": "Armour name"})") << u"Armor.txt"_s << u"Name"_s
        << u"Armour name"_s << QStringList();
    // A description file does not hide the built-in texts as a whole; a column it lacks still
    // falls back to them.
    QTest::newRow("member absent: built-in text") << u"Levels.json"_s << QByteArray(R"({"Other": "x"})")
                                                  << levels << u"Teleport"_s << teleport << QStringList();
    // The table Levels.txt asks for Levels.json. A file named levels.json must not be taken for
    // it, even on a file system that ignores letter case.
    QTest::newRow("file name letter case as written")
        << u"levels.json"_s << QByteArray(R"({"Teleport": "x"})") << levels << u"Teleport"_s << teleport
        << QStringList();
    QTest::newRow("number shown as JSON") << u"Levels.json"_s << QByteArray(R"({"Teleport": 2})") << levels
                                          << u"Teleport"_s << u"2"_s << QStringList();
    // The list comes out as compact JSON, so the space after the comma in the file is gone from
    // the expected text.
    QTest::newRow("list shown as JSON") << u"Levels.json"_s << QByteArray(R"({"Teleport": ["0", 1]})")
                                        << levels << u"Teleport"_s << uR"(["0",1])"_s << QStringList();
    // This is valid JSON of the wrong shape. It is passed over without a log line, unlike the
    // malformed file in the next case.
    QTest::newRow("top level not an object") << u"Levels.json"_s << QByteArray(R"([{"Teleport": "x"}])")
                                             << levels << u"Teleport"_s << teleport << QStringList();
    QTest::newRow("malformed file") << u"Levels.json"_s << QByteArray(R"({"Teleport": )") << levels
                                    << u"Teleport"_s << teleport
                                    << QStringList{u"[WARN] Failed to load column spec for Levels: *"_s};
    // The byte E9 followed by a quote is not valid UTF-8. An ordinary literal is used because a
    // raw one would keep the escape as four characters. Armor has no built-in texts, so the answer
    // is the placeholder.
    QTest::newRow("not UTF-8") << u"Armor.json"_s << QByteArray("{\"Name\": \"\xE9\"}") << u"Armor.txt"_s
                               << u"Name"_s << placeholder
                               << QStringList{u"[WARN] Failed to load column spec for Armor: *"_s};
    QTest::newRow("no path") << QString() << QByteArray() << QString() << u"Name"_s << placeholder
                             << QStringList();
}

void TestColumnDescriptions::lookup()
{
    QFETCH(QString, spec_file);
    QFETCH(QByteArray, content);
    QFETCH(QString, table_path);
    QFETCH(QString, column);
    QFETCH(QString, expected);
    QFETCH(QStringList, lines);
    if (!spec_file.isEmpty())
        dir_->write(u"specs/"_s + spec_file, content);

    // The capture has to start before the lookup, since that is when the file is read and any
    // warning is logged.
    CapturedLines captured;
    QCOMPARE(get_description(table_path, column), expected);
    // The numbers are compared first, so that captured.lines()[i] exists for every expected line
    // in the loop.
    QCOMPARE(captured.lines().size(), lines.size());
    for (qsizetype i = 0; i < lines.size(); ++i)
        QVERIFY2(captured.lines()[i].startsWith(lines[i].chopped(1)), qPrintable(captured.lines()[i]));
    // Looking up a description must leave the file's bytes as they were, even when the file cannot
    // be parsed.
    if (!spec_file.isEmpty())
        QCOMPARE(read_bytes(specs_file(spec_file)), content);
}

// Each key's file is read once per run: later changes, fixes and new files are not seen, and a
// malformed file warns once.
void TestColumnDescriptions::answers_are_kept_for_the_run()
{
    // Three states are set up for the cache to remember: a good file for Armor, a malformed one
    // for Levels and none for Weapons.
    dir_->write(u"specs/Armor.json"_s, R"({"Name": "before"})");
    dir_->write(u"specs/Levels.json"_s, R"({"Teleport": )");
    CapturedLines captured;
    QCOMPARE(get_description(u"Armor.txt"_s, u"Name"_s), u"before"_s);
    QCOMPARE(get_description(u"Levels.txt"_s, u"Teleport"_s), teleport);
    QCOMPARE(get_description(u"Weapons.txt"_s, u"Name"_s), placeholder);
    // The one line is the warning about Levels; a file that does not exist is no reason for a
    // warning.
    QCOMPARE(captured.lines().size(), 1);

    dir_->write(u"specs/Armor.json"_s, R"({"Name": "after"})");
    dir_->write(u"specs/Levels.json"_s, R"({"Teleport": "fixed"})");
    dir_->write(u"specs/Weapons.json"_s, R"({"Name": "new"})");
    // Drops the first warning, so that the check after the second round sees new lines only.
    captured.clear();
    // The folder is different but the key is still Armor, so the remembered answer is given.
    QCOMPARE(get_description(u"/other/Armor.txt"_s, u"Name"_s), u"before"_s);
    QCOMPARE(get_description(u"Levels.txt"_s, u"Teleport"_s), teleport);
    // Asks for a column not looked up before, to show that the failed file is remembered for the
    // whole table. The first 29 characters are enough to recognise the built-in text.
    QCOMPARE(get_description(u"Levels.txt"_s, u"Depend"_s).left(29), u"Assigns another level to be t"_s);
    QCOMPARE(get_description(u"Weapons.txt"_s, u"Name"_s), placeholder);
    QCOMPARE(captured.lines(), QStringList());

    // A new run reads the files afresh.
    set_description_specs_dir(dir_->file(u"specs"_s));
    QCOMPARE(get_description(u"Armor.txt"_s, u"Name"_s), u"after"_s);
    QCOMPARE(get_description(u"Levels.txt"_s, u"Teleport"_s), u"fixed"_s);
    QCOMPARE(get_description(u"Weapons.txt"_s, u"Name"_s), u"new"_s);
}

void TestColumnDescriptions::help_text_prefers_the_binding_data()
{
    QTest::addColumn<QByteArray>("metadata");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("expected");

    // These are the three kinds of binding description: a real text, the placeholder itself and a
    // number.
    const QByteArray fields = R"({"data_fields": [{"name": "Name", "description": "From the binding"},
                                                  {"name": "Teleport", "description": "No description available for this column."},
                                                  {"name": "Pal", "description": 3}]})";
    QTest::newRow("binding wins over file and built-in texts")
        << fields << u"Name"_s << u"From the binding"_s;
    // A binding that holds just the placeholder counts as having no description, so the
    // description file is asked next.
    QTest::newRow("placeholder in the binding falls through")
        << fields << u"Teleport"_s << u"From the file"_s;
    QTest::newRow("binding number shown as JSON") << fields << u"Pal"_s << u"3"_s;
    QTest::newRow("column the binding lacks") << fields << u"Depend"_s << u"From the file too"_s;
    // Metadata that cannot be parsed leaves the binding without descriptions, and the file's text
    // for Name is used.
    QTest::newRow("binding with empty metadata")
        << QByteArray("not JSON") << u"Name"_s << u"From the file (name)"_s;
}

void TestColumnDescriptions::help_text_prefers_the_binding()
{
    QFETCH(QByteArray, metadata);
    QFETCH(QString, column);
    QFETCH(QString, expected);
    // The raw string needs its j delimiter because the text contains a closing bracket followed by
    // a quote, which would end a plain raw string early.
    dir_->write(
        u"specs/Levels.json"_s,
        R"j({"Teleport": "From the file", "Depend": "From the file too", "Name": "From the file (name)"})j");
    // The binding's levels.json lies in the scratch directory itself, apart from
    // specs/Levels.json. The table file is never written, as the lookup needs no more than its
    // path.
    DataFileBinding binding(dir_->write(u"levels.json"_s, metadata), dir_->file(u"Levels.txt"_s));
    {
        // Lines that loading may log, as for the metadata that is not JSON, are collected in this
        // scope, and the capture ends before the lookups.
        CapturedLines quiet;
        binding.load_metadata();
    }
    QCOMPARE(column_help_description(&binding, binding.txt_path, column), expected);
    // Without a binding, Pal must get its built-in text, because the description file has no such
    // member. In the Pal row this differs from the binding's "3".
    QCOMPARE(column_help_description(nullptr, binding.txt_path, u"Pal"_s),
             levels_column_description(u"Pal").value_or(QString()));
}

void TestColumnDescriptions::description_directory()
{
    set_description_specs_dir(QString());
    // With no directory set, the lookup uses specs beside the running program.
    QCOMPARE(description_specs_dir(), QDir(QCoreApplication::applicationDirPath()).filePath(u"specs"_s));

    // The parent directory program does not exist yet, so both levels have to be created.
    const QString nested = dir_->file(u"program/specs"_s);
    set_description_specs_dir(nested);
    create_description_specs_dir();
    QVERIFY(QFileInfo(nested).isDir());
    // Start-up calls this on every run, so a directory that is already there must be left in
    // place.
    create_description_specs_dir();
    QVERIFY(QFileInfo(nested).isDir());

    // Where the directory cannot be made, start-up carries on and lookups fall back as without files.
    const QString blocked = dir_->write(u"a_file"_s, "x") + u"/specs"_s;
    // Here a_file is a regular file, so no directory can be made beneath it.
    set_description_specs_dir(blocked);
    create_description_specs_dir();
    QVERIFY(!QFileInfo::exists(blocked));
    QCOMPARE(get_description(u"Levels.txt"_s, u"Teleport"_s), teleport);
}

// An application object is needed, since applicationDirPath() depends on one, but no GUI is.
QTEST_GUILESS_MAIN(TestColumnDescriptions)
#include "tst_column_descriptions.moc"
