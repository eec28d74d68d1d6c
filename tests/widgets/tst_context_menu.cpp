// The grid's context menu in the window: which entries are enabled where, the questions its entries
// ask, the requests they raise and that each reaches its window operation once.

#include "custom_widgets/overlay_table_view.h"
#include "json_text.h"
#include "window_fixture.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

// These entries act on the cell under the pointer, so they are expected to be enabled together
// whenever the menu is built for a valid index. The texts carry the "&" marks and the "…"
// character, because the lookup is made with the full menu text; a renamed entry or moved mnemonic
// has to be changed here too.
const QStringList kCellEntries = {
    u"Select Ro&w"_s,           u"Select &Column"_s,         u"Insert Row &Above"_s,
    u"Insert Row &Below"_s,     u"Insert &Rows Above…"_s,    u"Insert R&ows Below…"_s,
    u"&Delete Row"_s,           u"Insert Column &Left"_s,    u"Insert Column &Right"_s,
    u"Insert C&olumns Left…"_s, u"Insert Co&lumns Right…"_s, u"Delete &Column"_s};
// Enabled by the selection alone, wherever the pointer is. Paste is left out because it depends on
// the clipboard and has its own test.
const QStringList kSelectionEntries = {u"&Copy"_s, u"Cu&t"_s, u"&Clear Contents"_s};
// Enabled only if the selection is not empty and each selected cell holds a number. "Conditional…"
// does not belong here: it stays enabled without a selection, since it asks for its columns
// itself.
const QStringList kMathEntries = {u"Multiply"_s, u"Divide"_s,         u"Add"_s,
                                  u"Subtract"_s, u"Increment by 1"_s, u"Decrement by 1"_s};

/** Level, Name, Hp, Mixed: numbers in Level and Hp, words in Name, a word and an empty cell in Mixed. */
const QByteArray kTable = "Level\tName\tHp\tMixed\n3\tfoo\t4.5\tword\n7\tbar\t-2e3\t\n9\tbaz\t1_000\t5\n";

} // namespace

// Drives the menu without showing it, except in the right-click test. Each test opens kTable in a
// new window, builds a menu for a cell and triggers an entry by its text. Questions take their
// answers from queues in the fixture's prompter, which also records what was asked, so answers
// have to be queued before the trigger. The prompt tests cut the grid off from the window and
// record its signals; the other tests leave the wiring in place and look at the data, selection,
// clipboard or settings.
class TestContextMenu : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before each test function and, for those with a data function, before
    // each data row, so no row sees the window or clipboard of the one before.
    void init();
    void cleanup();

    // Qt Test pairs a slot with the one named the same plus "_data": that one fills the table
    // first, then the test runs once per row. Renaming one of the two breaks the pair.
    void entries_enabled_data();
    void entries_enabled();
    void paste_needs_text_on_the_clipboard();
    void count_prompts_data();
    void count_prompts();
    void conditional_prompts_data();
    void conditional_prompts();
    void conditional_debug_line();
    void colour_submenus();
    void requests_reach_the_window_once();
    void right_click_in_the_grid_and_in_the_pane();

private:
    // Has to run before menu_at(), which uses the window made here. Tests that need settings write
    // them before this call.
    CleanTableView *open();
    // The caller owns the menu, and with it the actions found inside. In a chained call the
    // temporary menu lives until the end of the whole statement, which is long enough for
    // trigger() or isEnabled().
    std::unique_ptr<QMenu> menu_at(int row, int col);

    // Held by pointer so that init() can build a new fixture and cleanup() can destroy it between
    // rows.
    std::unique_ptr<WindowFixture> fixture_;
};

void TestContextMenu::init()
{
    fail_on_qt_warnings();
    fixture_ = std::make_unique<WindowFixture>();
    fixture_->enter();
    // The clipboard belongs to the whole process, not to the fixture; text left by an earlier test
    // would enable Paste.
    QApplication::clipboard()->clear();
}

// Also runs after a failed check, so the window of a failed row is gone before the next one
// starts.
void TestContextMenu::cleanup()
{
    fixture_.reset();
}

CleanTableView *TestContextMenu::open()
{
    fixture_->make_window();
    return fixture_->open_table(u"t.txt"_s, kTable);
}

// A negative row stands for a click outside the cells: the menu is then built for an invalid
// index. The column is not looked at in that case.
std::unique_ptr<QMenu> TestContextMenu::menu_at(int row, int col)
{
    CleanTableView *view = fixture_->window->tableView;
    return view->_build_context_menu(row < 0 ? QModelIndex() : view->model()->index(row, col));
}

void TestContextMenu::entries_enabled_data()
{
    // A QPoint here is a cell, with x as the row and y as the column: {1, 2} is row 1 of Hp, which
    // holds -2e3. The same order is used for the pointer and by select_cells().
    QTest::addColumn<QList<QPoint>>("selected");
    QTest::addColumn<QPoint>("pointer"); // (-1, -1): no cell under the pointer
    QTest::addColumn<bool>("math");

    QTest::newRow("single number cell") << QList<QPoint>{{0, 0}} << QPoint(0, 0) << true;
    // Exponents and digit groups count as numbers: the selected cells hold 3, 4.5, -2e3 and 1_000,
    // and the math entries must stay enabled.
    QTest::newRow("block of numbers 3, 4.5, -2e3, 1_000")
        << QList<QPoint>{{0, 0}, {0, 2}, {1, 2}, {2, 2}} << QPoint(1, 2) << true;
    // One cell that is no number is enough to disable math, even with the pointer on a number: row
    // 0 holds 3 in Level but "foo" in Name.
    QTest::newRow("a word in the selection") << QList<QPoint>{{0, 0}, {0, 1}} << QPoint(0, 0) << false;
    QTest::newRow("an empty cell in the selection") << QList<QPoint>{{0, 0}, {1, 3}} << QPoint(0, 0) << false;
    QTest::newRow("whole number columns")
        << QList<QPoint>{{0, 0}, {1, 0}, {2, 0}, {0, 2}, {1, 2}, {2, 2}} << QPoint(2, 2) << true;
    // Keeps the two conditions apart: with no cell under the pointer the row and column entries
    // are off, while the selected 3 keeps Copy and the math entries on.
    QTest::newRow("below the last row, cells selected") << QList<QPoint>{{0, 0}} << QPoint(-1, -1) << true;
    // The reverse case: the pointer is on a cell, so the row and column entries are on, but Copy,
    // Cut, Clear and math have nothing to act on.
    QTest::newRow("no selection") << QList<QPoint>{} << QPoint(1, 1) << false;
}

void TestContextMenu::entries_enabled()
{
    QFETCH(QList<QPoint>, selected);
    QFETCH(QPoint, pointer);
    QFETCH(bool, math);
    QVERIFY(open());
    // Whatever opening the table may have selected is dropped, so that the row without a selection
    // really starts with none.
    fixture_->window->tableView->selectionModel()->clear();
    if (!selected.isEmpty())
        fixture_->select_cells(selected);
    const std::unique_ptr<QMenu> menu = menu_at(pointer.x(), pointer.y());

    // The row alone decides, as in menu_at(): the pointer (-1, -1) means no cell.
    const bool cell = pointer.x() >= 0;
    for (const QString &text : kCellEntries) {
        // The pointer is checked before use, so a missing entry fails with its text instead of
        // crashing the run. An entry that does not apply must still be present, only disabled.
        QAction *action = find_menu_action(menu.get(), text);
        QVERIFY2(action, qPrintable(text));
        QVERIFY2(action->isEnabled() == cell, qPrintable(text));
    }
    for (const QString &text : kSelectionEntries)
        QVERIFY2(find_menu_action(menu.get(), text)->isEnabled() == !selected.isEmpty(), qPrintable(text));
    for (const QString &text : kMathEntries)
        QVERIFY2(find_menu_action(menu.get(), text)->isEnabled() == math, qPrintable(text));
    // Expected in each data row, thus also without a cell under the pointer and without a
    // selection.
    QVERIFY(find_menu_action(menu.get(), u"Conditional…"_s)->isEnabled());
    QVERIFY(find_menu_action(menu.get(), u"Select &All"_s)->isEnabled());
    // The menu has to show the shortcuts as well. Copy is compared with the platform's standard
    // key, Select Row with a fixed combination.
    QCOMPARE(find_menu_action(menu.get(), u"&Copy"_s)->shortcut(), QKeySequence(QKeySequence::Copy));
    QCOMPARE(find_menu_action(menu.get(), u"Select Ro&w"_s)->shortcut(), QKeySequence(u"Ctrl+Shift+R"_s));
}

// Walks the clipboard through three states: empty, an image without text, and text. The menu is
// built again for each check, because the clipboard changes in between.
void TestContextMenu::paste_needs_text_on_the_clipboard()
{
    QVERIFY(open());
    fixture_->set_current(0, 0);
    QVERIFY(!find_menu_action(menu_at(0, 0).get(), u"&Paste"_s)->isEnabled());
    // An image makes the clipboard non-empty without giving it text, so a check for mere content
    // would wrongly enable Paste here.
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    QApplication::clipboard()->setImage(image);
    QVERIFY(!find_menu_action(menu_at(0, 0).get(), u"&Paste"_s)->isEnabled());
    QApplication::clipboard()->setText(u"x"_s);
    QVERIFY(find_menu_action(menu_at(0, 0).get(), u"&Paste"_s)->isEnabled());
}

void TestContextMenu::count_prompts_data()
{
    QTest::addColumn<QString>("entry");
    // The answer to the number dialog; an empty optional stands for Cancel.
    QTest::addColumn<std::optional<int>>("answer");
    // The form in which the prompter sums up a dialog: its kind, then the title and the label with
    // a bar between them.
    QTest::addColumn<QString>("question");
    QTest::addColumn<int>("initial");
    // The one signal expected, with its argument, or an empty string if none may be raised.
    QTest::addColumn<QString>("signal");

    QTest::newRow("rows above") << u"Insert &Rows Above…"_s << std::optional<int>(5)
                                << u"ask_int: Insert Rows | Number of rows:"_s << 5
                                << u"insert_rows_above_requested(5)"_s;
    // The answer 3 differs from the offered 5, so the signal must carry what was typed and not the
    // initial value.
    QTest::newRow("rows below") << u"Insert R&ows Below…"_s << std::optional<int>(3)
                                << u"ask_int: Insert Rows | Number of rows:"_s << 5
                                << u"insert_rows_below_requested(3)"_s;
    // The question is still asked and recorded, but nothing may be raised after it.
    QTest::newRow("rows cancelled") << u"Insert &Rows Above…"_s << std::optional<int>()
                                    << u"ask_int: Insert Rows | Number of rows:"_s << 5 << QString();
    QTest::newRow("columns left") << u"Insert C&olumns Left…"_s << std::optional<int>(2)
                                  << u"ask_int: Insert Columns | Number of columns:"_s << 2
                                  << u"insert_columns_left_requested(2)"_s;
    QTest::newRow("columns right") << u"Insert Co&lumns Right…"_s << std::optional<int>(4)
                                   << u"ask_int: Insert Columns | Number of columns:"_s << 2
                                   << u"insert_columns_right_requested(4)"_s;
    QTest::newRow("columns cancelled") << u"Insert Co&lumns Right…"_s << std::optional<int>()
                                       << u"ask_int: Insert Columns | Number of columns:"_s << 2 << QString();
}

void TestContextMenu::count_prompts()
{
    QFETCH(QString, entry);
    QFETCH(std::optional<int>, answer);
    QFETCH(QString, question);
    QFETCH(int, initial);
    QFETCH(QString, signal);
    CleanTableView *view = open();
    QVERIFY(view);
    // Only the grid's signals are watched here: the window's operations are cut off.
    QObject::disconnect(view, nullptr, fixture_->window.get(), nullptr);
    // All four signals write into one list with their name and count, so a wrong signal, a wrong
    // number and a second emission each make the final comparison fail.
    QStringList raised;
    // Connected after the disconnect above and with the test object as receiver, so these
    // connections are not among those removed.
    connect(view, &CleanTableView::insert_rows_above_requested, this,
            [&raised](int n) { raised.append(u"insert_rows_above_requested(%1)"_s.arg(n)); });
    connect(view, &CleanTableView::insert_rows_below_requested, this,
            [&raised](int n) { raised.append(u"insert_rows_below_requested(%1)"_s.arg(n)); });
    connect(view, &CleanTableView::insert_columns_left_requested, this,
            [&raised](int n) { raised.append(u"insert_columns_left_requested(%1)"_s.arg(n)); });
    connect(view, &CleanTableView::insert_columns_right_requested, this,
            [&raised](int n) { raised.append(u"insert_columns_right_requested(%1)"_s.arg(n)); });

    fixture_->set_current(1, 1);
    // The question is asked while trigger() runs, so its answer must already be waiting in the
    // queue.
    fixture_->prompter->ints.enqueue(answer);
    find_menu_action(menu_at(1, 1).get(), entry)->trigger();
    QCOMPARE(fixture_->prompter->summaries(), QStringList{question});
    QCOMPARE(fixture_->prompter->shown.first().initial.toInt(), initial);
    QCOMPARE(raised, signal.isEmpty() ? QStringList() : QStringList{signal});
}

void TestContextMenu::conditional_prompts_data()
{
    // Cells as row and column, as in entries_enabled_data(). Only their columns matter for the
    // request, but an empty list also decides whether the question about selected columns is asked
    // at all.
    QTest::addColumn<QList<QPoint>>("selected");
    QTest::addColumn<QStringList>("texts"); // answers to the text and item questions; "<cancel>" cancels
    // An empty optional cancels the number dialog. In rows for increment and decrement it is not
    // used, as these two operations ask for no number.
    QTest::addColumn<std::optional<double>>("operand");
    QTest::addColumn<bool>("use_selection");
    QTest::addColumn<QStringList>("questions");
    QTest::addColumn<QString>("request"); // "condition|operation|operand|targets", empty: none raised

    // The expected questions in the prompter's summary form. The usual order is condition,
    // operation, number if the operation needs one, and then the target columns.
    const QString condition = u"ask_text: Conditional Math | Condition (e.g., primeevil == 1):"_s;
    const QString operation = u"ask_item: Operation | Choose operation:"_s;
    const QString use_selected = u"ask_yes_no: Target Columns | Apply to currently selected columns?"_s;
    const QString names = u"ask_text: Target Columns | Column names (comma separated):"_s;

    // The cells lie in columns 3 and 1, in that order, yet the targets must come out sorted as
    // 1,3. The blanks around "  level > 5  " are trimmed before the condition is passed on.
    QTest::newRow("selected columns, ascending")
        << QList<QPoint>{{0, 3}, {1, 1}} << QStringList{u"  level > 5  "_s, u"add"_s} << std::optional(2.5)
        << true << QStringList{condition, operation, u"ask_double: Add | Enter value to add:"_s, use_selected}
        << u"level > 5|add|2.5|1,3"_s;
    // Without a selection the yes/no question is skipped and names are asked for at once. "Level,
    // Name" becomes 0,1, with the blank after the comma ignored.
    QTest::newRow("typed names, no operand for increment")
        << QList<QPoint>{} << QStringList{u"Hp > 0"_s, u"increment"_s, u"Level, Name"_s}
        << std::optional<double>() << false << QStringList{condition, operation, names}
        << u"Hp > 0|increment||0,1"_s;
    // Typed names keep their order and repetitions, unlike selected columns: "Name,Level,Name"
    // gives 1,0,1.
    QTest::newRow("No to the selection asks for names")
        << QList<QPoint>{{0, 2}} << QStringList{u"Hp > 0"_s, u"decrement"_s, u"Name,Level,Name"_s}
        << std::optional<double>() << false << QStringList{condition, operation, use_selected, names}
        << u"Hp > 0|decrement||1,0,1"_s;
    // Pieces that are empty or blank are dropped before the lookup: "Level,,Hp, " leaves Level and
    // Hp, which are columns 0 and 2.
    QTest::newRow("empty pieces dropped")
        << QList<QPoint>{} << QStringList{u"x"_s, u"increment"_s, u"Level,,Hp, "_s} << std::optional<double>()
        << false << QStringList{condition, operation, names} << u"x|increment||0,2"_s;
    // Input without a single name is not a cancel: the request is still raised, with an empty
    // target list.
    QTest::newRow("commas alone: no targets")
        << QList<QPoint>{} << QStringList{u"x"_s, u"increment"_s, u",, ,"_s} << std::optional<double>()
        << false << QStringList{condition, operation, names} << u"x|increment||"_s;
    // One unknown name stops the whole request although Name exists. The warning lists only the
    // names that were not found, in typed order; "level" is among them because the column is
    // called "Level".
    QTest::newRow("unknown name, letter case counts")
        << QList<QPoint>{} << QStringList{u"x"_s, u"increment"_s, u"level, Name, nope"_s}
        << std::optional<double>() << false
        << QStringList{condition, operation, names,
                       u"warn: Unknown Columns | Columns not found: level, nope"_s}
        << QString();
    // A condition of blanks only is empty after trimming and ends the dialogue before the
    // operation is asked.
    QTest::newRow("blank condition ends")
        << QList<QPoint>{} << QStringList{u"   "_s} << std::optional<double>() << false
        << QStringList{condition} << QString();
    QTest::newRow("cancelled operation")
        << QList<QPoint>{} << QStringList{u"x"_s, u"<cancel>"_s} << std::optional<double>() << false
        << QStringList{condition, operation} << QString();
    // Cancelling the number ends the dialogue before the target columns are asked.
    QTest::newRow("cancelled operand")
        << QList<QPoint>{} << QStringList{u"x"_s, u"multiply"_s} << std::optional<double>() << false
        << QStringList{condition, operation, u"ask_double: Multiply | Enter value to multiply:"_s}
        << QString();
    // Differs from the row with commas alone: a cancelled dialog raises nothing, whereas an
    // accepted text without names raises a request without targets.
    QTest::newRow("cancelled names") << QList<QPoint>{} << QStringList{u"x"_s, u"increment"_s, u"<cancel>"_s}
                                     << std::optional<double>() << false
                                     << QStringList{condition, operation, names} << QString();
}

void TestContextMenu::conditional_prompts()
{
    QFETCH(QList<QPoint>, selected);
    QFETCH(QStringList, texts);
    QFETCH(std::optional<double>, operand);
    QFETCH(bool, use_selection);
    QFETCH(QStringList, questions);
    QFETCH(QString, request);
    CleanTableView *view = open();
    QVERIFY(view);
    QObject::disconnect(view, nullptr, fixture_->window.get(), nullptr);
    // The selection decides which questions follow, so it has to be exactly the row's own.
    view->selectionModel()->clear();
    if (!selected.isEmpty())
        fixture_->select_cells(selected);
    // The texts serve both the text and the item questions and are used up in the order asked, so
    // a question too many would shift the answers after it.
    for (const QString &text : texts)
        fixture_->prompter->texts.enqueue(text == u"<cancel>"_s ? std::nullopt : std::optional(text));
    // Queued in each row, even where no number or yes/no question is expected; the comparison of
    // the questions shows whether one was asked.
    fixture_->prompter->doubles.enqueue(operand);
    fixture_->prompter->yes_no.enqueue(use_selection);

    QStringList raised;
    connect(
        view, &CleanTableView::conditional_math_requested, this, [&raised](const ConditionalMathRequest &r) {
            QStringList targets;
            for (int column : r.target_columns)
                targets.append(QString::number(column));
            // Flattens the request into one string, for example "level > 5|add|2.5|1,3". A missing
            // operand leaves its place empty, as in "Hp > 0|increment||0,1", so the other parts
            // keep their positions.
            raised.append(QStringList{r.condition, r.operation,
                                      r.operand ? QString::number(*r.operand) : QString(), targets.join(u',')}
                              .join(u'|'));
        });
    find_menu_action(view->_build_context_menu(QModelIndex()).get(), u"Conditional…"_s)->trigger();

    QCOMPARE(fixture_->prompter->summaries(), questions);
    QCOMPARE(raised, request.isEmpty() ? QStringList() : QStringList{request});
    const ShownDialog &first = fixture_->prompter->shown.first();
    QCOMPARE(first.initial.toString(), QString());
    // With a second question that one is always the choice of operation. The row with the blank
    // condition has only one dialog, where index 1 would be out of range.
    if (questions.size() > 1) {
        QCOMPARE(fixture_->prompter->shown.at(1).items,
                 (QStringList{u"multiply"_s, u"divide"_s, u"add"_s, u"subtract"_s, u"increment"_s,
                              u"decrement"_s}));
        QCOMPARE(fixture_->prompter->shown.at(1).initial.toInt(), 0);
    }
    for (const ShownDialog &shown : std::as_const(fixture_->prompter->shown)) {
        if (shown.kind == u"ask_yes_no"_s)
            QCOMPARE(shown.initial.toString(), u"Yes"_s);
        // The title tells this question from the condition, which is also an ask_text but starts
        // empty. The offered names are "Level, Name" even in the row where a cell of Hp is
        // selected.
        if (shown.kind == u"ask_text"_s && shown.title == u"Target Columns"_s)
            QCOMPARE(shown.initial.toString(), u"Level, Name"_s);
        if (shown.kind == u"ask_double"_s) {
            QCOMPARE(shown.initial.toDouble(), 0.0);
            QCOMPARE(shown.items, (QStringList{u"-2147483647"_s, u"2147483647"_s, u"1"_s}));
        }
    }
}

void TestContextMenu::conditional_debug_line()
{
    // Written before the window is made, so that debug mode is already set when it opens.
    fixture_->write_settings(R"({"debug_mode_enabled": true})");
    CleanTableView *view = open();
    QVERIFY(view);
    QObject::disconnect(view, nullptr, fixture_->window.get(), nullptr);
    fixture_->prompter->texts.append({u"Hp > 0"_s, u"multiply"_s, u"Hp"_s});
    fixture_->prompter->doubles.enqueue(1.5);
    // With a selection the yes/no question would come before the names, and no answer to it is
    // queued here.
    view->selectionModel()->clear();
    // Created just before the trigger, so that lines printed while the table was opened do not
    // count in the exact comparison below.
    CapturedLines printed;
    find_menu_action(view->_build_context_menu(QModelIndex()).get(), u"Conditional…"_s)->trigger();
    // Exactly one line, with the keys in this order. The name "Hp" has already become column 2,
    // and the operand is a JSON number, not a string.
    QCOMPARE(printed.lines(), QStringList{u"[DEBUG] Conditional prompt payload: "
                                          R"({"condition":"Hp > 0","operation":"multiply","operand":1.5,)"
                                          R"("target_columns":[2]})"_s});
}

void TestContextMenu::requests_reach_the_window_once()
{
    CleanTableView *view = open();
    QVERIFY(view);
    // A second document's grid, and wiring the first again, must not make an operation run twice.
    QVERIFY(fixture_->open_table(u"other.txt"_s, "a\tb\n1\t2\n"));
    // Opening the first file again has to bring back its existing grid, as the next check
    // confirms, and must not wire that grid a second time.
    fixture_->window->_load_file_path(fixture_->dir->file(u"t.txt"_s));
    QCOMPARE(fixture_->window->tableView, view);
    fixture_->window->connect_context_menu_signals();

    fixture_->set_current(1, 0);
    find_menu_action(menu_at(1, 0).get(), u"Insert Row &Above"_s)->trigger();
    // The table starts with 3 rows. A handler connected twice would give 5 here instead of 4,
    // which is why the exact count is compared after each insertion.
    QCOMPARE(fixture_->window->data_frame->row_count(), 4);
    find_menu_action(menu_at(1, 0).get(), u"Insert Row &Below"_s)->trigger();
    QCOMPARE(fixture_->window->data_frame->row_count(), 5);

    fixture_->select_cells({{0, 0}});
    find_menu_action(menu_at(0, 0).get(), u"&Copy"_s)->trigger();
    // The copied text ends its row with a line break. The paste below must not put that break into
    // the cell.
    QCOMPARE(QApplication::clipboard()->text(), u"3\n"_s);
    fixture_->set_current(0, 1);
    find_menu_action(menu_at(0, 1).get(), u"&Paste"_s)->trigger();
    // An entry reads "row,column:old>new". The two row insertions made earlier do not appear in
    // this list.
    QCOMPARE(fixture_->undo_entries(), QStringList{u"0,1:foo>3"_s});
    find_menu_action(menu_at(0, 1).get(), u"Cu&t"_s)->trigger();
    find_menu_action(menu_at(0, 1).get(), u"&Clear Contents"_s)->trigger();
    // Cut empties the cell and adds the second entry. Clear Contents then finds it already empty
    // and adds none, so there are two entries and not three.
    QCOMPARE(fixture_->undo_entries(), (QStringList{u"0,1:foo>3"_s, u"0,1:3>"_s}));

    find_menu_action(menu_at(0, 1).get(), u"Select &All"_s)->trigger();
    // Five rows after the two insertions, times four columns.
    QCOMPARE(view->selectionModel()->selectedIndexes().size(), 5 * 4);
    find_menu_action(menu_at(2, 3).get(), u"Select &Column"_s)->trigger();
    QCOMPARE(view->selectionModel()->selectedIndexes().size(), 5);
    find_menu_action(menu_at(2, 3).get(), u"Select Ro&w"_s)->trigger();
    // Select Column replaced the full selection, but Select Row adds to the column: 5 cells plus
    // 4, less the shared cell (2, 3), makes 8.
    QCOMPARE(view->selectionModel()->selectedIndexes().size(), 5 + 3);

    // The current cell moves along with its column, so the second column goes right of Level.
    fixture_->set_current(0, 0);
    // Inserting a column asks for its name, so one text is queued before each of the two
    // insertions.
    fixture_->prompter->texts.enqueue(u"Drop"_s);
    find_menu_action(menu_at(0, 0).get(), u"Insert Column &Left"_s)->trigger();
    fixture_->prompter->texts.enqueue(u"Right"_s);
    find_menu_action(menu_at(0, 0).get(), u"Insert Column &Right"_s)->trigger();
    // Both menus were built for cell (0, 0), but the current cell decides the place. "Drop" pushes
    // Level, and the current cell with it, to column 1, so "Right" lands at 2. Going by the
    // pointer would have put it between Drop and Level.
    QCOMPARE(fixture_->window->data_frame->columns(),
             (QStringList{u"Drop"_s, u"Level"_s, u"Right"_s, u"Name"_s, u"Hp"_s, u"Mixed"_s}));

    fixture_->set_current(0, 1);
    // Deleting a column asks for confirmation, and this is the Yes. Run once, it takes the six
    // columns to five.
    fixture_->prompter->yes_no.enqueue(true);
    find_menu_action(menu_at(0, 1).get(), u"Delete &Column"_s)->trigger();
    QCOMPARE(fixture_->window->data_frame->column_count(), 5);
    // Row 4 is the last of five. A second run of the deletion would leave three rows instead of
    // four.
    fixture_->select_cells({{4, 0}});
    find_menu_action(menu_at(4, 0).get(), u"&Delete Row"_s)->trigger();
    QCOMPARE(fixture_->window->data_frame->row_count(), 4);
}

void TestContextMenu::right_click_in_the_grid_and_in_the_pane()
{
    // The pane is wanted from the start, so the setting is written before the window opens.
    fixture_->write_settings(R"({"freeze_first_column_enabled": true})");
    CleanTableView *view = open();
    QVERIFY(view);
    QVERIFY(view->frozen_column_view->isVisible());

    // Right-clicks as the platform delivers them: a press that makes the cell current, then the menu
    // request; the menu is answered by choosing an entry while it is open.
    auto right_click = [](QAbstractItemView *on, const QModelIndex &index, const QString &entry) {
        const QPoint position = on->visualRect(index).center();
        QTest::mousePress(on->viewport(), Qt::RightButton, Qt::NoModifier, position);
        QTest::mouseRelease(on->viewport(), Qt::RightButton, Qt::NoModifier, position);
        bool chosen = false;
        // Scheduled before the request is sent, because sending it does not return while the menu
        // is open. The timer then fires inside the menu's own event loop and can reach the menu as
        // the active popup.
        QTimer::singleShot(0, [&chosen, entry] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (!menu)
                return;
            if (QAction *action = find_menu_action(menu, entry)) {
                chosen = true;
                action->trigger();
            }
            // Closes the menu even if the entry was not found; otherwise its loop would go on and
            // the call below would not return.
            menu->close();
        });
        // The request carries the position twice: within the viewport, to find the cell, and on
        // the screen, to place the menu.
        QContextMenuEvent request(QContextMenuEvent::Mouse, position, on->viewport()->mapToGlobal(position));
        QApplication::sendEvent(on->viewport(), &request);
        return chosen;
    };

    // No cell is set as current by the test itself: the press has to do that, and the insertion
    // then works from row 2.
    QVERIFY(right_click(view, view->model()->index(2, 2), u"Insert Row &Above"_s));
    QCOMPARE(fixture_->window->data_frame->row_count(), 4);
    // The new row takes index 2 and pushes the old one down; it has an empty string for each of
    // the four columns.
    QCOMPARE(fixture_->table_rows().at(2), (QStringList{u""_s, u""_s, u""_s, u""_s}));

    OverlayTableView *pane = view->frozen_column_view;
    // The same click on the frozen pane, which is a view of its own with its own viewport. Its
    // first cell holds 3, so the pane's menu must copy from the same table.
    QVERIFY(right_click(pane, pane->model()->index(0, 0), u"&Copy"_s));
    QCOMPARE(QApplication::clipboard()->text(), u"3\n"_s);
}

void TestContextMenu::colour_submenus()
{
    // One colour that is also a default, written in lower case, and one that is not.
    fixture_->write_settings(R"({"custom_column_color_palette": ["#ffcdd2", "#123456"]})");
    QVERIFY(open());
    // Reads config.json from disk at each call, so the checks see what was really saved and not a
    // value held by the window.
    auto settings = [this] {
        const std::optional<ordered_json> document = read_json_file(fixture_->dir->file(u"config.json"_s));
        return document ? (*document)["settings"] : ordered_json();
    };

    // The custom colours first, then the defaults without the one the palette already holds.
    std::unique_ptr<QMenu> menu = menu_at(0, 1);
    QAction *column_colour = find_menu_action(menu.get(), u"Column Color"_s);
    QVERIFY(column_colour && column_colour->menu());
    QStringList entries;
    for (QAction *action : column_colour->menu()->actions())
        entries.append(action->isSeparator() ? u"|"_s : action->text());
    QCOMPARE(entries.mid(0, 3), (QStringList{u"#ffcdd2"_s, u"#123456"_s, u"#F8BBD0"_s}));
    // The default #FFCDD2 is recognised as the palette's #ffcdd2 despite the letter case, and is
    // not offered twice.
    QVERIFY(!entries.contains(u"#FFCDD2"_s));
    QCOMPARE(entries.mid(entries.indexOf(u"|"_s)),
             (QStringList{u"|"_s, u"Custom color…"_s, u"Clear color"_s}));

    // A custom background colour goes to the front of the palette and colours the column.
    fixture_->prompter->colors.enqueue(QColor(u"#ABCDEF"_s));
    // The search starts at the top menu but finds an entry of the submenu. Column Color and Text
    // Color therefore need different texts for their custom entries.
    find_menu_action(menu.get(), u"Custom color…"_s)->trigger();
    QCOMPARE(fixture_->prompter->summaries().last(), u"ask_color: Choose Column Color | "_s);
    QCOMPARE(fixture_->prompter->shown.last().initial.toString(), u"#ffffff"_s);
    QCOMPARE(settings()["custom_column_color_palette"],
             ordered_json::parse(R"(["#abcdef", "#ffcdd2", "#123456"])"));
    // The override is stored under the column's name in lower case, "name" for Name, and the
    // colour is saved in lower case as well.
    QCOMPARE(settings()["column_color_overrides"]["name"]["bg"], ordered_json("#abcdef"));

    // A custom text colour leaves the palette as it is; a cancelled dialog changes nothing.
    menu = menu_at(0, 1);
    fixture_->prompter->colors.enqueue(QColor(u"#010203"_s));
    find_menu_action(menu.get(), u"Custom text color…"_s)->trigger();
    QCOMPARE(fixture_->prompter->summaries().last(), u"ask_color: Choose Text Color | "_s);
    QCOMPARE(fixture_->prompter->shown.last().initial.toString(), u"#000000"_s);
    // An empty optional is a cancelled colour dialog. The comparisons that follow show that
    // neither the palette nor the saved background changed.
    fixture_->prompter->colors.enqueue(std::nullopt);
    find_menu_action(menu.get(), u"Custom color…"_s)->trigger();
    QCOMPARE(settings()["custom_column_color_palette"],
             ordered_json::parse(R"(["#abcdef", "#ffcdd2", "#123456"])"));
    // Background and text colour share one object per column, so setting "fg" must keep the "bg"
    // saved before.
    QCOMPARE(settings()["column_color_overrides"]["name"],
             ordered_json::parse(R"({"bg": "#abcdef", "fg": "#010203"})"));

    // Below the last row there is no column to colour.
    menu = menu_at(-1, -1);
    // Unlike the row and column entries, which are only disabled there, the colour submenus are
    // missing from the menu altogether.
    QVERIFY(!find_menu_action(menu.get(), u"Column Color"_s));
    QVERIFY(!find_menu_action(menu.get(), u"Text Color"_s));
}

// Supplies main(). As the test class is declared in this source file, moc's output for it has to
// be included below.
QTEST_MAIN(TestContextMenu)
#include "tst_context_menu.moc"
