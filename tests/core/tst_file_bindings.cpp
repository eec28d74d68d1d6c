// Metadata bindings over a real `specs` directory in a temporary working directory: discovery and its
// printed lines, derived bindings, descriptions, and the window's value lists.

#include "file_bindings.h"
#include "test_support.h"

#include <QDir>
#include <QtTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

using Files = QMap<QString, QByteArray>;

// Each binding as "key: base_name json_path [txt_path] overview", in key order.
QStringList described(const QMap<QString, DataFileBinding> &bindings)
{
    // QMap iterates by ascending key, so equal maps give equal lists whatever order their bindings
    // were found in, and the tests can compare plain string lists.
    QStringList lines;
    for (auto it = bindings.cbegin(); it != bindings.cend(); ++it) {
        // The many-argument arg() fills all the places in one pass, so a percent sign inside a
        // description is not taken for a place. An empty table path leaves "[]", as in "armor:
        // Armor specs/Armor.json [] Body armour".
        lines.append(u"%1: %2 %3 [%4] %5"_s.arg(it.key(), it->base_name, it->json_path, it->txt_path,
                                                it->get_description()));
    }
    return lines;
}

// Unlike the map's overload this keeps the order of the list it receives, so a comparison also
// checks the order of the columns. A column with an empty description shows as "Empty=".
QStringList described(const QList<ColumnDescription> &columns)
{
    QStringList lines;
    for (const ColumnDescription &column : columns)
        lines.append(column.name + u'=' + column.description);
    return lines;
}

} // namespace

// The specs directory is looked up by a relative path, so the tests steer the code by changing the
// process's working directory. That is state of the whole process, which is why init() and
// cleanup() must stay a pair.
class TestFileBindings : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs init() and cleanup() around each data row, not just around each test function,
    // so the rows of one table never see each other's metadata files.
    void init();
    void cleanup();

    void discovery_data();
    void discovery();
    void refresh_finds_new_files();
    void dynamic_binding_data();
    void dynamic_binding();
    void binding_texts_data();
    void binding_texts();
    void malformed_metadata_empties_the_binding();
    void load_data();
    void process_wide_manager();
    void value_lists_data();
    void value_lists();

private:
    void write_specs(const Files &files) const;

    // Held by pointer so that each row can get a new directory and give it up again; it is null
    // outside the span from init() to cleanup().
    std::unique_ptr<ScratchDir> dir_;
    QString previous_dir_;
};

// Each test works in a fresh working directory, where the program's `specs` directory is looked for.
void TestFileBindings::init()
{
    dir_ = std::make_unique<ScratchDir>();
    // Saved before the change of directory, since afterwards currentPath() would already name the
    // scratch directory and cleanup() could not find its way back.
    previous_dir_ = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir_->path()));
}

void TestFileBindings::cleanup()
{
    // The process leaves the directory first and only then destroys the object that owns it, so
    // the working directory is never one whose owner is gone.
    QDir::setCurrent(previous_dir_);
    dir_.reset();
}

// A failed QVERIFY in here returns from this helper alone: the failure is recorded, but the
// calling test goes on. With no files the call still creates the directory, which the row "empty
// specs directory" relies on.
void TestFileBindings::write_specs(const Files &files) const
{
    QVERIFY(QDir(dir_->path()).mkpath(u"specs"_s));
    for (auto it = files.cbegin(); it != files.cend(); ++it)
        dir_->write(u"specs/"_s + it.key(), it.value());
}

void TestFileBindings::discovery_data()
{
    QTest::addColumn<bool>("has_dir");
    QTest::addColumn<Files>("files");
    // An expected line that ends in an asterisk is compared only up to that asterisk; the others
    // must match in full.
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("bindings");

    // Discovery announces the directory before it looks for it, so a missing one gives two lines
    // and no count of files.
    QTest::newRow("no specs directory") << false << Files()
                                        << QStringList{u"Loading metadata files from: specs"_s,
                                                       u"ERROR: JSON directory does not exist: specs"_s}
                                        << QStringList();
    QTest::newRow("empty specs directory")
        << true << Files()
        << QStringList{u"Loading metadata files from: specs"_s, u"Found 0 JSON metadata files"_s}
        << QStringList();
    // Four of the seven files count: the suffix must be exactly ".json", which leaves out
    // notes.txt, UPPER.JSON and levels.json.bak. A file that cannot be parsed gets its error line
    // and then the "Loaded metadata" line as well, and it keeps a binding without a description. A
    // list at the top level is no error.
    QTest::newRow("good, malformed and non-object files; other names ignored")
        << true
        << Files{{u"levels.json"_s, R"({"overview": "Areas"})"},
                 {u"Armor.json"_s, R"({"overview": "Body armour"})"},
                 {u"bad.json"_s, "{\"overview\": "},
                 {u"list.json"_s, R"(["overview"])"},
                 {u"notes.txt"_s, "{}"},
                 {u"UPPER.JSON"_s, "{}"},
                 {u"levels.json.bak"_s, "{}"}}
        << QStringList{u"Loading metadata files from: specs"_s,
                       u"Found 4 JSON metadata files"_s,
                       u"Loaded metadata: Armor.json"_s,
                       u"Error loading metadata from specs/bad.json: *"_s,
                       u"Loaded metadata: bad.json"_s,
                       u"Loaded metadata: levels.json"_s,
                       u"Loaded metadata: list.json"_s}
        << QStringList{u"armor: Armor specs/Armor.json [] Body armour"_s,
                       u"bad: bad specs/bad.json [] No description available"_s,
                       u"levels: levels specs/levels.json [] Areas"_s,
                       u"list: list specs/list.json [] No description available"_s};
    // Keys are base names in lower case, so both files claim "cubemain" and the second one
    // replaces the first, its path included. Two such files need a file system that tells letter
    // case apart; elsewhere the second write would hit the first file.
    QTest::newRow("names differing in case alone: the later one wins")
        << true
        << Files{{u"CubeMain.json"_s, R"({"overview": "first"})"},
                 {u"cubemain.json"_s, R"({"overview": "second"})"}}
        << QStringList{u"Loading metadata files from: specs"_s, u"Found 2 JSON metadata files"_s,
                       u"Loaded metadata: CubeMain.json"_s, u"Loaded metadata: cubemain.json"_s}
        << QStringList{u"cubemain: cubemain specs/cubemain.json [] second"_s};
}

// Discovery reads the user's files and never writes them.
void TestFileBindings::discovery()
{
    QFETCH(bool, has_dir);
    QFETCH(Files, files);
    QFETCH(QStringList, lines);
    QFETCH(QStringList, bindings);
    // Without the call there is no directory at all, which is a different case from a directory
    // without files.
    if (has_dir)
        write_specs(files);

    // Capturing has to start before the manager is built, because its constructor already runs
    // discovery and prints.
    CapturedLines captured;
    const FileBindingManager manager;
    QCOMPARE(manager.json_dir, u"specs"_s);
    // Comparing the sizes first keeps the index in the loop below within both lists, as a failed
    // QCOMPARE leaves the test.
    QCOMPARE(captured.lines().size(), lines.size());
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // The end of such a line is the parser's own message, so only the fixed part before it is
        // checked: chopped(1) turns "specs/bad.json: *" into "specs/bad.json: ".
        if (lines[i].endsWith(u'*'))
            QVERIFY2(captured.lines()[i].startsWith(lines[i].chopped(1)), qPrintable(captured.lines()[i]));
        else
            QCOMPARE(captured.lines()[i], lines[i]);
    }
    QCOMPARE(described(manager.get_all_bindings()), bindings);
    for (auto it = files.cbegin(); it != files.cend(); ++it)
        QCOMPARE(read_bytes(dir_->file(u"specs/"_s + it.key())), it.value());
}

// While the directory is missing or empty every refresh runs discovery again, lines included.
void TestFileBindings::refresh_finds_new_files()
{
    CapturedLines captured;
    FileBindingManager manager;
    // Building the manager without a specs directory is no failure; it just holds no bindings
    // until a refresh finds some.
    QVERIFY(manager.get_all_bindings().isEmpty());

    write_specs({{u"Levels.json"_s, R"({"overview": "Areas"})"}});
    // Drops what the constructor printed about the missing directory, so that the comparison sees
    // the lines of the refresh alone.
    captured.clear();
    manager.refresh_bindings();
    QCOMPARE(captured.lines(),
             (QStringList{u"Loading metadata files from: specs"_s, u"Found 1 JSON metadata files"_s,
                          u"Loaded metadata: Levels.json"_s}));
    QCOMPARE(described(manager.get_all_bindings()),
             QStringList{u"levels: Levels specs/Levels.json [] Areas"_s});

    // A refresh must also forget: once the only file is gone, its earlier binding may not stay in
    // the map.
    QVERIFY(QFile::remove(dir_->file(u"specs/Levels.json"_s)));
    manager.refresh_bindings();
    QVERIFY(manager.get_all_bindings().isEmpty());
}

void TestFileBindings::dynamic_binding_data()
{
    QTest::addColumn<QString>("metadata_file");
    // The key is what a caller passes in, in any letter case; the metadata file's name may differ
    // from it in case and must still be found.
    QTest::addColumn<QString>("binding_key");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("line");

    const QString created = u"Created dynamic binding: CubeMain -> CubeMainWorking.txt"_s;
    QTest::newRow("cubemain.json") << u"cubemain.json"_s << u"CubeMain"_s << true << created;
    QTest::newRow("CUBEMAIN.json") << u"CUBEMAIN.json"_s << u"CubeMain"_s << true << created;
    QTest::newRow("CubeMain.json") << u"CubeMain.json"_s << u"CubeMain"_s << true << created;
    // The line repeats the caller's spelling, "cubemain", and not the file's "CubeMain", while the
    // part after the arrow is the table path's file name without its directories.
    QTest::newRow("key printed as received") << u"CubeMain.json"_s << u"cubemain"_s << true
                                             << u"Created dynamic binding: cubemain -> CubeMainWorking.txt"_s;
    QTest::newRow("no metadata for the key")
        << u"cubemain.json"_s << u"Levels"_s << false << u"No metadata found for file type: Levels"_s;
}

// A derived binding carries the table file and shares the found binding's metadata; the manager's
// own bindings stay without a table file.
void TestFileBindings::dynamic_binding()
{
    QFETCH(QString, metadata_file);
    QFETCH(QString, binding_key);
    QFETCH(bool, found);
    QFETCH(QString, line);
    write_specs({{metadata_file, R"({"overview": "Recipes"})"}});
    CapturedLines captured;
    FileBindingManager manager;
    // Nothing creates this table file or its directory: a derived binding only records the path,
    // and the table is not read here.
    const QString txt_path = dir_->file(u"tables/CubeMainWorking.txt"_s);

    // Removes the discovery lines, leaving just the one line that the call below prints.
    captured.clear();
    const std::optional<DataFileBinding> binding = manager.create_dynamic_binding(binding_key, txt_path);
    QCOMPARE(captured.lines(), QStringList{line});
    QCOMPARE(binding.has_value(), found);
    // Each row writes one metadata file, so the count stays at one whether or not a binding was
    // derived: the result is handed to the caller and not added to the manager. The check also
    // makes first() valid on the next line.
    QCOMPARE(manager.get_all_bindings().size(), 1);
    const DataFileBinding &stored = manager.get_all_bindings().first();
    QVERIFY(stored.txt_path.isEmpty());
    // Without a match the optional is empty and must not be dereferenced by the checks that
    // follow.
    if (!found)
        return;
    QCOMPARE(binding->txt_path, txt_path);
    QCOMPARE(binding->json_path, u"specs/"_s + metadata_file);
    QCOMPARE(binding->base_name, stored.base_name);
    // Compares the pointers, not the contents: both bindings refer to one metadata object, and an
    // equal copy would fail here.
    QCOMPARE(binding->metadata.get(), stored.metadata.get());
    QCOMPARE(binding->get_description(), u"Recipes"_s);
}

void TestFileBindings::binding_texts_data()
{
    QTest::addColumn<QByteArray>("metadata");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QStringList>("columns");

    const QString none = u"No description available"_s;
    // Markup in an overview comes through untouched; this layer neither strips nor escapes it.
    QTest::newRow("overview text") << QByteArray(R"({"overview": "Monster <b>stats</b>"})")
                                   << u"Monster <b>stats</b>"_s << QStringList();
    QTest::newRow("no overview") << QByteArray(R"({"data_fields": []})") << none << QStringList();
    QTest::newRow("overview number") << QByteArray(R"({"overview": 42})") << u"42"_s << QStringList();
    // A value that is not text is shown as compact JSON with its members in the file's order, so
    // "b" stays ahead of "a"; a container that sorts its keys would break this row.
    QTest::newRow("overview object") << QByteArray(R"({"overview": {"b": [1, 2.5, true], "a": "x"}})")
                                     << uR"({"b":[1,2.5,true],"a":"x"})"_s << QStringList();
    // An overview that is present but null gives the text "null"; the fallback text is for a
    // missing overview only.
    QTest::newRow("overview null") << QByteArray(R"({"overview": null})") << u"null"_s << QStringList();
    QTest::newRow("top level not an object") << QByteArray(R"([{"overview": "x"}])") << none << QStringList();
    QTest::newRow("data_fields not a list")
        << QByteArray(R"({"data_fields": {"name": "a", "description": "b"}})") << none << QStringList();
    // Of nine entries four columns remain. "Name" keeps its first place but takes the later
    // description, "Act" is described by the number 4 as text, "Mon" by its list as JSON, and
    // "Empty" stays with an empty text. Entries without a description, without a name, with a name
    // that is a number, or that are plain strings are passed over.
    QTest::newRow("data_fields in order of first appearance")
        << QByteArray(R"({"data_fields": [
               {"name": "Name", "description": "first"},
               {"name": "Id"},
               {"description": "nameless"},
               "Act",
               {"name": 7, "description": "not a column name"},
               {"name": "Act", "description": 4},
               {"name": "Name", "description": "later"},
               {"name": "Mon", "description": ["a", "b"], "extra": 1},
               {"name": "Empty", "description": ""}]})")
        << none << QStringList{u"Name=later"_s, u"Act=4"_s, uR"(Mon=["a","b"])"_s, u"Empty="_s};
}

void TestFileBindings::binding_texts()
{
    QFETCH(QByteArray, metadata);
    QFETCH(QString, description);
    QFETCH(QStringList, columns);
    DataFileBinding binding(dir_->write(u"Monstats.json"_s, metadata));
    QCOMPARE(binding.base_name, u"Monstats"_s);
    // Building a binding does not read its file, so until load_metadata() runs the description is
    // the fallback text.
    QCOMPARE(binding.get_description(), u"No description available"_s);
    binding.load_metadata();
    QCOMPARE(binding.get_description(), description);
    QCOMPARE(described(binding.get_column_descriptions()), columns);
}

void TestFileBindings::malformed_metadata_empties_the_binding()
{
    const QString path = dir_->write(u"levels.json"_s, R"({"overview": "x"})");
    // The binding is loaded from good content first, so that the failed reload below has an
    // earlier description to lose.
    DataFileBinding binding(path);
    binding.load_metadata();
    QCOMPARE(binding.get_description(), u"x"_s);

    // The closing brace is missing, which makes the whole text invalid JSON although the overview
    // itself is complete.
    write_bytes(path, "{\"overview\": \"x\"");
    CapturedLines captured;
    QCOMPARE(binding.load_metadata(), ordered_json::object());
    QCOMPARE(captured.lines().size(), 1);
    QVERIFY2(captured.lines().first().startsWith(u"Error loading metadata from %1: "_s.arg(path)),
             qPrintable(captured.lines().first()));
    // The failed load replaces the stored metadata too, not just the returned value; keeping the
    // old object would show a description the file no longer backs.
    QCOMPARE(*binding.metadata, ordered_json::object());
    QCOMPARE(binding.get_description(), u"No description available"_s);
    QCOMPARE(read_bytes(path), QByteArray("{\"overview\": \"x\""));

    captured.clear();
    // A missing file ends like a malformed one, with an empty object and a single line, and the
    // attempt to read must not create it.
    DataFileBinding missing(dir_->file(u"gone.json"_s));
    QCOMPARE(missing.load_metadata(), ordered_json::object());
    QCOMPARE(captured.lines().size(), 1);
    QVERIFY(!QFile::exists(dir_->file(u"gone.json"_s)));
}

void TestFileBindings::load_data()
{
    const QString json_path = dir_->write(u"levels.json"_s, "{}");
    CapturedLines captured;

    // A binding without a table path gives no table and prints nothing; that is an ordinary state,
    // not an error.
    QVERIFY(!DataFileBinding(json_path).load_data());
    QCOMPARE(captured.lines(), QStringList());

    const QString txt_path = dir_->write(u"Levels.txt"_s, "Name\tId\r\nAct 1\t1\r\n");
    const std::optional<TableData> table = DataFileBinding(json_path, txt_path).load_data();
    QVERIFY(table);
    QCOMPARE(table->columns(), (QStringList{u"Name"_s, u"Id"_s}));
    QCOMPARE(table->row_count(), 1);

    QVERIFY(!DataFileBinding(json_path, dir_->file(u"missing.txt"_s)).load_data());
    // The captured lines were never cleared in this test, so this one line also proves that the
    // successful load above printed nothing.
    QCOMPARE(captured.lines(), QStringList{u"Error: File not found at "_s + dir_->file(u"missing.txt"_s)});
}

// The one manager of the run: created, with its discovery, at the first call only.
void TestFileBindings::process_wide_manager()
{
    // The file must exist before the first call below, since that call alone runs discovery for
    // the shared manager.
    write_specs({{u"Levels.json"_s, "{}"}});
    CapturedLines captured;
    // The lines checked next appear only if nothing earlier in this process has called
    // get_binding_manager(). A new test that calls it ahead of this one would make the comparison
    // fail.
    FileBindingManager &manager = get_binding_manager();
    QCOMPARE(captured.lines(),
             (QStringList{u"Loading metadata files from: specs"_s, u"Found 1 JSON metadata files"_s,
                          u"Loaded metadata: Levels.json"_s}));
    captured.clear();
    QCOMPARE(&get_binding_manager(), &manager);
    QCOMPARE(captured.lines(), QStringList());
    QCOMPARE(manager.get_all_bindings().keys(), QStringList{u"levels"_s});
}

void TestFileBindings::value_lists_data()
{
    QTest::addColumn<QString>("table_path");
    QTest::addColumn<QStringList>("columns");
    // Each expected entry is the column's index in the given list, then its values joined by bars.
    // Index 0 holds a text and index 3 an object, so both are left out; index 4 is an empty list,
    // which still counts and shows as "4: ".
    QTest::addColumn<QStringList>("lists");

    const QStringList columns{u"Name"_s, u"Act"_s, u"act"_s, u"Teleport"_s, u"Empty"_s};
    QTest::newRow("exact base name") << u"/data/Levels.txt"_s << columns
                                     << QStringList{u"1: 0|1|2|3|4"_s, u"2: 1|x|null|[\"a\"]"_s, u"4: "_s};
    // Only the base name matters, not the directory or the suffix, so a backup gets the lists of
    // its table.
    QTest::newRow("base name of a backup")
        << u"Levels.bak"_s << columns << QStringList{u"1: 0|1|2|3|4"_s, u"2: 1|x|null|[\"a\"]"_s, u"4: "_s};
    QTest::newRow("letter case differs") << u"/data/levels.txt"_s << columns << QStringList();
    QTest::newRow("malformed file skipped") << u"Broken.txt"_s << columns << QStringList();
    QTest::newRow("non-object file skipped") << u"Armor.txt"_s << columns << QStringList();
    QTest::newRow("no such table") << u"Weapons.txt"_s << columns << QStringList();
}

// Value lists are matched by the table file's exact base name and the column's exact name.
void TestFileBindings::value_lists()
{
    QFETCH(QString, table_path);
    QFETCH(QStringList, columns);
    QFETCH(QStringList, lists);
    // "Act" and "act" are separate columns with separate lists. The values of "act" are of mixed
    // types and come back as texts: 1 as "1", null as "null" and the inner list as its JSON.
    write_specs({{u"Levels.json"_s, R"({"Act": ["0", "1", "2", "3", "4"], "act": [1, "x", null, ["a"]],
                                       "Name": "a description, not a list", "Empty": [], "Teleport": {"0": "off"}})"},
                 {u"Broken.json"_s, R"({"Act": ["0")"},
                 {u"Armor.json"_s, R"([["Act"]])"},
                 {u"notes.txt"_s, R"({"Act": ["0"]})"}});

    CapturedLines captured;
    const QMap<QString, ordered_json> value_lists = load_unique_column_values();
    // Unlike discovery, this loader passes over the malformed and the non-object file without
    // printing, and neither gets a key in the result.
    QCOMPARE(captured.lines(), QStringList());
    QCOMPARE(value_lists.keys(), QStringList{u"Levels"_s});

    QStringList shown;
    for (const auto &[column, values] : column_value_lists(value_lists, table_path, columns))
        shown.append(u"%1: %2"_s.arg(column).arg(values.join(u'|')));
    QCOMPARE(shown, lists);

    // A directory that does not exist gives an empty map, the same as one without usable files.
    QVERIFY(load_unique_column_values(dir_->file(u"nowhere"_s)).isEmpty());
}

// Runs under QCoreApplication, so the tests need no display.
QTEST_GUILESS_MAIN(TestFileBindings)
#include "tst_file_bindings.moc"
