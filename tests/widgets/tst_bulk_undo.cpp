// A paste and a Replace All over many cells, then undo and redo: the saved file holds exactly the bytes
// of each state, and undoing everything gives back every cell's value, kind included.

#include "search_replace_dialog.h"
#include "window_fixture.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>

using namespace Qt::StringLiterals;

namespace {

// Whole numbers, reals, texts and a sparse column of flags.
const QByteArray kTable = "id\tlvl\trate\tname\tflag\r\n"
                          "1\t5\t2.5\tsword\t\r\n"
                          "2\t12\t0.25\tShield\t1\r\n"
                          "3\t\t7.75\titm3\t\r\n"
                          "4\t40\t1.5\t\t1\r\n";

/** `value`, with the empty text a file's empty field reads as taken for the no value an emptied cell holds.
 */
CellValue empty_as_missing(const CellValue &value)
{
    const QString *text = std::get_if<QString>(&value);
    return text && text->isEmpty() ? CellValue(Missing{}) : value;
}

/**
 * The first cell in which the two tables differ in value or kind, an empty cell being empty either way, as
 * "row,col"; empty when none does.
 */
QString first_difference(const TableData &a, const TableData &b)
{
    if (a.row_count() != b.row_count() || a.column_count() != b.column_count())
        return u"shape"_s;
    for (qsizetype row = 0; row < a.row_count(); ++row) {
        for (qsizetype col = 0; col < a.column_count(); ++col) {
            if (!(empty_as_missing(a.cell(row, col)) == empty_as_missing(b.cell(row, col))))
                return u"%1,%2"_s.arg(row).arg(col);
        }
    }
    return {};
}

} // namespace

class TestBulkUndo : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void undo_and_redo_restore_every_cell_data();
    void undo_and_redo_restore_every_cell();

private:
    /** Saves the current document and gives its file's bytes. */
    QByteArray saved();

    WindowFixture fixture_;
};

void TestBulkUndo::init()
{
    fail_on_qt_warnings();
    fixture_.enter();
}

void TestBulkUndo::cleanup()
{
    fixture_.leave();
}

QByteArray TestBulkUndo::saved()
{
    fixture_.window->save_file();
    return read_bytes(*fixture_.window->current_file_path);
}

void TestBulkUndo::undo_and_redo_restore_every_cell_data()
{
    QTest::addColumn<QString>("clipboard"); // pasted at row 1, column 1 when given
    QTest::addColumn<QString>("search");    // otherwise replaced in all cells, ignoring case
    QTest::addColumn<QString>("replacement");
    QTest::addColumn<int>("capacity");
    QTest::addColumn<QByteArray>("after");
    QTest::addColumn<QByteArray>("undone"); // after undoing every entry the history kept
    QTest::addColumn<QStringList>(
        "changed_cells"); // the cells changed, "row,col" in the grid's reading order

    // A number into a number column, texts into number columns, a cell emptied, an empty cell filled,
    // an equal text left alone, and fields beyond the right edge and the last row.
    const QString paste = u"8\tbig\t\tx\textra\n9\t7.75\tname3\n40\n99\n"_s;
    const QStringList pasted_cells = {u"1,1"_s, u"1,2"_s, u"1,3"_s, u"1,4"_s, u"2,1"_s, u"2,3"_s};
    const QByteArray pasted = "id\tlvl\trate\tname\tflag\r\n"
                              "1\t5\t2.5\tsword\t\r\n"
                              "2\t8\tbig\t\tx\r\n"
                              "3\t9\t7.75\tname3\t\r\n"
                              "4\t40\t1.5\t\t1\r\n";
    QTest::newRow("paste, all kept") << paste << QString() << QString() << 100 << pasted << kTable
                                     << pasted_cells;
    QTest::newRow("paste, last two kept") << paste << QString() << QString() << 2 << pasted
                                          << QByteArray("id\tlvl\trate\tname\tflag\r\n"
                                                        "1\t5\t2.5\tsword\t\r\n"
                                                        "2\t8\tbig\t\tx\r\n"
                                                        "3\t\t7.75\titm3\t\r\n"
                                                        "4\t40\t1.5\t\t1\r\n")
                                          << pasted_cells;
    QTest::newRow("paste, last four kept") << paste << QString() << QString() << 4 << pasted
                                           << QByteArray("id\tlvl\trate\tname\tflag\r\n"
                                                         "1\t5\t2.5\tsword\t\r\n"
                                                         "2\t8\tbig\tShield\t1\r\n"
                                                         "3\t\t7.75\titm3\t\r\n"
                                                         "4\t40\t1.5\t\t1\r\n")
                                           << pasted_cells;

    // Cells emptied, a number made shorter, and a real shown as typed (".5") while it stores 0.5.
    const QStringList replaced_cells = {u"0,0"_s, u"1,1"_s, u"1,4"_s, u"3,2"_s, u"3,4"_s};
    const QByteArray replaced = "id\tlvl\trate\tname\tflag\r\n"
                                "\t5\t2.5\tsword\t\r\n"
                                "2\t2\t0.25\tShield\t\r\n"
                                "3\t\t7.75\titm3\t\r\n"
                                "4\t40\t.5\t\t\r\n";
    QTest::newRow("replace all, all kept")
        << QString() << u"1"_s << QString() << 100 << replaced << kTable << replaced_cells;
    QTest::newRow("replace all, last two kept") << QString() << u"1"_s << QString() << 2 << replaced
                                                << QByteArray("id\tlvl\trate\tname\tflag\r\n"
                                                              "\t5\t2.5\tsword\t\r\n"
                                                              "2\t2\t0.25\tShield\t\r\n"
                                                              "3\t\t7.75\titm3\t\r\n"
                                                              "4\t40\t1.5\t\t1\r\n")
                                                << replaced_cells;
    QTest::newRow("replace all, last three kept") << QString() << u"1"_s << QString() << 3 << replaced
                                                  << QByteArray("id\tlvl\trate\tname\tflag\r\n"
                                                                "\t5\t2.5\tsword\t\r\n"
                                                                "2\t2\t0.25\tShield\t1\r\n"
                                                                "3\t\t7.75\titm3\t\r\n"
                                                                "4\t40\t1.5\t\t1\r\n")
                                                  << replaced_cells;
    QTest::newRow("replace all ignoring case") << QString() << u"S"_s << u"$"_s << 100
                                               << QByteArray("id\tlvl\trate\tname\tflag\r\n"
                                                             "1\t5\t2.5\t$word\t\r\n"
                                                             "2\t12\t0.25\t$hield\t1\r\n"
                                                             "3\t\t7.75\titm3\t\r\n"
                                                             "4\t40\t1.5\t\t1\r\n")
                                               << kTable << QStringList{u"0,3"_s, u"1,3"_s};
}

void TestBulkUndo::undo_and_redo_restore_every_cell()
{
    QFETCH(QString, clipboard);
    QFETCH(QString, search);
    QFETCH(QString, replacement);
    QFETCH(int, capacity);
    QFETCH(QByteArray, after);
    QFETCH(QByteArray, undone);
    QFETCH(QStringList, changed_cells);
    fixture_.write_settings("{\"undo_stack_max_size\": " + QByteArray::number(capacity) + "}");
    EditorWindow &window = fixture_.make_window();
    QVERIFY(fixture_.open_table(u"t.txt"_s, kTable));
    const TableData opened = *window.data_frame;

    if (!clipboard.isEmpty()) {
        fixture_.set_current(1, 1);
        QApplication::clipboard()->setText(clipboard);
        window.paste_selection();
    } else {
        window.show_search_replace();
        window.search_dialog->search_input->setText(search);
        window.search_dialog->replace_input->setText(replacement);
        window.search_dialog->replace_all();
        window.search_dialog->close();
    }
    QVERIFY(window._tracking_changes);
    QVERIFY(window.is_modified(*window.current_file_path));
    QCOMPARE(saved(), after);
    const TableData changed = *window.data_frame;

    const qsizetype entries = window.undo_stack().undo_stack.size();
    QVERIFY(entries > 0 && entries <= capacity);
    // The history keeps the last cells changed, in the grid's reading order.
    QStringList kept;
    for (const UndoCommand &entry : window.undo_stack().undo_stack)
        kept << u"%1,%2"_s.arg(entry.row).arg(entry.col);
    QCOMPARE(kept, changed_cells.mid(changed_cells.size() - entries));
    for (qsizetype i = 0; i < entries; ++i)
        window.undo();
    QVERIFY(!window.undo_stack().can_undo());
    QCOMPARE(saved(), undone);
    QCOMPARE(fixture_.table_rows(), fixture_.grid_rows());
    if (undone == kTable)
        QCOMPARE(first_difference(*window.data_frame, opened), QString());

    for (qsizetype i = 0; i < entries; ++i)
        window.redo();
    QCOMPARE(saved(), after);
    QCOMPARE(first_difference(*window.data_frame, changed), QString());
    QCOMPARE(fixture_.prompter->summaries().filter(u"warn"_s), QStringList());
}

QTEST_MAIN(TestBulkUndo)
#include "tst_bulk_undo.moc"
