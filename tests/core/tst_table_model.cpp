// The grid's model over a document's table: shown texts against stored values, change notifications,
// rows and columns, headers, and the table saving builds from it.

#include "clipboard_text.h"
#include "file_parser.h"
#include "table_model.h"

#include <QSignalSpy>
#include <QtTest>

using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(CellValue)

class TestTableModel : public QObject {
    Q_OBJECT
private slots:
    void typed_text_against_stored_value_data();
    void typed_text_against_stored_value();
    void one_notification_per_changed_cell();
    void entered_value_data();
    void entered_value();
    void entered_value_follows_columns();
    void rows_move_shown_texts_data();
    void rows_move_shown_texts();
    void columns_move_shown_texts_and_tooltips();
    void headers();
    void shown_table_holds_the_shown_texts();
    void table_without_columns_keeps_its_rows();
    void row_map_follows_rows_data();
    void row_map_follows_rows();
    void writing_many_cells_data();
    void writing_many_cells();
    void clipboard_text_of_blocks_data();
    void clipboard_text_of_blocks();
    void bulk_plans_write_what_they_name_data();
    void bulk_plans_write_what_they_name();
    void cancelled_plan_is_incomplete();
};

namespace {

// Columns "n" (a whole number) and "t" (a text), two rows.
std::shared_ptr<TableData> small_table()
{
    return std::make_shared<TableData>(QStringList{u"n"_s, u"t"_s},
                                       std::vector<CellValue>{qint64(1), u"a"_s, qint64(2), u"b"_s});
}

QStringList column(const TableModel &model, int col)
{
    QStringList texts;
    for (int row = 0; row < model.rowCount(); ++row)
        texts.append(model.index(row, col).data().toString());
    return texts;
}

} // namespace

void TestTableModel::typed_text_against_stored_value_data()
{
    QTest::addColumn<CellValue>("value");
    QTest::addColumn<QString>("shown_before");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<CellValue>("stored");
    QTest::addColumn<int>("notifications");

    // Whatever is stored for a typed text, the cell goes on showing the text as typed.
    QTest::newRow("5.0 over a real five") << CellValue(5.0) << u"5"_s << u"5.0"_s << CellValue(u"5.0"_s) << 1;
    QTest::newRow("01 over a whole one")
        << CellValue(qint64(1)) << u"1"_s << u"01"_s << CellValue(u"01"_s) << 1;
    QTest::newRow("same text again") << CellValue(5.0) << u"5"_s << u"5"_s << CellValue(5.0) << 0;
    QTest::newRow("emptied") << CellValue(u"abc"_s) << u"abc"_s << QString() << CellValue(Missing{}) << 1;
    QTest::newRow("truth shown as digit")
        << CellValue(true) << u"1"_s << u"true"_s << CellValue(u"true"_s) << 1;
    QTest::newRow(" 7 typed over a text")
        << CellValue(u"x"_s) << u"x"_s << u" 7 "_s << CellValue(u" 7 "_s) << 1;
}

void TestTableModel::typed_text_against_stored_value()
{
    QFETCH(CellValue, value);
    QFETCH(QString, shown_before);
    QFETCH(QString, typed);
    QFETCH(CellValue, stored);
    QFETCH(int, notifications);

    auto table = std::make_shared<TableData>(QStringList{u"c"_s}, std::vector<CellValue>{value});
    TableModel model(table);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QCOMPARE(model.index(0, 0).data().toString(), shown_before);

    QVERIFY(model.setData(model.index(0, 0), typed));
    QCOMPARE(changed.count(), notifications);
    QCOMPARE(model.index(0, 0).data().toString(), typed);
    QCOMPARE(model.index(0, 0).data(Qt::EditRole).toString(), typed);
    QVERIFY(table->cell(0, 0) == value); // writing the grid leaves the stored value to change tracking

    model.store_value(0, 0, stored);
    QVERIFY(table->cell(0, 0) == stored);
    QCOMPARE(model.shown_text(0, 0), typed); // storing never changes what the cell shows
    QCOMPARE(changed.count(), notifications);
}

void TestTableModel::entered_value_data()
{
    QTest::addColumn<CellValue>("read");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<CellValue>("stored");
    const CellValue whole = qint64(1);
    const CellValue big = quint64(18446744073709551615ULL);
    const CellValue real = 2.5;
    // A number typed into a number column stays a number of the column's kind, in the reader's forms.
    QTest::newRow("whole") << whole << u"8"_s << CellValue(qint64(8));
    QTest::newRow("whole with spaces and zeros") << whole << u" 08 "_s << CellValue(qint64(8));
    QTest::newRow("negative whole") << whole << u"-3"_s << CellValue(qint64(-3));
    QTest::newRow("beyond the signed range") << whole << u"18446744073709551615"_s << CellValue(big);
    QTest::newRow("real into a whole column") << whole << u"2.5"_s << CellValue(u"2.5"_s);
    QTest::newRow("exponent into a whole column") << whole << u"1e3"_s << CellValue(u"1e3"_s);
    QTest::newRow("underscores are no whole form") << whole << u"1_0"_s << CellValue(u"1_0"_s);
    QTest::newRow("text into a whole column") << whole << u"abc"_s << CellValue(u"abc"_s);
    QTest::newRow("emptied") << whole << QString() << CellValue(Missing{});
    QTest::newRow("unsigned column") << big << u"5"_s << CellValue(quint64(5));
    QTest::newRow("negative into an unsigned column") << big << u"-1"_s << CellValue(qint64(-1));
    QTest::newRow("whole into a real column") << real << u"8"_s << CellValue(8.0);
    QTest::newRow("exponent into a real column") << real << u"1e3"_s << CellValue(1000.0);
    QTest::newRow("text into a real column") << real << u"x1"_s << CellValue(u"x1"_s);
    QTest::newRow("number into a text column") << CellValue(u"a"_s) << u"8"_s << CellValue(u"8"_s);
    QTest::newRow("digit into a truth column") << CellValue(true) << u"1"_s << CellValue(u"1"_s);
}

void TestTableModel::entered_value()
{
    QFETCH(CellValue, read);
    QFETCH(QString, typed);
    QFETCH(CellValue, stored);
    auto table = std::make_shared<TableData>(QStringList{u"c"_s}, std::vector<CellValue>{read});
    TableModel model(table);
    QVERIFY(model.entered_value(0, typed) == stored);
}

void TestTableModel::entered_value_follows_columns()
{
    TableModel model(small_table()); // "n" whole, "t" text
    QVERIFY(model.insertColumns(0, 1));
    QVERIFY(model.entered_value(0, u"8"_s) == CellValue(u"8"_s)); // an inserted column holds texts
    QVERIFY(model.entered_value(1, u"8"_s) == CellValue(qint64(8)));
    QVERIFY(model.removeColumns(0, 2));
    QVERIFY(model.entered_value(0, u"8"_s) == CellValue(u"8"_s));
}

void TestTableModel::one_notification_per_changed_cell()
{
    TableModel model(small_table());
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

    QVERIFY(model.set_shown_text(1, 1, u"x"_s));
    QVERIFY(model.set_shown_text(1, 1, u"x"_s)); // unchanged: nothing raised
    QVERIFY(model.set_shown_text(0, 0, u"1"_s)); // what it shows already
    QVERIFY(!model.set_shown_text(2, 0, u"y"_s));
    QVERIFY(!model.set_shown_text(0, 2, u"y"_s));
    QVERIFY(!model.setData(model.index(0, 0), u"y"_s, Qt::ToolTipRole));

    QCOMPARE(changed.count(), 1);
    const QList<QVariant> arguments = changed.takeFirst();
    QCOMPARE(arguments.at(0).toModelIndex(), model.index(1, 1));
    QCOMPARE(arguments.at(1).toModelIndex(), model.index(1, 1));
    QVERIFY(arguments.at(2).value<QList<int>>().contains(Qt::DisplayRole));
}

void TestTableModel::rows_move_shown_texts_data()
{
    QTest::addColumn<bool>("insert");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("count");
    QTest::addColumn<QStringList>("numbers");
    QTest::addColumn<QStringList>("texts");

    // Row 1's "t" cell shows the typed "b!" while its table cell holds "b".
    QTest::newRow("insert above the first") << true << 0 << 2 << QStringList{u""_s, u""_s, u"1"_s, u"2"_s}
                                            << QStringList{u""_s, u""_s, u"a"_s, u"b!"_s};
    QTest::newRow("insert between") << true << 1 << 1 << QStringList{u"1"_s, u""_s, u"2"_s}
                                    << QStringList{u"a"_s, u""_s, u"b!"_s};
    QTest::newRow("append") << true << 2 << 1 << QStringList{u"1"_s, u"2"_s, u""_s}
                            << QStringList{u"a"_s, u"b!"_s, u""_s};
    QTest::newRow("remove the first") << false << 0 << 1 << QStringList{u"2"_s} << QStringList{u"b!"_s};
    QTest::newRow("remove the typed one") << false << 1 << 1 << QStringList{u"1"_s} << QStringList{u"a"_s};
    QTest::newRow("remove both") << false << 0 << 2 << QStringList{} << QStringList{};
}

void TestTableModel::rows_move_shown_texts()
{
    QFETCH(bool, insert);
    QFETCH(int, row);
    QFETCH(int, count);
    QFETCH(QStringList, numbers);
    QFETCH(QStringList, texts);

    const std::shared_ptr<TableData> table = small_table();
    TableModel model(table);
    model.set_shown_text(1, 1, u"b!"_s);
    QVERIFY(insert ? model.insertRows(row, count) : model.removeRows(row, count));

    QCOMPARE(column(model, 0), numbers);
    QCOMPARE(column(model, 1), texts);
    QCOMPARE(table->row_count(), numbers.size()); // the table changed with the model
    for (int r = 0; r < table->row_count(); ++r) {
        if (numbers.at(r).isEmpty())
            QVERIFY(std::holds_alternative<Missing>(table->cell(r, 0)));
    }
    QVERIFY(!model.removeRows(0, int(numbers.size()) + 1));
    QVERIFY(!model.insertRows(int(numbers.size()) + 1, 1));
}

void TestTableModel::columns_move_shown_texts_and_tooltips()
{
    const std::shared_ptr<TableData> table = small_table();
    TableModel model(table);
    model.setHeaderData(0, Qt::Horizontal, u"A: n"_s, Qt::ToolTipRole);
    model.setHeaderData(1, Qt::Horizontal, u"B: t"_s, Qt::ToolTipRole);
    model.set_shown_text(0, 1, u"a!"_s);

    QVERIFY(model.insert_named_column(1, u"n"_s)); // a repeated name stays a column of its own
    QVERIFY(model.insertColumns(0, 2));
    const QStringList names{u"NewColumn0"_s, u"NewColumn1"_s, u"n"_s, u"n"_s, u"t"_s};
    QCOMPARE(table->columns(), names);
    for (int c = 0; c < names.size(); ++c)
        QCOMPARE(model.headerData(c, Qt::Horizontal).toString(), names.at(c));
    // Tooltips stay with the columns they were given to; new columns have none.
    QCOMPARE(model.headerData(2, Qt::Horizontal, Qt::ToolTipRole).toString(), u"A: n"_s);
    QVERIFY(!model.headerData(3, Qt::Horizontal, Qt::ToolTipRole).isValid());
    QCOMPARE(model.headerData(4, Qt::Horizontal, Qt::ToolTipRole).toString(), u"B: t"_s);
    QCOMPARE(column(model, 4), (QStringList{u"a!"_s, u"b"_s}));
    QCOMPARE(column(model, 3), (QStringList{QString(), QString()}));

    QVERIFY(model.removeColumns(0, 3));
    QCOMPARE(table->columns(), (QStringList{u"n"_s, u"t"_s}));
    QCOMPARE(column(model, 1), (QStringList{u"a!"_s, u"b"_s}));
    QCOMPARE(model.headerData(1, Qt::Horizontal, Qt::ToolTipRole).toString(), u"B: t"_s);
    QVERIFY(model.removeColumns(1, 1));
    QCOMPARE(model.shown_table(), TableData::from_texts({u"n"_s}, {{u""_s}, {u""_s}}));
}

void TestTableModel::headers()
{
    TableModel model(small_table());
    QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), u"t"_s);
    QCOMPARE(model.headerData(0, Qt::Vertical).toInt(), 1); // Qt's row numbers
    QCOMPARE(model.headerData(1, Qt::Vertical).toInt(), 2);
    QVERIFY(!model.setHeaderData(0, Qt::Horizontal, u"renamed"_s));
    QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), u"n"_s);

    QSignalSpy header_changed(&model, &QAbstractItemModel::headerDataChanged);
    QVERIFY(model.setHeaderData(1, Qt::Horizontal, u"B: t"_s, Qt::ToolTipRole));
    QCOMPARE(header_changed.count(), 1);
    QVERIFY(model.flags(model.index(0, 0))
                .testFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable));
}

void TestTableModel::shown_table_holds_the_shown_texts()
{
    auto table =
        std::make_shared<TableData>(QStringList{u"r"_s, u"b"_s, u"t"_s},
                                    std::vector<CellValue>{1.5, true, u"01"_s, 2.0, false, Missing{}});
    TableModel model(table);
    model.set_shown_text(1, 0, u"2.0"_s);
    model.store_value(1, 0, u"2.0"_s);
    model.set_shown_text(0, 2, u"007"_s); // not yet stored: the grid is what is saved

    const TableData expected = TableData::from_texts(
        {u"r"_s, u"b"_s, u"t"_s}, {{u"1.5"_s, u"1"_s, u"007"_s}, {u"2.0"_s, u"0"_s, QString()}});
    QCOMPARE(model.shown_table(), expected);
    QCOMPARE(cell_text(table->cell(0, 2)), u"1"_s);

    // Saving encodes the shown texts straight from the model: the same bytes, the same refusals.
    QCOMPARE(model.encode_shown().bytes, encode_table(expected).bytes);
    model.set_shown_text(0, 1, u"a\tb"_s);
    const EncodeResult refused = model.encode_shown();
    QVERIFY(!refused.bytes);
    QCOMPARE(refused.error, encode_table(model.shown_table()).error);
}

void TestTableModel::table_without_columns_keeps_its_rows()
{
    auto table = std::make_shared<TableData>(QStringList{u"only"_s}, std::vector<CellValue>{u"x"_s, u"y"_s});
    TableModel model(table);
    QVERIFY(model.removeColumns(0, 1));
    QCOMPARE(model.rowCount(), 2);
    QCOMPARE(model.shown_table().row_count(), 2);
    QCOMPARE(model.shown_table().column_count(), 0);
}

void TestTableModel::row_map_follows_rows_data()
{
    // Five rows numbered 0 to 4; the view sorted by n descending without the rows where n == 2 shows
    // file rows 4, 3, 1, 0 as grid rows 0 to 3.
    QTest::addColumn<QString>("change"); // "insert" or "remove" at a grid row
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("count");
    QTest::addColumn<QStringList>("shown"); // n of each grid row, "" for a new row
    QTest::addColumn<QList<int>>("file_rows");
    QTest::addColumn<QStringList>("file"); // n of each file row

    QTest::newRow("insert before a grid row")
        << u"insert"_s << 1 << 2 << QStringList{u"4"_s, u""_s, u""_s, u"3"_s, u"1"_s, u"0"_s}
        << QList<int>{6, 3, 4, 5, 1, 0} << QStringList{u"0"_s, u"1"_s, u"2"_s, u""_s, u""_s, u"3"_s, u"4"_s};
    QTest::newRow("insert after the last grid row")
        << u"insert"_s << 4 << 1 << QStringList{u"4"_s, u"3"_s, u"1"_s, u"0"_s, u""_s}
        << QList<int>{5, 4, 2, 0, 1} << QStringList{u"0"_s, u""_s, u"1"_s, u"2"_s, u"3"_s, u"4"_s};
    QTest::newRow("remove grid rows apart in the file")
        << u"remove"_s << 1 << 2 << QStringList{u"4"_s, u"0"_s} << QList<int>{2, 0}
        << QStringList{u"0"_s, u"2"_s, u"4"_s};
    QTest::newRow("remove every grid row")
        << u"remove"_s << 0 << 4 << QStringList{} << QList<int>{} << QStringList{u"2"_s};
}

void TestTableModel::row_map_follows_rows()
{
    QFETCH(QString, change);
    QFETCH(int, row);
    QFETCH(int, count);
    QFETCH(QStringList, shown);
    QFETCH(QList<int>, file_rows);
    QFETCH(QStringList, file);

    std::vector<CellValue> cells;
    for (qint64 n = 0; n < 5; ++n)
        cells.push_back(n);
    TableModel model(std::make_shared<TableData>(QStringList{u"n"_s}, std::move(cells)));
    QCOMPARE(model.apply_view({u"n != 2"_s, {SortKey{qsizetype(0), true}}}).status, RowViewStatus::Ok);
    QSignalSpy inserted(&model, &TableModel::file_rows_inserted);
    QSignalSpy removed(&model, &TableModel::file_rows_removed);
    QVERIFY(change == u"insert"_s ? model.insertRows(row, count) : model.removeRows(row, count));

    QCOMPARE(column(model, 0), shown);
    QList<int> rows;
    QStringList numbers;
    for (int r = 0; r < model.rowCount(); ++r) {
        rows.append(model.file_row(r));
        QCOMPARE(model.grid_row(model.file_row(r)), r);
        QCOMPARE(model.headerData(r, Qt::Vertical).toInt(), model.file_row(r) + 1);
    }
    for (int r = 0; r < model.file_row_count(); ++r)
        numbers.append(model.shown_text(r, 0));
    QCOMPARE(rows, file_rows);
    QCOMPARE(numbers, file);
    // The file's rows are reported once each, as the table saw them go.
    int reported = 0;
    for (const QList<QVariant> &signal : change == u"insert"_s ? inserted : removed)
        reported += signal.at(1).toInt();
    QCOMPARE(reported, count);
}

void TestTableModel::writing_many_cells_data()
{
    QTest::addColumn<bool>("with_view");
    QTest::addColumn<QStringList>("notified"); // "column: top grid row-bottom grid row"
    QTest::addColumn<int>("out_of_view");

    QTest::newRow("every row in file order") << false << QStringList{u"0: 0-3"_s, u"1: 1-4"_s} << 0;
    // The view shows file rows 4, 3, 1 and 0 as grid rows 0 to 3, and hides file row 2.
    QTest::newRow("filtered and sorted") << true << QStringList{u"0: 1-3"_s, u"1: 0-2"_s} << 1;
}

// Many cells written at once: each shows its text and stores its value, and the grid hears of the
// changed ones in one notification per column.
void TestTableModel::writing_many_cells()
{
    QFETCH(bool, with_view);
    QFETCH(QStringList, notified);
    QFETCH(int, out_of_view);

    std::vector<CellValue> cells;
    for (qint64 n = 0; n < 5; ++n) {
        cells.push_back(n);
        cells.push_back(QString(QChar(char16_t(u'a' + n))));
    }
    auto table = std::make_shared<TableData>(QStringList{u"n"_s, u"t"_s}, cells);
    TableModel model(table);
    if (with_view)
        QCOMPARE(model.apply_view({u"n != 2"_s, {SortKey{qsizetype(0), true}}}).status, RowViewStatus::Ok);
    QVERIFY(model.set_shown_text(1, 1, u"typed"_s));
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy unseen(&model, &TableModel::cells_changed_out_of_view);

    model.write_cells({{0, 0, qint64(10), u"10"_s},
                       {3, 0, qint64(30), u"30"_s},
                       {2, 0, qint64(20), u"20"_s},
                       {4, 0, 4.0, u"4"_s}, // the text it shows already
                       {1, 1, qint64(7), u"7"_s},
                       {4, 1, qint64(5), u"05"_s}, // shown apart from its value's text
                       {5, 0, qint64(1), u"1"_s},  // outside the table
                       {0, 2, qint64(1), u"1"_s}});

    QStringList notices;
    for (const QList<QVariant> &arguments : changed) {
        const QModelIndex top_left = arguments.at(0).toModelIndex();
        const QModelIndex bottom_right = arguments.at(1).toModelIndex();
        QCOMPARE(top_left.column(), bottom_right.column());
        notices << u"%1: %2-%3"_s.arg(top_left.column()).arg(top_left.row()).arg(bottom_right.row());
    }
    QCOMPARE(notices, notified);
    QCOMPARE(unseen.count(), out_of_view);
    QStringList shown;
    for (int row = 0; row < model.file_row_count(); ++row)
        shown << model.shown_text(row, 0) + u'|' + model.shown_text(row, 1);
    QCOMPARE(shown, (QStringList{u"10|a"_s, u"1|7"_s, u"20|c"_s, u"30|d"_s, u"4|05"_s}));
    const std::vector<CellValue> stored{qint64(10), u"a"_s,     qint64(1), qint64(7), qint64(20),
                                        u"c"_s,     qint64(30), u"d"_s,    4.0,       qint64(5)};
    QVERIFY(*table == TableData(QStringList{u"n"_s, u"t"_s}, stored));
}

void TestTableModel::clipboard_text_of_blocks_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<bool>("filtered");
    QTest::newRow("a few rows") << 40 << false;
    QTest::newRow("a few rows, filtered and sorted") << 40 << true;
    // Over a million cells are made in several runs on several threads, then joined.
    QTest::newRow("many rows, made in parts") << 3000 << false;
    QTest::newRow("many rows in parts, filtered and sorted") << 3000 << true;
}

// The clipboard text of blocks, overlapping and apart, over every kind of cell (numbers, texts the cell
// text rule rewrites, texts that need quotes, other characters, no value, a text shown apart from its
// value) is the shown texts of the cells the blocks cover, row by row, each cell once.
void TestTableModel::clipboard_text_of_blocks()
{
    QFETCH(int, rows);
    QFETCH(bool, filtered);
    constexpr int kColumns = 400;
    QStringList names;
    for (int c = 0; c < kColumns; ++c)
        names.append(u"c%1"_s.arg(c));
    std::vector<CellValue> cells;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < kColumns; ++c) {
            switch (c % 8) {
            case 0:
                cells.emplace_back(qint64(r * 7 - c));
                break;
            case 1:
                cells.emplace_back(double(r) / 4 + c);
                break;
            case 2:
                cells.emplace_back(u"item%1"_s.arg(r % 13));
                break;
            case 3:
                cells.emplace_back(r % 5 == 0 ? CellValue(Missing{}) : CellValue(u"2.0"_s));
                break;
            case 4:
                cells.emplace_back(r % 3 == 0 ? u"\"quoted"_s : u"caf\u00E9 %1"_s.arg(r));
                break;
            case 5:
                cells.emplace_back(r % 7 == 0 ? u"two\tfields"_s : u"line\nbreak"_s);
                break;
            default:
                cells.emplace_back(u"t"_s);
            }
        }
    }
    TableModel model(std::make_shared<TableData>(names, cells));
    QVERIFY(model.set_shown_text(1, 6, u"shown apart"_s));
    QVERIFY(model.set_shown_text(rows - 1, kColumns - 1, u"last \"one\""_s));
    if (filtered)
        QCOMPARE(model.apply_view({u"c0 > 20"_s, {SortKey{qsizetype(2), false}}}).status, RowViewStatus::Ok);
    const int shown = model.rowCount();
    const QList<CellBlock> blocks{{0, 0, shown - 1, kColumns / 2},
                                  {shown / 3, kColumns / 4, shown - 2, kColumns - 1},
                                  {shown - 1, kColumns - 3, shown - 1, kColumns - 1},
                                  {5, 3, 5, 3}};

    QString expected;
    qsizetype expected_cells = 0;
    for (int grid_row = 0; grid_row < shown; ++grid_row) {
        QStringList fields;
        for (int c = 0; c < kColumns; ++c) {
            const bool covered = std::any_of(blocks.begin(), blocks.end(), [&](const CellBlock &b) {
                return grid_row >= b.top && grid_row <= b.bottom && c >= b.left && c <= b.right;
            });
            if (!covered)
                continue;
            QString field;
            append_clipboard_field(field, model.shown_text(model.file_row(grid_row), c));
            fields.append(field);
        }
        if (fields.isEmpty())
            continue;
        expected += fields.join(u'\t') + u'\n';
        expected_cells += fields.size();
    }
    qsizetype written = 0;
    const QString text = model.blocks_clipboard_text(blocks, &written);
    QCOMPARE(written, expected_cells);
    QCOMPARE(text.size(), expected.size());
    QVERIFY(text == expected);
}

namespace {

/**
 * A table of `rows` rows: whole numbers, reals and texts by column, with a text shown apart from its value
 * here and there, as a model over it.
 */
std::unique_ptr<TableModel> mixed_model(int rows, int columns)
{
    QStringList names;
    for (int c = 0; c < columns; ++c)
        names.append(u"c%1"_s.arg(c));
    std::vector<CellValue> cells;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            switch (c % 3) {
            case 0:
                cells.emplace_back(qint64(r * 3 + c));
                break;
            case 1:
                cells.emplace_back(double(r) / 4);
                break;
            default:
                cells.emplace_back(r % 9 == 0 ? CellValue(Missing{}) : CellValue(u"t%1"_s.arg(r % 17)));
            }
        }
    }
    auto model = std::make_unique<TableModel>(std::make_shared<TableData>(names, cells));
    for (int r = 0; r < rows; r += 11)
        model->set_shown_text(r, 0, u"0%1"_s.arg(r * 3)); // the number, shown with a leading zero
    return model;
}

/** Every cell's shown text, grid row by grid row. */
QList<QStringList> grid_texts(const TableModel &model)
{
    QList<QStringList> grid;
    for (int row = 0; row < model.rowCount(); ++row) {
        QStringList texts;
        for (int c = 0; c < model.columnCount(); ++c)
            texts.append(model.shown_text(model.file_row(row), c));
        grid.append(texts);
    }
    return grid;
}

} // namespace

void TestTableModel::bulk_plans_write_what_they_name_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<int>("rows");
    QTest::addColumn<bool>("filtered");
    for (const QString &operation : {u"paste"_s, u"rewrite"_s}) {
        const QByteArray name = operation.toUtf8();
        QTest::addRow("%s, one part", name.constData()) << operation << 40 << false;
        QTest::addRow("%s, one part, filtered and sorted", name.constData()) << operation << 40 << true;
        // Over a hundred thousand cells are worked out in parts, by columns, on several threads.
        QTest::addRow("%s, in parts", name.constData()) << operation << 900 << false;
        QTest::addRow("%s, in parts, filtered and sorted", name.constData()) << operation << 900 << true;
    }
}

// A paste or Replace All worked out and then written: every cell it reaches shows its new text and
// stores the value entering it gives, every other cell is as it was, the grid hears of them once, and
// the undo entries kept are the last changes in the grid's reading order.
void TestTableModel::bulk_plans_write_what_they_name()
{
    QFETCH(QString, operation);
    QFETCH(int, rows);
    QFETCH(bool, filtered);
    constexpr int kColumns = 300;
    constexpr long long kKeep = 50;
    const std::unique_ptr<TableModel> model = mixed_model(rows, kColumns);
    if (filtered)
        QCOMPARE(model->apply_view({u"c0 > 30"_s, {SortKey{qsizetype(1), false}}}).status, RowViewStatus::Ok);
    const QList<QStringList> before = grid_texts(*model);
    const int shown = model->rowCount();

    // What each grid cell is to show: a paste from (2, 1) on of numbers in other forms, texts and empty
    // fields, its rows of varied length; or every text holding a 7 given a "!", the third column skipped.
    QList<QStringList> expected = before;
    QString clipboard;
    std::vector<bool> skipped;
    if (operation == u"paste") {
        for (int r = 0; r + 2 < shown; ++r) {
            QStringList fields;
            const int width =
                r % 5 == 0 ? 20 : kColumns; // some rows short, the others reaching past the edge
            for (int f = 0; f < width; ++f) {
                const QString field = f % 4 == 0   ? u"00%1"_s.arg(r)
                                      : f % 4 == 1 ? u"%1.50"_s.arg(r % 3)
                                      : f % 4 == 2 ? QString()
                                                   : u"p%1"_s.arg(r % 6);
                fields.append(field);
                if (1 + f < kColumns)
                    expected[r + 2][1 + f] = field;
            }
            clipboard += fields.join(u'\t') + u'\n';
        }
    } else {
        skipped.assign(kColumns, false);
        skipped[2] = true;
        for (int r = 0; r < shown; ++r) {
            for (int c = 0; c < kColumns; ++c) {
                if (c != 2 && expected[r][c].contains(u'7'))
                    expected[r][c] += u'!';
            }
        }
    }
    const ClipboardFields fields = read_clipboard_fields(clipboard);
    const auto rewrite = [](const QString &text) -> std::optional<QString> {
        return text.contains(u'7') ? std::optional(text + u'!') : std::nullopt;
    };
    BulkPlan plan = operation == u"paste" ? model->plan_paste(2, 1, fields, kKeep)
                                          : model->plan_rewrite(rewrite, kKeep, skipped);
    QVERIFY(plan.complete);
    QCOMPARE(grid_texts(*model), before); // nothing written yet

    QSignalSpy changed(model.get(), &QAbstractItemModel::dataChanged);
    model->apply_plan(plan);
    QCOMPARE(changed.count(), 1);
    const QModelIndex top_left = changed.first().at(0).toModelIndex();
    const QModelIndex bottom_right = changed.first().at(1).toModelIndex();

    const QList<QStringList> after = grid_texts(*model);
    QList<UndoCommand> changes;
    for (int r = 0; r < shown; ++r) {
        for (int c = 0; c < kColumns; ++c) {
            const QString place = u"grid row %1, column %2"_s.arg(r).arg(c);
            QVERIFY2(after[r][c] == expected[r][c],
                     qPrintable(place + u": "_s + after[r][c] + u" for "_s + expected[r][c]));
            const int row = model->file_row(r);
            if (after[r][c] == before[r][c])
                continue;
            QVERIFY2(model->table()->cell(row, c) == model->entered_value(c, after[r][c]), qPrintable(place));
            changes.append({row, c, before[r][c], after[r][c]});
            QVERIFY(r >= top_left.row() && r <= bottom_right.row());
            QVERIFY(c >= top_left.column() && c <= bottom_right.column());
        }
    }
    QCOMPARE(plan.change.changed, changes.size());
    const QList<UndoCommand> last = changes.mid(changes.size() - kKeep);
    QCOMPARE(plan.change.kept.size(), last.size());
    for (qsizetype i = 0; i < last.size(); ++i) {
        const UndoCommand &kept = plan.change.kept.at(i);
        QCOMPARE(kept.row, last.at(i).row);
        QCOMPARE(kept.col, last.at(i).col);
        QCOMPARE(kept.old_value, last.at(i).old_value);
        QCOMPARE(kept.new_value, last.at(i).new_value);
    }
}

// A plan cancelled while it is worked out says so, and the table is as it was.
void TestTableModel::cancelled_plan_is_incomplete()
{
    const std::unique_ptr<TableModel> model = mixed_model(900, 300);
    const QList<QStringList> before = grid_texts(*model);
    const std::atomic<bool> cancel{true};
    const BulkPlan plan =
        model->plan_rewrite([](const QString &text) { return text + u'!'; }, 10, {}, &cancel);
    QVERIFY(!plan.complete);
    QCOMPARE(grid_texts(*model), before);
}

QTEST_GUILESS_MAIN(TestTableModel)
#include "tst_table_model.moc"
