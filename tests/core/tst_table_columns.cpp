// The table stored by column against a plain table of cells edited the obvious way: every kind of value
// written into every kind of column, rows and columns inserted and deleted around edited cells, edits
// undone, and the bytes written from both.

#include "file_parser.h"
#include "table_data.h"
#include "windows_1252.h"

#include <QRandomGenerator>
#include <QtTest>

#include <limits>

using namespace Qt::StringLiterals;

namespace {

// Cells row by row, each a CellValue of its own: the layout the stored table must behave like.
struct PlainTable {
    QStringList names;
    std::vector<std::vector<CellValue>> rows;

    void insert_rows(qsizetype at, qsizetype count)
    {
        rows.insert(rows.begin() + at, size_t(count),
                    std::vector<CellValue>(size_t(names.size()), Missing{}));
    }
    void remove_rows(qsizetype at, qsizetype count)
    {
        rows.erase(rows.begin() + at, rows.begin() + at + count);
    }
    void insert_column(qsizetype at, const QString &name)
    {
        names.insert(at, name);
        for (auto &row : rows)
            row.insert(row.begin() + at, Missing{});
    }
    void remove_columns(qsizetype at, qsizetype count)
    {
        names.remove(at, count);
        for (auto &row : rows)
            row.erase(row.begin() + at, row.begin() + at + count);
    }
};

// A table of every column kind: whole numbers, unsigned, reals, truth values and texts.
PlainTable mixed_plain_table(qsizetype rows)
{
    PlainTable plain{{u"id"_s, u"big"_s, u"real"_s, u"flag"_s, u"name"_s}, {}};
    for (qsizetype r = 0; r < rows; ++r) {
        plain.rows.push_back({qint64(r - 3), quint64(std::numeric_limits<quint64>::max() - quint64(r)),
                              double(r) / 4.0, r % 3 == 0, r % 5 == 0 ? QString() : u"itm%1"_s.arg(r)});
    }
    return plain;
}

TableData stored_table(const PlainTable &plain)
{
    std::vector<CellValue> cells;
    for (const auto &row : plain.rows)
        cells.insert(cells.end(), row.begin(), row.end());
    return TableData(plain.names, cells);
}

CellValue random_value(QRandomGenerator &random)
{
    static const QStringList texts = {u""_s,     u"fire"_s, u"8"_s,   u"2.0"_s,     u"007"_s, u" 5"_s,
                                      u"é€"_s,   u"😀x"_s,   u"inf"_s, u"-0"_s,      u"1_0"_s, u"nan"_s,
                                      u"True"_s, u"a b"_s,  u"١٢"_s,  u"itm12345"_s};
    static const std::vector<double> reals = {
        0.5, -0.0, 1e300, -2.25, std::numeric_limits<double>::infinity(), 1e-7, 123456789.125};
    switch (random.bounded(6)) {
    case 0:
        return Missing{};
    case 1:
        return texts.at(random.bounded(texts.size()));
    case 2:
        return qint64(random.bounded(2001)) - 1000;
    case 3:
        return quint64(std::numeric_limits<quint64>::max() - random.bounded(1000));
    case 4:
        return reals.at(random.bounded(int(reals.size())));
    default:
        return random.bounded(2) == 1;
    }
}

QString shown(const CellValue &value)
{
    return std::holds_alternative<Missing>(value) ? u"<missing>"_s : cell_text(value);
}

// Every cell, with its kind: a difference names the first cell that differs.
void compare_cells(const TableData &table, const PlainTable &plain)
{
    QCOMPARE(table.columns(), plain.names);
    QCOMPARE(table.row_count(), qsizetype(plain.rows.size()));
    for (qsizetype r = 0; r < table.row_count(); ++r) {
        for (qsizetype c = 0; c < table.column_count(); ++c) {
            const CellValue stored = table.cell(r, c);
            const CellValue &expected = plain.rows[size_t(r)][size_t(c)];
            if (stored != expected)
                QFAIL(qPrintable(u"cell (%1, %2): %3 (kind %4), expected %5 (kind %6)"_s.arg(r).arg(c).arg(
                    shown(stored), QString::number(stored.index()), shown(expected),
                    QString::number(expected.index()))));
        }
    }
}

// The bytes a save writes for the plain table, spelled out cell by cell.
QByteArray plain_bytes(const PlainTable &plain, bool shown_form)
{
    QByteArray out;
    const auto put = [&out](const QString &text) { QVERIFY(append_windows_1252(text, out) < 0); };
    put(plain.names.join(u'\t'));
    out.append("\r\n");
    for (const auto &row : plain.rows) {
        for (size_t c = 0; c < row.size(); ++c) {
            if (c > 0)
                out.append('\t');
            const QString *text = std::get_if<QString>(&row[c]);
            put(text && !shown_form ? *text : cell_text(row[c]));
        }
        out.append("\r\n");
    }
    return out;
}

// The bytes written from the table, its texts as stored and as shown, against the plain table's.
void compare_written(const TableData &table, const PlainTable &plain)
{
    const EncodeResult stored = encode_table(table);
    QVERIFY2(stored.bytes, qPrintable(stored.error));
    QCOMPARE(*stored.bytes, plain_bytes(plain, false));
    const EncodeResult shown = encode_shown_table(table);
    QVERIFY2(shown.bytes, qPrintable(shown.error));
    QCOMPARE(*shown.bytes, plain_bytes(plain, true));
}

} // namespace

class TestTableColumns : public QObject {
    Q_OBJECT
private slots:
    void edits_keep_every_cell_data();
    void edits_keep_every_cell();
    void copies_stay_independent();
    void written_bytes_match_the_plain_table_data();
    void written_bytes_match_the_plain_table();
    void saves_after_edits_write_the_new_texts_data();
    void saves_after_edits_write_the_new_texts();
    void missing_columns_take_appends_data();
    void missing_columns_take_appends();
};

void TestTableColumns::edits_keep_every_cell_data()
{
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("steps");
    QTest::addColumn<bool>("batches");
    QTest::newRow("small table, every kind of step") << 1u << 12 << 3000 << false;
    QTest::newRow("another small table") << 7u << 3 << 3000 << false;
    // Enough texts written into one column that they are folded into its buffer, more than once.
    QTest::newRow("texts folded into a column") << 11u << 6000 << 40000 << false;
    // Texts written into many cells of a column at once, as pastes and replacements do: a batch of an
    // eighth of a text column or more rewrites its buffer, a smaller one writes cell by cell.
    QTest::newRow("texts written in batches") << 13u << 40 << 4000 << true;
    QTest::newRow("batches in a bigger table") << 17u << 400 << 600 << true;
}

void TestTableColumns::edits_keep_every_cell()
{
    QFETCH(quint32, seed);
    QFETCH(int, rows);
    QFETCH(int, steps);
    QFETCH(bool, batches);
    QRandomGenerator random(seed);
    PlainTable plain = mixed_plain_table(rows);
    TableData table = stored_table(plain);
    compare_cells(table, plain);

    struct Edit {
        qsizetype row, column;
        CellValue before;
    };
    std::vector<Edit> history; // undone newest first, as the editor does
    int next_name = 0;
    for (int step = 0; step < steps; ++step) {
        const qsizetype height = qsizetype(plain.rows.size());
        const qsizetype width = plain.names.size();
        const int action = random.bounded(100);
        if (batches && random.bounded(4) == 0 && height > 0 && width > 0) {
            static const QStringList texts = {u""_s, u"fire"_s, u"8"_s, u"é€"_s, u"😀x"_s, u"a b"_s};
            const qsizetype c = random.bounded(int(width));
            const int share = random.bounded(3) == 0 ? 2 : 20; // about a half, or a twentieth, of the rows
            std::vector<QString> written;
            for (qsizetype r = 0; r < height; ++r) {
                if (random.bounded(share) == 0)
                    written.push_back(texts.at(random.bounded(texts.size())) +
                                      (random.bounded(2) ? u""_s : u"%1"_s.arg(r)));
            }
            TextWrites cells;
            qsizetype at = 0;
            for (qsizetype r = 0; r < height && at < qsizetype(written.size()); ++r) {
                if (random.bounded(int(height - r)) >= int(qsizetype(written.size()) - at))
                    continue;
                const QString &text = written[size_t(at++)];
                CellValue &plain_cell = plain.rows[size_t(r)][size_t(c)];
                history.push_back({r, c, plain_cell});
                plain_cell = text.isEmpty() ? CellValue(Missing{}) : CellValue(text);
                cells.add(r, text);
            }
            table.set_texts(c, cells);
        } else if (action < 70 && height > 0 && width > 0) {
            // Big tables take their texts in the last column, so that many gather in one column.
            const qsizetype r = random.bounded(int(height));
            const qsizetype c = rows > 1000 ? width - 1 : random.bounded(int(width));
            const CellValue value = rows > 1000 ? CellValue(u"t%1"_s.arg(step)) : random_value(random);
            history.push_back({r, c, plain.rows[size_t(r)][size_t(c)]});
            plain.rows[size_t(r)][size_t(c)] = value;
            table.set_cell(r, c, value);
        } else if (action < 80 && !history.empty()) {
            const Edit undo = history.back();
            history.pop_back();
            plain.rows[size_t(undo.row)][size_t(undo.column)] = undo.before;
            table.set_cell(undo.row, undo.column, undo.before);
        } else if (action < 86) {
            const qsizetype at = random.bounded(int(height + 1));
            const qsizetype count = 1 + random.bounded(3);
            plain.insert_rows(at, count);
            table.insert_row(at, count);
            history.clear(); // the editor moves its history along; the cells are what is checked here
        } else if (action < 92 && height > 0) {
            const qsizetype at = random.bounded(int(height));
            const qsizetype count = qMin<qsizetype>(1 + random.bounded(3), height - at);
            plain.remove_rows(at, count);
            table.remove_row(at, count);
            history.clear();
        } else if (action < 96 && width < 9) {
            const qsizetype at = random.bounded(int(width + 1));
            const QString name = u"new%1"_s.arg(next_name++);
            plain.insert_column(at, name);
            table.insert_column(at, name);
            history.clear();
        } else if (width > 1) {
            const qsizetype at = random.bounded(int(width));
            plain.remove_columns(at, 1);
            table.remove_column(at);
            history.clear();
        }
        if (rows <= 1000 || step % 5000 == 0)
            compare_cells(table, plain);
    }
    compare_cells(table, plain);
    QVERIFY(table == stored_table(plain));
}

void TestTableColumns::copies_stay_independent()
{
    PlainTable plain = mixed_plain_table(20);
    TableData table = stored_table(plain);
    table.set_cell(2, 4, u"edited"_s);
    table.set_cell(3, 0, u"text in numbers"_s);
    table.set_cell(4, 2, Missing{});
    const TableData copy = table;
    const std::vector<std::vector<CellValue>> before = [&] {
        std::vector<std::vector<CellValue>> cells;
        for (qsizetype r = 0; r < copy.row_count(); ++r) {
            cells.emplace_back();
            for (qsizetype c = 0; c < copy.column_count(); ++c)
                cells.back().push_back(copy.cell(r, c));
        }
        return cells;
    }();

    table.set_cell(2, 4, u"again"_s);
    table.set_cell(3, 0, qint64(9));
    table.set_cell(4, 2, 1.5);
    table.insert_row(0, 2);
    table.remove_column(1);
    QVERIFY(table != copy);
    compare_cells(copy, PlainTable{plain.names, before});
}

void TestTableColumns::written_bytes_match_the_plain_table_data()
{
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("edits");
    QTest::newRow("first") << 3u << 40 << 120;
    QTest::newRow("second") << 5u << 40 << 120;
    QTest::newRow("third") << 9u << 40 << 120;
    // Rows are written in blocks, each column's cells of a block by a loop for its kind where the
    // column holds only cells of that kind, and large tables in parts on several threads.
    QTest::newRow("blocks, unedited") << 1u << 5000 << 0;
    QTest::newRow("blocks, a few edits") << 7u << 5000 << 6;
    QTest::newRow("parts, a few edits") << 11u << 120000 << 6;
}

void TestTableColumns::written_bytes_match_the_plain_table()
{
    QFETCH(quint32, seed);
    QFETCH(int, rows);
    QFETCH(int, edits);
    QRandomGenerator random(seed);
    PlainTable plain = mixed_plain_table(rows);
    TableData table = stored_table(plain);
    for (int i = 0; i < edits; ++i) {
        const qsizetype r = random.bounded(rows);
        const qsizetype c = random.bounded(5);
        const CellValue value = random_value(random);
        plain.rows[size_t(r)][size_t(c)] = value;
        table.set_cell(r, c, value);
    }
    // Texts the code page lacks cannot be written: keep those cells to what the file format holds.
    for (auto &row : plain.rows) {
        for (size_t c = 0; c < row.size(); ++c) {
            const QString *text = std::get_if<QString>(&row[c]);
            QByteArray probe;
            if (text && append_windows_1252(*text, probe) >= 0)
                row[c] = u"plain"_s;
        }
    }
    table = stored_table(plain);

    compare_written(table, plain);
    if (QTest::currentTestFailed())
        return;
    const EncodeResult via_texts = encode_table(cell_text_table(table));
    QCOMPARE(via_texts.bytes, encode_shown_table(table).bytes);
}

// How a table saved once is changed before it is saved again.
enum class Change { BulkWrite, FoldedEdits, RowsInsertedAndRemoved, CellsCleared };

void TestTableColumns::saves_after_edits_write_the_new_texts_data()
{
    QTest::addColumn<Change>("change");
    QTest::addColumn<int>("rows");
    QTest::newRow("bulk write") << Change::BulkWrite << 3000;
    QTest::newRow("bulk write, parts") << Change::BulkWrite << 300000;
    QTest::newRow("edits folded into the texts") << Change::FoldedEdits << 40000;
    QTest::newRow("rows inserted and removed") << Change::RowsInsertedAndRemoved << 3000;
    QTest::newRow("cells cleared") << Change::CellsCleared << 3000;
}

// A save remembers which columns hold only texts it may copy as they stand; texts written later that
// must be rewritten ("2.0" shows as 2) or re-encoded ("café") are still written as the grid shows them.
void TestTableColumns::saves_after_edits_write_the_new_texts()
{
    QFETCH(Change, change);
    QFETCH(int, rows);
    PlainTable plain{{u"id"_s, u"name"_s}, {}};
    for (qsizetype r = 0; r < rows; ++r)
        plain.rows.push_back({qint64(r), u"itm%1"_s.arg(r)});
    TableData table = stored_table(plain);
    QVERIFY(encode_shown_table(table).bytes);
    QVERIFY(table.column_cells(1).plain_texts().known());

    // No empty text: a cell without a value is written a cell at a time, with its block.
    const QStringList texts = {u"2.0"_s, u"café"_s, u"007"_s, u" 5"_s, u"plain"_s};
    const auto write = [&](qsizetype r, const QString &text) {
        plain.rows[size_t(r)][1] = text.isEmpty() ? CellValue(Missing{}) : CellValue(text);
        table.set_cell(r, 1, plain.rows[size_t(r)][1]);
    };
    switch (change) {
    case Change::BulkWrite: {
        TextWrites cells;
        for (qsizetype r = 0; r < rows; r += 4) {
            const QString &text = texts.at((r / 4) % texts.size());
            cells.add(r, text);
            plain.rows[size_t(r)][1] = text.isEmpty() ? CellValue(Missing{}) : CellValue(text);
        }
        table.set_texts(1, cells);
        break;
    }
    case Change::FoldedEdits:
        for (qsizetype r = 0; r < rows; r += 7)
            write(r, texts.at((r / 7) % texts.size()));
        break;
    case Change::RowsInsertedAndRemoved:
        table.insert_row(1500, 3);
        plain.insert_rows(1500, 3);
        write(1501, u"2.0"_s);
        table.remove_row(0, 2);
        plain.remove_rows(0, 2);
        write(2000, u"café"_s);
        break;
    case Change::CellsCleared:
        write(5, QString());
        write(1030, u"007"_s);
        break;
    }

    for (int save = 0; save < 2 && !QTest::currentTestFailed(); ++save)
        compare_written(table, plain); // the second after the first remembered what it could
}

void TestTableColumns::missing_columns_take_appends_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<qsizetype>("rows");
    const std::pair<ColumnKind, const char *> kinds[] = {{ColumnKind::Int, "whole"},
                                                         {ColumnKind::UInt, "unsigned"},
                                                         {ColumnKind::Float, "real"},
                                                         {ColumnKind::Bool, "truth"},
                                                         {ColumnKind::Text, "text"}};
    // Row counts around the bitmap's words: the bits past the last cell must stay clear.
    for (const auto &[kind, name] : kinds) {
        for (const qsizetype rows : {0, 1, 63, 64, 65, 130})
            QTest::addRow("%s, %lld rows", name, qlonglong(rows)) << int(kind) << rows;
    }
}

// A column of cells without a value, as emptying a whole column makes it, keeps its kind and takes
// new cells after its last one with their values.
void TestTableColumns::missing_columns_take_appends()
{
    QFETCH(int, kind);
    QFETCH(qsizetype, rows);
    TableColumn column = TableColumn::of_missing(rows, ColumnKind(kind));
    QCOMPARE(column.kind(), ColumnKind(kind));
    QCOMPARE(column.size(), rows);
    for (qsizetype row = 0; row < rows; ++row)
        QVERIFY(std::holds_alternative<Missing>(column.value(row)));
    column.append(qint64(7));
    column.append(u"text"_s);
    QCOMPARE(column.size(), rows + 2);
    QCOMPARE(column.value(rows), CellValue(qint64(7)));
    QCOMPARE(column.value(rows + 1), CellValue(u"text"_s));
    column.insert_rows(0, 1);
    QVERIFY(std::holds_alternative<Missing>(column.value(0)));
    QCOMPARE(column.value(rows + 1), CellValue(qint64(7)));
}

QTEST_GUILESS_MAIN(TestTableColumns)
#include "tst_table_columns.moc"
