// What a save would change: cells rewritten by the user or by the cell text rule, and the rows and
// columns inserted or deleted since the file was read.

#include "file_parser.h"
#include "save_review.h"

#include <QtTest>

using namespace Qt::StringLiterals;

// Compares the list of changes a save would make with lines written out by hand. A data row gives
// the bytes first read, a script of edits and the bytes found on disk later. The first bytes
// become a table of shown texts, and the script changes that table together with a record of its
// inserted and deleted rows and columns. The list then comes from setting the disk's texts against
// the table through that record, once with a callback for the texts and once with the table itself
// given as well.
class TestSaveReview : public QObject {
    Q_OBJECT
private slots:
    // Qt Test pairs this with changes() by the _data suffix and runs changes() once for each row
    // added here.
    void changes_data();
    void changes();
};

namespace {

ReadTable read(const QByteArray &bytes)
{
    // The file's own texts are asked for beside the values because changes() dereferences
    // file_texts of the disk's table.
    ParseResult parsed = parse_table_bytes(bytes, nullptr, ReadCells::ValuesAndFileTexts);
    if (!parsed.table)
        qFatal("fixture does not read: %s", qPrintable(parsed.error));
    // qFatal ends the program on a failed read, so a table is present here. It can be moved out
    // because parsed ends with this call.
    return std::move(*parsed.table);
}

// Applies edits written as "set ROW COLUMN TEXT", "insert_rows AT N", "remove_rows AT N",
// "insert_column AT NAME" and "remove_columns AT N" to the texts a document shows and to its record.
void apply(const QStringList &script, TableData &shown, StructuralEdits &edits)
{
    // Positions count in the table as the earlier lines left it: "remove_rows 0 1" followed by
    // "remove_rows 1 1" takes out the file's rows 0 and 2.
    for (const QString &line : script) {
        const QStringList words = line.split(u' ');
        const QString &verb = words[0];
        const qsizetype a = words[1].toLongLong();
        if (verb == u"set") {
            // The words after the column are joined again, so a text may hold spaces. The record
            // is not told of a set; the change has to show up when the texts are compared.
            shown.set_cell(a, words[2].toLongLong(), words.mid(3).join(u' '));
        } else if (verb == u"insert_rows") {
            // The table and the record must get the same place and count, or saved rows would be
            // matched with the wrong file rows.
            shown.insert_row(a, words[2].toLongLong());
            edits.insert_rows(a, words[2].toLongLong());
        } else if (verb == u"remove_rows") {
            shown.remove_row(a, words[2].toLongLong());
            edits.remove_rows(a, words[2].toLongLong());
        } else if (verb == u"insert_column") {
            shown.insert_column(a, words[2]);
            edits.insert_columns(a, 1);
        } else if (verb == u"remove_columns") {
            shown.remove_column(a, words[2].toLongLong());
            edits.remove_columns(a, words[2].toLongLong());
        } else {
            qFatal("unknown edit %s", qPrintable(line));
        }
    }
}

QStringList described(const std::vector<SaveChange> &changes)
{
    QStringList lines;
    for (const SaveChange &c : changes) {
        // A cell's saved row follows its file row after "@" where the two differ.
        const QString row = c.saved_row >= 0 && c.saved_row != c.row ? u"%1@%2"_s.arg(c.row).arg(c.saved_row)
                                                                     : QString::number(c.row);
        // One arg() call with all the texts fills the places in a single pass, so a "%1" inside a
        // cell text is left as it is.
        lines.append(u"%1 %2 %3: %4 > %5"_s.arg(save_change_kind_name(c.kind), row, c.column, c.disk_text,
                                                c.saved_text));
    }
    return lines;
}

const QByteArray kMonsters("name\tlvl\tMinDam\r\nImp\t3\t5\r\nRat\t7\t1\r\nOgre\t12\t20\r\n");
const QByteArray kPlainForms("name\tlvl\tspeed\r\nImp\t01\t2.0\r\nRat\t1_0\t1e3\r\n");

// Large enough that its rows are compared in parts on several threads.
QByteArray large_table()
{
    QByteArray bytes("name\tlvl\tMinDam\tx\ty\tz\r\n");
    // Row 20 becomes "m20", 20, 6, 20, 2, "q", the texts the deleted row of the large case is
    // expected to list.
    for (int i = 0; i < 60000; ++i)
        bytes += u"m%1\t%2\t%3\t%1\t%4\tq\r\n"_s.arg(i).arg(i % 50).arg(i % 7).arg(i % 3).toLatin1();
    return bytes;
}

} // namespace

void TestSaveReview::changes_data()
{
    QTest::addColumn<QByteArray>("read_bytes"); // the file when the document was read
    QTest::addColumn<QStringList>("edits");
    QTest::addColumn<QByteArray>("disk_bytes"); // the file when the review reads it
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("nothing") << kMonsters << QStringList{} << kMonsters << QStringList{};
    // The script edits row 2 before row 0, yet row 0 is listed first.
    QTest::newRow("user edits, in file order")
        << kMonsters << QStringList{u"set 2 2 21"_s, u"set 0 0 Devil"_s} << kMonsters
        << QStringList{u"edited 0 name: Imp > Devil"_s, u"edited 2 MinDam: 20 > 21"_s};
    QTest::newRow("numbers in their plain form")
        << kPlainForms << QStringList{} << kPlainForms
        << QStringList{u"cell text rule 0 lvl: 01 > 1"_s, u"cell text rule 0 speed: 2.0 > 2"_s,
                       u"cell text rule 1 lvl: 1_0 > 10"_s, u"cell text rule 1 speed: 1e3 > 1000"_s};
    // The rule alone would turn 01 into 1. The cell holds 5, so the change counts as an edit, and
    // the disk text shown is still 01.
    QTest::newRow("an edit over a rewritten number is the user's")
        << kPlainForms << QStringList{u"set 0 1 5"_s} << kPlainForms
        << QStringList{u"edited 0 lvl: 01 > 5"_s, u"cell text rule 0 speed: 2.0 > 2"_s,
                       u"cell text rule 1 lvl: 1_0 > 10"_s, u"cell text rule 1 speed: 1e3 > 1000"_s};
    // Rat is row 1 in the file and row 3 after two rows go in above it, hence "1@3". Its unchanged
    // cells are not listed.
    QTest::newRow("rows inserted, cells beside them compared with their own file rows")
        << kMonsters << QStringList{u"insert_rows 1 2"_s, u"set 1 0 Bat"_s, u"set 3 1 8"_s} << kMonsters
        << QStringList{u"row inserted 1 :  > Bat\t\t"_s, u"row inserted 2 :  > \t\t"_s,
                       u"edited 1@3 lvl: 7 > 8"_s};
    QTest::newRow("rows deleted where they stood")
        << kMonsters << QStringList{u"remove_rows 0 1"_s, u"remove_rows 1 1"_s, u"set 0 2 2"_s} << kMonsters
        << QStringList{u"row deleted 0 : Imp\t3\t5 > "_s, u"edited 1@0 MinDam: 1 > 2"_s,
                       u"row deleted 2 : Ogre\t12\t20 > "_s};
    // The new row takes the index Rat had, but the record keeps them apart: a deletion and an
    // insertion, not three edited cells.
    QTest::newRow("a row deleted and one inserted in its place")
        << kMonsters << QStringList{u"remove_rows 1 1"_s, u"insert_rows 1 1"_s} << kMonsters
        << QStringList{u"row deleted 1 : Rat\t7\t1 > "_s, u"row inserted 1 :  > \t\t"_s};
    // The saved columns are lvl, Speed, MinDam, so the edit in column 2 is set against the file's
    // MinDam. Column changes carry row -1.
    QTest::newRow("columns inserted and deleted, cells matched by their file column")
        << kMonsters << QStringList{u"remove_columns 0 1"_s, u"insert_column 1 Speed"_s, u"set 0 2 6"_s}
        << kMonsters
        << QStringList{u"column deleted -1 name:  > "_s, u"column inserted -1 Speed:  > "_s,
                       u"edited 0 MinDam: 5 > 6"_s};
    // The comparison is with the disk as it is now, so without any edit the save would still put 7
    // over the 9.
    QTest::newRow("file changed on disk after reading: its cell is changed back")
        << kMonsters << QStringList{}
        << QByteArray("name\tlvl\tMinDam\r\nImp\t3\t5\r\nRat\t9\t1\r\nOgre\t12\t20\r\n")
        << QStringList{u"edited 1 lvl: 9 > 7"_s};
    // The record starts from the three rows and columns first read, so the fourth of each on disk
    // has no place in the saved table.
    QTest::newRow("file gained a row and a column on disk: they are deleted")
        << kMonsters << QStringList{}
        << QByteArray(
               "name\tlvl\tMinDam\tx\r\nImp\t3\t5\t0\r\nRat\t7\t1\t0\r\nOgre\t12\t20\t0\r\nBat\t1\t1\t0\r\n")
        << QStringList{u"column deleted -1 x:  > "_s, u"row deleted 3 : Bat\t1\t1\t0 > "_s};
    QTest::newRow("file lost a row on disk: it is inserted again")
        << kMonsters << QStringList{} << QByteArray("name\tlvl\tMinDam\r\nImp\t3\t5\r\nRat\t7\t1\r\n")
        << QStringList{u"row inserted 2 :  > Ogre\t12\t20"_s};
    // Row 59990 moves up one with the deletion and back down with the insertion, so it is listed
    // without "@". Its old MinDam is 59990 % 7 = 0.
    QTest::newRow("large table, changes in every part")
        << large_table()
        << QStringList{u"set 10 0 Devil"_s, u"set 59990 2 99"_s, u"remove_rows 20 1"_s,
                       u"insert_rows 40000 1"_s}
        << large_table()
        << QStringList{u"edited 10 name: m10 > Devil"_s, u"row deleted 20 : m20\t20\t6\t20\t2\tq > "_s,
                       u"row inserted 40000 :  > \t\t\t\t\t"_s, u"edited 59990 MinDam: 0 > 99"_s};
}

void TestSaveReview::changes()
{
    QFETCH(QByteArray, read_bytes);
    QFETCH(QStringList, edits);
    QFETCH(QByteArray, disk_bytes);
    QFETCH(QStringList, expected);

    TableData shown = cell_text_table(read(read_bytes).table);
    // The record needs the size of the table before the edits, so it is made ahead of apply().
    StructuralEdits record(shown.row_count(), shown.column_count());
    apply(edits, shown, record);
    const ReadTable disk = read(disk_bytes);
    // The callback reads shown by reference and returns the caller's storage, so a text lasts only
    // until that storage is written again. A cell that holds no text gives an empty one.
    const SavedTexts saved{shown.columns(), shown.row_count(),
                           [&](qsizetype r, qsizetype c, QString &storage) -> const QString & {
                               const CellValue &cell = shown.cell(r, c);
                               storage = std::holds_alternative<QString>(cell) ? std::get<QString>(cell)
                                                                               : QString();
                               return storage;
                           }};
    QCOMPARE(described(save_changes(disk.table, *disk.file_texts, saved, record)), expected);
    // Told from the stored bytes where they tell it, the list is the same.
    SavedTexts from_bytes = saved;
    from_bytes.table = &shown;
    QCOMPARE(described(save_changes(disk.table, *disk.file_texts, from_bytes, record)), expected);
}

QTEST_GUILESS_MAIN(TestSaveReview)
#include "tst_save_review.moc"
