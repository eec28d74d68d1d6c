// Inserting and deleting rows and columns through the window: the grid and the table change alike, the
// questions and printed lines, the undo history following its cells, and what saving then writes.

#include "window_fixture.h"

using namespace Qt::StringLiterals;

namespace {

/** Columns a, b, c; six rows, cell (r, c) holding the column's letter and the row's digit ("b3"). */
const QByteArray kTable = "a\tb\tc\na0\tb0\tc0\na1\tb1\tc1\na2\tb2\tc2\na3\tb3\tc3\na4\tb4\tc4\na5\tb5\tc5\n";

// Matches the layout of kTable: row_of(3) is a3, b3, c3, so a row can be recognised by its digit
// wherever it has moved.
QStringList row_of(int r)
{
    return {u"a%1"_s.arg(r), u"b%1"_s.arg(r), u"c%1"_s.arg(r)};
}

// A negative number stands for a newly inserted row of three empty cells: {2, -1, 3} is row 2, a
// blank row, then row 3.
QList<QStringList> rows_of(const QList<int> &numbers)
{
    QList<QStringList> rows;
    for (int r : numbers)
        rows.append(r < 0 ? QStringList(3, QString()) : row_of(r));
    return rows;
}

/** The six rows with the given column texts put in: for each row, `cells` gives the new column's text. */
QList<QStringList> with_column(int at, int count = 1)
{
    // Starts from the six untouched rows and puts `count` empty texts at `at`, so with_column(2,
    // 3) gives a, b, three blanks, c in each row.
    QList<QStringList> rows = rows_of({0, 1, 2, 3, 4, 5});
    for (QStringList &row : rows) {
        for (int i = 0; i < count; ++i)
            row.insert(at, QString());
    }
    return rows;
}

using Operation = std::function<void(EditorWindow &)>;

} // namespace

// Lets the std::function travel through Qt Test's data table, which stores its values by meta
// type. The macro has to stand at global scope, hence after the namespace is closed.
Q_DECLARE_METATYPE(Operation)

class TestRowsAndColumns : public QObject {
    Q_OBJECT
private slots:
    // No window is made here; each test makes its own before opening a table.
    void init();
    void cleanup();

    void operations_data();
    void operations();
    void nothing_without_a_current_cell();
    void undo_follows_its_cell_data();
    void undo_follows_its_cell();
    void save_after_structural_edits();
    void new_column_has_no_tooltip();

private:
    std::unique_ptr<WindowFixture> fixture_;
};

void TestRowsAndColumns::init()
{
    fail_on_qt_warnings();
    fixture_ = std::make_unique<WindowFixture>();
    fixture_->enter();
}

void TestRowsAndColumns::cleanup()
{
    fixture_.reset();
}

void TestRowsAndColumns::operations_data()
{
    // In these points x is the row and y the column, the reverse of the usual screen sense: {3, 1}
    // is the cell b3.
    QTest::addColumn<QList<QPoint>>("selected"); // the first is the current cell
    QTest::addColumn<Operation>("operation");
    QTest::addColumn<QStringList>("texts");   // answers to text questions
    QTest::addColumn<QList<bool>>("answers"); // answers to yes/no questions
    QTest::addColumn<QStringList>("columns");
    QTest::addColumn<QList<QStringList>>("rows");
    QTest::addColumn<QStringList>("questions");
    QTest::addColumn<QStringList>("printed");
    QTest::addColumn<QString>("offered"); // the name first offered for a new column

    const QStringList abc{u"a"_s, u"b"_s, u"c"_s};
    const QList<QStringList> unchanged = rows_of({0, 1, 2, 3, 4, 5});

    QTest::newRow("row above row 3") << QList<QPoint>{{3, 1}} << Operation(&EditorWindow::insert_row_above)
                                     << QStringList() << QList<bool>() << abc
                                     << rows_of({0, 1, 2, -1, 3, 4, 5}) << QStringList()
                                     << QStringList{u"Inserted new row at position 3"_s} << QString();
    // Position 6 is one past the last row, so the insertion has to work as an append.
    QTest::newRow("row below the last row")
        << QList<QPoint>{{5, 0}} << Operation(&EditorWindow::insert_row_below) << QStringList()
        << QList<bool>() << abc << rows_of({0, 1, 2, 3, 4, 5, -1}) << QStringList()
        << QStringList{u"Inserted new row at position 6"_s} << QString();
    // Inserting several rows prints a line for each and then a summary. Below row 2 the positions
    // run 3, 4, 5; in the next case, above row 0, each new row goes in at 0.
    QTest::newRow("3 rows below row 2")
        << QList<QPoint>{{2, 0}} << Operation([](EditorWindow &w) { w.insert_rows_below(3); })
        << QStringList() << QList<bool>() << abc << rows_of({0, 1, 2, -1, -1, -1, 3, 4, 5}) << QStringList()
        << QStringList{u"Inserted new row at position 3"_s, u"Inserted new row at position 4"_s,
                       u"Inserted new row at position 5"_s, u"Inserted 3 rows below 2"_s}
        << QString();
    QTest::newRow("2 rows above row 0")
        << QList<QPoint>{{0, 2}} << Operation([](EditorWindow &w) { w.insert_rows_above(2); })
        << QStringList() << QList<bool>() << abc << rows_of({-1, -1, 0, 1, 2, 3, 4, 5}) << QStringList()
        << QStringList{u"Inserted new row at position 0"_s, u"Inserted new row at position 0"_s,
                       u"Inserted 2 rows above 0"_s}
        << QString();

    // Two different rows are selected, so a question comes first. The single-row case further down
    // deletes at once.
    QTest::newRow("rows 2 and 5, yes")
        << QList<QPoint>{{2, 0}, {5, 2}} << Operation(&EditorWindow::delete_row) << QStringList()
        << QList<bool>{true} << abc << rows_of({0, 1, 3, 4})
        << QStringList{u"ask_yes_no: Delete Rows | Are you sure you want to delete 2 rows?"_s}
        << QStringList{u"Deleted 2 row(s)"_s} << QString();
    // After a no, not even a line is printed.
    QTest::newRow("rows 2 and 5, no")
        << QList<QPoint>{{2, 0}, {5, 2}} << Operation(&EditorWindow::delete_row) << QStringList()
        << QList<bool>{false} << abc << unchanged
        << QStringList{u"ask_yes_no: Delete Rows | Are you sure you want to delete 2 rows?"_s}
        << QStringList() << QString();
    // Rows are counted, not cells: (4, 0) and (4, 2) are one row.
    QTest::newRow("two cells of one row, no question")
        << QList<QPoint>{{4, 0}, {4, 2}} << Operation(&EditorWindow::delete_row) << QStringList()
        << QList<bool>() << abc << rows_of({0, 1, 2, 3, 5}) << QStringList()
        << QStringList{u"Deleted 1 row(s)"_s} << QString();
    // Deleting all rows is allowed and leaves an empty table that keeps its three columns.
    QTest::newRow("a whole column: every row")
        << QList<QPoint>{{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}}
        << Operation(&EditorWindow::delete_row) << QStringList() << QList<bool>{true} << abc
        << QList<QStringList>()
        << QStringList{u"ask_yes_no: Delete Rows | Are you sure you want to delete 6 rows?"_s}
        << QStringList{u"Deleted 6 row(s)"_s} << QString();
    // The selected numbers refer to the table before the deletion. Rows 1, 2, 3 and 5 must go
    // although each removal shifts those below it, leaving 0 and 4.
    QTest::newRow("adjacent and apart rows")
        << QList<QPoint>{{1, 0}, {2, 0}, {3, 0}, {5, 0}} << Operation(&EditorWindow::delete_row)
        << QStringList() << QList<bool>{true} << abc << rows_of({0, 4})
        << QStringList{u"ask_yes_no: Delete Rows | Are you sure you want to delete 4 rows?"_s}
        << QStringList{u"Deleted 4 row(s)"_s} << QString();

    const QString name_question = u"ask_text: Insert Column | Enter column name:"_s;
    // The name offered is built from the position the column will take, here 2. The answer is
    // trimmed, so " Drop " becomes "Drop" in the header and in the printed line.
    QTest::newRow("column left of column 2, name trimmed")
        << QList<QPoint>{{0, 2}} << Operation(&EditorWindow::insert_column_left) << QStringList{u" Drop "_s}
        << QList<bool>() << QStringList{u"a"_s, u"b"_s, u"Drop"_s, u"c"_s} << with_column(2)
        << QStringList{name_question} << QStringList{u"Inserted new column 'Drop' at position 2"_s}
        << u"NewColumn2"_s;
    // A name that another column already has is accepted, so the table ends up with two columns
    // called a.
    QTest::newRow("column right of the last, an existing name")
        << QList<QPoint>{{0, 2}} << Operation(&EditorWindow::insert_column_right) << QStringList{u"a"_s}
        << QList<bool>() << QStringList{u"a"_s, u"b"_s, u"c"_s, u"a"_s} << with_column(3)
        << QStringList{name_question} << QStringList{u"Inserted new column 'a' at position 3"_s}
        << u"NewColumn3"_s;
    // Trimming leaves nothing of this name, which counts as no name: no column is inserted and
    // nothing is printed.
    QTest::newRow("column name of spaces")
        << QList<QPoint>{{0, 0}} << Operation(&EditorWindow::insert_column_left) << QStringList{u"   "_s}
        << QList<bool>() << abc << unchanged << QStringList{name_question} << QStringList()
        << u"NewColumn0"_s;
    // With no text queued the prompter's answer is a cancel, and the outcome is the same as for a
    // blank name.
    QTest::newRow("column name cancelled")
        << QList<QPoint>{{0, 0}} << Operation(&EditorWindow::insert_column_left) << QStringList()
        << QList<bool>() << abc << unchanged << QStringList{name_question} << QStringList()
        << u"NewColumn0"_s;
    // Inserting several columns asks for no names; each is named after its own position, here 2, 3
    // and 4.
    QTest::newRow("3 columns right of column 1")
        << QList<QPoint>{{0, 1}} << Operation([](EditorWindow &w) { w.insert_columns_right(3); })
        << QStringList() << QList<bool>()
        << QStringList{u"a"_s, u"b"_s, u"NewColumn2"_s, u"NewColumn3"_s, u"NewColumn4"_s, u"c"_s}
        << with_column(2, 3) << QStringList() << QStringList{u"Inserted 3 columns right of 1"_s} << QString();
    QTest::newRow("2 columns left of column 0")
        << QList<QPoint>{{0, 0}} << Operation([](EditorWindow &w) { w.insert_columns_left(2); })
        << QStringList() << QList<bool>()
        << QStringList{u"NewColumn0"_s, u"NewColumn1"_s, u"a"_s, u"b"_s, u"c"_s} << with_column(0, 2)
        << QStringList() << QStringList{u"Inserted 2 columns left of 0"_s} << QString();

    QList<QStringList> without_b = unchanged;
    for (QStringList &row : without_b)
        row.removeAt(1);
    // Unlike row deletion, this goes by the current cell alone. Cells in columns a and c are
    // selected too, but only b, the column of the first point, is deleted.
    QTest::newRow("delete the current cell's column only")
        << QList<QPoint>{{1, 1}, {1, 0}, {2, 2}} << Operation(&EditorWindow::delete_column) << QStringList()
        << QList<bool>{true} << QStringList{u"a"_s, u"c"_s} << without_b
        << QStringList{u"ask_yes_no: Delete Column | Are you sure you want to delete column 'b'?"_s}
        << QStringList{u"Deleted column 'b'"_s} << QString();
    QTest::newRow("delete column, no")
        << QList<QPoint>{{1, 1}} << Operation(&EditorWindow::delete_column) << QStringList()
        << QList<bool>{false} << abc << unchanged
        << QStringList{u"ask_yes_no: Delete Column | Are you sure you want to delete column 'b'?"_s}
        << QStringList() << QString();
}

void TestRowsAndColumns::operations()
{
    QFETCH(QList<QPoint>, selected);
    QFETCH(Operation, operation);
    QFETCH(QStringList, texts);
    QFETCH(QList<bool>, answers);
    QFETCH(QStringList, columns);
    QFETCH(QList<QStringList>, rows);
    QFETCH(QStringList, questions);
    QFETCH(QStringList, printed);
    QFETCH(QString, offered);

    fixture_->make_window();
    QVERIFY(fixture_->open_table(u"t.txt"_s, kTable));
    fixture_->select_cells(selected);
    for (const QString &text : texts)
        fixture_->prompter->texts.enqueue(text);
    for (bool answer : answers)
        fixture_->prompter->yes_no.enqueue(answer);

    // Created only after the table is open, so lines printed while opening are not captured.
    CapturedLines lines;
    operation(*fixture_->window);
    QCOMPARE(fixture_->window->data_frame->columns(), columns);
    QCOMPARE(fixture_->grid_rows(), rows);
    // The grid and the table behind it are compared separately, since a change that reached only
    // one of them would show the wrong cells or save the wrong ones.
    QCOMPARE(fixture_->table_rows(), rows);
    QCOMPARE(fixture_->prompter->summaries(), questions);
    QCOMPARE(lines.lines(), printed);
    // Inserting and deleting rows or columns leaves no undo entry of its own.
    QVERIFY(fixture_->undo_entries().isEmpty());
    // The questions must start out on No, so that a hasty Enter deletes nothing, and a name
    // question must start with the offered name.
    for (const ShownDialog &shown : std::as_const(fixture_->prompter->shown)) {
        if (shown.kind == u"ask_yes_no"_s)
            QCOMPARE(shown.initial.toString(), u"No"_s);
        if (shown.kind == u"ask_text"_s)
            QCOMPARE(shown.initial.toString(), offered);
    }
}

void TestRowsAndColumns::nothing_without_a_current_cell()
{
    fixture_->make_window();
    QVERIFY(fixture_->open_table(u"t.txt"_s, kTable));
    // Clearing the selection model drops the current cell as well as the selection, and these
    // operations need a current cell.
    fixture_->window->tableView->selectionModel()->clear();
    CapturedLines lines;
    EditorWindow &w = *fixture_->window;
    w.insert_row_above();
    w.insert_row_below();
    w.insert_rows_above(2);
    w.insert_rows_below(2);
    w.delete_row();
    w.insert_column_left();
    w.insert_column_right();
    w.insert_columns_left(2);
    w.insert_columns_right(2);
    w.delete_column();
    QCOMPARE(fixture_->table_rows(), rows_of({0, 1, 2, 3, 4, 5}));
    // The operations that would otherwise ask a question must stop before asking it.
    QVERIFY(fixture_->prompter->shown.isEmpty());
    QVERIFY(lines.lines().isEmpty());
}

void TestRowsAndColumns::undo_follows_its_cell_data()
{
    QTest::addColumn<QPoint>("current");
    QTest::addColumn<Operation>("operation");
    QTest::addColumn<QPoint>("edited_now_at"); // where the edited cell (3, 1) is afterwards; (-1, -1): gone

    // The edited cell starts at (3, 1). A row put in above row 2 pushes it to (4, 1).
    QTest::newRow("row inserted above")
        << QPoint(2, 0) << Operation(&EditorWindow::insert_row_above) << QPoint(4, 1);
    QTest::newRow("rows inserted below it")
        << QPoint(3, 0) << Operation([](EditorWindow &w) { w.insert_rows_below(2); }) << QPoint(3, 1);
    // Two columns put in before column 0 move it from column 1 to column 3.
    QTest::newRow("columns inserted left")
        << QPoint(2, 0) << Operation([](EditorWindow &w) { w.insert_columns_left(2); }) << QPoint(3, 3);
    QTest::newRow("row above deleted")
        << QPoint(2, 0) << Operation(&EditorWindow::delete_row) << QPoint(2, 1);
    QTest::newRow("column left deleted")
        << QPoint(2, 0) << Operation(&EditorWindow::delete_column) << QPoint(3, 0);
    // When the cell itself is deleted, its undo entry has to go too; otherwise undo would write b3
    // into whatever cell took its place.
    QTest::newRow("its row deleted") << QPoint(3, 0) << Operation(&EditorWindow::delete_row)
                                     << QPoint(-1, -1);
    QTest::newRow("its column deleted")
        << QPoint(0, 1) << Operation(&EditorWindow::delete_column) << QPoint(-1, -1);
}

void TestRowsAndColumns::undo_follows_its_cell()
{
    QFETCH(QPoint, current);
    QFETCH(Operation, operation);
    QFETCH(QPoint, edited_now_at);
    fixture_->make_window();
    QVERIFY(fixture_->open_table(u"t.txt"_s, kTable));
    EditorWindow &w = *fixture_->window;
    // An edit of b3 through the grid, recorded by change tracking.
    w.grid_model()->setData(fixture_->cell(3, 1), u"edited"_s);
    // An entry reads row,column:old>new, with the position as it was at the time of the edit.
    QCOMPARE(fixture_->undo_entries(), QStringList{u"3,1:b3>edited"_s});

    fixture_->set_current(current.x(), current.y());
    // Needed only when a column is deleted. The other operations here ask nothing and leave the
    // answer in the queue.
    fixture_->prompter->yes_no.enqueue(true);
    operation(w);
    if (edited_now_at.x() < 0) {
        QVERIFY(fixture_->undo_entries().isEmpty());
        // With the entry gone, undo must do nothing at all, so the table is compared before and
        // after.
        const QList<QStringList> before = fixture_->table_rows();
        w.undo();
        QCOMPARE(fixture_->table_rows(), before);
        return;
    }
    const int row = edited_now_at.x();
    const int col = edited_now_at.y();
    // grid_text() gives an optional, so a position outside the grid fails this comparison instead
    // of passing as an empty text.
    QCOMPARE(w.grid_text(row, col), std::optional(u"edited"_s));
    w.undo();
    QCOMPARE(w.grid_text(row, col), std::optional(u"b3"_s));
    QCOMPARE(cell_text(w.data_frame->cell(row, col)), u"b3"_s);
    w.redo();
    // Redo has to follow the moved cell as well, not just undo.
    QCOMPARE(cell_text(w.data_frame->cell(row, col)), u"edited"_s);
}

void TestRowsAndColumns::save_after_structural_edits()
{
    fixture_->make_window();
    QVERIFY(fixture_->open_table(u"t.txt"_s, "id\tname\n1\tx\n2\ty\n"));
    EditorWindow &w = *fixture_->window;
    fixture_->set_current(1, 1);
    fixture_->prompter->texts.enqueue(u"hp"_s);
    w.insert_column_right();
    // Relies on the current cell still being in row 1 after the column was inserted; the blank row
    // then goes between x and y.
    w.insert_row_above();
    w.grid_model()->setData(fixture_->cell(1, 2), u"50"_s);
    fixture_->set_current(0, 0);
    fixture_->prompter->yes_no.enqueue(true);
    // Removing id moves hp from column 2 to column 1, and the 50 typed there has to move with it.
    w.delete_column();
    w.save_file();
    // The file was read with plain LF line ends and is written with CR LF. Cells never filled in
    // come out as empty texts with their tab kept.
    QCOMPARE(read_bytes(fixture_->dir->file(u"t.txt"_s)), QByteArray("name\thp\r\nx\t\r\n\t50\r\ny\t\r\n"));
}

void TestRowsAndColumns::new_column_has_no_tooltip()
{
    fixture_->make_window();
    QVERIFY(fixture_->open_table(u"t.txt"_s, kTable));
    fixture_->set_current(0, 0);
    fixture_->window->insert_columns_left(1);
    const QAbstractItemModel *model = fixture_->window->tableView->model();
    // The new column must have no tooltip value at all, not merely an empty one. The old column a,
    // now at position 1, keeps its own, which shows that tooltips move with their columns.
    QVERIFY(!model->headerData(0, Qt::Horizontal, Qt::ToolTipRole).isValid());
    QVERIFY(model->headerData(1, Qt::Horizontal, Qt::ToolTipRole).toString().endsWith(u": a"_s));
}

QTEST_MAIN(TestRowsAndColumns)
#include "tst_rows_and_columns.moc"
