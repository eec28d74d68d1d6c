/*
 * Builds small tables from texts, edits their cells, rows and columns, and checks sizes, names and
 * contents afterwards. Cells are read back through the text helper, which turns the stored variant
 * into a string, so that a blank cell made by an insert and an empty text look different to the
 * comparisons.
 */
#include "table_data.h"

#include <QtTest>

using namespace Qt::StringLiterals;

class TestTableData : public QObject {
    Q_OBJECT
private slots:
    void from_texts_pads_short_rows();
    void copies_are_independent();
    void rows_insert_and_remove();
    void columns_insert_and_remove();
    void table_without_columns_keeps_its_rows();
};

namespace {
QString text(const TableData &t, qsizetype r, qsizetype c)
{
    const CellValue &v = t.cell(r, c);
    if (std::holds_alternative<Missing>(v))
        return u"<missing>"_s;
    // Throws std::bad_variant_access for a cell that holds a number, so these tests keep to texts
    // and missing cells.
    return std::get<QString>(v);
}
} // namespace

void TestTableData::from_texts_pads_short_rows()
{
    const TableData t = TableData::from_texts({u"a"_s, u"b"_s}, {{u"1"_s}, {u"2"_s, u"3"_s}});
    QCOMPARE(t.row_count(), 2);
    QCOMPARE(t.column_count(), 2);
    // The short row is padded with empty text, not with Missing, which would read as the marker.
    QCOMPARE(text(t, 0, 1), QString());
    QCOMPARE(text(t, 1, 1), u"3"_s);
}

void TestTableData::copies_are_independent()
{
    TableData original = TableData::from_texts({u"a"_s}, {{u"x"_s}});
    TableData copy = original;
    copy.set_cell(0, 0, u"y"_s);
    copy.insert_row(1);
    QCOMPARE(text(original, 0, 0), u"x"_s);
    QCOMPARE(original.row_count(), 1);
    QVERIFY(original != copy);
}

void TestTableData::rows_insert_and_remove()
{
    TableData t = TableData::from_texts({u"a"_s, u"b"_s}, {{u"1"_s, u"2"_s}, {u"3"_s, u"4"_s}});
    t.insert_row(1);
    QCOMPARE(t.row_count(), 3);
    QCOMPARE(text(t, 1, 0), u"<missing>"_s);
    QCOMPARE(text(t, 2, 1), u"4"_s);
    // Index 3 equals the row count here, so this insert appends.
    t.insert_row(3);
    QCOMPARE(text(t, 3, 0), u"<missing>"_s);
    t.remove_row(0);
    QCOMPARE(t.row_count(), 3);
    QCOMPARE(text(t, 1, 0), u"3"_s);
}

void TestTableData::columns_insert_and_remove()
{
    TableData t = TableData::from_texts({u"a"_s, u"b"_s}, {{u"1"_s, u"2"_s}, {u"3"_s, u"4"_s}});
    t.insert_column(1, u"a"_s); // a repeated name is allowed after reading
    QCOMPARE(t.columns(), (QStringList{u"a"_s, u"a"_s, u"b"_s}));
    QCOMPARE(text(t, 0, 1), u"<missing>"_s);
    QCOMPARE(text(t, 1, 2), u"4"_s);
    t.remove_column(0);
    QCOMPARE(t.columns(), (QStringList{u"a"_s, u"b"_s}));
    // Both first columns were named a; the one left is the blank insert, so removal goes by index.
    QCOMPARE(text(t, 1, 0), u"<missing>"_s);
    QCOMPARE(text(t, 1, 1), u"4"_s);
}

void TestTableData::table_without_columns_keeps_its_rows()
{
    TableData t = TableData::from_texts({u"a"_s}, {{u"1"_s}, {u"2"_s}});
    t.remove_column(0);
    // The row count survives without any column to hold cells.
    QCOMPARE(t.row_count(), 2);
    t.insert_column(0, u"b"_s);
    QCOMPARE(t.row_count(), 2);
    QCOMPARE(text(t, 1, 0), u"<missing>"_s);
}

QTEST_GUILESS_MAIN(TestTableData)
#include "tst_table_data.moc"
