// The drop-down editor of columns with a value list: what it offers and shows, what it stores and
// records, its name, and how the window gives it to columns by name.

#include "custom_widgets/clean_table_view.h"
#include "custom_widgets/combo_box_delegate.h"
#include "table_model.h"

#include "window_fixture.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// Columns: 0 Name (empty list), 1 Id (no list), 2 Act (three values), 3 Mixed (entries not texts).
const QByteArray levels_table = "Name\tId\tAct\tMixed\n"
                                "a\t0\t1\tx\n"
                                "b\t1\t9\tx\n"
                                "c\t2\t2\tx\n"
                                "d\t3\t0\tx\n"
                                "e\t4\t1\tx\n"
                                "f\t5\t2\tx\n";
// Keys are in another order than the columns, so a list can reach its column only by name. The
// value of "Id" is a text and not an array, which must leave that column with its plain editor,
// while the empty array of "Name" still gives a drop-down.
const QByteArray levels_spec =
    R"({"Act": ["0", "1", "2"], "Name": [], "Mixed": [1, "x", null, ["a", {"b": 2.5}]], "Id": "a description"})";

QStringList combo_items(const QComboBox *combo)
{
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items.append(combo->itemText(i));
    return items;
}

} // namespace

// The tests share one path: open_levels() puts the spec and the table in place and opens the
// window, open_editor() starts the edit as a user would, and the test then types into the combo
// box and reads the grid, the data frame or the undo stack. QtTest runs init() and cleanup()
// around every data row, so an edit made in one row has to be gone before the next.
class TestValueListEditor : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void drop_down_data();
    void drop_down();
    void committing_data();
    void committing();
    void value_lands_in_its_cell_after_return();
    void typing_picks_the_first_item_starting_with_it_data();
    void typing_picks_the_first_item_starting_with_it();
    void editor_name_and_debug_line();
    void delegates_follow_column_names();
    void no_lists_for_another_base_name();

private:
    /** Opens Levels.txt with its value lists, the window made after the specs are in place. */
    CleanTableView *open_levels();
    /** Opens the editor on (row, col) with F2; the combo box, or none when another editor opened. */
    QComboBox *open_editor(CleanTableView *view, int row, int col);

    // One fixture object serves the whole run; enter() and leave() bracket each test, so what a
    // test sets up has to be undone in leave().
    WindowFixture fixture_;
};

void TestValueListEditor::init()
{
    fail_on_qt_warnings();
    fixture_.enter();
}

void TestValueListEditor::cleanup()
{
    fixture_.leave();
}

CleanTableView *TestValueListEditor::open_levels()
{
    QDir(fixture_.dir->path()).mkdir(u"specs"_s);
    // The base name has to equal that of Levels.txt, case included, or the columns get no lists.
    fixture_.dir->write(u"specs/Levels.json"_s, levels_spec);
    fixture_.make_window();
    return fixture_.open_table_for_editing(u"Levels.txt"_s, levels_table);
}

QComboBox *TestValueListEditor::open_editor(CleanTableView *view, int row, int col)
{
    view->setCurrentIndex(view->model()->index(row, col));
    QTest::keyClick(view, Qt::Key_F2);
    // The focus may sit on the combo box itself or on the line edit inside it, so the focused
    // widget is tried first and its parent second.
    QWidget *focus = QApplication::focusWidget();
    auto *combo = qobject_cast<QComboBox *>(focus);
    if (!combo && focus)
        combo = qobject_cast<QComboBox *>(focus->parentWidget());
    // A combo box counts only while the view is in its editing state, so one that has the focus
    // for another reason is not taken for the cell's editor.
    return view->is_editing() ? combo : nullptr;
}

void TestValueListEditor::drop_down_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("col");
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<QString>("shown");

    const QStringList act{u"0"_s, u"1"_s, u"2"_s};
    QTest::newRow("listed text") << 0 << 2 << act << u"1"_s;
    // The cell's "9" is none of the three items, and opening the editor must show it unchanged
    // instead of falling back to a listed value.
    QTest::newRow("text not in the list") << 1 << 2 << act << u"9"_s;
    QTest::newRow("empty list") << 2 << 0 << QStringList() << u"c"_s;
    // Entries that are not texts are offered as their compact JSON: 1 as "1", null as "null", and
    // the nested array without the spaces it has in the spec.
    QTest::newRow("entries that are not texts")
        << 0 << 3 << QStringList{u"1"_s, u"x"_s, u"null"_s, uR"(["a",{"b":2.5}])"_s} << u"x"_s;
}

void TestValueListEditor::drop_down()
{
    QFETCH(int, row);
    QFETCH(int, col);
    QFETCH(QStringList, items);
    QFETCH(QString, shown);

    CleanTableView *view = open_levels();
    QVERIFY(view);
    QComboBox *combo = open_editor(view, row, col);
    QVERIFY(combo);
    QVERIFY(combo->isEditable());
    QCOMPARE(combo_items(combo), items);
    QCOMPARE(combo->currentText(), shown);
    // Both rectangles are in the viewport's coordinates, so being equal means that the editor
    // covers its cell exactly.
    QCOMPARE(combo->geometry(), view->visualRect(view->model()->index(row, col)));
}

void TestValueListEditor::committing_data()
{
    QTest::addColumn<QString>("choice"); // "pick:{index}" or "type:{text}"
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("entries");

    QTest::newRow("typed text not in the list") << u"type:7"_s << u"7"_s << 1;
    // The number is an index into the items; index 2 happens to hold the text "2".
    QTest::newRow("another entry") << u"pick:2"_s << u"2"_s << 1;
    // Index 1 holds "1", which the cell already contains, so committing it must leave the undo
    // stack empty.
    QTest::newRow("the current text") << u"pick:1"_s << u"1"_s << 0;
}

// Cell (0, 2) holds "1".
void TestValueListEditor::committing()
{
    QFETCH(QString, choice);
    QFETCH(QString, stored);
    QFETCH(int, entries);

    CleanTableView *view = open_levels();
    QVERIFY(view);
    QComboBox *combo = open_editor(view, 0, 2);
    QVERIFY(combo);
    // Everything after the first colon: "type:7" gives "7" and "pick:2" gives "2".
    const QString argument = choice.section(u':', 1);
    if (choice.startsWith(u"pick"_s)) {
        // This changes only what the combo box shows; the Tab below commits it to the cell.
        combo->setCurrentIndex(argument.toInt());
    } else {
        // Typed keys replace the selection. Without it "7" would join the "1" already there.
        combo->lineEdit()->selectAll();
        QTest::keyClicks(combo->lineEdit(), argument);
    }
    QTest::keyClick(combo->lineEdit(), Qt::Key_Tab);
    // Work that the key press left in the event queue has to be done before the results are read.
    QCoreApplication::processEvents();

    EditorWindow &w = *fixture_.window;
    QVERIFY(!view->is_editing());
    // The grid and the data frame behind it are both read, since a commit must reach the two of
    // them.
    QCOMPARE(w.grid_text(0, 2), stored);
    QCOMPARE(cell_text(w.data_frame->cell(0, 2)), stored);
    QCOMPARE(w.undo_stack().undo_stack.size(), entries);
    if (entries)
        QCOMPARE(w.undo_stack().undo_stack.first(), (UndoCommand{0, 2, u"1"_s, stored}));
}

void TestValueListEditor::value_lands_in_its_cell_after_return()
{
    CleanTableView *view = open_levels();
    QVERIFY(view);
    QComboBox *combo = open_editor(view, 4, 2);
    QVERIFY(combo);
    combo->lineEdit()->selectAll();
    QTest::keyClicks(combo->lineEdit(), u"typed"_s);
    QTest::keyClick(combo->lineEdit(), Qt::Key_Return);
    QCoreApplication::processEvents();

    EditorWindow &w = *fixture_.window;
    QCOMPARE(w.grid_text(4, 2), u"typed"_s);
    QCOMPARE(w.grid_text(5, 2), u"2"_s);
    // Return moves the current cell down from row 4 to row 5. The text must go to the row that was
    // edited, and the "2" of the row moved to must survive.
    QCOMPARE(view->currentIndex(), view->model()->index(5, 2));
    QCOMPARE(w.undo_stack().undo_stack.size(), 1);
}

void TestValueListEditor::typing_picks_the_first_item_starting_with_it_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");
    // The items are ice, fire, frost in that order: "f" fits two of them and takes the earlier,
    // "fr" passes over fire, and "I" finds ice although the case differs.
    QTest::newRow("one letter") << u"f"_s << u"fire"_s;
    QTest::newRow("two letters") << u"fr"_s << u"frost"_s;
    QTest::newRow("another case") << u"I"_s << u"ice"_s;
    QTest::newRow("no item starts with it") << u"zz"_s << u"zz"_s;
}

void TestValueListEditor::typing_picks_the_first_item_starting_with_it()
{
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    QDir(fixture_.dir->path()).mkdir(u"specs"_s);
    fixture_.dir->write(u"specs/Levels.json"_s, R"({"Kind": ["ice", "fire", "frost"]})");
    fixture_.make_window();
    CleanTableView *view = fixture_.open_table_for_editing(u"Levels.txt"_s, "Name\tKind\na\tice\nb\tice\n");
    QVERIFY(view);
    view->setCurrentIndex(view->model()->index(0, 1));
    // Typed on the cell, not in an editor: the key opens the drop-down with itself as the text.
    QTest::keyClicks(view, typed.left(1));
    QVERIFY(view->is_editing());
    QWidget *focus = QApplication::focusWidget();
    QVERIFY(focus);
    // For a single letter mid(1) is empty, so nothing more is typed and Return alone follows.
    QTest::keyClicks(focus, typed.mid(1));
    QTest::keyClick(focus, Qt::Key_Return);
    QCoreApplication::processEvents();
    QCOMPARE(fixture_.window->grid_text(0, 1).value_or(u"<none>"_s), stored);
}

void TestValueListEditor::editor_name_and_debug_line()
{
    CleanTableView *view = open_levels();
    QVERIFY(view);
    ConfigManager().set_setting(u"debug_mode_enabled"_s, true);
    // Capturing starts before the editor opens, because the line is written while it is being
    // created and has to be the first one caught.
    CapturedLines captured;
    QComboBox *combo = open_editor(view, 4, 2);
    QVERIFY(combo);
    const QString name = u"ComboEditor_"_s + view->_view_id + u"_r4_c2"_s;
    QCOMPARE(combo->objectName(), name);
    QCOMPARE(combo->parentWidget(), view->viewport());
    QVERIFY(combo->property("_vork_index").isValid());
    const QString line =
        u"[DEBUG] createEditor -> %1 for view %2 (parent widget=QWidget); parent_chain="_s.arg(
            name, view->objectName());
    // Only the start is compared, as the parent chain after it is not spelled out here. value(0)
    // gives an empty text when nothing was captured, so that case fails the check instead of
    // reading past the end.
    QVERIFY2(captured.lines().value(0).startsWith(line), qPrintable(captured.lines().join(u'\n')));
}

void TestValueListEditor::delegates_follow_column_names()
{
    CleanTableView *view = open_levels();
    QVERIFY(view);
    auto delegate_items = [view](int col) {
        auto *delegate = qobject_cast<ComboBoxDelegate *>(view->itemDelegateForColumn(col));
        // An empty list joins to an empty text, which keeps it apart from "none", a column without
        // this delegate.
        return delegate ? delegate->items.join(u'|') : u"none"_s;
    };
    const QStringList before{u""_s, u"none"_s, u"0|1|2"_s, uR"(1|x|null|["a",{"b":2.5}])"_s};
    for (int col = 0; col < 4; ++col)
        QCOMPARE(delegate_items(col), before[col]);

    auto *model = qobject_cast<TableModel *>(view->model());
    // The columns become Name, Act2, Id, Act, Mixed. Act2 must not get the list of Act, and column
    // 2, which had that list before, must lose it to column 3.
    QVERIFY(model->insert_named_column(1, u"Act2"_s));
    fixture_.window->_apply_value_list_delegates();
    QCOMPARE(delegate_items(1), u"none"_s);
    QCOMPARE(delegate_items(2), u"none"_s);
    QCOMPARE(delegate_items(3), u"0|1|2"_s);
    // Id, Act and Mixed remain. The delegates are not applied again by hand here, so they have to
    // follow the removal by themselves, and column 3, now past the end, must not keep its old
    // list.
    QVERIFY(model->removeColumns(0, 2));
    QCOMPARE(delegate_items(0), u"none"_s);
    QCOMPARE(delegate_items(1), u"0|1|2"_s);
    QCOMPARE(delegate_items(3), u"none"_s);
}

// Lists are found by the table file's exact base name only.
void TestValueListEditor::no_lists_for_another_base_name()
{
    QDir(fixture_.dir->path()).mkdir(u"specs"_s);
    fixture_.dir->write(u"specs/Levels.json"_s, levels_spec);
    fixture_.make_window();
    // Only the case of the first letter differs from Levels.json. A file system that ignores case
    // would still find that file, so the names themselves have to be compared.
    CleanTableView *view = fixture_.open_table_for_editing(u"levels.txt"_s, levels_table);
    QVERIFY(view);
    for (int col = 0; col < 4; ++col)
        QVERIFY(!qobject_cast<ComboBoxDelegate *>(view->itemDelegateForColumn(col)));
}

QTEST_MAIN(TestValueListEditor)
#include "tst_value_list_editor.moc"
