// U+FEFF inside a table: only a UTF-8 file's first three bytes are a byte order mark; anywhere else,
// the start of a field included, the bytes EF BB BF are the character U+FEFF, which a cell keeps and a
// save (windows-1252) refuses like any character it cannot hold.

#include "file_parser.h"
#include "table_math.h"
#include "test_support.h"

#include <QtTest>

using namespace Qt::StringLiterals;

// The rows of `add_tables` serve four tests: reading, saving, and the `info` and `normalize`
// commands. The library and the command line are thus held to the same cell texts and the same
// refusals.
class TestByteOrderMarks : public QObject {
    Q_OBJECT
private slots:
    void reads_data();
    void reads();
    void save_refuses_data();
    void save_refuses();
    void bulk_write_keeps_it_data();
    void bulk_write_keeps_it();
    void arithmetic_leaves_it_text();

    void companion_info_data();
    void companion_info();
    void companion_normalize_data();
    void companion_normalize();
    void companion_rows_data();
    void companion_rows();
};

namespace {

const QByteArray kMark("\xEF\xBB\xBF");
// "Ő", which windows-1252 lacks (its UTF-8 holds the byte 0x90): a file holding it is read as UTF-8.
const QByteArray kNotWindows1252("\xC5\x90");
const QString kFeff(QChar(0xFEFF));

// Builds the whole line a refused save reports. `code` is the character's number in hexadecimal,
// and `where` is either a row, counted from 1 without the header, with its column, or a column
// name. The three values are filled in at once, so a percent sign inside one of them would not be
// taken for a place to fill.
QString refusal(const QString &character, const QString &code, const QString &where)
{
    return u"An error occurred while saving: the character '%1' (U+%2) in %3 cannot be encoded in windows-1252"_s
        .arg(character, code, where);
}

QString feff_in(const QString &where)
{
    return refusal(kFeff, u"FEFF"_s, where);
}

// Each row's cell texts joined by tabs.
QStringList shown_rows(const TableData &table)
{
    QStringList rows;
    for (qsizetype r = 0; r < table.row_count(); ++r) {
        QStringList cells;
        for (qsizetype c = 0; c < table.column_count(); ++c)
            cells.append(cell_text(table.cell(r, c)));
        rows.append(cells.join(u'\t'));
    }
    return rows;
}

// Files whose last line holds "Ő", after every U+FEFF, so that a save refuses the first U+FEFF.
void add_tables()
{
    // `names` and `rows` are what reading must give, each row's cells joined by tabs as in
    // `shown_rows`; `refused` is the full line a save of the same table must report.
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QString>("refused");

    const QByteArray last = "plain\t" + kNotWindows1252 + "\r\n";
    const QString last_shown = u"plain\t\u0150"_s;
    QTest::newRow("start of a field")
        << "name\tnote\r\n" + kMark + "sword\tx\r\n" + last << QStringList{u"name"_s, u"note"_s}
        << QStringList{kFeff + u"sword\tx"_s, last_shown} << feff_in(u"row 1, column \"name\""_s);
    QTest::newRow("middle of a field")
        << "name\tnote\r\nsw" + kMark + "ord\tx\r\n" + last << QStringList{u"name"_s, u"note"_s}
        << QStringList{u"sw"_s + kFeff + u"ord\tx"_s, last_shown} << feff_in(u"row 1, column \"name\""_s);
    QTest::newRow("end of a field") << "name\tnote\r\nsword" + kMark + "\tx\r\n" + last
                                    << QStringList{u"name"_s, u"note"_s}
                                    << QStringList{u"sword"_s + kFeff + u"\tx"_s, last_shown}
                                    << feff_in(u"row 1, column \"name\""_s);
    // However many stand in a row, a save names the character once, for the first cell that holds
    // it.
    QTest::newRow("several at the start")
        << "name\tnote\r\n" + kMark + kMark + kMark + "sword\tx\r\n" + last
        << QStringList{u"name"_s, u"note"_s} << QStringList{kFeff + kFeff + kFeff + u"sword\tx"_s, last_shown}
        << feff_in(u"row 1, column \"name\""_s);
    QTest::newRow("the whole field") << "name\tnote\r\n" + kMark + "\tx\r\n" + last
                                     << QStringList{u"name"_s, u"note"_s}
                                     << QStringList{kFeff + u"\tx"_s, last_shown}
                                     << feff_in(u"row 1, column \"name\""_s);
    // A reading of numbers that skipped U+FEFF would show this cell as 7; it has to stay a text of
    // two characters.
    QTest::newRow("before digits, later row and column")
        << "name\tnote\r\nsword\t5\r\nshield\t" + kMark + "7\r\n" + last << QStringList{u"name"_s, u"note"_s}
        << QStringList{u"sword\t5"_s, u"shield\t"_s + kFeff + u"7"_s, last_shown}
        << feff_in(u"row 2, column \"note\""_s);
    // Names are checked before cells: the message speaks of the column name, although the last row
    // also holds a character that cannot be saved.
    QTest::newRow("start of a column name")
        << "name\t" + kMark + "note\r\nsword\tx\r\n" + last << QStringList{u"name"_s, kFeff + u"note"_s}
        << QStringList{u"sword\tx"_s, last_shown} << feff_in(u"the column name \""_s + kFeff + u"note\""_s);
    // Of two marks in a row the first belongs to the file and is dropped, and the second is the
    // first character of the first column's name.
    QTest::newRow("first field after the file's mark")
        << kMark + kMark + "name\tnote\r\nsword\tx\r\n" + last << QStringList{kFeff + u"name"_s, u"note"_s}
        << QStringList{u"sword\tx"_s, last_shown} << feff_in(u"the column name \""_s + kFeff + u"name\""_s);
    // Nothing of a single mark reaches the table, so the save gets as far as the "Ő" and refuses
    // that, in row 2.
    QTest::newRow("the file's mark alone")
        << kMark + "name\tnote\r\nsword\tx\r\n" + last << QStringList{u"name"_s, u"note"_s}
        << QStringList{u"sword\tx"_s, last_shown}
        << refusal(u"\u0150"_s, u"0150"_s, u"row 2, column \"note\""_s);
}

} // namespace

void TestByteOrderMarks::reads_data()
{
    add_tables();
}

void TestByteOrderMarks::reads()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, names);
    QFETCH(QStringList, rows);
    ScratchDir dir;
    // This mode yields the file's own field texts beside the values, and `file_texts` is
    // dereferenced below. For these tables the values, the field texts and the table of cell texts
    // must all show the same.
    const std::optional<ReadTable> read =
        read_txt_file(dir.write(u"t.txt"_s, file), nullptr, ReadCells::ValuesAndFileTexts);
    QVERIFY(read);
    QCOMPARE(read->encoding, TableEncoding::Utf8);
    QCOMPARE(read->table.columns(), names);
    QCOMPARE(shown_rows(read->table), rows);
    QCOMPARE(shown_rows(*read->file_texts), rows);
    QCOMPARE(shown_rows(cell_text_table(read->table)), rows);
}

void TestByteOrderMarks::save_refuses_data()
{
    add_tables();
}

// Both ways of saving refuse the character and leave the file as it was.
void TestByteOrderMarks::save_refuses()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, refused);
    ScratchDir dir;
    const QString path = dir.write(u"t.txt"_s, file);
    const std::optional<TableData> table = open_txt_file(path);
    QVERIFY(table);

    CapturedLines lines;
    // One way takes a table of cell texts, the other, below, the table as it was read. The bytes
    // are compared after each, because a save that opened the file for writing before checking the
    // text would leave it cut short.
    QVERIFY(!save_txt_file(cell_text_table(*table), path));
    QCOMPARE(lines.lines(), QStringList{refused});
    QCOMPARE(read_bytes(path), file);

    lines.clear();
    QString failure;
    QVERIFY(!save_shown_table(*table, {}, path, {}, &failure));
    QCOMPARE(lines.lines(), QStringList{refused});
    // The reason handed to the caller is the closing part of the reported line, hence `endsWith`
    // and not equality.
    QVERIFY(refused.endsWith(failure));
    QCOMPARE(read_bytes(path), file);
}

void TestByteOrderMarks::bulk_write_keeps_it_data()
{
    // One cell out of 100 and 90 out of 100, so that a sparse write and one that replaces nearly
    // the whole column are both checked.
    QTest::addColumn<int>("written");
    QTest::newRow("a few cells") << 1;
    QTest::newRow("most cells") << 90;
}

// A paste or a replace writes many texts into a text column at once, as UTF-8.
void TestByteOrderMarks::bulk_write_keeps_it()
{
    QFETCH(int, written);
    TableColumn column(ColumnKind::Text);
    for (int r = 0; r < 100; ++r)
        column.append_utf8("old");
    TextWrites writes;
    // Two of them in front, because a decoder that takes the first for a byte order mark would
    // drop just that one and leave a text that still looks right at a glance.
    for (int r = 0; r < written; ++r)
        writes.add(r, kFeff + kFeff + u"new"_s);
    column.set_texts(writes);
    for (int r = 0; r < written; ++r)
        QCOMPARE(column.value(r), CellValue(kFeff + kFeff + u"new"_s));
    // Row 99 lies outside both counts and must keep its old text.
    QCOMPARE(column.value(99), CellValue(u"old"_s));
}

// "\uFEFF5" is a text and not the number 5: arithmetic passes it by instead of writing 6 without it.
void TestByteOrderMarks::arithmetic_leaves_it_text()
{
    // The "Ő" in the last row makes the bytes read as UTF-8; in windows-1252 the mark would be
    // three ordinary characters and the test would miss its point.
    const std::optional<ReadTable> read =
        parse_table_bytes("id\tlvl\r\n1\t" + kMark + "5\r\n2\t7\r\n3\t" + kNotWindows1252 + "\r\n").table;
    QVERIFY(read);
    // All three ids are above 0, yet `lvl` holds a single number, the 7 in row 1 counted from 0.
    // The one change is therefore 8 in that row.
    const MathOutcome outcome = apply_conditional_math(read->table, {u"id > 0"_s, u"increment"_s, {}, {1}});
    QCOMPARE(outcome.status, MathStatus::Ok);
    QCOMPARE(outcome.changes.size(), size_t(1));
    QCOMPARE(outcome.changes[0].row, qsizetype(1));
    QCOMPARE(outcome.changes[0].text, u"8"_s);
}

void TestByteOrderMarks::companion_info_data()
{
    add_tables();
}

void TestByteOrderMarks::companion_info()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, names);
    QFETCH(QStringList, rows);
    ScratchDir dir;
    const Run run = run_cli({u"info"_s, dir.write(u"t.txt"_s, file)});
    QCOMPARE(run.exit_code, 0);
    const nlohmann::ordered_json info = json_of(run.out);
    nlohmann::ordered_json expected_names = nlohmann::ordered_json::array();
    for (const QString &name : names)
        expected_names.push_back(name.toStdString());
    nlohmann::ordered_json expected_cells = nlohmann::ordered_json::array();
    // Splitting at tabs gives back the single cells, as none of them contains a tab. All are
    // expected as JSON strings, digits too: "sword\t5" becomes ["sword","5"].
    for (const QString &row : rows) {
        nlohmann::ordered_json cells = nlohmann::ordered_json::array();
        for (const QString &cell : row.split(u'\t'))
            cells.push_back(cell.toStdString());
        expected_cells.push_back(cells);
    }
    QCOMPARE(dumped(info["columns"]), dumped(expected_names));
    QCOMPARE(dumped(info["cells"]), dumped(expected_cells));
}

void TestByteOrderMarks::companion_normalize_data()
{
    add_tables();
}

void TestByteOrderMarks::companion_normalize()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, refused);
    ScratchDir dir;
    // The output file exists beforehand with other content, so the test can tell a refusal that
    // leaves it alone from one that empties it first.
    const QByteArray untouched("previous content\r\n");
    const QString out = dir.write(u"out.txt"_s, untouched);
    const Run run = run_cli({u"normalize"_s, dir.write(u"t.txt"_s, file), out});
    QCOMPARE(run.exit_code, 1);
    QCOMPARE(run.out, QByteArray());
    // The refusal must end a line of the error output; other text may stand around it.
    QVERIFY2(run.err.contains(refused.toUtf8() + '\n'), run.err.constData());
    QCOMPARE(read_bytes(out), untouched);
}

void TestByteOrderMarks::companion_rows_data()
{
    // `out` lists the matching rows by their number, counted from 0, one to a line.
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("exit_code");
    QTest::addColumn<QByteArray>("out");
    QTest::newRow("the text with it")
        << QStringList{u"--filter"_s, u"name == '\uFEFFsword'"_s} << 0 << QByteArray("1\n");
    QTest::newRow("the text without it")
        << QStringList{u"--filter"_s, u"name == 'sword'"_s} << 0 << QByteArray("0\n");
    QTest::newRow("two of them") << QStringList{u"--filter"_s, u"name == '\uFEFF\uFEFFsword'"_s} << 0
                                 << QByteArray("2\n");
    // `lvl` holds 2, 3, 0 and 1 in rows 0 to 3, so descending order gives rows 1, 0, 3, 2.
    QTest::newRow("sorted by the column named with it")
        << QStringList{u"--sort"_s, u"\uFEFFlvl:desc"_s} << 0 << QByteArray("1\n0\n3\n2\n");
    // Without the character the name matches no column, which is an error with nothing on standard
    // output, and not an unsorted list.
    QTest::newRow("no column named without it") << QStringList{u"--sort"_s, u"lvl"_s} << 1 << QByteArray();
}

// The filter tells apart texts that differ only in a leading U+FEFF, and a column name keeps it, in the
// file and on the command line.
void TestByteOrderMarks::companion_rows()
{
    QFETCH(QStringList, options);
    QFETCH(int, exit_code);
    QFETCH(QByteArray, out);
    ScratchDir dir;
    const QString path =
        dir.write(u"t.txt"_s, "name\t" + kMark + "lvl\r\nsword\t2\r\n" + kMark + "sword\t3\r\n" + kMark +
                                  kMark + "sword\t0\r\n" + kNotWindows1252 + "\t1\r\n");
    const Run run = run_cli(QStringList{u"rows"_s, path} + options);
    QCOMPARE(run.exit_code, exit_code);
    QCOMPARE(run.out, out);
}

QTEST_GUILESS_MAIN(TestByteOrderMarks)
#include "tst_byte_order_marks.moc"
