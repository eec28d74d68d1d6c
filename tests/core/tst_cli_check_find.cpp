// The companion's check and find commands over small folders of tables, run in a working directory
// whose `specs` folder gives the value lists: their lines, JSON records and exit statuses, files that
// cannot be read, and --replace --write against the bytes the editor's own save writes after the same
// Replace All, with its backup, refusing a file before anything is written.

#include "file_parser.h"
#include "table_model.h"
#include "test_support.h"
#include "text_search.h"

#include <QDir>
#include <QtTest>

#include <memory>

using namespace Qt::StringLiterals;

using Files = QMap<QString, QByteArray>;

// Drives the companion from inside a scratch folder, so the relative paths in the arguments, in
// the written files and in the expected lines are the same strings. init() builds that folder and
// makes it current before each test, and cleanup() steps out of it again. The check, find and
// usage tests compare rows of literal expectations. Two others compute the expected result in this
// process with TableModel and the text search functions, which ties the companion's output to what
// the grid shows and saves.
class TestCliCheckFind : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void check_data();
    void check();
    void find_data();
    void find();
    void find_agrees_with_the_window();
    void write_saves_as_the_editor_data();
    void write_saves_as_the_editor();
    void refused_file_is_left_as_it_was();
    void usage_data();
    void usage();
    void help();

private:
    void write_files(const Files &files) const;

    // Held by pointer so that each test can get a new folder and cleanup() can release it at a
    // chosen moment.
    std::unique_ptr<ScratchDir> dir_;
    // The directory to return to; init() must record it before changing the current one.
    QString previous_dir_;
};

namespace {

// Saved as specs/items.json, so it applies to tables named items.txt, in whatever folder they lie.
// Code has no list here.
const QByteArray kSpecs(R"({"Type": ["Sword", "Axe"], "Level": [1, 2, 3]})");

// Holds three problems: "Swrod" in row 2, and in row 3 both a repeated Code and a Level outside
// the list. The Level 01 in row 1 is accepted as 1.
const QByteArray kItems("Code\tType\tLevel\r\n"
                        "itm1\tSword\t01\r\n"
                        "itm2\tSwrod\t2\r\n"
                        "itm1\tAxe\t7\r\n");
// Nothing to report: listed values and a Code that occurs once.
const QByteArray kClean("Code\tType\tLevel\r\nitm1\tSword\t1\r\n");
// "itm12" contains "itm1" and "Imp Lord" contains "Imp", which separates a part match from a
// whole-cell match.
const QByteArray kMonsters("Name\tLoot\r\nImp\titm1\r\nImp Lord\titm12\r\n");
// The second line has one field more than the header, so opening it as a table is refused.
const QByteArray kNotATable("a\tb\r\n1\t2\t3\r\n");

// The texts of a run's standard error, one per line.
QStringList error_lines(const Run &run)
{
    // Skipping empty parts makes an empty standard error an empty list and keeps the final newline
    // from adding an entry.
    return QString::fromUtf8(run.err).split(u'\n', Qt::SkipEmptyParts);
}

} // namespace

// Each test works in a fresh working directory, where the companion looks for `specs`.
void TestCliCheckFind::init()
{
    dir_ = std::make_unique<ScratchDir>();
    previous_dir_ = QDir::currentPath();
    // The mkpath below is relative, so it depends on this change having worked.
    QVERIFY(QDir::setCurrent(dir_->path()));
    QVERIFY(QDir().mkpath(u"specs"_s));
    dir_->write(u"specs/items.json"_s, kSpecs);
}

void TestCliCheckFind::cleanup()
{
    // Leave the folder first, so the process is not standing in it when its ScratchDir is
    // destroyed.
    QDir::setCurrent(previous_dir_);
    dir_.reset();
}

void TestCliCheckFind::write_files(const Files &files) const
{
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        // Creates the parent folders first. For a bare name such as "m.txt" the path is ".", which
        // already exists.
        QVERIFY(QDir().mkpath(QFileInfo(it.key()).path()));
        dir_->write(it.key(), it.value());
    }
}

// Exit code 0 means no problems, 1 means problems were found, and 2 means some file could not be
// read, even when problems in other files were printed.
void TestCliCheckFind::check_data()
{
    QTest::addColumn<Files>("files");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exit_code");
    QTest::addColumn<QString>("printed");
    QTest::addColumn<QStringList>("errors");

    QTest::newRow("none") << Files{{u"mod/items.txt"_s, kClean}} << QStringList{u"mod"_s} << 0 << QString()
                          << QStringList{};
    // With --json a clean result is an empty array, not empty output.
    QTest::newRow("none as JSON") << Files{{u"mod/items.txt"_s, kClean}} << QStringList{u"mod"_s, u"--json"_s}
                                  << 0 << u"[]\n"_s << QStringList{};
    // The value lists are the file's by its name: monsters.txt has none.
    QTest::newRow("problems, folders and subfolders")
        << Files{{u"mod/items.txt"_s, kItems},
                 {u"mod/more/monsters.txt"_s, kMonsters},
                 {u"mod/notes.md"_s, "x"}}
        << QStringList{u"mod"_s} << 1
        << u"mod/items.txt:2:Type: \"Swrod\" is not in the column's value list\n"
           "mod/items.txt:3:Code: \"itm1\" is already in row 1\n"
           "mod/items.txt:3:Level: \"7\" is not in the column's value list\n"_s
        << QStringList{};
    // Data rows count from 1. The table has no Level column, and the value list for Level then
    // reports nothing.
    QTest::newRow("problems as JSON")
        << Files{{u"items.txt"_s, "Code\tType\r\nitm1\tSwrod\r\n"}}
        << QStringList{u"items.txt"_s, u"--json"_s} << 1
        << uR"([{"file":"items.txt","row":1,"column":"Type","kind":"not_in_value_list","what":"\"Swrod\" is not in the column's value list"}])"
           u"\n"_s
        << QStringList{};
    // The header counts as row 0. Row 1 is not reported, because windows-1252 does have the euro
    // and trade mark signs; only Ł in the column name and ✓ in row 2 are.
    QTest::newRow("a column name and a text windows-1252 lacks")
        << Files{{u"m.txt"_s, "Name\t\xC5\x81up\r\nImp\tx\xE2\x82\xAC\xE2\x84\xA2y\r\nRat\t\xE2\x9C\x93\r\n"}}
        << QStringList{u"m.txt"_s} << 1
        << u"m.txt:0:Łup: the character 'Ł' (U+0141) cannot be encoded in windows-1252\n"
           "m.txt:2:Łup: the character '✓' (U+2713) cannot be encoded in windows-1252\n"_s
        << QStringList{};
    // The other files are checked all the same.
    QTest::newRow("a file that is no table")
        << Files{{u"mod/a.txt"_s, kNotATable}, {u"mod/items.txt"_s, kItems}} << QStringList{u"mod"_s} << 2
        << u"mod/items.txt:2:Type: \"Swrod\" is not in the column's value list\n"
           "mod/items.txt:3:Code: \"itm1\" is already in row 1\n"
           "mod/items.txt:3:Level: \"7\" is not in the column's value list\n"_s
        << QStringList{
               u"An error occurred: mod/a.txt is not a table: line 2 has 3 fields, but the header line "
               u"has 2"_s};
    // The readable file is clean, so the 2 comes from the missing one alone.
    QTest::newRow("a missing file")
        << Files{{u"items.txt"_s, kClean}} << QStringList{u"items.txt"_s, u"gone.txt"_s} << 2 << QString()
        << QStringList{u"An error occurred: cannot open gone.txt: No such file or directory"_s};
}

void TestCliCheckFind::check()
{
    QFETCH(Files, files);
    QFETCH(QStringList, arguments);
    QFETCH(int, exit_code);
    QFETCH(QString, printed);
    QFETCH(QStringList, errors);

    write_files(files);
    // The output is compared before the exit code, so a failure shows the differing lines first
    // and not just a number.
    const Run run = run_cli(QStringList{u"check"_s} + arguments);
    QCOMPARE(QString::fromUtf8(run.out), printed);
    QCOMPARE(error_lines(run), errors);
    QCOMPARE(run.exit_code, exit_code);
}

// Here 0 means something was found, 1 that nothing was, and 2 that a file could not be read or
// cannot take the changes. Note that 1 is the good news in neither command but means different
// things: problems for check, no match for find.
void TestCliCheckFind::find_data()
{
    QTest::addColumn<Files>("files");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exit_code");
    QTest::addColumn<QString>("printed");
    QTest::addColumn<QStringList>("errors");

    const Files mod{{u"mod/items.txt"_s, kItems}, {u"mod/sub/monsters.txt"_s, kMonsters}};
    QTest::newRow("part, any case") << mod << QStringList{u"ITM1"_s, u"mod"_s} << 0
                                    << u"mod/items.txt:1:Code:itm1\n"
                                       "mod/items.txt:3:Code:itm1\n"
                                       "mod/sub/monsters.txt:1:Loot:itm1\n"
                                       "mod/sub/monsters.txt:2:Loot:itm12\n"_s
                                    << QStringList{};
    // The same search as above loses "itm12" and keeps the cells that equal the text.
    QTest::newRow("whole cell") << mod << QStringList{u"itm1"_s, u"mod"_s, u"--whole"_s} << 0
                                << u"mod/items.txt:1:Code:itm1\n"
                                   "mod/items.txt:3:Code:itm1\n"
                                   "mod/sub/monsters.txt:1:Loot:itm1\n"_s
                                << QStringList{};
    QTest::newRow("letter case") << mod << QStringList{u"imp"_s, u"mod"_s, u"--case"_s} << 1 << QString()
                                 << QStringList{};
    // The file holds 01, but the grid shows 1, and the search goes by the shown text. The "itm1"
    // cells are no match for a whole-cell search.
    QTest::newRow("shown texts") << mod << QStringList{u"1"_s, u"mod/items.txt"_s, u"--whole"_s} << 0
                                 << u"mod/items.txt:1:Level:1\n"_s << QStringList{};
    QTest::newRow("none") << mod << QStringList{u"Dragon"_s, u"mod"_s} << 1 << QString() << QStringList{};
    QTest::newRow("a file that is no table")
        << Files{{u"mod/a.txt"_s, kNotATable}, {u"mod/items.txt"_s, kItems}}
        << QStringList{u"Swrod"_s, u"mod"_s} << 2 << u"mod/items.txt:2:Type:Swrod\n"_s
        << QStringList{
               u"An error occurred: mod/a.txt is not a table: line 2 has 3 fields, but the header line "
               u"has 2"_s};
    // Without --write, --replace is a preview: each line gives the old and the new text of the
    // cell.
    QTest::newRow("changes listed, nothing written")
        << mod << QStringList{u"Imp"_s, u"mod"_s, u"--replace"_s, u"Orc"_s, u"--case"_s} << 0
        << u"mod/sub/monsters.txt:1:Name:\"Imp\" → \"Orc\"\n"
           "mod/sub/monsters.txt:2:Name:\"Imp Lord\" → \"Orc Lord\"\n"_s
        << QStringList{};
    // The change is still listed, but the preview already reports that it could not be saved and
    // exits with 2. --whole keeps "Imp Lord" out of the list.
    QTest::newRow("a change the writer refuses")
        << mod << QStringList{u"Imp"_s, u"mod"_s, u"--replace"_s, u"Ł"_s, u"--whole"_s} << 2
        << u"mod/sub/monsters.txt:1:Name:\"Imp\" → \"Ł\"\n"_s
        << QStringList{u"An error occurred: mod/sub/monsters.txt cannot take the changes: the character 'Ł' "
                       u"(U+0141) in row 1, column \"Name\" cannot be encoded in windows-1252"_s};
}

void TestCliCheckFind::find()
{
    QFETCH(Files, files);
    QFETCH(QStringList, arguments);
    QFETCH(int, exit_code);
    QFETCH(QString, printed);
    QFETCH(QStringList, errors);

    write_files(files);
    // Taken before the run, so an added file, such as a backup, would show up as a difference.
    const QStringList before = dir_entries(u"mod"_s);
    const Run run = run_cli(QStringList{u"find"_s} + arguments);
    QCOMPARE(QString::fromUtf8(run.out), printed);
    QCOMPARE(error_lines(run), errors);
    QCOMPARE(run.exit_code, exit_code);
    // Without --write nothing is written: the same files with the same bytes.
    QCOMPARE(dir_entries(u"mod"_s), before);
    for (auto it = files.cbegin(); it != files.cend(); ++it)
        QCOMPARE(read_bytes(it.key()), it.value());
}

// On the same folder, find prints exactly the cells the window's Find finds in each table it opens: the
// grid's shown texts, compared by text_contains.
void TestCliCheckFind::find_agrees_with_the_window()
{
    // The number table is written with spellings such as 007, 1.50 and -0, where the file's text
    // and the shown text can differ; a search of the raw bytes could then give other cells.
    write_files({{u"mod/items.txt"_s, kItems},
                 {u"mod/sub/monsters.txt"_s, kMonsters},
                 {u"mod/numbers.txt"_s, "Id\tRatio\r\n007\t1.50\r\n12\t1e-3\r\n-0\t2\r\n"}});
    for (const QString &text : {u"1"_s, u"ITM"_s, u"0"_s, u"e-"_s}) {
        const Run run = run_cli({u"find"_s, text, u"mod"_s});
        QString expected;
        // The order matters, because the output is compared as one text: the files of mod by name,
        // then those of its subfolder.
        for (const QString &path : {u"mod/items.txt"_s, u"mod/numbers.txt"_s, u"mod/sub/monsters.txt"_s}) {
            CapturedLines quiet;
            const std::optional<TableData> table = open_txt_file(path);
            QVERIFY(table);
            // The model gets its own copy of the table; the opened one is still used below for
            // column names.
            TableModel model(std::make_shared<TableData>(*table));
            for (int r = 0; r < model.rowCount(); ++r) {
                for (int c = 0; c < model.columnCount(); ++c) {
                    // data() defaults to the display role, so this is the text the grid displays.
                    const QString shown = model.data(model.index(r, c)).toString();
                    // The last argument turns off case matching, as find does without --case.
                    if (text_contains(shown, text, false))
                        expected += u"%1:%2:%3:%4\n"_s.arg(path).arg(r + 1).arg(table->column_name(c), shown);
                }
            }
        }
        QCOMPARE(QString::fromUtf8(run.out), expected);
        // The expected code follows from the cells found, so a text that no table shows must give
        // 1.
        QCOMPARE(run.exit_code, expected.isEmpty() ? 1 : 0);
    }
}

void TestCliCheckFind::write_saves_as_the_editor_data()
{
    // In the last row, replacing the whole cell removes the one character windows-1252 lacks, so
    // the save can succeed. Its letter a is spelled \x61 because a plain a straight after \x81
    // would be read as another digit of that escape.
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("search");
    QTest::addColumn<bool>("whole");
    QTest::addColumn<QString>("replacement");

    QTest::newRow("part") << kMonsters << u"imp"_s << false << u"Orc"_s;
    QTest::newRow("whole cell") << kItems << u"itm1"_s << true << u"itm9"_s;
    // A UTF-8 file with LF line ends is written as windows-1252 with CR LF, as every save does; the
    // untouched number cells are written in their shown form.
    QTest::newRow("UTF-8 with LF")
        << QByteArray("Name\tNote\tLevel\nCaf\xC3\xA9\tvoil\xC3\xA0 \xC5\x93uf\t01\nBar\t\xC5\x81\x61\t2\n")
        << u"\u0141a"_s << true << u"L\u00E0"_s;
}

// --replace --write leaves each file holding the bytes the editor's save writes after the same Replace
// All in its grid, and the previous bytes in a backup beside it.
void TestCliCheckFind::write_saves_as_the_editor()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, search);
    QFETCH(bool, whole);
    QFETCH(QString, replacement);

    // The only file in mod, so that afterwards the folder should hold just the table and its
    // backup.
    write_files({{u"mod/table.txt"_s, file}});
    QStringList arguments{u"find"_s, search, u"mod"_s, u"--replace"_s, replacement, u"--write"_s};
    if (whole)
        arguments.append(u"--whole"_s);
    const Run run = run_cli(arguments);
    QCOMPARE(run.exit_code, 0);
    QVERIFY2(!run.err.contains("An error occurred"), run.err.constData());

    // The editor: the file opened into a grid, each matching cell given its replaced text, then saved.
    CapturedLines quiet;
    // A second folder keeps the editor's file, and whatever its save leaves beside it, out of the
    // listing of mod.
    ScratchDir editor;
    const QString original = editor.write(u"table.txt"_s, file);
    TableModel model(std::make_shared<TableData>(*open_txt_file(original)));
    for (int r = 0; r < model.rowCount(); ++r) {
        for (int c = 0; c < model.columnCount(); ++c) {
            const QString shown = model.shown_text(r, c);
            // Mirrors find: a whole match must equal the cell apart from letter case and takes the
            // replacement as it is; a part match changes only the matching stretch, so with "imp"
            // and "Orc" the cell "Imp Lord" becomes "Orc Lord".
            if (whole ? shown.compare(search, Qt::CaseInsensitive) == 0 : text_contains(shown, search, false))
                model.set_shown_text(
                    r, c, whole ? replacement : replace_occurrences(shown, search, replacement, false));
        }
    }
    // Saves over the editor's own copy, whose bytes then serve as the expected result.
    QVERIFY(model.save_shown(original, {}, nullptr));
    const QByteArray saved = read_bytes(original);
    QCOMPARE(read_bytes(u"mod/table.txt"_s), saved);
    QVERIFY(saved.contains("\r\n") && !saved.contains("\n\n"));
    // Once the CR LF pairs are removed, any line feed left would be a bare one. The work is done
    // on a copy because replace() changes the array in place.
    QVERIFY(!QByteArray(saved).replace("\r\n", "").contains('\n'));

    QStringList entries = dir_entries(u"mod"_s);
    QCOMPARE(entries.size(), 2);
    entries.removeOne(u"table.txt"_s);
    // The backup name is the table's base name, eight digits, six digits and the ending .bak.
    QVERIFY2(QRegularExpression(u"^table_\\d{8}_\\d{6}\\.bak$"_s).match(entries[0]).hasMatch(),
             qPrintable(entries[0]));
    // The backup holds the input byte for byte, with its original encoding and line ends.
    QCOMPARE(read_bytes(u"mod/"_s + entries[0]), file);
}

// A file whose changes hold a text the writer refuses keeps its bytes and gets no backup, while the
// other files are written.
void TestCliCheckFind::refused_file_is_left_as_it_was()
{
    // UTF-8: the rest of the replaced text keeps a character windows-1252 lacks.
    const QByteArray refused("Name\r\nImp \xC5\x81\r\n");
    // The refused file sorts first, so writing b.txt shows that the run goes on after a refusal.
    write_files({{u"mod/a.txt"_s, refused}, {u"mod/b.txt"_s, kMonsters}});
    const Run run = run_cli({u"find"_s, u"Imp"_s, u"mod"_s, u"--replace"_s, u"Orc"_s, u"--write"_s});
    // One refused file is enough for 2, although the other was saved.
    QCOMPARE(run.exit_code, 2);
    // The changes of the refused file are listed too, even though they are not written.
    QCOMPARE(QString::fromUtf8(run.out), u"mod/a.txt:1:Name:\"Imp Ł\" → \"Orc Ł\"\n"
                                         "mod/b.txt:1:Name:\"Imp\" → \"Orc\"\n"
                                         "mod/b.txt:2:Name:\"Imp Lord\" → \"Orc Lord\"\n"_s);
    // The saves' own lines come first: a failed run ends with its error line.
    QCOMPARE(error_lines(run).last(),
             u"An error occurred: mod/a.txt is left as it was: the character 'Ł' (U+0141) in row 1, column "
             u"\"Name\" cannot be encoded in windows-1252"_s);
    QVERIFY(error_lines(run).contains(u"File saved successfully to mod/b.txt"_s));
    QCOMPARE(read_bytes(u"mod/a.txt"_s), refused);
    QCOMPARE(read_bytes(u"mod/b.txt"_s), QByteArray("Name\tLoot\r\nOrc\titm1\r\nOrc Lord\titm12\r\n"));
    const QStringList entries = dir_entries(u"mod"_s);
    // Two tables and a single backup. In the listing b.txt comes before the backup, since '.'
    // sorts before '_', and the b_ prefix proves that a.txt got none.
    QCOMPARE(entries.size(), 3);
    QVERIFY(entries[2].startsWith(u"b_"_s) && entries[2].endsWith(u".bak"_s));
}

void TestCliCheckFind::usage_data()
{
    QTest::addColumn<QStringList>("arguments");

    QTest::newRow("check without a file") << QStringList{u"check"_s};
    QTest::newRow("find without a file") << QStringList{u"find"_s, u"x"_s};
    // --write has nothing to save without --replace, so it is rejected instead of being ignored.
    QTest::newRow("--write without --replace") << QStringList{u"find"_s, u"x"_s, u"mod"_s, u"--write"_s};
    QTest::newRow("--replace twice") << QStringList{u"find"_s, u"x"_s,         u"mod"_s, u"--replace"_s,
                                                    u"a"_s,    u"--replace"_s, u"b"_s};
    // The remaining rows give an option to a command that does not take it.
    QTest::newRow("--json with find") << QStringList{u"find"_s, u"x"_s, u"mod"_s, u"--json"_s};
    QTest::newRow("--whole with check") << QStringList{u"check"_s, u"mod"_s, u"--whole"_s};
    QTest::newRow("--case with info") << QStringList{u"info"_s, u"mod/a.txt"_s, u"--case"_s};
}

void TestCliCheckFind::usage()
{
    QFETCH(QStringList, arguments);
    // The named table exists, so the failure has to come from the arguments.
    write_files({{u"mod/a.txt"_s, kMonsters}});
    const Run run = run_cli(arguments);
    QCOMPARE(run.exit_code, 2);
    QVERIFY(run.out.isEmpty());
    // Exit code 2 is also used for unreadable files; the usage text is what marks this as a
    // mistake in the arguments.
    QVERIFY(run.err.contains("Usage: morvane-txt"));
    // Matters most for the row with --write, which must not reach the file.
    QCOMPARE(read_bytes(u"mod/a.txt"_s), kMonsters);
}

void TestCliCheckFind::help()
{
    const Run help = run_cli({u"--help"_s});
    QCOMPARE(help.exit_code, 0);
    // Checks the synopsis of both commands and the value name of --replace, on standard output.
    QVERIFY(help.out.contains("check FILE|FOLDER... [--json]"));
    QVERIFY(help.out.contains("find TEXT FILE|FOLDER... [--whole] [--case] [--replace NEW [--write]]"));
    QVERIFY(help.out.contains("--replace <NEW>"));
}

// A QCoreApplication is enough, since the grid is exercised through its model and no window is
// created.
QTEST_GUILESS_MAIN(TestCliCheckFind)
#include "tst_cli_check_find.moc"
