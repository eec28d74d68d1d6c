// Named workspaces and the workspace panel: saving, loading and deleting snapshots of the window through
// the prompter, and listing, adding, removing and opening files in the panel.

#include "column_descriptions.h"
#include "fault_injector.h"
#include "file_type_detection.h"
#include "json_text.h"
#include "window_fixture.h"

#include <QHeaderView>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTreeWidget>

using namespace Qt::StringLiterals;

namespace {

using Answer = Prompter::UnsavedAnswer;

// Returns the keys in the order the object holds them. ordered_json keeps insertion order, so
// comparing the result with a QStringList checks the order of the members as well as their
// presence.
QStringList member_names(const ordered_json &object)
{
    QStringList names;
    for (const auto &[name, value] : object.items())
        names.append(QString::fromStdString(name));
    return names;
}

} // namespace

// Qt Test runs the private slots in turn, with init() before and cleanup() after each run, so
// every test and every data row starts from a new fixture and window. A slot whose name ends in
// _data only fills the table for the slot it is named after. The helpers sit under plain private,
// because as slots they would be run as tests. Answers are queued on the prompter before the
// action that asks for them; a question with nothing queued counts as cancelled.
class TestWorkspaces : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void save_records_only_the_current_file();
    void load_brings_forward_only_the_active_file();
    void names_trimmed_and_replaced_in_place();
    void cancelled_or_blank_name_saves_nothing();
    void names_offered_sorted();
    void nothing_to_load_or_delete_data();
    void nothing_to_load_or_delete();
    void empty_snapshot_not_found();
    void thickness_stored_and_clamped_on_the_grid();
    void snapshot_without_a_document();
    void compact_column_widths();
    void active_file_that_no_longer_exists();
    void closed_active_file_opens_in_a_new_tab();
    void every_tab_comes_back_in_a_fresh_window();
    void delete_workspace();
    void failed_write_keeps_the_file();
    void panel_add_files();
    void panel_remove_selected();
    void panel_double_click_opens();
    void panel_double_click_on_current_document();
    void panel_closed_document_comes_back_data();
    void panel_closed_document_comes_back();
    void panel_failed_load_records_no_binding();
    void delete_key_by_focus();
    void save_as_key_by_focus();

private:
    // Looked up on each call, so it follows the fixture when make_window() is called a second
    // time. A reference kept from before that call would not.
    EditorWindow &window() { return *fixture_->window; }
    ScriptedPrompter &prompter() { return *fixture_->prompter; }
    // Reads the file again on each call, so a test sees what the latest action wrote.
    ordered_json workspaces_file() const;
    // Gives nullptr when the path is not listed. The item belongs to the tree, so look it up again
    // after anything that removes or rebuilds entries.
    QTreeWidgetItem *panel_entry(const QString &path);
    void activate(QTreeWidgetItem *item);

    std::unique_ptr<WindowFixture> fixture_;
};

void TestWorkspaces::init()
{
    fail_on_qt_warnings();
    fixture_ = std::make_unique<WindowFixture>();
    // Has to come before the relative mkdir below, so that program_specs is made inside the
    // fixture's directory, where the next line looks for it.
    fixture_->enter();
    QDir().mkdir(u"program_specs"_s);
    set_description_specs_dir(fixture_->dir->file(u"program_specs"_s));
    reset_fingerprint_database();
    // The binding manager is reached through a free function and is not part of the fixture, so it
    // is refreshed here, before the window is made. A test that writes its own spec file
    // afterwards must refresh it again.
    get_binding_manager().refresh_bindings();
    fixture_->make_window();
}

void TestWorkspaces::cleanup()
{
    // Destroys the window and directory now. Left to the next init(), make_unique would build the
    // new fixture first and the assignment would destroy the old one only after that, so two would
    // overlap.
    fixture_.reset();
}

ordered_json TestWorkspaces::workspaces_file() const
{
    // Text that does not parse becomes a JSON null instead of an empty optional.
    return parse_json_text(read_bytes(fixture_->dir->file(u"workspaces.json"_s))).value_or(nullptr);
}

// Matches the full path stored under Qt::UserRole, not the text shown, since two files in
// different folders can both be shown as same.txt. The comparison is exact, so pass the path as
// the fixture's directory gives it.
QTreeWidgetItem *TestWorkspaces::panel_entry(const QString &path)
{
    QTreeWidget *tree = window().workspaceTree;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        if (tree->topLevelItem(i)->data(0, Qt::UserRole).toString() == path)
            return tree->topLevelItem(i);
    }
    return nullptr;
}

// The item must not be null and must be visible in the tree, since the clicks go to the centre of
// its rectangle. visualItemRect() gives viewport coordinates, which is why the events are sent to
// the viewport and not to the tree itself.
void TestWorkspaces::activate(QTreeWidgetItem *item)
{
    QTreeWidget *tree = window().workspaceTree;
    const QRect rect = tree->visualItemRect(item);
    // A double click as the platform delivers it: the first click's press and release, then the second.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, rect.center());
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, rect.center());
    QTest::mouseRelease(tree->viewport(), Qt::LeftButton, {}, rect.center());
}

// Two files are open, but open_files and active_file name only b, the current one. The full set of
// tabs is stored apart under "tabs", which every_tab_comes_back_in_a_fresh_window checks.
void TestWorkspaces::save_records_only_the_current_file()
{
    QVERIFY(fixture_->open_table(u"a.txt"_s, "x\ty\n1\t2\n"));
    QVERIFY(fixture_->open_table(u"b.txt"_s, "p\tq\n3\t4\n5\t6\n"));
    // Rows and columns count from zero and the header line is not a row, so this is the cell
    // holding 6 in b.txt.
    fixture_->set_current(1, 1);
    const QString b = fixture_->dir->file(u"b.txt"_s);

    prompter().texts.enqueue(u"Mods"_s);
    // One second early because the stored time is compared in whole seconds. A test started at
    // 12:00:05.300 and saved at 12:00:05.700 reads back as 12:00:05, which would otherwise fall
    // before the start.
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
    window().action_save_workspace();
    QCOMPARE(prompter().summaries(), (QStringList{u"ask_text: Save Workspace | Name:"_s,
                                                  u"inform: Workspace | Saved workspace 'Mods'."_s}));
    // The name prompt opens empty; no earlier or suggested name is filled in.
    QCOMPARE(prompter().shown.first().initial.toString(), QString());

    const ordered_json document = workspaces_file();
    QCOMPARE(member_names(document), (QStringList{u"version"_s, u"workspaces"_s}));
    QCOMPARE(dumped(document["version"]), QByteArray("1"));
    const ordered_json snapshot = document["workspaces"]["Mods"];
    QCOMPARE(member_names(snapshot),
             (QStringList{u"version"_s, u"geometry"_s, u"window_state"_s, u"open_files"_s, u"active_file"_s,
                          u"table"_s, u"view_settings"_s, u"timestamp"_s, u"tabs"_s}));
    QCOMPARE(dumped(snapshot["version"]), QByteArray("1"));
    // The saved geometry is binary, so it is stored as Base64 text. Comparing it with the live
    // window works only because nothing has moved or resized the window since the save.
    QCOMPARE(QByteArray::fromStdString(snapshot["geometry"].get<std::string>()),
             window().saveGeometry().toBase64());
    QCOMPARE(QByteArray::fromStdString(snapshot["window_state"].get<std::string>()),
             window().saveState().toBase64());
    QCOMPARE(dumped(snapshot["open_files"]), dumped(ordered_json::array({b.toStdString()})));
    QCOMPARE(dumped(snapshot["active_file"]), dumped(ordered_json(b.toStdString())));
    // The first check ties the snapshot to the live capture; the next one pins the cell itself, so
    // a capture that is wrong in both places still fails.
    QCOMPARE(dumped(snapshot["table"]), dumped(window()._capture_table_state()));
    QCOMPARE(dumped(snapshot["table"]["current_index"]), QByteArray(R"({"row":1,"col":1})"));
    // These are the values a new window has. Comparing the dumped text also fixes the order of the
    // keys and rules out extra ones.
    QCOMPARE(
        dumped(snapshot["view_settings"]),
        QByteArray(
            R"({"freeze_first_column_enabled":false,"crosshair_enabled":true,"crosshair_hover_enabled":true,"crosshair_thickness":1})"));

    const QString timestamp = QString::fromStdString(snapshot["timestamp"].get<std::string>());
    // The fraction may be missing, but if it is there it must have six digits.
    QVERIFY2(QRegularExpression(u"^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d(\\.\\d{6})?Z$"_s)
                 .match(timestamp)
                 .hasMatch(),
             qPrintable(timestamp));
    // The first 19 characters are the date and time down to the seconds, as in
    // 2024-01-02T03:04:05. That cuts off any fraction together with the Z, so the Z is put back to
    // have the text read as UTC.
    const QDateTime taken = QDateTime::fromString(timestamp.left(19) + u'Z', Qt::ISODate);
    QVERIFY(taken >= before && taken <= QDateTime::currentDateTimeUtc());

    // The file's written form: two spaces of indentation.
    QVERIFY(read_bytes(u"workspaces.json"_s)
                .startsWith("{\n  \"version\": 1,\n  \"workspaces\": {\n    \"Mods\": {\n"));
}

// The snapshot is taken with b current at row 1, column 0. Loading must select b's existing tab,
// not open a third, and must not reload a.
void TestWorkspaces::load_brings_forward_only_the_active_file()
{
    QVERIFY(fixture_->open_table(u"a.txt"_s, "x\ty\n1\t2\n"));
    QVERIFY(fixture_->open_table(u"b.txt"_s, "p\tq\n3\t4\n5\t6\n"));
    fixture_->set_current(1, 0);
    prompter().texts.enqueue(u"Mods"_s);
    window().action_save_workspace();

    // Back to a, edited; loading brings b forward and leaves a as it is.
    window().editorTabs->setCurrentIndex(0);
    // This edit is never saved to disk, so finding it again at the end shows that a was not read
    // anew.
    QVERIFY(window().set_grid_text(0, 0, u"edited"_s));
    // A different cell from the one saved for b, so the check after loading cannot pass on a's
    // position.
    fixture_->set_current(0, 1);
    // Cleared so that shown.first() below is the load dialog and not the earlier save prompt.
    prompter().shown.clear();
    prompter().texts.enqueue(u"Mods"_s);
    window().action_load_workspace();
    QCOMPARE(prompter().summaries(), (QStringList{u"ask_item: Load Workspace | Select:"_s,
                                                  u"inform: Workspace | Loaded workspace 'Mods'."_s}));
    QCOMPARE(prompter().shown.first().items, QStringList{u"Mods"_s});
    QCOMPARE(prompter().shown.first().initial.toInt(), 0);

    QCOMPARE(window().editorTabs->count(), 2);
    QCOMPARE(window().current_file_path, std::optional(fixture_->dir->file(u"b.txt"_s)));
    QCOMPARE(window().tableView->currentIndex(), fixture_->cell(1, 0));
    window().editorTabs->setCurrentIndex(0);
    QCOMPARE(fixture_->grid_rows(), (QList<QStringList>{{u"edited"_s, u"2"_s}}));
}

// "  Mods  " is stored as "Mods", so the later save under "Mods" hits the same entry. Its value is
// replaced and its place kept: the order stays Mods, Other. The first two saves happen with no
// document open, so Other keeps a null active_file while Mods now names a.txt.
void TestWorkspaces::names_trimmed_and_replaced_in_place()
{
    for (const QString &name : {u"  Mods  "_s, u"Other"_s}) {
        prompter().texts.enqueue(name);
        window().action_save_workspace();
    }
    QVERIFY(fixture_->open_table(u"a.txt"_s, "x\n1\n"));
    prompter().shown.clear();
    prompter().texts.enqueue(u"Mods"_s);
    window().action_save_workspace(); // replaced without a question
    QCOMPARE(prompter().summaries(), (QStringList{u"ask_text: Save Workspace | Name:"_s,
                                                  u"inform: Workspace | Saved workspace 'Mods'."_s}));

    const ordered_json workspaces = workspaces_file()["workspaces"];
    QCOMPARE(member_names(workspaces), (QStringList{u"Mods"_s, u"Other"_s}));
    QCOMPARE(dumped(workspaces["Mods"]["active_file"]),
             dumped(ordered_json(fixture_->dir->file(u"a.txt"_s).toStdString())));
    QCOMPARE(dumped(workspaces["Other"]["active_file"]), QByteArray("null"));
}

// A name of only spaces and a tab is empty once trimmed and ends the same way as a cancelled
// prompt: no message, and no workspaces.json is created.
void TestWorkspaces::cancelled_or_blank_name_saves_nothing()
{
    window().action_save_workspace(); // cancelled
    prompter().texts.enqueue(u"  \t "_s);
    window().action_save_workspace();
    QCOMPARE(prompter().summaries(),
             (QStringList{u"ask_text: Save Workspace | Name:"_s, u"ask_text: Save Workspace | Name:"_s}));
    QVERIFY(!QFileInfo::exists(u"workspaces.json"_s));
}

// The file holds beta, Alpha, alpha in that order; both dialogs must offer Alpha, alpha, beta,
// with the first one preselected.
void TestWorkspaces::names_offered_sorted()
{
    write_bytes(
        u"workspaces.json"_s,
        R"({"version": 1, "workspaces": {"beta": {"version": 1}, "Alpha": {"version": 1}, "alpha": {"version": 1}}})");
    window().action_load_workspace();   // cancelled
    window().action_delete_workspace(); // cancelled
    QCOMPARE(prompter().summaries(), (QStringList{u"ask_item: Load Workspace | Select:"_s,
                                                  u"ask_item: Delete Workspace | Select:"_s}));
    for (const ShownDialog &shown : std::as_const(prompter().shown)) {
        QCOMPARE(shown.items, (QStringList{u"Alpha"_s, u"alpha"_s, u"beta"_s}));
        QCOMPARE(shown.initial.toInt(), 0);
    }
}

// Four ways to have no usable workspaces. Each must lead to the plain "nothing there" messages,
// without a selection dialog and without an error.
void TestWorkspaces::nothing_to_load_or_delete_data()
{
    QTest::addColumn<bool>("has_file");
    QTest::addColumn<QByteArray>("file");
    QTest::newRow("no file") << false << QByteArray();
    QTest::newRow("no workspaces") << true << QByteArray(R"({"version": 1, "workspaces": {}})");
    // A workspaces object inside a list does not count; the top level has to be an object.
    QTest::newRow("a JSON list") << true << QByteArray(R"([{"workspaces": {"a": {}}}])");
    // Three braces are opened and only two closed, so the text ends too early to parse.
    QTest::newRow("not JSON") << true << QByteArray(R"({"workspaces": {"a": {"version": 1}})");
}

void TestWorkspaces::nothing_to_load_or_delete()
{
    QFETCH(bool, has_file);
    QFETCH(QByteArray, file);
    if (has_file)
        write_bytes(u"workspaces.json"_s, file);
    window().action_load_workspace();
    window().action_delete_workspace();
    QCOMPARE(prompter().summaries(), (QStringList{u"inform: Workspace | No workspaces saved yet."_s,
                                                  u"inform: Workspace | No workspaces to delete."_s}));
    // Neither action may rewrite a file it found nothing in, even one that does not parse: the
    // bytes must be the same afterwards.
    if (has_file)
        QCOMPARE(read_bytes(u"workspaces.json"_s), file);
}

// Both names are offered in the dialog, since the keys exist, but an empty object and a null hold
// nothing to restore, so choosing either gives the "not found" warning.
void TestWorkspaces::empty_snapshot_not_found()
{
    write_bytes(u"workspaces.json"_s, R"({"version": 1, "workspaces": {"e": {}, "n": null}})");
    for (const QString &name : {u"e"_s, u"n"_s}) {
        prompter().texts.enqueue(name);
        window().action_load_workspace();
    }
    QCOMPARE(prompter().summaries(), (QStringList{u"ask_item: Load Workspace | Select:"_s,
                                                  u"warn: Workspace | Workspace 'e' not found."_s,
                                                  u"ask_item: Load Workspace | Select:"_s,
                                                  u"warn: Workspace | Workspace 'n' not found."_s}));
}

// A thickness of 9 goes through three places: the setting keeps 9, the grid draws with 6, and the
// next save writes 9 again. The limit is applied by the grid alone and never flows back into the
// settings or the snapshot.
void TestWorkspaces::thickness_stored_and_clamped_on_the_grid()
{
    CleanTableView *view = fixture_->open_table(u"a.txt"_s, "x\ty\n1\t2\n");
    QVERIFY(view);
    write_bytes(
        u"workspaces.json"_s,
        R"({"version": 1, "workspaces": {"w": {"view_settings": {"crosshair_thickness": 9, "crosshair_hover_enabled": false, "extra_key": "kept"}}}})");
    prompter().texts.enqueue(u"w"_s);
    window().action_load_workspace();
    QCOMPARE(prompter().shown.last().summary(), u"inform: Workspace | Loaded workspace 'w'."_s);

    QCOMPARE(dumped(window().config_manager.get_setting(u"crosshair_thickness"_s)), QByteArray("9"));
    QCOMPARE(dumped(window().config_manager.get_setting(u"crosshair_hover_enabled"_s)), QByteArray("false"));
    // A key the window does not use is still copied into the settings. The save further down
    // writes just the four view settings, so it does not reach the new snapshot.
    QCOMPARE(dumped(window().config_manager.get_setting(u"extra_key"_s)), QByteArray("\"kept\""));
    QCOMPARE(view->_crosshair_width, 6);

    prompter().texts.enqueue(u"again"_s);
    window().action_save_workspace();
    QCOMPARE(
        dumped(workspaces_file()["workspaces"]["again"]["view_settings"]),
        QByteArray(
            R"({"freeze_first_column_enabled":false,"crosshair_enabled":true,"crosshair_hover_enabled":false,"crosshair_thickness":9})"));
}

void TestWorkspaces::snapshot_without_a_document()
{
    prompter().texts.enqueue(u"empty"_s);
    window().action_save_workspace();
    const ordered_json snapshot = workspaces_file()["workspaces"]["empty"];
    QCOMPARE(dumped(snapshot["open_files"]), QByteArray("[]"));
    QCOMPARE(dumped(snapshot["active_file"]), QByteArray("null"));
    QCOMPARE(dumped(snapshot["table"]), QByteArray("{}"));
    // Checks the written text as well as the values: an empty list and an empty object stay on one
    // line in the indented form.
    QVERIFY(read_bytes(u"workspaces.json"_s)
                .contains("      \"open_files\": [],\n      \"active_file\": null,\n      \"table\": {},\n"));
}

void TestWorkspaces::compact_column_widths()
{
    QByteArray content = "c0";
    for (int c = 1; c < 12; ++c)
        content += "\tc" + QByteArray::number(c);
    // Eleven times "1" with a tab, then a last "1", makes twelve cells to match the headers c0 to
    // c11.
    content += "\n" + QByteArray("1\t").repeated(11) + "1\n";
    CleanTableView *view = fixture_->open_table(u"wide.txt"_s, content);
    QVERIFY(view);
    for (int c = 0; c < 12; ++c)
        view->horizontalHeader()->resizeSection(c, 70);
    prompter().texts.enqueue(u"wide"_s);
    window().action_save_workspace();
    // Neighbouring columns of equal width are stored as one range. Twelve columns of 70 become a
    // single entry from 0 to 11, so the end is inclusive.
    QCOMPARE(dumped(workspaces_file()["workspaces"]["wide"]["table"]["column_widths"]),
             QByteArray(R"({"format":"compact","ranges":[{"width":70,"start":0,"end":11}]})"));
}

// When the active file is gone, loading still reports success. No tab is added, and the rest of
// the snapshot is applied to the document already open: its current cell, the view settings and
// the window's geometry.
void TestWorkspaces::active_file_that_no_longer_exists()
{
    QVERIFY(fixture_->open_table(u"a.txt"_s, "x\ty\n1\t2\n3\t4\n"));
    // Taken before the resize, so that only restoring the geometry can bring the size back from
    // 640 by 480.
    const QByteArray geometry = window().saveGeometry().toBase64();
    const QSize size = window().size();
    window().resize(640, 480);
    // window_state, timestamp and tabs are left out on purpose of the test: loading must cope with
    // a snapshot that lacks them. In these nested braces a list made up of pairs that start with a
    // string becomes an object, while the single path for open_files becomes a list of one.
    ordered_json snapshot = {{"version", 1},
                             {"geometry", geometry.toStdString()},
                             {"open_files", {"/no/such/dir/gone.txt"}},
                             {"active_file", "/no/such/dir/gone.txt"},
                             {"table", {{"current_index", {{"row", 1}, {"col", 1}}}}},
                             {"view_settings", {{"crosshair_enabled", false}}}};
    // The outer object has no "version" member, and the workspace is still found.
    write_bytes(u"workspaces.json"_s, json_text(ordered_json{{"workspaces", {{"gone", snapshot}}}}, 2));

    prompter().texts.enqueue(u"gone"_s);
    window().action_load_workspace();
    QCOMPARE(prompter().summaries(), (QStringList{u"ask_item: Load Workspace | Select:"_s,
                                                  u"inform: Workspace | Loaded workspace 'gone'."_s}));
    QCOMPARE(window().editorTabs->count(), 1);
    QCOMPARE(window().tableView->currentIndex(), fixture_->cell(1, 1));
    QCOMPARE(dumped(window().config_manager.get_setting(u"crosshair_enabled"_s)), QByteArray("false"));
    QVERIFY(!window().tableView->crosshairGuidesEnabled());
    QCOMPARE(window().size(), size);
}

void TestWorkspaces::every_tab_comes_back_in_a_fresh_window()
{
    const QStringList names{u"a.txt"_s, u"b.txt"_s, u"c.txt"_s, u"gone.txt"_s};
    for (const QString &name : names)
        QVERIFY(fixture_->open_table(name, "x\ty\n1\t2\n3\t4\n5\t6\n"));
    // Leaves a at row 2, column 1 and b at row 1, column 0, with b current. Each tab's own
    // position must come back, not just that of the active one.
    window().editorTabs->setCurrentIndex(0);
    fixture_->set_current(2, 1);
    window().editorTabs->setCurrentIndex(1);
    fixture_->set_current(1, 0);
    prompter().texts.enqueue(u"Three"_s);
    window().action_save_workspace();
    const ordered_json tabs = workspaces_file()["workspaces"]["Three"]["tabs"];
    // All four tabs are recorded in tab order, including gone.txt, which is deleted only after the
    // save. The snapshot therefore names a file that the load cannot open.
    QCOMPARE(tabs.size(), size_t(4));
    QCOMPARE(dumped(tabs[0]["path"]), dumped(ordered_json(fixture_->dir->file(u"a.txt"_s).toStdString())));
    QCOMPARE(dumped(tabs[0]["table"]["current_index"]), QByteArray(R"({"row":2,"col":1})"));
    QVERIFY(QFile::remove(fixture_->dir->file(u"gone.txt"_s)));

    // The old window has to close before the fixture makes the next one. No tab was edited, so
    // nothing stands in the way of closing.
    QVERIFY(window().close());
    fixture_->make_window();
    prompter().texts.enqueue(u"Three"_s);
    window().action_load_workspace();

    QStringList shown;
    for (int index = 0; index < window().editorTabs->count(); ++index)
        shown.append(window().editorTabs->tabText(index));
    // The missing file is passed over without leaving a blank tab or disturbing the order of the
    // others.
    QCOMPARE(shown, (QStringList{u"a.txt"_s, u"b.txt"_s, u"c.txt"_s}));
    QCOMPARE(window().editorTabs->currentIndex(), 1);
    QCOMPARE(window().current_file_path, std::optional(fixture_->dir->file(u"b.txt"_s)));
    QCOMPARE(window().tableView->currentIndex(), fixture_->cell(1, 0));
    // a was not the active tab, yet its saved cell is restored too.
    window().editorTabs->setCurrentIndex(0);
    QCOMPARE(window().tableView->currentIndex(), fixture_->cell(2, 1));
}

// The counterpart of load_brings_forward_only_the_active_file: with no tab left for the active
// file, loading opens one and then restores the saved cell in it.
void TestWorkspaces::closed_active_file_opens_in_a_new_tab()
{
    QVERIFY(fixture_->open_table(u"a.txt"_s, "x\ty\n1\t2\n3\t4\n"));
    fixture_->set_current(1, 0);
    prompter().texts.enqueue(u"w"_s);
    window().action_save_workspace();
    window().on_tab_close(0);
    QCOMPARE(window().editorTabs->count(), 0);

    prompter().texts.enqueue(u"w"_s);
    window().action_load_workspace();
    QCOMPARE(window().editorTabs->count(), 1);
    QCOMPARE(window().current_file_path, std::optional(fixture_->dir->file(u"a.txt"_s)));
    QCOMPARE(window().tableView->currentIndex(), fixture_->cell(1, 0));
}

void TestWorkspaces::delete_workspace()
{
    // The entries hold only a made-up member, since deleting goes by name and does not depend on
    // what a snapshot contains.
    write_bytes(u"workspaces.json"_s, R"({"version": 1, "workspaces": {"a": {"v": 1}, "b": {"v": 2}}})");
    prompter().texts.enqueue(u"a"_s);
    window().action_delete_workspace();
    prompter().texts.enqueue(u"a"_s); // offered before another instance removed it
    window().action_delete_workspace();
    QCOMPARE(prompter().summaries(), (QStringList{u"ask_item: Delete Workspace | Select:"_s,
                                                  u"inform: Workspace | Deleted workspace 'a'."_s,
                                                  u"ask_item: Delete Workspace | Select:"_s,
                                                  u"warn: Workspace | Workspace 'a' not found."_s}));
    // The dialogs are numbered from zero: 0 is the first question, 1 the message that a was
    // deleted, 2 the second question, which offers only b.
    QCOMPARE(prompter().shown.at(2).items, QStringList{u"b"_s});
    // The whole file is rewritten in the indented form with b's content unchanged, and it ends at
    // the closing brace without a newline.
    QCOMPARE(
        read_bytes(u"workspaces.json"_s),
        QByteArray("{\n  \"version\": 1,\n  \"workspaces\": {\n    \"b\": {\n      \"v\": 2\n    }\n  }\n}"));
}

// Saving writes workspaces.json.tmp first. If that file cannot be created, both saving and
// deleting must warn with the reason, leave the old file byte for byte as it was and leave no
// temporary file behind.
void TestWorkspaces::failed_write_keeps_the_file()
{
    const QByteArray old_content = R"({"version": 1, "workspaces": {"old": {"v": 1}}})";
    write_bytes(u"workspaces.json"_s, old_content);
    const QString path = fixture_->dir->file(u"workspaces.json"_s);
    {
        // Lives in an inner block so that it is gone before the checks below read the files.
        FaultInjector faults;
        faults.error = EACCES;
        // Only opening the temporary file fails. workspaces.json itself can still be read, which
        // the delete needs in order to offer "old".
        faults.rule = [](FileOps::Op op, const QByteArray &name) {
            return op == FileOps::Op::Open && name.endsWith("workspaces.json.tmp");
        };
        prompter().texts.enqueue(u"new"_s);
        window().action_save_workspace();
        prompter().texts.enqueue(u"old"_s);
        window().action_delete_workspace();
    }
    // "Permission denied" is the system's text for EACCES, so it has to change along with the
    // error set above.
    const QString text =
        u"Could not write %1.\n\ncannot create workspaces.json.tmp: Permission denied"_s.arg(path);
    QCOMPARE(prompter().summaries(),
             (QStringList{u"ask_text: Save Workspace | Name:"_s, u"warn: Workspace | "_s + text,
                          u"ask_item: Delete Workspace | Select:"_s, u"warn: Workspace | "_s + text}));
    QCOMPARE(read_bytes(path), old_content);
    QVERIFY(!QFileInfo::exists(path + u".tmp"_s));
}

void TestWorkspaces::panel_add_files()
{
    QDir().mkdir(u"one"_s);
    QDir().mkdir(u"two"_s);
    const QString first = fixture_->dir->write(u"one/same.txt"_s, "x\n1\n");
    const QString second = fixture_->dir->write(u"two/same.txt"_s, "x\n2\n");
    // One queued answer is the whole list of files picked in one dialog.
    prompter().open_files.enqueue({first, second});
    window().add_file_to_workspace_panel();
    QCOMPARE(prompter().summaries(),
             QStringList{u"open_file_names: Add .txt files to Workspace | Text Files (*.txt)"_s});
    QCOMPARE(window().workspace_files, (QStringList{first, second}));
    QTreeWidget *tree = window().workspaceTree;
    QCOMPARE(tree->topLevelItemCount(), 2);
    // Both entries show the bare file name; only the stored path tells them apart.
    QCOMPARE(tree->topLevelItem(0)->text(0), u"same.txt"_s);
    QCOMPARE(tree->topLevelItem(1)->text(0), u"same.txt"_s);
    QCOMPARE(window().editorTabs->count(), 0); // listed, not opened
    QCOMPARE(dumped(window().config_manager.get_setting(u"workspace_files"_s)),
             dumped(ordered_json::array({first.toStdString(), second.toStdString()})));

    // A file listed already changes nothing; nor does cancelling.
    const QByteArray settings = read_bytes(u"config.json"_s);
    // The first call picks a file that is already listed. The second has no answer queued and so
    // is cancelled. Comparing config.json byte for byte shows that neither changed the settings.
    prompter().open_files.enqueue({second});
    window().add_file_to_workspace_panel();
    window().add_file_to_workspace_panel();
    QCOMPARE(window().workspace_files, (QStringList{first, second}));
    QCOMPARE(tree->topLevelItemCount(), 2);
    QCOMPARE(read_bytes(u"config.json"_s), settings);
}

// Opening a table also lists it in the panel, so both files are there without being added.
// Removing an entry takes it out of the list, the tree and the stored setting, but does not close
// its tab.
void TestWorkspaces::panel_remove_selected()
{
    QVERIFY(fixture_->open_table(u"a.txt"_s, "x\n1\n"));
    QVERIFY(fixture_->open_table(u"b.txt"_s, "x\n2\n"));
    const QString a = fixture_->dir->file(u"a.txt"_s);
    const QString b = fixture_->dir->file(u"b.txt"_s);
    window().remove_selected_from_workspace_panel(); // nothing selected
    QCOMPARE(window().workspace_files, (QStringList{a, b}));

    window().workspaceTree->setCurrentItem(panel_entry(a));
    window().remove_selected_from_workspace_panel();
    QCOMPARE(window().workspace_files, QStringList{b});
    QCOMPARE(window().workspaceTree->topLevelItemCount(), 1);
    QVERIFY(!panel_entry(a));
    QCOMPARE(dumped(window().config_manager.get_setting(u"workspace_files"_s)),
             dumped(ordered_json::array({b.toStdString()})));
    QCOMPARE(window().editorTabs->count(), 2); // its tab stays open
}

void TestWorkspaces::panel_double_click_opens()
{
    const QString a = fixture_->dir->write(u"a.txt"_s, "x\ty\n1\t2\n");
    prompter().open_files.enqueue({a});
    window().add_file_to_workspace_panel();
    activate(panel_entry(a));
    QCOMPARE(window().editorTabs->count(), 1);
    QCOMPARE(window().current_file_path, std::optional(a));
    QCOMPARE(fixture_->grid_rows(), (QList<QStringList>{{u"1"_s, u"2"_s}}));
    // Filling the grid from the file must not count as an edit that can be undone.
    QVERIFY(window().undo_stack().undo_stack.empty());
}

void TestWorkspaces::panel_double_click_on_current_document()
{
    QVERIFY(fixture_->open_table(u"a.txt"_s, "x\ty\n1\t2\n"));
    QVERIFY(fixture_->open_table(u"b.txt"_s, "x\ty\n3\t4\n"));
    QVERIFY(window().set_grid_text(0, 0, u"edited"_s));
    // An entry reads row, column, old value, new value: cell 0,0 went from 3 to edited.
    QCOMPARE(fixture_->undo_entries(), QStringList{u"0,0:3>edited"_s});
    CleanTableView *view = window().tableView;
    // Created after the edit, so it holds only what the double click itself causes to be printed,
    // which must be nothing.
    CapturedLines lines;
    activate(panel_entry(fixture_->dir->file(u"b.txt"_s)));
    // The same view, the edited cell and the undo entry together show that the document was left
    // alone and not loaded a second time.
    QCOMPARE(window().tableView.data(), view);
    QCOMPARE(window().editorTabs->currentIndex(), 1);
    QCOMPARE(fixture_->grid_rows(), (QList<QStringList>{{u"edited"_s, u"4"_s}}));
    QCOMPARE(fixture_->undo_entries(), QStringList{u"0,0:3>edited"_s});
    QCOMPARE(lines.lines(), QStringList{});
    QCOMPARE(prompter().shown.size(), 0);

    // The other document's entry brings its tab forward.
    activate(panel_entry(fixture_->dir->file(u"a.txt"_s)));
    QCOMPARE(window().editorTabs->count(), 2);
    QCOMPARE(window().editorTabs->currentIndex(), 0);
}

// Levels.txt gets a binding from the specs/levels.json that the test writes; plain.txt has no spec
// file to match.
void TestWorkspaces::panel_closed_document_comes_back_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("bound");
    QTest::newRow("bound: edits come back") << u"Levels.txt"_s << true;
    QTest::newRow("unbound: read anew") << u"plain.txt"_s << false;
}

// The save on closing puts "Act 9" in the file, then the test overwrites the file with "From
// disk". What the reopened tab shows thus tells where it came from: the cached grid for a bound
// file, the disk for an unbound one.
void TestWorkspaces::panel_closed_document_comes_back()
{
    QFETCH(QString, name);
    QFETCH(bool, bound);
    QDir().mkdir(u"specs"_s);
    fixture_->dir->write(u"specs/levels.json"_s, R"({"overview": "Areas"})");
    // init() refreshed the bindings before this spec file existed, so without a second refresh
    // Levels.txt would not be bound.
    get_binding_manager().refresh_bindings();

    QVERIFY(fixture_->open_table(name, "Name\tId\nAct 1\t1\n"));
    const QString path = fixture_->dir->file(name);
    // open_files() lists the bound document only, although both kinds have a tab.
    QCOMPARE(window().open_files().contains(path), bound);
    QVERIFY(fixture_->open_table(u"other.txt"_s, "x\n1\n"));
    window().editorTabs->setCurrentIndex(0);
    QVERIFY(window().set_grid_text(0, 0, u"Act 9"_s));

    // Closing asks about the edit: they are saved, and the grid's content stays cached.
    prompter().unsaved.enqueue(Answer::Save);
    window().on_tab_close(0);
    QCOMPARE(window().editorTabs->count(), 1);
    // Another program writes the file after that.
    write_bytes(path, "Name\tId\nFrom disk\t2\n");

    activate(panel_entry(path));
    QCOMPARE(window().editorTabs->count(), 2);
    QCOMPARE(window().current_file_path, std::optional(path));
    if (bound)
        QCOMPARE(fixture_->grid_rows(), (QList<QStringList>{{u"Act 9"_s, u"1"_s}}));
    else
        QCOMPARE(fixture_->grid_rows(), (QList<QStringList>{{u"From disk"_s, u"2"_s}}));
    QVERIFY(window().undo_stack().undo_stack.empty());
}

void TestWorkspaces::panel_failed_load_records_no_binding()
{
    QDir().mkdir(u"specs"_s);
    fixture_->dir->write(u"specs/levels.json"_s, R"({"overview": "Areas"})");
    get_binding_manager().refresh_bindings();
    const QString path = fixture_->dir->file(u"Levels.txt"_s);
    // The file is never written, so loading it has to fail. It is put in the list directly, and
    // the tree is then rebuilt to show it.
    window().workspace_files.append(path);
    window().populate_workspace_tree();

    // The second round shows that the first failure left nothing behind: the same warning appears
    // again, once per double click.
    for (int round = 0; round < 2; ++round) {
        activate(panel_entry(path));
        QCOMPARE(prompter().shown.last().summary(), u"warn: Load Error | Failed to load file!"_s);
        QVERIFY(!window().open_files().contains(path));
        QVERIFY(panel_entry(path)); // the entry stays
    }
    QCOMPARE(prompter().shown.size(), 2);
    QCOMPARE(window().editorTabs->count(), 0);
}

// The same key does two things. With focus in the grid it empties the current cell and leaves the
// panel alone; with focus in the panel it removes the entry and leaves the grid alone.
void TestWorkspaces::delete_key_by_focus()
{
    CleanTableView *view = fixture_->open_table(u"a.txt"_s, "x\ty\n1\t2\n");
    QVERIFY(view);
    const QString a = fixture_->dir->file(u"a.txt"_s);
    fixture_->set_current(0, 1);
    view->setFocus();
    QTest::keyClick(view, Qt::Key_Delete);
    QCOMPARE(fixture_->grid_rows(), (QList<QStringList>{{u"1"_s, QString()}}));
    QCOMPARE(window().workspace_files, QStringList{a});

    QTreeWidget *tree = window().workspaceTree;
    tree->setCurrentItem(panel_entry(a));
    tree->setFocus();
    QTest::keyClick(tree, Qt::Key_Delete);
    QCOMPARE(window().workspace_files, QStringList{});
    QCOMPARE(tree->topLevelItemCount(), 0);
    QCOMPARE(fixture_->grid_rows(), (QList<QStringList>{{u"1"_s, QString()}}));
}

// Where the standard Save As key is Ctrl+Shift+S (GNOME, KDE), it is also Save Workspace's key: the
// grid's focus gives Save As, the panel's Save Workspace, and neither is reported ambiguous.
void TestWorkspaces::save_as_key_by_focus()
{
    CleanTableView *view = fixture_->open_table(u"a.txt"_s, "x\n1\n");
    QVERIFY(view);
    // The offscreen platform has no Save As key: give it the one those desktops have.
    const QList<QAction *> actions = window().findChildren<QAction *>();
    // Found by its exact text, including the & that marks the mnemonic and the three dots, so
    // renaming the menu entry breaks this lookup.
    const auto save_as = std::find_if(actions.begin(), actions.end(),
                                      [](QAction *action) { return action->text() == u"Save &As..."_s; });
    QVERIFY(save_as != actions.end());
    (*save_as)->setShortcut(QKeySequence(u"Ctrl+Shift+S"_s));

    view->setFocus();
    QTest::keyClick(view, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    QTreeWidget *tree = window().workspaceTree;
    tree->setFocus();
    QTest::keyClick(tree, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    // Neither dialog has an answer queued, so both are cancelled and nothing is written. One
    // dialog per key press, in this order, shows that each press reached the right action.
    QCOMPARE(prompter().summaries(), (QStringList{u"save_file_name: Save .txt file | Text Files (*.txt)"_s,
                                                  u"ask_text: Save Workspace | Name:"_s}));
}

// Supplies main() with a QApplication, which the widgets need. The .moc include after it is
// required because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(TestWorkspaces)
#include "tst_workspaces.moc"
