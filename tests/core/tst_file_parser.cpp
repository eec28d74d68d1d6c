// Reading and writing table files through real files on disk.

#include "file_parser.h"
#include "test_support.h"

#include <QFile>
#include <QRandomGenerator>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

// The class has no fields and its tests share nothing: each one that needs files makes its own
// ScratchDir. Most go through the functions that open and save a path and check the printed lines
// as well; the tests of reading in parts call parse_table_bytes() directly, because it takes the
// number of parts.
class TestFileParser : public QObject {
    Q_OBJECT
private slots:
    void reads_data();
    void reads();
    void file_texts_data();
    void file_texts();
    void rejects_data();
    void rejects();
    void missing_file();
    void directory_and_unreadable_file();
    void odd_bytes_never_crash();
    void large_field_round_trips();
    void cancelled_read_gives_nothing();
    void large_file_read_in_parts_data();
    void large_file_read_in_parts();
    void parts_cut_anywhere_read_alike_data();
    void parts_cut_anywhere_read_alike();

    void writes_exact_bytes();
    void writes_header_only_table();
    void writes_reals_of_every_size();
    void round_trips_data();
    void round_trips();
    void refuses_line_structure_in_texts_data();
    void refuses_line_structure_in_texts();
    void refuses_unencodable_character();
    void refuses_first_bad_cell_in_row_order_data();
    void refuses_first_bad_cell_in_row_order();
    void failed_write_leaves_file_untouched();
    void save_keeps_permission_bits();
    void write_cut_short_keeps_old_file();

    void detects_encoding_data();
    void detects_encoding();
};

namespace {

// Each row's cell texts joined by tabs, which no cell text can hold after reading.
QStringList shown_rows(const TableData &table)
{
    // The cells are shown as the grid shows them, after conversion, so "1.50" in a column of reals
    // appears as "1.5" and "True" in a column of truth values as "1".
    QStringList rows;
    for (qsizetype r = 0; r < table.row_count(); ++r) {
        QStringList cells;
        for (qsizetype c = 0; c < table.column_count(); ++c)
            cells.append(cell_text(table.cell(r, c)));
        rows.append(cells.join(u'\t'));
    }
    return rows;
}

// Each row's texts joined by tabs, for a table whose cells are texts.
QStringList text_rows(const TableData &table)
{
    QStringList rows;
    for (qsizetype r = 0; r < table.row_count(); ++r) {
        QStringList cells;
        // std::get throws when a cell holds anything but a text, so this helper also proves that
        // nothing was converted to a number or truth value.
        for (qsizetype c = 0; c < table.column_count(); ++c)
            cells.append(std::get<QString>(table.cell(r, c)));
        rows.append(cells.join(u'\t'));
    }
    return rows;
}

QStringList kinds(const TableData &table)
{
    QStringList names;
    for (qsizetype c = 0; c < table.column_count(); ++c) {
        // A column has no kind when there is no row to judge it by; "none" stands for that in the
        // expected lists.
        const std::optional<ColumnKind> kind = column_kind(table, c);
        names.append(kind ? column_kind_name(*kind) : u"none"_s);
    }
    return names;
}

} // namespace

void TestFileParser::reads_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("columns");
    QTest::addColumn<QStringList>("kinds");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QStringList>("printed");

    // Windows-1252 is the encoding tried first, and reading with it prints nothing; only the two
    // fallbacks announce themselves.
    const QStringList quiet;
    const QStringList utf8_line{u"Successfully loaded file using utf-8 encoding"_s};
    const QStringList latin1_line{u"Successfully loaded file using latin-1 encoding"_s};

    QTest::newRow("line feeds") << QByteArray("a\tb\n1\tx\n") << QStringList{u"a"_s, u"b"_s}
                                << QStringList{u"int"_s, u"text"_s} << QStringList{u"1\tx"_s} << quiet;
    QTest::newRow("CR LF") << QByteArray("a\tb\r\n1\tx\r\n2\ty\r\n") << QStringList{u"a"_s, u"b"_s}
                           << QStringList{u"int"_s, u"text"_s} << QStringList{u"1\tx"_s, u"2\ty"_s} << quiet;
    QTest::newRow("CR") << QByteArray("a\tb\r1\tx\r2\ty") << QStringList{u"a"_s, u"b"_s}
                        << QStringList{u"int"_s, u"text"_s} << QStringList{u"1\tx"_s, u"2\ty"_s} << quiet;
    // One file may mix all three line ends. CR LF counts as one break, not as two with a blank
    // line between them.
    QTest::newRow("mixed ends") << QByteArray("a\r\n1\n2\r3\r\n") << QStringList{u"a"_s}
                                << QStringList{u"int"_s} << QStringList{u"1"_s, u"2"_s, u"3"_s} << quiet;
    // Lines that are empty or hold only spaces are dropped wherever they stand, even ahead of the
    // header, so the third line supplies the names here.
    QTest::newRow("blank lines anywhere")
        << QByteArray("\n   \r\na\tb\n\n1\tx\n  \n\n2\ty") << QStringList{u"a"_s, u"b"_s}
        << QStringList{u"int"_s, u"text"_s} << QStringList{u"1\tx"_s, u"2\ty"_s} << quiet;
    QTest::newRow("header only") << QByteArray("a\tb\n") << QStringList{u"a"_s, u"b"_s}
                                 << QStringList{u"none"_s, u"none"_s} << QStringList{} << quiet;
    // A tab makes a line a row even when all its fields are empty; only a line without tabs can
    // count as blank.
    QTest::newRow("line of tabs is a row")
        << QByteArray("a\tb\n\t\n") << QStringList{u"a"_s, u"b"_s} << QStringList{u"text"_s, u"text"_s}
        << QStringList{u"\t"_s} << quiet;
    // The fields missing from "1" become empty texts, and an empty field makes its whole column
    // text, so "3" and "4" in the next row are texts too.
    QTest::newRow("short line completed")
        << QByteArray("a\tb\tc\n1\n2\t3\t4\n") << QStringList{u"a"_s, u"b"_s, u"c"_s}
        << QStringList{u"int"_s, u"text"_s, u"text"_s} << QStringList{u"1\t\t"_s, u"2\t3\t4"_s} << quiet;
    QTest::newRow("field spaces kept") << QByteArray("a\n x \n") << QStringList{u"a"_s}
                                       << QStringList{u"text"_s} << QStringList{u" x "_s} << quiet;
    // A repeated name gets ".1", and an empty one is named after its position counted from zero,
    // so the fourth column becomes "Unnamed: 3".
    QTest::newRow("repeated and empty names")
        << QByteArray("id\tid\tname\t\n") << QStringList{u"id"_s, u"id.1"_s, u"name"_s, u"Unnamed: 3"_s}
        << QStringList{u"none"_s, u"none"_s, u"none"_s, u"none"_s} << QStringList{} << quiet;
    QTest::newRow("third id") << QByteArray("id\tid\tname\tid\n")
                              << QStringList{u"id"_s, u"id.1"_s, u"name"_s, u"id.2"_s}
                              << QStringList{u"none"_s, u"none"_s, u"none"_s, u"none"_s} << QStringList{}
                              << quiet;
    // The second "a" would become "a.1", but the header already has that name further right, so it
    // moves on to "a.2". Names written in the file win over made ones, whichever comes first.
    QTest::newRow("suffix taken by a later name")
        << QByteArray("a\ta\ta.1\n") << QStringList{u"a"_s, u"a.2"_s, u"a.1"_s}
        << QStringList{u"none"_s, u"none"_s, u"none"_s} << QStringList{} << quiet;
    QTest::newRow("suffix taken by an earlier name")
        << QByteArray("a.1\ta\ta\n") << QStringList{u"a.1"_s, u"a"_s, u"a.2"_s}
        << QStringList{u"none"_s, u"none"_s, u"none"_s} << QStringList{} << quiet;
    QTest::newRow("all empty names") << QByteArray("\t\n") << QStringList{u"Unnamed: 0"_s, u"Unnamed: 1"_s}
                                     << QStringList{u"none"_s, u"none"_s} << QStringList{} << quiet;
    // The tab at the end of the header opens a third column. The data line has the same trailing
    // tab, so its field count fits and the extra field is empty.
    QTest::newRow("trailing tab everywhere")
        << QByteArray("a\tb\t\n1\tx\t\n") << QStringList{u"a"_s, u"b"_s, u"Unnamed: 2"_s}
        << QStringList{u"int"_s, u"text"_s, u"text"_s} << QStringList{u"1\tx\t"_s} << quiet;
    // Quotes are ordinary characters: they do not group text, and a lone quote does not swallow
    // the tabs and line ends after it.
    QTest::newRow("double quotes") << QByteArray("a\tb\n\"x, y\"\t\"\n") << QStringList{u"a"_s, u"b"_s}
                                   << QStringList{u"text"_s, u"text"_s} << QStringList{u"\"x, y\"\t\""_s}
                                   << quiet;
    QTest::newRow("empty field makes text")
        << QByteArray("a\tb\n1\tx\n2\tx\n\tx\n") << QStringList{u"a"_s, u"b"_s}
        << QStringList{u"text"_s, u"text"_s} << QStringList{u"1\tx"_s, u"2\tx"_s, u"\tx"_s} << quiet;
    // One real among whole numbers turns the whole column into reals, yet the 1 is still shown
    // without a fraction.
    QTest::newRow("whole and real") << QByteArray("a\n1\n2.5\n") << QStringList{u"a"_s}
                                    << QStringList{u"float"_s} << QStringList{u"1"_s, u"2.5"_s} << quiet;
    // A single text makes the column text, and its numbers then keep their spelling: "1.50" stays
    // as it is, while the same field in the next row's column of reals shows as "1.5".
    QTest::newRow("real and text") << QByteArray("a\n1.50\nabc\n") << QStringList{u"a"_s}
                                   << QStringList{u"text"_s} << QStringList{u"1.50"_s, u"abc"_s} << quiet;
    QTest::newRow("reals") << QByteArray("a\n1.50\n2\n") << QStringList{u"a"_s} << QStringList{u"float"_s}
                           << QStringList{u"1.5"_s, u"2"_s} << quiet;
    QTest::newRow("truth values") << QByteArray("a\nTrue\nFALSE\ntrue\n") << QStringList{u"a"_s}
                                  << QStringList{u"bool"_s} << QStringList{u"1"_s, u"0"_s, u"1"_s} << quiet;
    // Truth values and numbers do not mix, so the column falls back to text and "True" is not
    // turned into "1".
    QTest::newRow("truth and number") << QByteArray("a\nTrue\n1\n") << QStringList{u"a"_s}
                                      << QStringList{u"text"_s} << QStringList{u"True"_s, u"1"_s} << quiet;
    // The second value is the largest unsigned 64-bit number. A minus sign in front of zero does
    // not make the column signed, so both fit and the zero loses its sign.
    QTest::newRow("minus zero allows unsigned")
        << QByteArray("a\n-0\n18446744073709551615\n") << QStringList{u"a"_s} << QStringList{u"uint"_s}
        << QStringList{u"0"_s, u"18446744073709551615"_s} << quiet;
    // -1 needs a signed column and the other value is one above the signed maximum, so no
    // whole-number kind holds both. The column becomes text and not reals, which could not keep
    // all nineteen digits.
    QTest::newRow("negative beyond signed is text")
        << QByteArray("a\n-1\n9223372036854775808\n") << QStringList{u"a"_s} << QStringList{u"text"_s}
        << QStringList{u"-1"_s, u"9223372036854775808"_s} << quiet;
    // The literal is split because a hex escape takes every hex digit that follows: written
    // together, the 7 would become part of the escape.
    QTest::newRow("tab-only spaces rule")
        << QByteArray("a\n\xA0"
                      "7\n")
        << QStringList{u"a"_s} << QStringList{u"text"_s} << QStringList{u"7"_s} << quiet;
    // C3 and A9 are both windows-1252 characters, so the first encoding succeeds and the UTF-8
    // pair is read as two characters instead of one.
    QTest::newRow("utf-8 read as windows-1252")
        << QByteArray("n\xC3\xA9\n1\n") << QStringList{u"n\u00C3\u00A9"_s} << QStringList{u"int"_s}
        << QStringList{u"1"_s} << quiet;
    // The three bytes of a UTF-8 mark are valid windows-1252 as well, so they stay at the front of
    // the first column's name. The mark is dropped only when the file is read as UTF-8.
    QTest::newRow("bom kept under windows-1252")
        << QByteArray("\xEF\xBB\xBFid\n1\n") << QStringList{u"\u00EF\u00BB\u00BFid"_s}
        << QStringList{u"int"_s} << QStringList{u"1"_s} << quiet;
    // Byte 81 stands for no windows-1252 character, so that reading fails and UTF-8, where C3 81
    // is one character, comes next.
    QTest::newRow("utf-8") << QByteArray("name\n\xC3\x81\n") << QStringList{u"name"_s}
                           << QStringList{u"text"_s} << QStringList{u"\u00C1"_s} << utf8_line;
    QTest::newRow("utf-8 bom dropped") << QByteArray("\xEF\xBB\xBFid\n\xC3\x81\n") << QStringList{u"id"_s}
                                       << QStringList{u"text"_s} << QStringList{u"\u00C1"_s} << utf8_line;
    QTest::newRow("utf-8 digits are not whole numbers")
        << QByteArray("n\n\xD9\xA1\xD9\xA2\n\xC2\x81\n") << QStringList{u"n"_s} << QStringList{u"text"_s}
        << QStringList{u"12"_s, u"\u0081"_s} << utf8_line;
    // Byte 81 rules out windows-1252, and FF can never occur in UTF-8. Latin-1 gives every byte a
    // character, so it is the last resort that takes any content.
    QTest::newRow("latin-1") << QByteArray("a\n\x81\xFF\n") << QStringList{u"a"_s} << QStringList{u"text"_s}
                             << QStringList{u"\u0081\u00FF"_s} << latin1_line;
    QTest::newRow("cut-off utf-8 is latin-1")
        << QByteArray("a\nx\x9D\xC3") << QStringList{u"a"_s} << QStringList{u"text"_s}
        << QStringList{u"x\u009D\u00C3"_s} << latin1_line;
    // The lengths 9 and 4 are needed because a plain literal would end at the first NUL. Such a
    // byte is an ordinary character of a field and makes it text.
    QTest::newRow("NUL bytes") << QByteArray("a\tb\n\0x\t1\n", 9) << QStringList{u"a"_s, u"b"_s}
                               << QStringList{u"text"_s, u"int"_s}
                               << QStringList{QStringView(u"\0x\t1", 4).toString()} << quiet;
}

void TestFileParser::reads()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, columns);
    QFETCH(QStringList, kinds);
    QFETCH(QStringList, rows);
    QFETCH(QStringList, printed);
    ScratchDir dir;
    const QString path = dir.write(u"table.txt"_s, bytes);
    // Created after the file is written and before it is read, so it holds the lines of the read
    // alone.
    CapturedLines lines;
    const std::optional<TableData> table = open_txt_file(path);
    QVERIFY(table);
    QCOMPARE(table->columns(), columns);
    // The leading colons are needed: the fetched variable of the same name hides the helper
    // function inside this test.
    QCOMPARE(::kinds(*table), kinds);
    QCOMPARE(shown_rows(*table), rows);
    QCOMPARE(lines.lines(), printed);

    // However the fields are kept, the values are the same, and the file texts have their shape.
    const ParseResult both = parse_table_bytes(bytes, nullptr, ReadCells::ValuesAndFileTexts);
    // In this mode the result carries two tables of the same shape, the converted values and the
    // texts as they stood in the file.
    QVERIFY(both.table && both.table->file_texts);
    QCOMPARE(both.table->table, *table);
    QCOMPARE(both.table->file_texts->columns(), columns);
    QCOMPARE(both.table->file_texts->row_count(), table->row_count());
    const ParseResult texts_only = parse_table_bytes(bytes, nullptr, ReadCells::FileTexts);
    // When only the texts are asked for they are the main table, and the second one stays empty.
    QVERIFY(texts_only.table && !texts_only.table->file_texts);
    QCOMPARE(texts_only.table->table, *both.table->file_texts);
    QVERIFY(texts_only.table->encoding == both.table->encoding);
}

void TestFileParser::file_texts_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("rows");

    // These spellings would change if they were shown as converted values, for example "01" as "1"
    // and "2.0" as "2"; the file texts must keep them.
    QTest::newRow("numbers as written") << QByteArray("a\tb\tc\td\n01\t2.0\tTRUE\t1_0\n+5\t1e3\tfalse\t.5\n")
                                        << QStringList{u"01\t2.0\tTRUE\t1_0"_s, u"+5\t1e3\tfalse\t.5"_s};
    QTest::newRow("spaces kept") << QByteArray("a\tb\n 7 \t x\n") << QStringList{u" 7 \t x"_s};
    // The line "01" is filled up with two empty fields, and the line with a single tab, which
    // already has two, with one. The line of spaces is dropped just as when values are read.
    QTest::newRow("short line completed, blank lines gone")
        << QByteArray("\na\tb\tc\r\n  \r\n01\r\n\t\r") << QStringList{u"01\t\t"_s, u"\t\t"_s};
    QTest::newRow("utf-8") << QByteArray("\xEF\xBB\xBFname\n\xC3\x81\n07\n")
                           << QStringList{u"\u00C1"_s, u"07"_s};
    QTest::newRow("latin-1") << QByteArray("a\n\x81\n") << QStringList{u"\u0081"_s};
}

void TestFileParser::file_texts()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, rows);
    ScratchDir dir;
    const QString path = dir.write(u"table.txt"_s, bytes);
    CapturedLines lines;
    const std::optional<ReadTable> read = read_txt_file(path, nullptr, ReadCells::FileTexts);
    QVERIFY(read);
    // The helper reads each cell as a text, so a converted cell would make it throw instead of
    // merely comparing unequal.
    QCOMPARE(text_rows(read->table), rows);
    const std::optional<ReadTable> both = read_txt_file(path, nullptr, ReadCells::ValuesAndFileTexts);
    QVERIFY(both && both->file_texts);
    QCOMPARE(text_rows(*both->file_texts), rows);
}

void TestFileParser::rejects_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // The rejection is the only line printed: even a file that needs a fallback encoding does not
    // first announce that it was loaded.
    QTest::addColumn<QString>("printed");
    QTest::newRow("empty") << QByteArray() << u"An error occurred: the file holds no header line"_s;
    QTest::newRow("blank lines only")
        << QByteArray("\n  \r\n\r") << u"An error occurred: the file holds no header line"_s;
    QTest::newRow("third data line too long")
        << QByteArray("a\tb\n1\t2\n3\t4\n5\t6\t7\n")
        << u"An error occurred: line 4 has 3 fields, but the header line has 2"_s;
    QTest::newRow("first data line too long")
        << QByteArray("a\tb\n\n1\t2\t3\n4\t5\t6\n")
        << u"An error occurred: line 3 has 3 fields, but the header line has 2"_s;
    // A trailing tab adds an empty field. That makes three fields against two names, and the line
    // is refused even though the extra field holds nothing.
    QTest::newRow("later trailing tab")
        << QByteArray("a\tb\n1\t2\n3\t4\t\n")
        << u"An error occurred: line 3 has 3 fields, but the header line has 2"_s;
    QTest::newRow("long line under utf-8")
        << QByteArray("a\n\xC3\x81\tx\n")
        << u"An error occurred: line 2 has 2 fields, but the header line has 1"_s;
}

void TestFileParser::rejects()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, printed);
    ScratchDir dir;
    const QString path = dir.write(u"table.txt"_s, bytes);
    CapturedLines lines;
    QVERIFY(!open_txt_file(path));
    QCOMPARE(lines.lines(), QStringList{printed});
    QCOMPARE(read_bytes(path), bytes); // reading never changes the file
    // The other ways of reading must refuse the same files with the same line, whether or not they
    // convert the values.
    for (const ReadCells cells : {ReadCells::FileTexts, ReadCells::ValuesAndFileTexts}) {
        lines.clear();
        QVERIFY(!read_txt_file(path, nullptr, cells));
        QCOMPARE(lines.lines(), QStringList{printed});
    }
}

void TestFileParser::missing_file()
{
    ScratchDir dir;
    const QString path = dir.file(u"absent.txt"_s);
    CapturedLines lines;
    QVERIFY(!open_txt_file(path));
    QCOMPARE(lines.lines(), QStringList{u"Error: File not found at "_s + path});
    // The failed read must not leave an empty file behind under that name.
    QVERIFY(!QFile::exists(path));
}

void TestFileParser::directory_and_unreadable_file()
{
    ScratchDir dir;
    CapturedLines lines;
    // A directory gets its own message, naming the path, and does not end in an empty table.
    QVERIFY(!open_txt_file(dir.path()));
    QCOMPARE(lines.lines(), QStringList{u"An error occurred: %1 is a directory"_s.arg(dir.path())});

    // Permission bits do not hold back the superuser, so the unreadable file below would open. The
    // skip comes after the check of the directory, which works for every user.
    if (::geteuid() == 0)
        QSKIP("the superuser reads every file");
    const QString path = dir.write(u"locked.txt"_s, "a\n1\n");
    QVERIFY(QFile::setPermissions(path, QFileDevice::WriteOwner));
    lines.clear();
    QVERIFY(!open_txt_file(path));
    QCOMPARE(lines.lines().size(), 1);
    // Only the beginning is compared, as the reason after the path is the system's own text.
    QVERIFY(lines.lines().first().startsWith(u"An error occurred: cannot open "_s + path));
}

void TestFileParser::odd_bytes_never_crash()
{
    ScratchDir dir;
    // The fixed seed gives the same bytes in every run, so a round that fails can be repeated.
    QRandomGenerator random(1234);
    for (int round = 0; round < 50; ++round) {
        // The sizes run from 1 to 4000 bytes, never 0. The array starts uninitialized and is
        // filled completely by the loop below before it is used.
        QByteArray bytes(1 + int(random.bounded(4000)), Qt::Uninitialized);
        for (char &b : bytes)
            b = char(random.bounded(256));
        const QString path = dir.write(u"binary.txt"_s, bytes);
        CapturedLines lines;
        const std::optional<TableData> table = open_txt_file(path);
        // A failure prints its one line; a success at most the line naming a fallback encoding.
        QVERIFY(table ? lines.lines().size() <= 1 : lines.lines().size() == 1);
        if (table) {
            // Turns every cell into text and ignores the result: the point is that no content a
            // random file produces may crash the conversion.
            for (qsizetype r = 0; r < table->row_count(); ++r) {
                for (qsizetype c = 0; c < table->column_count(); ++c)
                    cell_text(table->cell(r, c));
            }
        }
    }
}

void TestFileParser::large_field_round_trips()
{
    ScratchDir dir;
    // One field of 1,048,576 characters, to show that no limit on the length of a field or a line
    // cuts it short.
    const QByteArray field(1 << 20, 'x');
    // CR LF ends are used because saving writes them, so the output can be compared with the input
    // byte for byte.
    const QByteArray content = "a\tb\r\n" + field + "\t1\r\n";
    const std::optional<TableData> table = open_txt_file(dir.write(u"big.txt"_s, content));
    QVERIFY(table);
    QCOMPARE(cell_text(table->cell(0, 0)).size(), field.size());
    QVERIFY(save_txt_file(*table, dir.file(u"out.txt"_s)));
    QCOMPARE(read_bytes(dir.file(u"out.txt"_s)), content);
}

// A file of several megabytes is read in parts on several threads: the parts' cells, kinds, counts
// and line numbers must be those of one read from start to end. The last row decides two columns'
// kinds, and blank lines fall anywhere.
void TestFileParser::large_file_read_in_parts_data()
{
    QTest::addColumn<QByteArray>("line_end");
    QTest::addColumn<bool>("utf8");
    QTest::addColumn<int>("parts");
    for (const int parts : {1, 2, 3, 7}) {
        QTest::addRow("LF, %d parts", parts) << QByteArray("\n") << false << parts;
        QTest::addRow("CR LF, %d parts", parts) << QByteArray("\r\n") << false << parts;
        QTest::addRow("CR, %d parts", parts) << QByteArray("\r") << false << parts;
        // The mark puts three bytes ahead of the header that belong to no field, which the parts
        // have to allow for, and the accented names force the reading as UTF-8.
        QTest::addRow("CR LF, utf-8 with mark, %d parts", parts) << QByteArray("\r\n") << true << parts;
    }
}

void TestFileParser::large_file_read_in_parts()
{
    QFETCH(QByteArray, line_end);
    QFETCH(bool, utf8);
    QFETCH(int, parts);
    constexpr int kRows = 90000;
    const QString name_prefix = utf8 ? u"\u00C1"_s : u"n"_s; // C3 81: no windows-1252 text
    QByteArray bytes = utf8 ? "\xEF\xBB\xBF" : "";
    bytes += "id\tlvl\tratio\tname\tlate\tbig" + line_end;
    // Starts at 1 for the header and is raised for each row and each blank line, so it ends as the
    // number of the last line in the file.
    qsizetype line_number = 1;
    QStringList expected;
    for (int i = 0; i < kRows; ++i) {
        const bool last = i == kRows - 1;
        // The column holds whole numbers up to the last row, where "x" makes it text. A part that
        // sees only its own rows would call it whole, so the kinds must be settled over all the
        // parts.
        const QString late = last ? u"x"_s : QString::number(i % 7);
        // In the same way the largest unsigned 64-bit value in the last row changes this column
        // from signed to unsigned.
        const QString big = last ? u"18446744073709551615"_s : QString::number(i);
        const QStringList fields{QString::number(i),
                                 u"%1"_s.arg(i % 100, 2, 10, QChar(u'0')),
                                 u"%1.5"_s.arg(i / 3),
                                 name_prefix + QString::number(i),
                                 late,
                                 big};
        bytes += fields.join(u'\t').toUtf8() + line_end;
        ++line_number;
        QStringList shown = fields;
        // Only the second column is shown differently from how it was written: row 5 has "05" in
        // the file and 5 in the grid. The others already have the shown form.
        shown[1] = QString::number(i % 100);
        expected.append(shown.join(u'\t'));
        // After every thousandth row comes a line of two spaces, 90 in all. They are no rows, but
        // they move the line numbers of everything after them.
        if (i % 1000 == 999) {
            bytes += "  " + line_end;
            ++line_number;
        }
    }
    // Guards the size of the input: if an edit shrank it, the test would still pass but no longer
    // cover a large file.
    QVERIFY(bytes.size() > 2'500'000);

    // This mode also counts the cells whose shown text differs from the file's. Each part sees
    // only some of them, so the total has to be added up over the parts.
    const ParseResult counted =
        parse_table_bytes(bytes, nullptr, ReadCells::ValuesCountingRewrites, size_t(parts));
    QVERIFY(counted.table);
    const TableData &table = counted.table->table;
    QCOMPARE(counted.table->encoding, utf8 ? TableEncoding::Utf8 : TableEncoding::Windows1252);
    QCOMPARE(table.columns(), (QStringList{u"id"_s, u"lvl"_s, u"ratio"_s, u"name"_s, u"late"_s, u"big"_s}));
    QStringList kinds;
    for (qsizetype c = 0; c < table.column_count(); ++c)
        kinds.append(column_kind_name(*column_kind(table, c)));
    QCOMPARE(kinds, (QStringList{u"int"_s, u"int"_s, u"float"_s, u"text"_s, u"text"_s, u"uint"_s}));
    QCOMPARE(shown_rows(table), expected);
    // Ten of every hundred rows have a leading zero, which makes 9,000 for the 90,000 rows.
    QCOMPARE(*counted.table->rewritten_cells, qsizetype(kRows / 100 * 10)); // "00" to "09" show as "0" to "9"

    const ParseResult texts = parse_table_bytes(bytes, nullptr, ReadCells::ValuesAndFileTexts, size_t(parts));
    QVERIFY(texts.table && texts.table->file_texts);
    QCOMPARE(texts.table->table, table);
    QCOMPARE(texts.table->file_texts->row_count(), qsizetype(kRows));
    QCOMPARE(std::get<QString>(texts.table->file_texts->cell(kRows - 1, 4)), u"x"_s);
    // The same cell is 5 in the table of values; here its leading zero is still there.
    QCOMPARE(std::get<QString>(texts.table->file_texts->cell(5, 1)), u"05"_s);

    // A line with one field too many near the end is reported by its number in the whole file.
    const ParseResult failed = parse_table_bytes(bytes + "1\t2\t3\t4\t5\t6\t7" + line_end, nullptr,
                                                 ReadCells::Values, size_t(parts));
    QVERIFY(!failed.table);
    // The added line comes after the header, 90,000 rows and 90 blank lines, so its number is
    // 90,092. A part that counted from its own start would report a smaller one.
    QCOMPARE(failed.error, u"line %1 has 7 fields, but the header line has 6"_s.arg(line_number + 1));
}

void TestFileParser::parts_cut_anywhere_read_alike_data()
{
    QTest::addColumn<QByteArray>("line_end");
    QTest::addColumn<int>("parts");
    // There is no row for one part, because that read is the reference the others are compared
    // with.
    for (const int parts : {2, 3, 7}) {
        QTest::addRow("LF, %d parts", parts) << QByteArray("\n") << parts;
        QTest::addRow("CR LF, %d parts", parts) << QByteArray("\r\n") << parts;
        QTest::addRow("CR, %d parts", parts) << QByteArray("\r") << parts;
    }
}

// A small file read in parts, its first field made one byte longer at a time, so that the places where
// the parts are cut pass over every kind of byte: inside a field, a tab, each byte of a line break,
// blank lines. Every read gives the cells, kinds and line numbers of the read in one part.
void TestFileParser::parts_cut_anywhere_read_alike()
{
    QFETCH(QByteArray, line_end);
    QFETCH(int, parts);
    // Builds a header and twelve rows, with two blank lines after every fourth row. Only the name
    // in the first row varies with the padding; at 0 it is empty. With too_long set, a line of
    // four fields follows and then a correct one.
    const auto file = [&](int padding, bool too_long) {
        QByteArray bytes = "id\tname\tratio" + line_end;
        for (int i = 0; i < 12; ++i) {
            const QByteArray name = i == 0 ? QByteArray(padding, 'p') : "n" + QByteArray::number(i);
            bytes += QByteArray::number(i) + '\t' + name + '\t' + QByteArray::number(i) + ".5" + line_end;
            if (i % 4 == 3)
                bytes += " " + line_end + line_end;
        }
        return too_long ? bytes + "1\t2\t3\t4" + line_end + "5\t6\t7" + line_end : bytes;
    };
    // The average number of bytes per row, header and blank lines included; with line feeds it is
    // 135 / 12 = 11.
    const int line = int(file(0, false).size() / 12);
    // The padding runs to a little over two lines, 0 to 26 with line feeds. All the text behind
    // the first name moves along one byte per step, so the cuts meet it at changing places.
    for (int padding = 0; padding <= 2 * line + 4; ++padding) {
        const QByteArray bytes = file(padding, false);
        // The last argument asks for one part, which makes this the plain read from start to end.
        const ParseResult whole = parse_table_bytes(bytes, nullptr, ReadCells::ValuesAndFileTexts, 1);
        const ParseResult cut =
            parse_table_bytes(bytes, nullptr, ReadCells::ValuesAndFileTexts, size_t(parts));
        const QByteArray where = "padding " + QByteArray::number(padding);
        // Both results must hold a table before they are dereferenced below.
        QVERIFY2(whole.table && cut.table, where);
        QCOMPARE(whole.table->table.row_count(), qsizetype(12));
        QVERIFY2(cut.table->table == whole.table->table, where);
        QVERIFY2(*cut.table->file_texts == *whole.table->file_texts, where);
        QCOMPARE(shown_rows(cut.table->table), shown_rows(whole.table->table));

        const ParseResult failed =
            parse_table_bytes(file(padding, true), nullptr, ReadCells::Values, size_t(parts));
        QVERIFY2(!failed.table, where);
        // One header, twelve rows and six blank lines make 19 lines, so the long line is always
        // number 20, whatever the padding and wherever the cuts fall.
        QCOMPARE(failed.error, u"line 20 has 4 fields, but the header line has 3"_s);
    }
}

void TestFileParser::writes_exact_bytes()
{
    ScratchDir dir;
    // The second row gives two texts for three columns; the missing one is written as an empty
    // field.
    TableData table = TableData::from_texts({u"id"_s, u"name"_s, u"note"_s},
                                            {{u"1"_s, u"caf\u00E9 \u20AC"_s, u"\"q\""_s}, {u"2"_s, u""_s}});
    table.insert_row(1); // a row of missing cells
    const QString path = dir.file(u"out.txt"_s);
    CapturedLines lines;
    QVERIFY(save_txt_file(table, path));
    // The accented letter becomes byte E9 and the euro sign byte 80. Quotes are written as they
    // are, neither doubled nor wrapped, a row of missing cells keeps its two tabs, and the last
    // line ends in CR LF too.
    QCOMPARE(read_bytes(path), QByteArray("id\tname\tnote\r\n1\tcaf\xE9 \x80\t\"q\"\r\n\t\t\r\n2\t\t\r\n"));
    QCOMPARE(lines.lines(), QStringList{u"File saved successfully to "_s + path});
}

void TestFileParser::writes_header_only_table()
{
    ScratchDir dir;
    const std::optional<TableData> table = open_txt_file(dir.write(u"in.txt"_s, "a\tb\n"));
    QVERIFY(table);
    QVERIFY(save_txt_file(*table, dir.file(u"out.txt"_s)));
    // Without rows the file is just the header, and even that line gets its CR LF.
    QCOMPARE(read_bytes(dir.file(u"out.txt"_s)), QByteArray("a\tb\r\n"));
}

void TestFileParser::writes_reals_of_every_size()
{
    // A column of reals only: huge whole values among short fractions are spelled out in full.
    const std::vector<CellValue> reals = {0.5, 1e300, -2.25, 9.3e18, 1e-7, 126.625, -0.0, 1e15 + 0.5};
    const TableData table({u"r"_s}, reals);
    QByteArray expected = "r\r\n";
    // The expected bytes come from cell_text(), so the test ties the file to the digits the grid
    // shows instead of spelling them out a second time.
    for (const CellValue &value : reals)
        expected += cell_text(value).toLatin1() + "\r\n";
    QCOMPARE(encode_table(table).bytes, expected);
    // Both encoders must agree on a table for which no replacement texts are given.
    QCOMPARE(encode_shown_table(table).bytes, expected);
}

// Open and save without edits, as the editor does: the grid's texts are written.
void TestFileParser::round_trips_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("saved");
    QTest::newRow("windows-1252 unchanged")
        << QByteArray("a\tb\r\nx\xE9\t\x80\r\n") << QByteArray("a\tb\r\nx\xE9\t\x80\r\n");
    // Read as windows-1252, each byte becomes one character and is written back as the same byte,
    // so UTF-8 text survives although it was not recognized.
    QTest::newRow("utf-8 read as windows-1252 written back")
        << QByteArray("\xEF\xBB\xBFn\xC3\xA9\r\n1\r\n") << QByteArray("\xEF\xBB\xBFn\xC3\xA9\r\n1\r\n");
    // Here the file really is read as UTF-8, and saving still writes windows-1252: the two bytes
    // C3 81 become the single byte C1.
    QTest::newRow("utf-8 to windows-1252")
        << QByteArray("name\n\xC3\x81\n") << QByteArray("name\r\n\xC1\r\n");
    // Saving writes the table and not the old lines, so the blank line disappears and the short
    // row "1" gains the tab for its empty second field.
    QTest::newRow("line feeds to CR LF, blank lines gone")
        << QByteArray("a\tb\n\n1\n") << QByteArray("a\tb\r\n1\t\r\n");
    // The names made up while reading are written to the file, so the next read finds them as
    // ordinary names.
    QTest::newRow("names completed") << QByteArray("id\tid\t\nx\ty\tz\n")
                                     << QByteArray("id\tid.1\tUnnamed: 2\r\nx\ty\tz\r\n");
    QTest::newRow("cell texts") << QByteArray("i\tr\tt\tb\n01\t1.50\t1e3\tTRUE\n-0\t2.0\tabc\tfalse\n")
                                << QByteArray("i\tr\tt\tb\r\n1\t1.5\t1000\t1\r\n0\t2\tabc\t0\r\n");
    // The number is above the signed 64-bit maximum, and a real holds only about 17 digits. As "x"
    // makes the column text, all twenty digits stay.
    QTest::newRow("big ids keep their digits")
        << QByteArray("id\n12345678901234567891\nx\n") << QByteArray("id\r\n12345678901234567891\r\nx\r\n");
}

void TestFileParser::round_trips()
{
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, saved);
    ScratchDir dir;
    const std::optional<TableData> table = open_txt_file(dir.write(u"in.txt"_s, input));
    QVERIFY(table);
    // cell_text_table() turns the values into the texts the grid shows, and it is those that are
    // saved, not the fields as they stood in the input.
    QVERIFY(save_txt_file(cell_text_table(*table), dir.file(u"out.txt"_s)));
    QCOMPARE(read_bytes(dir.file(u"out.txt"_s)), saved);
}

void TestFileParser::refuses_line_structure_in_texts_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("cell");
    QTest::addColumn<QString>("printed");
    // Written out, the tab would split the cell in two and give the line a field too many. The
    // message counts data rows from 1, without the header.
    QTest::newRow("tab in cell")
        << u"b"_s << u"x\ty"_s
        << u"An error occurred while saving: row 2, column \"b\" holds a tab or a line break, which a table file cannot store"_s;
    QTest::newRow("line feed in cell")
        << u"b"_s << u"x\ny"_s
        << u"An error occurred while saving: row 2, column \"b\" holds a tab or a line break, which a table file cannot store"_s;
    QTest::newRow("CR in cell")
        << u"b"_s << u"\r"_s
        << u"An error occurred while saving: row 2, column \"b\" holds a tab or a line break, which a table file cannot store"_s;
    // Names are checked as well as cells; the tab would otherwise add a column to the header.
    QTest::newRow("tab in name")
        << u"b\tc"_s << u"ok"_s
        << u"An error occurred while saving: the column name \"b\tc\" holds a tab or a line break, which a table file cannot store"_s;
}

void TestFileParser::refuses_line_structure_in_texts()
{
    QFETCH(QString, name);
    QFETCH(QString, cell);
    QFETCH(QString, printed);
    ScratchDir dir;
    // The target already has content that differs from the table, so a refused save that touched
    // it would show.
    const QByteArray before("old content\r\n");
    const QString path = dir.write(u"t.txt"_s, before);
    // The first row is good and the bad cell sits in the second: the refusal must come before the
    // earlier row reaches the file.
    const TableData table = TableData::from_texts({u"a"_s, name}, {{u"1"_s, u"2"_s}, {u"3"_s, cell}});
    CapturedLines lines;
    QVERIFY(!save_txt_file(table, path));
    QCOMPARE(lines.lines(), QStringList{printed});
    QCOMPARE(read_bytes(path), before);
}

void TestFileParser::refuses_unencodable_character()
{
    ScratchDir dir;
    const QByteArray before("name\r\n\xC1\r\n");
    const QString path = dir.write(u"t.txt"_s, before);
    // Rows 2 and 3 both hold a character that windows-1252 lacks, but only the first is reported.
    const TableData table =
        TableData::from_texts({u"name"_s}, {{u"ok"_s}, {u"A\u0100"_s}, {u"\U0001F600"_s}});
    CapturedLines lines;
    QVERIFY(!save_txt_file(table, path));
    QCOMPARE(
        lines.lines(),
        QStringList{
            u"An error occurred while saving: the character '\u0100' (U+0100) in row 2, column \"name\" cannot be encoded in windows-1252"_s});
    QCOMPARE(read_bytes(path), before);

    // This character takes two UTF-16 units. The message must show it whole, with the one code
    // point U+1F600, and not half of the pair.
    const TableData emoji = TableData::from_texts({u"name"_s}, {{u"\U0001F600"_s}});
    lines.clear();
    QVERIFY(!save_txt_file(emoji, path));
    QCOMPARE(
        lines.lines(),
        QStringList{
            u"An error occurred while saving: the character '\U0001F600' (U+1F600) in row 1, column \"name\" cannot be encoded in windows-1252"_s});
    QCOMPARE(read_bytes(path), before);
}

// Cells are written a column at a time over blocks of rows, and a large table in parts on several
// threads: the refusal still names the first bad cell in the file's order, and a text the grid shows in
// place of a cell stands in for it, bad or good.
void TestFileParser::refuses_first_bad_cell_in_row_order_data()
{
    QTest::addColumn<int>("rows");
    QTest::newRow("one block") << 40;
    QTest::newRow("several blocks") << 60000;
    QTest::newRow("several parts") << 100000;
}

void TestFileParser::refuses_first_bad_cell_in_row_order()
{
    QFETCH(int, rows);
    std::vector<CellValue> cells;
    for (int r = 0; r < rows; ++r) {
        // The six columns are whole numbers, texts, reals, texts, truth values and texts, so the
        // writer meets each of these kinds next to another one.
        for (CellValue cell : {CellValue(qint64(r)), CellValue(u"w%1"_s.arg(r)), CellValue(0.5 + r),
                               CellValue(u"x"_s), CellValue(true), CellValue(u"y"_s)})
            cells.push_back(std::move(cell));
    }
    // The cells are one flat list, row after row, six to a row; the loops above must fill it in
    // exactly that order.
    TableData table(QStringList{u"id"_s, u"a"_s, u"b"_s, u"c"_s, u"d"_s, u"e"_s}, cells);
    const int late = rows - 3; // in the last part of a large table
    table.set_cell(late, 5, u"tab\there"_s);
    // This cell is a row below the tab but in a column further left. A writer that goes column by
    // column meets it first, and the refusal must still name the tab.
    table.set_cell(late + 1, 1, u"\u0100"_s);
    const QString tab_refusal =
        u"row %1, column \"e\" holds a tab or a line break, which a table file cannot store"_s.arg(late + 1);
    QCOMPARE(encode_table(table).error, tab_refusal);

    // An earlier bad cell, in a column to the left of a later one and a row above it.
    table.set_cell(late - 2, 3, u"\U0001F600"_s);
    // The cell is at index late - 2 counted from zero, so the message says late - 1: with 40 rows,
    // late is 37, the index 35 and the row 36.
    const QString emoji_refusal =
        u"the character '\U0001F600' (U+1F600) in row %1, column \"c\" cannot be encoded in windows-1252"_s
            .arg(late - 1);
    QCOMPARE(encode_shown_table(table).error, emoji_refusal);

    // The grid shows good texts in place of the first two bad cells, and a bad one in the first row.
    const QString good = u"shown"_s;
    const QString bad = u"line\nbreak"_s;
    // With the first two bad cells covered by good texts, the one at index late + 1 remains and is
    // named as row late + 2, which is row 39 of 40.
    QCOMPARE(
        encode_shown_table(table, ShownTexts({{late - 2, 3, &good}, {late, 5, &good}})).error,
        u"the character '\u0100' (U+0100) in row %1, column \"a\" cannot be encoded in windows-1252"_s.arg(
            late + 2));
    // The cell at row 0, column 4 is a plain truth value, but the text shown in its place has a
    // line break. The text decides, so it is refused, as the first in the file although last in
    // the list.
    QCOMPARE(
        encode_shown_table(table, ShownTexts({{late - 2, 3, &good}, {late, 5, &good}, {0, 4, &bad}})).error,
        u"row 1, column \"d\" holds a tab or a line break, which a table file cannot store"_s);

    table.set_cell(late + 1, 1, u"fine"_s);
    // The replacements are given in no particular order, from a late row to an early one, and each
    // must still land on its own cell.
    const EncodeResult encoded =
        encode_shown_table(table, ShownTexts({{late, 5, &good}, {late - 2, 3, &good}, {1, 0, &good}}));
    QVERIFY2(encoded.bytes, qPrintable(encoded.error));
    const QList<QByteArray> lines = encoded.bytes->split('\n');
    // Splitting at the line feeds leaves the CR on each line and an empty piece after the last
    // one: a header, the rows and that piece make rows + 2. The row with index r is therefore
    // lines[r + 1].
    QCOMPARE(lines.size(), rows + 2);
    QCOMPARE(lines[0], "id\ta\tb\tc\td\te\r");
    // Row 1 with its first cell replaced; the rest are its own values, with the truth value
    // written as 1.
    QCOMPARE(lines[2], "shown\tw1\t1.5\tx\t1\ty\r");
    QCOMPARE(lines[3], "2\tw2\t2.5\tx\t1\ty\r"); // the cell after a shown text is its own again
    // arg() fills every place of the same number, so one call supplies the id, the name and the
    // real. For 40 rows this is row 35, "35", "w35", "35.5", with the shown text in the fourth
    // field.
    QCOMPARE(lines[late - 1], u"%1\tw%1\t%1.5\tshown\t1\ty\r"_s.arg(late - 2).toLatin1());
    QCOMPARE(lines[late + 1], u"%1\tw%1\t%1.5\tx\t1\tshown\r"_s.arg(late).toLatin1());
    QCOMPARE(lines[late + 2], u"%1\tfine\t%1.5\tx\t1\ty\r"_s.arg(late + 1).toLatin1());
    QCOMPARE(lines[rows], u"%1\tw%1\t%1.5\tx\t1\ty\r"_s.arg(rows - 1).toLatin1());
    QCOMPARE(lines[rows + 1], QByteArray());
}

void TestFileParser::failed_write_leaves_file_untouched()
{
    ScratchDir dir;
    const TableData table = TableData::from_texts({u"a"_s}, {{u"1"_s}});
    CapturedLines lines;
    QVERIFY(!save_txt_file(table, dir.path())); // the path is a directory
    QCOMPARE(lines.lines().size(), 1);
    QVERIFY(lines.lines().first().startsWith(u"An error occurred while saving: cannot write "_s));
    QVERIFY(QFileInfo(dir.path()).isDir());

    // The superuser may write into the locked directory, so the save below would succeed; the
    // check above has already run by then.
    if (::geteuid() == 0)
        QSKIP("the superuser writes into read-only directories");
    const QString sub = dir.file(u"locked"_s);
    QVERIFY(QDir().mkdir(sub));
    const QByteArray before("a\r\nold\r\n");
    const QString path = sub + u"/t.txt"_s;
    write_bytes(path, before);
    // Without write permission no entry can be created in the directory or replaced, though the
    // file in it can still be read.
    QVERIFY(QFile::setPermissions(sub, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    lines.clear();
    const bool saved = save_txt_file(table, path);
    // The permissions come back before any check, because a failed QVERIFY returns at once and
    // would leave a locked directory that cannot be emptied. That is why the result is kept in a
    // variable first.
    QFile::setPermissions(sub, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QVERIFY(!saved);
    QCOMPARE(read_bytes(path), before);
}

void TestFileParser::save_keeps_permission_bits()
{
    ScratchDir dir;
    const QString path = dir.write(u"t.txt"_s, "a\r\n1\r\n");
    // Owner may read and write, the group may read, others have nothing. A new file put in the old
    // one's place would start with default bits, so the save has to carry these over.
    const auto permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup;
    QVERIFY(QFile::setPermissions(path, permissions));
    QVERIFY(save_txt_file(TableData::from_texts({u"a"_s}, {{u"2"_s}}), path));
    QCOMPARE(read_bytes(path), QByteArray("a\r\n2\r\n"));
    // The mask removes the bits for the current user, which Qt reports in addition to the owner's
    // and which the test never set.
    QCOMPARE(QFile::permissions(path) & 0xF0FF, permissions); // owner, group and other bits
}

// A disk that fills up part way through the write: the old file stays, and the save reports failure.
void TestFileParser::write_cut_short_keeps_old_file()
{
    ScratchDir dir;
    const QByteArray before("a\r\nold\r\n");
    const QString path = dir.write(u"t.txt"_s, before);
    // The file would have 205 bytes: three for the header line, 200 for the cell and two for its
    // line end. That is well above the limit of 64 set below.
    const TableData table = TableData::from_texts({u"a"_s}, {{QString(200, u'x')}});

    rlimit previous{};
    QVERIFY(getrlimit(RLIMIT_FSIZE, &previous) == 0);
    rlimit limited = previous;
    // Lowers only the soft limit. The hard one stays, so an ordinary user may raise the soft limit
    // again afterwards.
    limited.rlim_cur = 64;
    // By default this signal ends the process when a write passes the limit. Ignored, it lets the
    // write fail with an error, which the save can report.
    const auto previous_handler = std::signal(SIGXFSZ, SIG_IGN);
    QVERIFY(setrlimit(RLIMIT_FSIZE, &limited) == 0);
    CapturedLines lines;
    const bool saved = save_txt_file(table, path);
    // Limit and handler are restored before the checks, since a failed check returns early and
    // would leave the limit on everything the process writes later, the test log included.
    setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previous_handler);

    QVERIFY(!saved);
    QCOMPARE(lines.lines().size(), 1);
    QVERIFY(lines.lines().first().startsWith(u"An error occurred while saving: cannot write "_s + path));
    QCOMPARE(read_bytes(path), before);
    // The partly written temporary file must be gone as well, leaving the table file alone in the
    // directory.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{u"t.txt"_s});
}

void TestFileParser::detects_encoding_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // Detection judges the beginning of the file, while a read must decode all of it, so the two
    // expected names can differ. An empty name means that the read gives no table.
    QTest::addColumn<QString>("detected");
    QTest::addColumn<QString>("read_as");
    // An empty file is detected as windows-1252, but it has no header line, so the read is
    // refused.
    QTest::newRow("empty") << QByteArray() << u"windows-1252"_s << QString();
    QTest::newRow("ascii") << QByteArray("a\n1\n") << u"windows-1252"_s << u"windows-1252"_s;
    QTest::newRow("utf-8") << QByteArray("a\n\xC3\x81\n") << u"utf-8"_s << u"utf-8"_s;
    QTest::newRow("latin-1") << QByteArray("a\n\x81\n") << u"latin-1"_s << u"latin-1"_s;
    // The bytes C3 81 come after 2,000 plain letters, out of reach of the detection; the read
    // meets them and falls back to UTF-8.
    QTest::newRow("utf-8 beyond the beginning") << QByteArray(2000, 'a') + "\n\xC3\x81\n"
                                                << u"windows-1252"_s << u"utf-8"_s;
    // After 2 + 1020 single characters the pair C3 81 is the 1023rd, just inside the range that
    // detection looks at.
    QTest::newRow("utf-8 in the first 1024 characters")
        << QByteArray("a\n") + QByteArray(1020, 'b') + "\xC3\x81" + QByteArray(3000, 'c') << u"utf-8"_s
        << u"utf-8"_s;
    // The start is good UTF-8, but the lone 81 near the end is not, so the full read has to go on
    // to latin-1.
    QTest::newRow("invalid utf-8 after 1024 characters")
        << QByteArray("a\n\xC3\x81") + QByteArray(1100, 'b') + "\x81" << u"utf-8"_s << u"latin-1"_s;
}

void TestFileParser::detects_encoding()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, detected);
    QFETCH(QString, read_as);
    ScratchDir dir;
    const QString path = dir.write(u"t.txt"_s, bytes);
    QCOMPARE(auto_detect_encoding(path), detected);
    CapturedLines lines;
    const std::optional<ReadTable> read = read_txt_file(path);
    QCOMPARE(read ? encoding_name(read->encoding) : QString(), read_as);
}

void TestFileParser::cancelled_read_gives_nothing()
{
    ScratchDir dir;
    QByteArray bytes = "id\tname\n";
    for (int row = 0; row < 20000; ++row)
        bytes += QByteArray::number(row) + "\tx\n";
    const QString path = dir.write(u"t.txt"_s, bytes);

    // The flag is set before the read starts, so the result does not depend on how fast the
    // machine is.
    CancelFlag cancel{true};
    CapturedLines lines;
    QVERIFY(!read_txt_file(path, &cancel));
    QVERIFY(!open_txt_file(path, &cancel));
    QCOMPARE(lines.lines(), QStringList{}); // a cancelled read is no error to report
    const ParseResult parsed = parse_table_bytes(bytes, &cancel);
    QVERIFY(!parsed.table);
    // The parser does return an error text for a cancelled read. The functions above recognize it
    // and print nothing, which keeps a cancellation apart from a bad file.
    QCOMPARE(parsed.error, CANCELLED_ERROR);

    // The same flag, cleared, lets the same file be read in full, so the earlier empty results
    // came from the flag and not from the content.
    cancel = false;
    QCOMPARE(read_txt_file(path, &cancel)->table.row_count(), 20000);
}

// The tests run without a graphical application, as reading and writing tables needs no window.
QTEST_GUILESS_MAIN(TestFileParser)
#include "tst_file_parser.moc"
