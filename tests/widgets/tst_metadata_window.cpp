// The window's side of recognising tables: bindings applied when a file opens, the title, and the
// column help box.

#include "column_descriptions.h"
#include "custom_widgets/clean_table_view.h"
#include "custom_widgets/custom_header_view.h"
#include "editor_window.h"
#include "file_type_detection.h"
#include "scripted_prompter.h"
#include "test_support.h"

#include <QDir>
#include <QtTest>

using namespace Qt::StringLiterals;

// Tests run inside a scratch directory that init() makes the current one, because specs are looked
// up by the relative path "specs". A test writes its spec files first, then calls make_window(),
// which refreshes the bindings and installs a scripted prompter, and then opens tables. Outcomes
// are read from the window title, the captured console lines and the list of prompts shown. The
// binding manager, the current directory and the description directory belong to the whole
// process, so init() and make_window() set them up again for each test.
class TestMetadataWindow : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void binding_applied_on_open();
    void no_specs_directory_retries_discovery();
    void column_help_data();
    void column_help();
    void column_help_outside_the_columns();
    void value_lists_read_at_construction();
    void open_bound_file();

private:
    EditorWindow &make_window();

    std::unique_ptr<ScratchDir> dir_;
    QString previous_dir_;
    std::unique_ptr<EditorWindow> window_;
    // Borrowed: the window owns the prompter, so this pointer is valid only while window_ holds
    // the window it was given to.
    ScriptedPrompter *prompter_ = nullptr;
};

void TestMetadataWindow::init()
{
    fail_on_qt_warnings();
    dir_ = std::make_unique<ScratchDir>();
    previous_dir_ = QDir::currentPath();
    QDir::setCurrent(dir_->path());
    // This directory stays empty and is separate from "specs", which the tests that need bindings
    // create themselves.
    QDir().mkdir(u"program_specs"_s);
    set_description_specs_dir(dir_->file(u"program_specs"_s));
    reset_fingerprint_database();
}

void TestMetadataWindow::cleanup()
{
    // The window goes first, while its files still exist, and the process leaves the scratch
    // directory before that is removed.
    window_.reset();
    QDir::setCurrent(previous_dir_);
    dir_.reset();
}

EditorWindow &TestMetadataWindow::make_window()
{
    get_binding_manager().refresh_bindings(); // the manager is the process's: look at this test's files
    window_ = std::make_unique<EditorWindow>();
    auto prompter = std::make_unique<ScriptedPrompter>();
    // The raw pointer has to be taken before the move, which leaves the local unique_ptr null.
    prompter_ = prompter.get();
    window_->set_prompter(std::move(prompter));
    return *window_;
}

void TestMetadataWindow::binding_applied_on_open()
{
    QDir().mkdir(u"specs"_s);
    // The spec is levels.json and the table Levels.txt, so the two are matched without regard to
    // case.
    dir_->write(
        u"specs/levels.json"_s,
        R"({"overview": "Areas", "data_fields": [{"name": "Name", "description": "From the binding"}]})");
    EditorWindow &w = make_window();
    const QString path = dir_->write(u"Levels.txt"_s, "Name\tId\nAct 1\t1\n");
    CapturedLines lines;
    w._load_file_path(path);
    QVERIFY(lines.lines().contains(u"Created dynamic binding: Levels -> Levels.txt"_s));
    // Takes six lines from the heading on, so the comparison also checks their order and that
    // nothing is printed in between.
    const QStringList block = lines.lines().mid(lines.lines().indexOf(u"Auto-detection results:"_s), 6);
    QCOMPARE(block, (QStringList{u"Auto-detection results:"_s, u"  File: Levels.txt"_s,
                                 u"  Type: levels (confidence: high)"_s, u"  Encoding: windows-1252"_s,
                                 u"  Applied binding: levels"_s,
                                 u"File loaded successfully! Type: levels, Encoding: windows-1252"_s}));
    QCOMPARE(w.windowTitle(), u"Morvane .txt Editor - levels (Levels.txt)"_s);
    QVERIFY(w.current_binding);
    QCOMPARE(w.open_files().value(path).txt_path, path);

    // The binding's own description of a column wins over every other source.
    w.on_header_clicked(0);
    QCOMPARE(prompter_->shown.last().summary(),
             u"inform: Column Help: Name | <b>Name</b><br><br>From the binding"_s);

    // Another document and back: the title follows the current document's binding.
    w._load_file_path(dir_->write(u"other.txt"_s, "x\n1\n"));
    QCOMPARE(w.windowTitle(), u"Morvane .txt Editor - other.txt"_s);
    w.editorTabs->setCurrentIndex(0);
    QCOMPARE(w.windowTitle(), u"Morvane .txt Editor - levels (Levels.txt)"_s);
}

void TestMetadataWindow::no_specs_directory_retries_discovery()
{
    EditorWindow &w = make_window();
    const QString path = dir_->write(u"Levels.txt"_s, "Name\nx\n");
    // The second round shows that a failed discovery is not remembered: opening the file again
    // must retry and report the missing directory once more.
    for (int round = 0; round < 2; ++round) {
        CapturedLines lines;
        w._load_file_path(path);
        QVERIFY(lines.lines().contains(u"  No metadata loaded, forcing refresh..."_s));
        QVERIFY(lines.lines().contains(u"ERROR: JSON directory does not exist: specs"_s));
        QVERIFY(!lines.lines().join(u'\n').contains(u"Applied binding"_s));
    }
    QCOMPARE(w.windowTitle(), u"Morvane .txt Editor - Levels.txt"_s);
    QVERIFY(!w.current_binding);
}

void TestMetadataWindow::column_help_data()
{
    QTest::addColumn<QString>("file_name");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("text");
    // Expected although program_specs is empty and no binding exists, so this text has to come
    // from another source of descriptions.
    const QString teleport =
        u"Controls the functionality of Teleport/Dragon Flight. 0: disabled, 1: enabled, 2: enabled but adheres to room collision."_s;
    QTest::newRow("levels column") << u"Levels.txt"_s << 1 << u"<b>Teleport</b><br><br>"_s + teleport;
    QTest::newRow("upper-case file name") << u"LEVELS.TXT"_s << 1 << u"<b>Teleport</b><br><br>"_s + teleport;
    QTest::newRow("undescribed column")
        << u"Levels.txt"_s << 2 << u"<b>Mystery</b><br><br>No description available for this column."_s;
    // The column is again called Teleport, but descriptions belong to a table, so the name alone
    // must not find the one for levels.
    QTest::newRow("other table") << u"armor.txt"_s << 1
                                 << u"<b>Teleport</b><br><br>No description available for this column."_s;
}

void TestMetadataWindow::column_help()
{
    QFETCH(QString, file_name);
    QFETCH(int, column);
    QFETCH(QString, text);
    EditorWindow &w = make_window();
    w._load_file_path(dir_->write(file_name, "Name\tTeleport\tMystery\nx\t1\t2\n"));
    // Drops whatever loading the file may have shown, so the count below covers the help box
    // alone.
    prompter_->shown.clear();
    w.on_header_clicked(column);
    QCOMPARE(prompter_->shown.size(), 1);
    QCOMPARE(prompter_->shown.first().kind, u"inform"_s);
    QCOMPARE(prompter_->shown.first().title, u"Column Help: "_s + w.data_frame->column_name(column));
    QCOMPARE(prompter_->shown.first().text, text);
}

void TestMetadataWindow::column_help_outside_the_columns()
{
    EditorWindow &w = make_window();
    w.on_header_clicked(0); // no document
    w._load_file_path(dir_->write(u"Levels.txt"_s, "Name\tTeleport\nx\t1\n"));
    // The table has columns 0 and 1, so 2 is just past the end; -1 is the index Qt's header gives
    // for a point outside its sections.
    w.on_header_clicked(2);
    w.on_header_clicked(-1);
    QVERIFY(prompter_->shown.isEmpty());

    // Reached by a right-click on the header section.
    w.resize(600, 300);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    auto *header = qobject_cast<CustomHeaderView *>(w.tableView->horizontalHeader());
    QVERIFY(header);
    // Five pixels into section 1 and halfway down the header, so the position maps to Teleport.
    // The window is shown first so that the header is laid out.
    const QPoint inside(header->sectionViewportPosition(1) + 5, header->height() / 2);
    emit header->customContextMenuRequested(inside);
    QCOMPARE(prompter_->shown.size(), 1);
    QCOMPARE(prompter_->shown.first().title, u"Column Help: Teleport"_s);
}

void TestMetadataWindow::value_lists_read_at_construction()
{
    QDir().mkdir(u"specs"_s);
    dir_->write(u"specs/Levels.json"_s, R"({"Act": ["0", "1"]})");
    dir_->write(u"specs/broken.json"_s, "{");
    EditorWindow &w = make_window();
    // The unreadable broken.json adds no entry and does not keep Levels.json from being read. The
    // key keeps the capital letter of the file name.
    QCOMPARE(w.unique_column_values.keys(), QStringList{u"Levels"_s});
    QCOMPARE(w.unique_column_values.value(u"Levels"_s)["Act"], ordered_json::parse(R"(["0", "1"])"));
}

void TestMetadataWindow::open_bound_file()
{
    QDir().mkdir(u"specs"_s);
    dir_->write(u"specs/levels.json"_s, R"({"overview": "Areas"})");
    EditorWindow &w = make_window();
    const QString path = dir_->write(u"Levels.txt"_s, "Name\nx\n");
    const DataFileBinding manager_binding = get_binding_manager().get_all_bindings().value(u"levels"_s);

    // Nothing is queued in the prompter yet, which counts as closing the chooser without a choice.
    w.open_bound_file(); // cancelled
    QCOMPARE(w.editorTabs->count(), 0);

    prompter_->bindings.enqueue(manager_binding); // no table file behind it
    w.open_bound_file();
    QCOMPARE(prompter_->shown.last().summary(), u"warn: Load Error | Failed to load bound file: levels"_s);
    QCOMPARE(w.editorTabs->count(), 0);

    DataFileBinding bound = manager_binding;
    // The path is set on a copy of the binding, so the manager's own entry is not what supplies
    // the file.
    bound.txt_path = path;
    prompter_->bindings.enqueue(bound);
    CapturedLines lines;
    w.open_bound_file();
    QVERIFY(lines.lines().contains(u"Bound file loaded successfully: levels"_s));
    QCOMPARE(w.editorTabs->count(), 1);
    QCOMPARE(w.windowTitle(), u"Morvane .txt Editor - levels (Levels.txt)"_s);
    QCOMPARE(w.open_files().value(path).txt_path, path);
    QVERIFY(w.workspace_files.contains(path));
    QVERIFY(w.data_frame == w._file_data_cache().value(path));
    // The chooser from the cancelled call is recorded as well and is the first thing shown.
    QCOMPARE(prompter_->shown.at(0).kind, u"choose_bound_file"_s);
}

QTEST_MAIN(TestMetadataWindow)
#include "tst_metadata_window.moc"
