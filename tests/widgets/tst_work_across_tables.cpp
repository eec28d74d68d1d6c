// Work across a mod's tables in the window: Find in Tables over the open tables or a folder, Replace in
// Tables into unsaved tabs, the Problems pane, and showing any result's cell.

#include "locations_list.h"
#include "problems_pane.h"
#include "tables_search_pane.h"
#include "window_fixture.h"

#include <QCheckBox>
#include <QDockWidget>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>

using namespace Qt::StringLiterals;

// Tables are written to a scratch folder or opened in tabs, a search, replacement or check is
// started through the window, and the resulting list is flattened by lines() so that it can be
// compared as plain texts. Questions to the user go to a scripted prompter, whose answers are
// queued before the step that asks. Rows in the lists count from 1, while grid cells count from 0,
// so a result in row 3 is cell row 2.
class TestWorkAcrossTables : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void find_in_open_tables_data();
    void find_in_open_tables();
    void find_in_folder();
    void match_is_marked();
    void result_shows_its_cell();
    void replace_in_tables();
    void problems_of_tables();
    void companion_agrees_with_the_window();

private:
    // Usable only after make_window() has been called on the fixture.
    EditorWindow &window() { return *fixture_->window; }
    ScriptedPrompter &prompter() { return *fixture_->prompter; }
    // findChild() gives null when the window holds no such pane, so the tests call
    // find_in_tables() before they use this.
    TablesSearchPane &pane() { return *window().findChild<TablesSearchPane *>(); }
    /** Runs Find in Tables for `text` with the options, the way the pane's Find button does. */
    void find(const QString &text, bool whole = false, bool case_sensitive = false);
    /** The lines of a pane's list: a file's line, then each of its places as "row|column|text". */
    static QStringList lines(const LocationsList &list);

    // Made anew in init() and destroyed in cleanup(), so every test and every data row starts with
    // its own folder, window and prompter.
    std::unique_ptr<WindowFixture> fixture_;
};

void TestWorkAcrossTables::init()
{
    fail_on_qt_warnings();
    fixture_ = std::make_unique<WindowFixture>();
    fixture_->enter();
}

void TestWorkAcrossTables::cleanup()
{
    // cleanup() runs even after a failed check has left the test early, so the window is gone
    // before the next test builds its own.
    fixture_.reset();
}

// Both options are set on every call, so one left checked by an earlier search cannot leak into
// this one. A folder chosen before is not touched, which lets a test set it first and then search.
// The results are read right after the click, so the search has to be finished by then.
void TestWorkAcrossTables::find(const QString &text, bool whole, bool case_sensitive)
{
    window().find_in_tables();
    pane().search_field->setText(text);
    pane().whole_check->setChecked(whole);
    pane().case_check->setChecked(case_sensitive);
    QTest::mouseClick(pane().find_button, Qt::LeftButton);
}

// The tree has two levels, files and their places. An entry without row and column comes out as
// "||text", which is how a file that could not be searched appears.
QStringList TestWorkAcrossTables::lines(const LocationsList &list)
{
    QStringList lines;
    for (int f = 0; f < list.topLevelItemCount(); ++f) {
        const QTreeWidgetItem *file = list.topLevelItem(f);
        lines.append(file->text(0));
        for (int p = 0; p < file->childCount(); ++p) {
            const QTreeWidgetItem *place = file->child(p);
            lines.append(u"%1|%2|%3"_s.arg(place->text(0), place->text(1), place->text(2)));
        }
    }
    return lines;
}

void TestWorkAcrossTables::find_in_open_tables_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("whole");
    QTest::addColumn<bool>("case_sensitive");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QString>("summary");

    // The four matches are "Imp Axe" and "imp" in weapons.txt, and "Imp" and the unsaved "Chimp"
    // in monsters.txt.
    QTest::newRow("part of a cell, any case")
        << u"imp"_s << false << false
        << QStringList{u"weapons.txt — 2 matches"_s,  u"1|name|Imp Axe"_s, u"2|code|imp"_s,
                       u"monsters.txt — 2 matches"_s, u"1|name|Imp"_s,     u"3|name|Chimp"_s}
        << u"Found 4 matches in 2 tables of 2 searched."_s;
    // "Imp Axe" and "Chimp" only contain the text and drop out; case is still ignored, so "Imp"
    // stays.
    QTest::newRow("whole cell") << u"imp"_s << true << false
                                << QStringList{u"weapons.txt — 1 match"_s, u"2|code|imp"_s,
                                               u"monsters.txt — 1 match"_s, u"1|name|Imp"_s}
                                << u"Found 2 matches in 2 tables of 2 searched."_s;
    // "imp" and "Chimp" drop out for their small i, while "Imp Axe" stays because a part of the
    // cell is enough.
    QTest::newRow("case") << u"Imp"_s << false << true
                          << QStringList{u"weapons.txt — 1 match"_s, u"1|name|Imp Axe"_s,
                                         u"monsters.txt — 1 match"_s, u"1|name|Imp"_s}
                          << u"Found 2 matches in 2 tables of 2 searched."_s;
    // The file holds "07", which the grid shows as "7", so a whole-cell search for "7" has to find
    // it.
    QTest::newRow("numbers as the grid shows them")
        << u"7"_s << true << false << QStringList{u"monsters.txt — 1 match"_s, u"2|lvl|7"_s}
        << u"Found 1 match in 1 table of 2 searched."_s;
    QTest::newRow("nowhere") << u"dragon"_s << false << false << QStringList{}
                             << u"“dragon” was not found in 2 tables."_s;
}

void TestWorkAcrossTables::find_in_open_tables()
{
    QFETCH(QString, text);
    QFETCH(bool, whole);
    QFETCH(bool, case_sensitive);
    QFETCH(QStringList, expected);
    QFETCH(QString, summary);

    fixture_->make_window();
    QVERIFY(fixture_->open_table(u"weapons.txt"_s, "name\tcode\r\nImp Axe\taxe\r\nSword\timp\r\n"));
    // Opened last, this table is in the current tab, so the edit that follows turns its "Ogre"
    // into "Chimp".
    QVERIFY(fixture_->open_table(u"monsters.txt"_s, "name\tlvl\r\nImp\t3\r\nRat\t07\r\nOgre\t12\r\n"));
    // An unsaved edit is searched as the grid shows it.
    QVERIFY(window().set_grid_text(2, 0, u"Chimp"_s));
    find(text, whole, case_sensitive);

    auto *dock = window().findChild<QDockWidget *>(u"tablesSearchDock"_s);
    QVERIFY(dock && dock->isVisible());
    QCOMPARE(lines(*pane().results), expected);
    QCOMPARE(pane().summary->text(), summary);
    // The outcome is told in the pane alone; even a text found nowhere must not open a message.
    QVERIFY(prompter().shown.isEmpty());
}

void TestWorkAcrossTables::find_in_folder()
{
    fixture_->make_window();
    ScratchDir &dir = *fixture_->dir;
    QDir(dir.path()).mkpath(u"mod/sub"_s);
    dir.write(u"mod/a.txt"_s, "name\tcode\r\nImp\timp\r\n");
    dir.write(u"mod/sub/b.txt"_s, "id\tnote\r\n1\tfor the imp\r\n");
    dir.write(u"mod/readme.md"_s, "imp imp imp");
    // Three cells under two headers make this table unreadable, which must be reported without
    // ending the search of the others.
    dir.write(u"mod/broken.txt"_s, "a\tb\r\n1\t2\t3\r\n");
    // The copy on disk has no match, so a result for open.txt can come only from the edited grid.
    dir.write(u"mod/open.txt"_s, "x\r\nnothing\r\n");
    // A table open in a tab is searched as its grid shows it.
    QVERIFY(fixture_->open_table(u"mod/open.txt"_s, "x\r\nnothing\r\n"));
    QVERIFY(window().set_grid_text(0, 0, u"IMP"_s));

    window().find_in_tables();
    // The answer has to be waiting before the click, since the folder is asked for during it.
    prompter().folders.enqueue(dir.file(u"mod"_s));
    pane().choose_folder_button->click();
    QCOMPARE(pane().folder(), dir.file(u"mod"_s));
    find(u"imp"_s);

    const QStringList found = lines(*pane().results);
    // Files come in the order of their paths within the folder, with the subfolder's table last
    // and named relative to the chosen folder.
    QCOMPARE(found.mid(0, 6),
             (QStringList{u"a.txt — 2 matches"_s, u"1|name|Imp"_s, u"1|code|imp"_s, u"open.txt — 1 match"_s,
                          u"1|x|IMP"_s, QDir::toNativeSeparators(u"sub/b.txt"_s) + u" — 1 match"_s}));
    QCOMPARE(found.at(6), u"1|note|for the imp"_s);
    QCOMPARE(found.at(7), u"Not searched"_s);
    QVERIFY2(
        found.at(8).startsWith(u"||"_s + QDir::toNativeSeparators(dir.file(u"mod/broken.txt"_s)) + u": "_s),
        qPrintable(found.at(8)));
    // Files that are no tables by their names are listed too, folded, with their reason.
    QVERIFY2(found.at(9).startsWith(u"Passed over — "_s), qPrintable(found.at(9)));
    // The file is mentioned once, as passed over, although its text contains the word three times:
    // its content must not be searched.
    QVERIFY2(found.filter(u"readme.md: "_s).size() == 1, qPrintable(found.join(u'\n')));
    // Two matches in a.txt and one each in open.txt and sub/b.txt make 4. The broken table is
    // counted apart and not among the 3 searched.
    QCOMPARE(pane().summary->text(),
             u"Found 4 matches in 3 tables of 3 searched. 1 file could not be searched (listed below)."_s);
    // The folder is remembered for the start page and File > Open Recent.
    ConfigManager config;
    QCOMPARE(config.get_setting(u"recent_folders"_s),
             ordered_json::array({QFileInfo(dir.file(u"mod"_s)).absoluteFilePath().toStdString()}));
}

void TestWorkAcrossTables::match_is_marked()
{
    // A fixed window size keeps the list wide enough for the text column to be painted and
    // grabbed.
    fixture_->make_window({1000, 700});
    QVERIFY(fixture_->open_table(u"a.txt"_s, "name\r\nxxxxImpxxxxxxxx\r\nnothing here\r\n"));
    find(u"Imp"_s);
    LocationsList *list = pane().results;
    QTreeWidgetItem *place = list->topLevelItem(0)->child(0);
    // Wide enough for the fifteen characters, so that the text is not shortened with an ellipsis.
    list->setColumnWidth(2, 300);
    // A selected row is painted in the highlight colour throughout, which would hide where the
    // mark begins and ends.
    list->clearSelection();
    // The item's rectangle covers the whole row. Cutting it with the strip of column 2 leaves the
    // text's cell; the strip's large height only makes sure that the width alone is cut.
    const QRect cell = list->visualItemRect(place).intersected(
        QRect(list->header()->sectionViewportPosition(2), 0, list->header()->sectionSize(2), 100000));
    QVERIFY(!cell.isEmpty());
    const QImage image = list->viewport()->grab(cell).toImage();
    // The marked part's background, a light shade of the highlight colour, spans the match after the four
    // characters before it, and nothing else: the only coloured pixels of the row's top line.
    int first = -1;
    int last = -1;
    const int y = 1;
    for (int x = 0; x < image.width(); ++x) {
        // White and grey have no saturation, so the threshold lets through only pixels that are
        // clearly coloured.
        if (image.pixelColor(x, y).hsvSaturation() > 30) {
            if (first < 0)
                first = x;
            last = x;
        }
    }
    const QFontMetrics metrics(list->font());
    QVERIFY2(first > 0, "no part of the text is marked");
    QVERIFY(first >= metrics.horizontalAdvance(u"xxxx"_s));
    // Both ends belong to the mark, hence the 1: coloured pixels from 40 to 63 make a width of 24.
    const int width = last - first + 1;
    // The match is drawn in bold, so its width is measured in a bold copy of the list's font. Two
    // pixels are allowed for rounding.
    QVERIFY2(qAbs(width - QFontMetrics([&] {
                              QFont bold = list->font();
                              bold.setBold(true);
                              return bold;
                          }())
                              .horizontalAdvance(u"Imp"_s)) <= 2,
             qPrintable(QString::number(width)));
}

void TestWorkAcrossTables::result_shows_its_cell()
{
    fixture_->make_window();
    ScratchDir &dir = *fixture_->dir;
    QDir(dir.path()).mkpath(u"mod"_s);
    dir.write(u"mod/a.txt"_s, "name\tlvl\r\nImp\t3\r\nRat\t7\r\nBat\t1\r\n");
    QVERIFY(fixture_->open_table(u"other.txt"_s, "x\r\n1\r\n"));
    window().find_in_tables();
    pane().set_folder(dir.file(u"mod"_s));
    find(u"Bat"_s);
    // Searching the folder reads a.txt without opening it, so other.txt is still the only tab.
    QCOMPARE(window().editorTabs->count(), 1);

    // Activated, the result's file opens in a tab with the cell current.
    LocationsList *list = pane().results;
    QTreeWidgetItem *bat = list->topLevelItem(0)->child(0);
    // Emitting the signal stands for a double click or Enter on the result.
    emit list->itemActivated(bat, 0);
    QCOMPARE(window().editorTabs->count(), 2);
    // The canonical path is compared because the scratch folder may be reached through a symbolic
    // link.
    QCOMPARE(*window().current_file_path, QFileInfo(dir.file(u"mod/a.txt"_s)).canonicalFilePath());
    QCOMPARE(window().tableView->currentIndex(), fixture_->cell(2, 0));

    // A filter that hides the row is cleared once the user agrees; declined, nothing moves.
    fixture_->set_current(0, 0);
    // Levels 3 and 7 pass the filter and Bat's 1 does not, which leaves two of the three rows.
    QVERIFY(window()._apply_row_view(RowView{u"lvl > 2"_s, {}}));
    QCOMPARE(window().grid_model()->rowCount(), 2);
    prompter().yes_no.enqueue(false);
    emit list->itemActivated(bat, 0);
    QCOMPARE(window().grid_model()->rowCount(), 2);
    // The question names row 3, counted from 1 in the whole table, although the filtered grid has
    // only two rows at that moment.
    QCOMPARE(prompter().shown.last().summary(),
             u"ask_yes_no: Show Cell | The filter hides row 3 of a.txt.\n\nClear the filter to show it?"_s);
    prompter().yes_no.enqueue(true);
    emit list->itemActivated(bat, 0);
    QCOMPARE(window().grid_model()->rowCount(), 3);
    QCOMPARE(window().tableView->currentIndex(), fixture_->cell(2, 0));

    // A hidden column is shown once the user agrees.
    window().tableView->setColumnHidden(0, true);
    prompter().yes_no.enqueue(true);
    emit list->itemActivated(bat, 0);
    QVERIFY(!window().tableView->isColumnHidden(0));
    QCOMPARE(window().tableView->currentIndex(), fixture_->cell(2, 0));
}

void TestWorkAcrossTables::replace_in_tables()
{
    fixture_->make_window();
    ScratchDir &dir = *fixture_->dir;
    QDir(dir.path()).mkpath(u"mod"_s);
    const QByteArray weapons("name\tcode\r\nImp Axe\timp\r\nSword\tsw\r\n");
    const QByteArray monsters("name\tlvl\r\nImp\t3\r\n");
    // Written to the folder only for the second replacement, so that the first one lists exactly
    // two files.
    const QByteArray refused("a\r\nimp\r\n");
    dir.write(u"mod/weapons.txt"_s, weapons);
    dir.write(u"mod/monsters.txt"_s, monsters);
    QVERIFY(fixture_->open_table(u"mod/monsters.txt"_s, monsters));
    window().find_in_tables();
    pane().set_folder(dir.file(u"mod"_s));

    // Every change listed; one left out.
    pane().replace_field->setText(u"Devil"_s);
    pane().search_field->setText(u"imp"_s);
    // One inner list per file, in the order in which the files are listed, with one flag per
    // change: the only change of monsters.txt and the first of weapons.txt are taken, the second
    // of weapons.txt is left out.
    prompter().replacement_answers.enqueue(std::vector<std::vector<bool>>{{true}, {true, false}});
    QTest::mouseClick(pane().replace_button, Qt::LeftButton);
    QCOMPARE(prompter().listed_replacements.size(), 1);
    const std::vector<FileReplacement> &listed = prompter().listed_replacements.first();
    QCOMPARE(listed.size(), size_t(2));
    QCOMPARE(QFileInfo(listed[0].path).fileName(), u"monsters.txt"_s);
    QCOMPARE(listed[0].changes, (std::vector<CellChange>{{0, 0, u"Imp"_s, u"Devil"_s}}));
    QCOMPARE(QFileInfo(listed[1].path).fileName(), u"weapons.txt"_s);
    // Matching ignores case and replaces only the matched part, so "Imp Axe" keeps its " Axe". The
    // change left out is still listed, since the choice is made from this list.
    QCOMPARE(listed[1].changes,
             (std::vector<CellChange>{{0, 0, u"Imp Axe"_s, u"Devil Axe"_s}, {0, 1, u"imp"_s, u"Devil"_s}}));

    // Applied as unsaved edits: the open table in its tab, the other opened in one; no file written.
    QCOMPARE(window().editorTabs->count(), 2);
    const QString weapons_path = QFileInfo(dir.file(u"mod/weapons.txt"_s)).canonicalFilePath();
    const QString monsters_path = QFileInfo(dir.file(u"mod/monsters.txt"_s)).canonicalFilePath();
    QVERIFY(window().is_modified(weapons_path));
    QVERIFY(window().is_modified(monsters_path));
    QCOMPARE(read_bytes(dir.file(u"mod/weapons.txt"_s)), weapons);
    QCOMPARE(read_bytes(dir.file(u"mod/monsters.txt"_s)), monsters);
    // Three changes were listed and one was declined, so two cells are reported.
    QCOMPARE(window().statusBar()->currentMessage(),
             u"Replaced 2 cells in 2 tables; save them to write the files."_s);
    // This brings weapons.txt to the front, so that the rows read and the undo below belong to it
    // and not to monsters.txt.
    window().go_to_table_cell(weapons_path, 0, 0);
    QCOMPARE(fixture_->grid_rows(), (QList<QStringList>{{u"Devil Axe"_s, u"imp"_s}, {u"Sword"_s, u"sw"_s}}));
    // One step takes the replacement back, and the table again holds what its file does.
    window().undo();
    QCOMPARE(fixture_->grid_rows(), (QList<QStringList>{{u"Imp Axe"_s, u"imp"_s}, {u"Sword"_s, u"sw"_s}}));

    // A replacement saving would refuse: its file is listed with the reason, and nothing of it changes.
    dir.write(u"mod/refused.txt"_s, refused);
    pane().replace_field->setText(u"☃"_s);
    // Whole cells only, so "Imp Axe" is not offered this time, while the "imp" of weapons.txt and
    // that of refused.txt still match.
    pane().whole_check->setChecked(true);
    QTest::mouseClick(pane().replace_button, Qt::LeftButton);
    const std::vector<FileReplacement> &second = prompter().listed_replacements.last();
    // Looked up by name, as other files with a match can stand before it in the list.
    const auto refused_file = std::find_if(second.begin(), second.end(), [](const FileReplacement &file) {
        return QFileInfo(file.path).fileName() == u"refused.txt"_s;
    });
    QVERIFY(refused_file != second.end());
    QVERIFY(refused_file->refusal && !refused_file->refusal->isEmpty());
    // A refused file is not even opened, so the tabs stay at two.
    QCOMPARE(window().editorTabs->count(), 2);
    QCOMPARE(read_bytes(dir.file(u"mod/refused.txt"_s)), refused);
}

void TestWorkAcrossTables::problems_of_tables()
{
    QDir(fixture_->dir->path()).mkdir(u"specs"_s);
    // Put in place before the window is made. With this list "mud" becomes a problem in the
    // element column.
    fixture_->dir->write(u"specs/monsters.json"_s, R"({"element": ["fire", "ice"]})");
    fixture_->make_window();
    QVERIFY(fixture_->open_table(u"clean.txt"_s, "id\tname\r\n1\ta\r\n2\tb\r\n"));
    // Two problems are in the file: "mud" is not a listed element, and the name "Imp" occurs
    // twice, which is reported at its second occurrence in row 3. The empty element of Bat is no
    // problem.
    QVERIFY(fixture_->open_table(u"monsters.txt"_s,
                                 "name\telement\r\nImp\tfire\r\nRat\tmud\r\nImp\tice\r\nBat\t\r\n"));
    // A text saving would refuse, typed into a cell.
    QVERIFY(window().set_grid_text(3, 0, u"Bat☃"_s));

    auto *check = find_menu_action(window().menubar->actions().at(1)->menu(), u"Check for Pro&blems"_s);
    QVERIFY(check);
    check->trigger();
    auto *problems = window().findChild<ProblemsPane *>();
    QVERIFY(problems && problems->isVisible());
    const QStringList found = lines(*problems->results);
    QCOMPARE(found.size(), 4);
    QCOMPARE(found.at(0), u"monsters.txt — 3 problems"_s);
    // Only row and column are fixed here, so the wording of the reason may change without breaking
    // the test.
    QVERIFY2(found.at(1).startsWith(u"2|element|"_s), qPrintable(found.at(1)));
    QVERIFY2(found.at(2).startsWith(u"3|name|"_s), qPrintable(found.at(2)));
    QVERIFY2(found.at(3).startsWith(u"4|name|"_s), qPrintable(found.at(3)));
    QCOMPARE(problems->summary->text(), u"3 problems in 1 table of monsters.txt."_s);

    // Activating one selects its cell.
    LocationsList *list = problems->results;
    // The first problem is in row 2 of the element column, which is cell (1, 1) when counted from
    // 0.
    emit list->itemActivated(list->topLevelItem(0)->child(0), 0);
    QCOMPARE(window().tableView->currentIndex(), fixture_->cell(1, 1));

    // All open tables: the clean one has none.
    QTest::mouseClick(problems->check_all_button, Qt::LeftButton);
    // One line for the file and three for its problems, as before: a table without problems adds
    // no line, though the summary counts it as checked.
    QCOMPARE(lines(*problems->results).size(), 4);
    QCOMPARE(problems->summary->text(), u"3 problems in 1 table of 2 tables."_s);
    // Each of the three edits removes one problem: the text that cannot be saved, the repeated
    // name and the unlisted element. The pane is checked again by its button, after the last edit.
    window().set_grid_text(3, 0, u"Bat"_s);
    window().set_grid_text(2, 0, u"Ogre"_s);
    window().set_grid_text(1, 1, u"ice"_s);
    QTest::mouseClick(problems->check_current_button, Qt::LeftButton);
    QCOMPARE(problems->results->topLevelItemCount(), 0);
    QCOMPARE(problems->summary->text(), u"No problems found in monsters.txt."_s);
}

void TestWorkAcrossTables::companion_agrees_with_the_window()
{
    ScratchDir &dir = *fixture_->dir;
    QDir(dir.path()).mkpath(u"mod/sub"_s);
    QDir(dir.path()).mkdir(u"specs"_s);
    dir.write(u"specs/monsters.json"_s, R"({"element": ["fire", "ice"]})");
    // Numbers written as "07" and "1.50" are included because the window and the companion must
    // print a number in the same form, not merely find the same cells.
    dir.write(u"mod/monsters.txt"_s,
              "name\telement\tlvl\r\nImp\tfire\t07\r\nRat\tmud\t7\r\nImp\tice\t1.50\r\n");
    dir.write(u"mod/sub/items.txt"_s, "code\tname\r\nimp1\tImp's Axe\r\nsw\tSword ☃\r\nsw\t\r\n");
    dir.write(u"mod/broken.txt"_s, "a\tb\r\n1\t2\t3\r\n");
    fixture_->make_window();
    const QString folder = dir.file(u"mod"_s);

    // Find: the window's results, as the companion prints them.
    for (const QString &text : {u"imp"_s, u"7"_s, u"1.5"_s}) {
        window().find_in_tables();
        pane().set_folder(folder);
        find(text);
        QStringList window_lines;
        const LocationsList &list = *pane().results;
        for (int f = 0; f < list.topLevelItemCount(); ++f) {
            const QTreeWidgetItem *file = list.topLevelItem(f);
            // Groups that stand for no table, such as the files not searched, carry no path and
            // are skipped. Within a table's group, an entry without a column is no match and is
            // skipped too.
            for (int p = 0; p < file->childCount() && file->data(0, LocationsList::PathRole).isValid(); ++p) {
                const QTreeWidgetItem *place = file->child(p);
                if (!place->data(0, LocationsList::ColumnRole).isValid())
                    continue;
                // Built in the form the companion prints, path:row:column:text, so that the two
                // can be compared as plain lines.
                window_lines.append(u"%1:%2:%3:%4"_s.arg(file->data(0, LocationsList::PathRole).toString(),
                                                         place->text(0), place->text(1), place->text(2)));
            }
        }
        const Run run = run_cli({u"find"_s, text, folder});
        QCOMPARE(run.exit_code, 2); // broken.txt cannot be read
        // The output ends with a line break, which would otherwise leave an empty last line. The
        // unreadable file must not appear here, as these lines have to equal the window's matches
        // alone.
        QStringList cli_lines = QString::fromUtf8(run.out).split(u'\n', Qt::SkipEmptyParts);
        // Both sides are sorted, so only the matches are compared and not the order of the files.
        std::sort(window_lines.begin(), window_lines.end());
        std::sort(cli_lines.begin(), cli_lines.end());
        // Two empty lists would be equal as well, so each of the texts has to be found at least
        // once.
        QVERIFY(!window_lines.isEmpty());
        QCOMPARE(window_lines, cli_lines);
    }

    // Check: the Problems pane over the same tables, opened in the window.
    const QStringList files = {dir.file(u"mod/monsters.txt"_s), dir.file(u"mod/sub/items.txt"_s)};
    window().open_paths(files);
    window().show_problems();
    auto *problems = window().findChild<ProblemsPane *>();
    QTest::mouseClick(problems->check_all_button, Qt::LeftButton);
    QStringList window_lines;
    const LocationsList &list = *problems->results;
    for (int f = 0; f < list.topLevelItemCount(); ++f) {
        const QTreeWidgetItem *file = list.topLevelItem(f);
        // Both sides are reduced to the bare file name, so a difference in how the folder is
        // written does not matter.
        const QString name = QFileInfo(file->data(0, LocationsList::PathRole).toString()).fileName();
        for (int p = 0; p < file->childCount(); ++p) {
            const QTreeWidgetItem *place = file->child(p);
            // A problem has a space after its last colon, unlike a line of the search above.
            window_lines.append(u"%1:%2:%3: %4"_s.arg(name, place->text(0), place->text(1), place->text(2)));
        }
    }
    const Run run = run_cli({u"check"_s, files[0], files[1]});
    // Problems found give 1, while a file that could not be read gave 2 above.
    QCOMPARE(run.exit_code, 1);
    QStringList cli_lines;
    // The line is cut at its first colon and only the path before it is shortened:
    // "mod/monsters.txt:2:element: reason" becomes "monsters.txt:2:element: reason". The later
    // colons are kept, including those within the reason.
    for (const QString &line : QString::fromUtf8(run.out).split(u'\n', Qt::SkipEmptyParts))
        cli_lines.append(QFileInfo(line.section(u':', 0, 0)).fileName() + u':' + line.section(u':', 1));
    // The tables hold an unlisted element, a repeated name, a repeated code and a text with a
    // snowman. The lower bound keeps two nearly empty lists from passing as agreement.
    QVERIFY(window_lines.size() >= 3);
    QCOMPARE(window_lines, cli_lines);
}

QTEST_MAIN(TestWorkAcrossTables)
#include "tst_work_across_tables.moc"
