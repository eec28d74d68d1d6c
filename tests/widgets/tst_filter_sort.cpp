// Filtered and sorted views in the window: the rows shown are those the core's view gives, every
// operation acts on the cells the user sees and lands on their rows in the file, and saving keeps the
// file's order.

#include "row_view.h"
#include "search_replace_dialog.h"
#include "window_fixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>

using namespace Qt::StringLiterals;

namespace {

// lvl > 4 shows every row but the third; sorted by lvl descending the grid shows file rows 3, 1, 4, 0.
const QByteArray kTable = "id\tlvl\ttype\n"
                          "1\t5\tfire\n"
                          "2\t12\tice\n"
                          "3\t3\tice\n"
                          "4\t15\tearth\n"
                          "5\t8\tice\n";

// Numbers, texts and empty cells in one column, ties for the stable order, and a column of texts.
const QByteArray kMixed = "name\tdmg\ttype\n"
                          "a\t10\tfire\n"
                          "b\t\tice\n"
                          "c\t3.5\tfire\n"
                          "d\tx\tfire\n"
                          "e\t10\tice\n"
                          "f\t-2\tearth\n"
                          "g\t\tfire\n";

// The tables are opened with LF line ends, but a save is expected to write CRLF, so the expected
// bytes are built here with CRLF after the header and after each row. The header is fixed, so this
// fits tests that open kTable and leave its column names alone.
QByteArray saved_table(const QList<QByteArray> &rows)
{
    QByteArray bytes = "id\tlvl\ttype\r\n";
    for (const QByteArray &row : rows)
        bytes += row + "\r\n";
    return bytes;
}

} // namespace

// Qt Test runs each private slot as a test, apart from init and cleanup and the slots ending in
// _data, which fill the table for the test of the same name. The helpers are declared under plain
// private so that they are not run as tests.
class TestFilterSort : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls init before and cleanup after each data row, not just once per test function,
    // so no row inherits the undo entries, view or file of the one before it.
    void init();
    void cleanup();

    void shown_rows_are_the_views_data();
    void shown_rows_are_the_views();
    void invalid_filter_leaves_the_view();
    void status_and_filter_bar_data();
    void status_and_filter_bar();
    void operations_land_on_file_rows_data();
    void operations_land_on_file_rows();
    void edited_row_stays_until_filtered_again();
    void undo_after_the_view_changed();
    void filter_names_a_hidden_column();

private:
    /** Opens `table`, then filters by `filter` (when not empty) and sorts by `sort` (when not empty). */
    void open_view(const QByteArray &table, const QString &filter, const QList<SortKey> &sort);
    void filter(const QString &condition);
    /** The file row each grid row shows, in grid order. */
    QList<int> shown_file_rows() const;
    /** The row numbers the row header shows, in grid order. */
    QList<int> header_numbers() const;
    QByteArray save();

    // Owned here and rebuilt for each data row. It is null between cleanup and the next init, so
    // the helpers may be called only from within a running test.
    std::unique_ptr<WindowFixture> fixture_;
};

void TestFilterSort::init()
{
    // Set up before the fixture exists, so that warnings raised while the window is being built
    // count as failures too.
    fail_on_qt_warnings();
    fixture_ = std::make_unique<WindowFixture>();
    fixture_->enter();
    fixture_->make_window();
}

void TestFilterSort::cleanup()
{
    fixture_.reset();
}

void TestFilterSort::filter(const QString &condition)
{
    // The answer has to be queued first: filter_rows asks the prompter for the condition while it
    // runs, and takes this text as the user's input.
    fixture_->prompter->texts.enqueue(condition);
    fixture_->window->filter_rows();
}

void TestFilterSort::open_view(const QByteArray &table, const QString &condition, const QList<SortKey> &sort)
{
    // QVERIFY returns from this helper alone, so after a failed open the calling test still goes
    // on; the failure itself is already recorded.
    QVERIFY(fixture_->open_table_for_editing(u"t.txt"_s, table));
    // Filtering comes before sorting, as a user would do it, so a sort here also has to keep the
    // filter that is already in place.
    if (!condition.isEmpty())
        filter(condition);
    for (const SortKey &key : sort) {
        // Sorting works on the column of the current cell, hence the move before each sort. The
        // column must be held as an index, since std::get throws for any other alternative. Grid
        // row 0 must exist, so a sort cannot be combined with a filter that matches nothing.
        fixture_->set_current(0, int(std::get<qsizetype>(key.column)));
        if (key.descending)
            fixture_->window->sort_descending();
        else
            fixture_->window->sort_ascending();
    }
}

QList<int> TestFilterSort::shown_file_rows() const
{
    QList<int> rows;
    const TableModel *model = fixture_->window->grid_model();
    // Maps each grid row through the window's own file_row(), the same translation that the edits
    // depend on, instead of comparing cell texts, which could not tell equal rows apart.
    for (int row = 0; row < model->rowCount(); ++row)
        rows.append(fixture_->window->file_row(row).index);
    return rows;
}

QList<int> TestFilterSort::header_numbers() const
{
    QList<int> numbers;
    const TableModel *model = fixture_->window->grid_model();
    // The header counts file rows from one: with file rows 3, 1, 4, 0 shown it reads 4, 2, 5, 1.
    for (int row = 0; row < model->rowCount(); ++row)
        numbers.append(model->headerData(row, Qt::Vertical).toInt());
    return numbers;
}

QByteArray TestFilterSort::save()
{
    // Reads the bytes back from disk, so the comparison covers line ends and row order as written.
    // The name has to match the one open_view opens.
    fixture_->window->save_file();
    return read_bytes(fixture_->dir->file(u"t.txt"_s));
}

void TestFilterSort::shown_rows_are_the_views_data()
{
    QTest::addColumn<QByteArray>("table");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QList<SortKey>>("sort");
    QTest::addColumn<QList<int>>("rows");

    const auto key = [](qsizetype column, bool descending) { return SortKey{column, descending}; };
    QTest::newRow("filter") << kTable << u"lvl > 4"_s << QList<SortKey>{} << QList<int>{0, 1, 3, 4};
    QTest::newRow("two comparisons") << kTable << u"type == 'ice' and lvl > 4"_s << QList<SortKey>{}
                                     << QList<int>{1, 4};
    // An empty result is a valid view and raises no warning, unlike a condition that cannot be
    // evaluated.
    QTest::newRow("no row matches") << kTable << u"lvl > 100"_s << QList<SortKey>{} << QList<int>{};
    QTest::newRow("whole numbers descending")
        << kTable << QString() << QList<SortKey>{key(1, true)} << QList<int>{3, 1, 4, 0, 2};
    QTest::newRow("filtered and sorted")
        << kTable << u"lvl > 4"_s << QList<SortKey>{key(1, true)} << QList<int>{3, 1, 4, 0};
    // The types in file order are fire, ice, ice, earth, ice, so earth (3) comes first, then fire
    // (0), then the three ice rows 1, 2, 4 in file order.
    QTest::newRow("texts ascending, ties in file order")
        << kTable << QString() << QList<SortKey>{key(2, false)} << QList<int>{3, 0, 1, 2, 4};
    // Descending is not the ascending list reversed: the ice rows stay 1, 2, 4 and do not become
    // 4, 2, 1.
    QTest::newRow("texts descending, ties in file order")
        << kTable << QString() << QList<SortKey>{key(2, true)} << QList<int>{1, 2, 4, 0, 3};
    // The dmg values by file row are 10, empty, 3.5, x, 10, -2, empty. Ascending gives -2 (5), 3.5
    // (2), the tied tens (0, 4), the text x (3), then the empty cells (1, 6).
    QTest::newRow("numbers, then texts, missing last")
        << kMixed << QString() << QList<SortKey>{key(1, false)} << QList<int>{5, 2, 0, 4, 3, 1, 6};
    // Descending puts the text before the numbers, but the empty cells 1 and 6 still come last,
    // and the tied tens 0 and 4 keep their file order.
    QTest::newRow("texts, then numbers descending, missing last")
        << kMixed << QString() << QList<SortKey>{key(1, true)} << QList<int>{3, 0, 4, 2, 5, 1, 6};
    QTest::newRow("text condition, sorted by a mixed column")
        << kMixed << u"type == 'fire'"_s << QList<SortKey>{key(1, false)} << QList<int>{2, 0, 3, 6};
    // If the type sort stayed on as the first key, the result would be 3, 0, 2, 4, 1. Sorting by
    // lvl alone gives 3, 5, 8, 12, 15, which are file rows 2, 0, 4, 1, 3.
    QTest::newRow("the later sort replaces the earlier")
        << kTable << QString() << QList<SortKey>{key(2, false), key(1, false)} << QList<int>{2, 0, 4, 1, 3};
}

void TestFilterSort::shown_rows_are_the_views()
{
    QFETCH(QByteArray, table);
    QFETCH(QString, filter);
    QFETCH(QList<SortKey>, sort);
    QFETCH(QList<int>, rows);

    open_view(table, filter, sort);
    // A rejected condition shows a warning and leaves the old view in place, so this tells a
    // filter that failed from one that gave the wrong rows.
    QCOMPARE(fixture_->prompter->summaries().filter(u"warn"_s), QStringList());
    QCOMPARE(shown_file_rows(), rows);

    // The core's view of the same table, with the last sort only, gives the same rows.
    RowView view{filter, {}};
    if (!sort.isEmpty())
        view.sort_keys.push_back(sort.last());
    const RowViewResult core = view_rows(*fixture_->window->data_frame, view);
    QCOMPARE(QList<int>(core.rows.begin(), core.rows.end()), rows);

    QList<int> numbers;
    for (int row : rows)
        numbers.append(row + 1);
    QCOMPARE(header_numbers(), numbers);
}

void TestFilterSort::invalid_filter_leaves_the_view()
{
    // The view is both filtered and sorted so that losing either part shows up in the row order
    // checked below.
    open_view(kTable, u"lvl > 4"_s, {SortKey{qsizetype(1), true}});
    // Away from the top left cell, so that a reset of the current cell by the failed filter would
    // be noticed.
    fixture_->set_current(1, 2);
    filter(u"nosuch > 1"_s);

    QCOMPARE(fixture_->prompter->summaries().last(),
             u"warn: Invalid Condition | Could not evaluate condition: nosuch > 1"_s);
    QCOMPARE(shown_file_rows(), (QList<int>{3, 1, 4, 0}));
    // The model must still hold the last valid condition, not the rejected text, and the filter
    // bar must agree with it.
    QCOMPARE(fixture_->window->grid_model()->row_view().filter, u"lvl > 4"_s);
    QCOMPARE(fixture_->window->tableView->currentIndex(), fixture_->cell(1, 2));
    QCOMPARE(fixture_->window->filter_bar_text->text(), u"lvl > 4"_s);
}

void TestFilterSort::status_and_filter_bar_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<int>("sort_column"); // -1 for none; a negative descending sort as -2 - column
    QTest::addColumn<QString>("filtered");
    QTest::addColumn<QString>("sorted");

    QTest::newRow("nothing") << QString() << -1 << QString() << QString();
    // Each row holds its own number in both columns, so lvl > 3990 matches 3991 to 4000, which is
    // 10 rows.
    QTest::newRow("filtered") << u"lvl > 3990"_s << -1 << u"Filtered: 10 of 4,000 rows"_s << QString();
    QTest::newRow("sorted ascending") << QString() << 1 << QString() << u"Sorted by lvl ↑"_s;
    // lvl >= 1000 matches 1000 to 4000, which is 3,001 rows, enough to need the thousands
    // separator in both numbers. The sort value -2 - 0 means column 0 descending.
    QTest::newRow("filtered, sorted descending")
        << u"lvl >= 1000"_s << -2 - 0 << u"Filtered: 3,001 of 4,000 rows"_s << u"Sorted by id ↓"_s;
}

void TestFilterSort::status_and_filter_bar()
{
    QFETCH(QString, filter);
    QFETCH(int, sort_column);
    QFETCH(QString, filtered);
    QFETCH(QString, sorted);

    QByteArray table = "id\tlvl\n";
    for (int row = 1; row <= 4000; ++row)
        table += QByteArray::number(row) + '\t' + QByteArray::number(row) + '\n';
    QList<SortKey> sort;
    // Decodes the sort column: 1 is column 1 ascending, -2 is column -2 - (-2) = 0 descending, and
    // -1 fits neither branch and leaves the list empty.
    if (sort_column >= 0)
        sort.append(SortKey{qsizetype(sort_column), false});
    else if (sort_column < -1)
        sort.append(SortKey{qsizetype(-2 - sort_column), true});
    open_view(table, filter, sort);
    EditorWindow &window = *fixture_->window;
    // Called directly so that the labels hold the present view when they are read; the same is
    // done after the filter is cleared.
    window._update_status_bar();

    QCOMPARE(window.filter_status->text(), filtered);
    QCOMPARE(window.sort_status->text(), sorted);
    // isVisible() is true only when the parents are visible as well, so this check also relies on
    // the fixture having shown the window.
    QCOMPARE(window.filter_bar->isVisible(), !filter.isEmpty());
    QCOMPARE(window.filter_bar_text->text(), filter);

    // The bar's button clears the filter and keeps the sort.
    if (!filter.isEmpty()) {
        // The button is found by its object name, so renaming it in the window means changing the
        // name here too.
        QTest::mouseClick(window.filter_bar->findChild<QAbstractButton *>(u"clearFilterButton"_s),
                          Qt::LeftButton);
        window._update_status_bar();
        QCOMPARE(window.grid_model()->rowCount(), 4000);
        QVERIFY(!window.filter_bar->isVisible());
        QCOMPARE(window.filter_status->text(), QString());
        QCOMPARE(window.sort_status->text(), sorted);
    }
}

void TestFilterSort::operations_land_on_file_rows_data()
{
    // Every row runs in the grid filtered by lvl > 4 and sorted by lvl descending, which shows file
    // rows 3, 1, 4, 0 as grid rows 0 to 3 and hides file row 2. The saved bytes are those of the same
    // operation on those file rows of the unfiltered table.
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QList<QPoint>>("cells"); // grid (row, column), the first current
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("saved");

    const QByteArray unchanged =
        saved_table({"1\t5\tfire", "2\t12\tice", "3\t3\tice", "4\t15\tearth", "5\t8\tice"});
    QTest::newRow("edit") << u"edit"_s << QList<QPoint>{{1, 2}} << u"water"_s
                          << saved_table(
                                 {"1\t5\tfire", "2\t12\twater", "3\t3\tice", "4\t15\tearth", "5\t8\tice"});
    // For the names that contain undo, the test calls undo once for each time the word occurs, so
    // the name has to list as many as the operation leaves entries.
    QTest::newRow("edit, undo") << u"edit undo"_s << QList<QPoint>{{1, 2}} << u"water"_s << unchanged;
    QTest::newRow("edit, undo, redo")
        << u"edit undo redo"_s << QList<QPoint>{{3, 0}} << u"9"_s
        << saved_table({"9\t5\tfire", "2\t12\tice", "3\t3\tice", "4\t15\tearth", "5\t8\tice"});
    // Pasting at grid (2, 1) fills neighbouring grid rows that are far apart in the file: a and b
    // go to file row 4, c and d to file row 0.
    QTest::newRow("paste over two shown rows")
        << u"paste"_s << QList<QPoint>{{2, 1}} << u"a\tb\nc\td"_s
        << saved_table({"1\tc\td", "2\t12\tice", "3\t3\tice", "4\t15\tearth", "5\ta\tb"});
    // Four undos, because the paste changed four cells and each cell is an undo entry of its own.
    QTest::newRow("paste, undo") << u"paste undo undo undo undo"_s << QList<QPoint>{{2, 1}} << u"a\tb\nc\td"_s
                                 << unchanged;
    // Grid row 0 is file row 3 and loses its id; grid row 1 is file row 1 and loses its id and
    // type. That makes three undo entries in the next row.
    QTest::newRow("clear") << u"clear"_s << QList<QPoint>{{0, 0}, {1, 0}, {1, 2}} << QString()
                           << saved_table({"1\t5\tfire", "\t12\t", "3\t3\tice", "\t15\tearth", "5\t8\tice"});
    QTest::newRow("clear, undo") << u"clear undo undo undo"_s << QList<QPoint>{{0, 0}, {1, 0}, {1, 2}}
                                 << QString() << unchanged;
    QTest::newRow("cut") << u"cut"_s << QList<QPoint>{{3, 2}} << QString()
                         << saved_table({"1\t5\t", "2\t12\tice", "3\t3\tice", "4\t15\tearth", "5\t8\tice"});
    // File rows 1 and 4 are shown and change, while file row 2 also holds ice but is hidden and
    // keeps it. Two cells changed, hence two undos in the row below.
    QTest::newRow("replace all, the hidden row untouched")
        << u"replace"_s << QList<QPoint>{{0, 0}} << u"ice>snow"_s
        << saved_table({"1\t5\tfire", "2\t12\tsnow", "3\t3\tice", "4\t15\tearth", "5\t8\tsnow"});
    QTest::newRow("replace all, undo")
        << u"replace undo undo"_s << QList<QPoint>{{0, 0}} << u"ice>snow"_s << unchanged;
    QTest::newRow("increment the selection")
        << u"increment"_s << QList<QPoint>{{0, 1}, {3, 1}} << QString()
        << saved_table({"1\t6\tfire", "2\t12\tice", "3\t3\tice", "4\t16\tearth", "5\t8\tice"});
    // Unlike replace all, this reaches hidden rows: file row 2 goes from 3 to 4 although the
    // filter hides it. The condition picks the rows, not the selection or the view.
    QTest::newRow("conditional arithmetic on every row")
        << u"conditional"_s << QList<QPoint>{{0, 0}} << u"type == 'ice'"_s
        << saved_table({"1\t5\tfire", "2\t13\tice", "3\t4\tice", "4\t15\tearth", "5\t9\tice"});
    // Above means above in the file: grid row 1 is file row 1, so the empty row goes between ids 1
    // and 2, not next to id 4, which is the row shown above it.
    QTest::newRow("insert above") << u"insert above"_s << QList<QPoint>{{1, 0}} << QString()
                                  << saved_table({"1\t5\tfire", "\t\t", "2\t12\tice", "3\t3\tice",
                                                  "4\t15\tearth", "5\t8\tice"});
    QTest::newRow("insert below") << u"insert below"_s << QList<QPoint>{{0, 0}} << QString()
                                  << saved_table({"1\t5\tfire", "2\t12\tice", "3\t3\tice", "4\t15\tearth",
                                                  "\t\t", "5\t8\tice"});
    QTest::newRow("insert above, edit the new row")
        << u"insert above, edit"_s << QList<QPoint>{{3, 0}} << u"0"_s
        << saved_table({"0\t\t", "1\t5\tfire", "2\t12\tice", "3\t3\tice", "4\t15\tearth", "5\t8\tice"});
    QTest::newRow("delete a row") << u"delete"_s << QList<QPoint>{{2, 0}} << QString()
                                  << saved_table({"1\t5\tfire", "2\t12\tice", "3\t3\tice", "4\t15\tearth"});
    // Grid rows 0 and 1 are file rows 3 and 1. Removing one must not shift the other's target, or
    // a wrong row would go.
    QTest::newRow("delete two rows apart in the file")
        << u"delete"_s << QList<QPoint>{{0, 0}, {1, 0}} << QString()
        << saved_table({"1\t5\tfire", "3\t3\tice", "5\t8\tice"});
    // Deleting file row 0 moves the edited row from file row 4 to 3, and the undo entry has to
    // follow it. The undo restores ice there and leaves the deletion in place, so id 1 is missing
    // from the saved file.
    QTest::newRow("edit, delete an earlier file row, undo")
        << u"edit, delete first, undo"_s << QList<QPoint>{{2, 2}} << u"water"_s
        << saved_table({"2\t12\tice", "3\t3\tice", "4\t15\tearth", "5\t8\tice"});
}

void TestFilterSort::operations_land_on_file_rows()
{
    QFETCH(QString, operation);
    QFETCH(QList<QPoint>, cells);
    QFETCH(QString, text);
    QFETCH(QByteArray, saved);

    open_view(kTable, u"lvl > 4"_s, {SortKey{qsizetype(1), true}});
    QCOMPARE(shown_file_rows(), (QList<int>{3, 1, 4, 0}));
    EditorWindow &window = *fixture_->window;
    fixture_->select_cells(cells);
    // The points hold (row, column), so x() is the row. The index is used before any row is added
    // or removed, as a plain QModelIndex does not survive that.
    const QModelIndex first = fixture_->cell(cells.first().x(), cells.first().y());

    // The prefix also matches the names with undo, redo and a later deletion; those further steps
    // run below the chain. Names starting with insert do not match, even when they contain edit.
    if (operation.startsWith(u"edit"_s)) {
        QVERIFY(window.grid_model()->setData(first, text)); // as an inline editor commits
    } else if (operation.startsWith(u"paste"_s)) {
        QApplication::clipboard()->setText(text);
        window.paste_selection();
    } else if (operation.startsWith(u"clear"_s)) {
        window.clear_selection();
    } else if (operation == u"cut"_s) {
        window.cut_selection();
        QCOMPARE(QApplication::clipboard()->text(), u"fire\n"_s); // the text of grid row 3, file row 0
    } else if (operation.startsWith(u"replace"_s)) {
        window.show_search_replace();
        window.search_dialog->search_input->setText(text.section(u'>', 0, 0));
        window.search_dialog->replace_input->setText(text.section(u'>', 1));
        window.search_dialog->replace_all();
        window.search_dialog->close();
    } else if (operation == u"increment"_s) {
        window.handle_math_action(u"increment"_s);
    } else if (operation == u"conditional"_s) {
        // The action is given column 1, lvl, as its target, and the condition reads type, so the
        // column tested and the column changed differ.
        window.handle_conditional_math({text, u"increment"_s, std::nullopt, {1}});
    } else if (operation.startsWith(u"insert above"_s)) {
        window.insert_row_above();
        QCOMPARE(window.grid_model()->rowCount(), 5); // the new row shows, whatever the filter says
    } else if (operation == u"insert below"_s) {
        window.insert_row_below();
    } else if (operation == u"delete"_s) {
        // The confirmation is answered in advance, since delete_row may ask while it runs and the
        // test could not reply then.
        fixture_->prompter->yes_no.enqueue(true);
        window.delete_row();
    }
    if (operation == u"insert above, edit"_s)
        QVERIFY(window.grid_model()->setData(fixture_->cell(3, 0), text)); // the new row is grid row 3
    // Runs its own undo so that the current cell can be checked right after it. The loop below
    // skips this name, or the undo would be counted a second time.
    if (operation == u"edit, delete first, undo"_s) {
        fixture_->set_current(3, 0); // file row 0, before the edited file row 4
        window.delete_row();
        window.undo();
        // After the deletion the grid shows three rows, and the edited one is still grid row 2,
        // although its file row is now 3.
        QCOMPARE(window.tableView->currentIndex(), fixture_->cell(2, 2)); // the undone cell, shown
    }
    for (qsizetype undos = operation.count(u"undo"_s);
         operation != u"edit, delete first, undo"_s && undos > 0; --undos)
        window.undo();
    if (operation.endsWith(u"redo"_s))
        window.redo();

    QCOMPARE(save(), saved);
    // Saving keeps the view.
    QVERIFY(window.grid_model()->has_view());
    // File row 2 stays the one hidden row whatever was done: 4 of 5 rows after an edit, 5 of 6
    // after an insert, 2 of 3 after deleting two. Conditional arithmetic or a paste into lvl does
    // not run the filter again.
    QCOMPARE(window.grid_model()->rowCount(), window.grid_model()->file_row_count() - 1);
}

void TestFilterSort::edited_row_stays_until_filtered_again()
{
    // Without a sort the grid keeps file order, so the gap at file row 2 is the one difference
    // between grid and file rows.
    open_view(kTable, u"lvl > 4"_s, {});
    EditorWindow &window = *fixture_->window;
    QCOMPARE(shown_file_rows(), (QList<int>{0, 1, 3, 4}));

    // File row 1 no longer matches, and stays under the cursor.
    fixture_->set_current(1, 1);
    QVERIFY(window.grid_model()->setData(fixture_->cell(1, 1), u"2"_s));
    QCOMPARE(shown_file_rows(), (QList<int>{0, 1, 3, 4}));
    QCOMPARE(window.tableView->currentIndex(), fixture_->cell(1, 1));

    // Asking again applies the same condition to the table as it now is; the current cell's row is gone,
    // so the first row takes the current cell.
    filter(u"lvl > 4"_s);
    // The prompt has to offer the condition in force, so that applying it again takes a single
    // confirmation.
    QCOMPARE(fixture_->prompter->shown.last().initial.toString(), u"lvl > 4"_s);
    QCOMPARE(shown_file_rows(), (QList<int>{0, 3, 4}));
    // The column is kept: the current cell was in column 1 and moves to column 1 of the first row.
    QCOMPARE(window.tableView->currentIndex(), fixture_->cell(0, 1));
    QCOMPARE(save(), saved_table({"1\t5\tfire", "2\t2\tice", "3\t3\tice", "4\t15\tearth", "5\t8\tice"}));
}

void TestFilterSort::undo_after_the_view_changed()
{
    open_view(kTable, u"lvl > 4"_s, {SortKey{qsizetype(1), true}});
    EditorWindow &window = *fixture_->window;
    fixture_->set_current(2, 2); // file row 4
    QVERIFY(window.grid_model()->setData(fixture_->cell(2, 2), u"water"_s));
    // The entry names file row 4, not grid row 2, where the edit was made. This is what lets undo
    // find the cell after the view has changed.
    QCOMPARE(fixture_->undo_entries(), QStringList{u"4,2:ice>water"_s});

    // Sorted the other way and filtered anew, file row 4 is grid row 0; undo changes it there and shows it.
    fixture_->set_current(0, 1);
    window.sort_ascending();
    filter(u"lvl > 5"_s);
    QCOMPARE(shown_file_rows(), (QList<int>{4, 1, 3}));
    // Puts the current cell in another column, so that the check after the undo proves that undo
    // moved it.
    fixture_->set_current(0, 0);
    window.undo();
    QCOMPARE(window.grid_text(0, 2), u"ice"_s);
    QCOMPARE(window.tableView->currentIndex(), fixture_->cell(0, 2));
    // The undone cell must be the whole selection, with nothing left over from the earlier one.
    QCOMPARE(window.tableView->selectionModel()->selectedIndexes(), QModelIndexList{fixture_->cell(0, 2)});

    // A row the view hides is changed all the same, and nothing else moves.
    filter(u"lvl < 8"_s);
    QCOMPARE(shown_file_rows(), (QList<int>{2, 0}));
    // Changing the sort and the filter leaves the undo history alone, so the redo is still
    // available after two new views.
    window.redo();
    // Redo has no grid cell to go to for the hidden file row 4, so the current cell stays where
    // the last filter put it.
    QCOMPARE(window.tableView->currentIndex(), fixture_->cell(0, 2));
    QCOMPARE(save(), saved_table({"1\t5\tfire", "2\t12\tice", "3\t3\tice", "4\t15\tearth", "5\t8\twater"}));
    QVERIFY(!window.is_modified(*window.current_file_path));
}

void TestFilterSort::filter_names_a_hidden_column()
{
    // Filters only after the column is hidden, so the condition has to find type in the table's
    // data and not among the columns on screen.
    open_view(kTable, QString(), {});
    EditorWindow &window = *fixture_->window;
    fixture_->set_current(0, 2);
    window.hide_current_column();
    QVERIFY(window.tableView->isColumnHidden(2));

    filter(u"type == 'ice'"_s);
    QCOMPARE(shown_file_rows(), (QList<int>{1, 2, 4}));
    // A new view must not bring the hidden column back.
    QVERIFY(window.tableView->isColumnHidden(2));
    // Grid row 1 is file row 2 here, so lvl goes from 3 to 7 in the row with id 3, and the save
    // still writes the hidden type column.
    QVERIFY(window.grid_model()->setData(fixture_->cell(1, 1), u"7"_s));
    QCOMPARE(save(), saved_table({"1\t5\tfire", "2\t12\tice", "3\t7\tice", "4\t15\tearth", "5\t8\tice"}));
}

// Supplies main() and the application object that widgets need. The moc include below is required
// because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestFilterSort)
#include "tst_filter_sort.moc"
