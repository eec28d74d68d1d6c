// The clipboard text of a block of cells, and its reading back: exact splitting, spreadsheet quoting, and
// the fields a table file cannot store.

#include "clipboard_text.h"

#include <QtTest>

using namespace Qt::StringLiterals;

using Rows = QList<QStringList>;

// A test with a _data partner runs once for every row that partner adds. Two ways of reading are
// held against each other: read_clipboard_text gives finished rows and may name an unstorable
// field, while read_clipboard_fields gives an index of fields that the tests turn into strings
// themselves. Text written by clipboard_text_of must come back unchanged through both.
class TestClipboardText : public QObject {
    Q_OBJECT
private slots:
    void reading_data();
    void reading();
    void reading_in_parts_alike();
    void writing_data();
    void writing();
    void every_small_block_reads_back();
    void copied_cells_read_back_data();
    void copied_cells_read_back();
    void raw_text_as_it_stands_data();
    void raw_text_as_it_stands();
    void unstorable_field_named_data();
    void unstorable_field_named();
};

void TestClipboardText::reading_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<Rows>("rows");
    // The first field holding a tab or line break, as "row,column"; empty when there is none.
    QTest::addColumn<QString>("unstorable");

    // No text means no rows at all, unlike a lone line break, which ends one row holding one empty
    // field.
    QTest::newRow("empty text: no rows") << u""_s << Rows{} << u""_s;
    QTest::newRow("fields and lines") << u"x\ty\nz"_s << Rows{{u"x"_s, u"y"_s}, {u"z"_s}} << u""_s;
    // A tab separates fields and does not end one, so "3" and a tab make two fields, the second of
    // them empty.
    QTest::newRow("empty last field") << u"3\t"_s << Rows{{u"3"_s, u""_s}} << u""_s;
    QTest::newRow("empty first field") << u"\t3\n\t4\n"_s << Rows{{u""_s, u"3"_s}, {u""_s, u"4"_s}} << u""_s;
    QTest::newRow("a space and a line break") << u" \n"_s << Rows{{u" "_s}} << u""_s;
    QTest::newRow("only a line break: one empty field") << u"\n"_s << Rows{{u""_s}} << u""_s;
    QTest::newRow("spaces at the ends kept") << u"  a  \t b "_s << Rows{{u"  a  "_s, u" b "_s}} << u""_s;
    QTest::newRow("one final LF dropped") << u"a\n"_s << Rows{{u"a"_s}} << u""_s;
    // A line break ends a row. The first one ends "a" and the second ends a row with one empty
    // field; no third row follows the last break.
    QTest::newRow("two final LF: an empty row") << u"a\n\n"_s << Rows{{u"a"_s}, {u""_s}} << u""_s;
    QTest::newRow("CR LF") << u"a\tb\r\nc\td\r\n"_s << Rows{{u"a"_s, u"b"_s}, {u"c"_s, u"d"_s}} << u""_s;
    QTest::newRow("lone CR") << u"a\rb\r"_s << Rows{{u"a"_s}, {u"b"_s}} << u""_s;
    QTest::newRow("lone CR twice") << u"a\r\r"_s << Rows{{u"a"_s}, {u""_s}} << u""_s;
    // CR LF counts as one break in that order only. Here LF ends "a" and the CR after it ends an
    // empty row.
    QTest::newRow("LF then CR: two breaks") << u"a\n\r"_s << Rows{{u"a"_s}, {u""_s}} << u""_s;
    // There is no tab, line break or doubled quote between these quotes, so they belong to the
    // cell and stay.
    QTest::newRow("quotes around a plain text: as it stands")
        << u"P1\t\"q,1\"\n"_s << Rows{{u"P1"_s, u"\"q,1\""_s}} << u""_s;
    // The doubled quotes mark this as a quoted field: the outer pair goes and each inner pair
    // becomes one quote, which leaves say "hi".
    QTest::newRow("doubled quotes inside")
        << u"\"say \"\"hi\"\"\"\tb"_s << Rows{{u"say \"hi\""_s, u"b"_s}} << u""_s;
    QTest::newRow("two quotes: as they stand") << u"\"\"\t\"\""_s << Rows{{u"\"\""_s, u"\"\""_s}} << u""_s;
    // Four quotes are an outer pair around one doubled quote, so one quote remains. The two quotes
    // in the case above have nothing between them and are kept.
    QTest::newRow("quoted quote") << u"\"\"\"\""_s << Rows{{u"\""_s}} << u""_s;
    QTest::newRow("quote inside an unquoted field") << u"a\"b\tc\""_s << Rows{{u"a\"b"_s, u"c\""_s}} << u""_s;
    // The second quote is followed by b and not by a tab, a line break or the end of the text, so
    // it closes nothing and both quotes are kept.
    QTest::newRow("closing quote not at the field's end: as it stands")
        << u"\"a\"b\tc"_s << Rows{{u"\"a\"b"_s, u"c"_s}} << u""_s;
    // With no closing quote the first one is plain text, and the tab after abc still separates two
    // fields.
    QTest::newRow("no closing quote: as it stands")
        << u"\"abc\tdef\n"_s << Rows{{u"\"abc"_s, u"def"_s}} << u""_s;
    QTest::newRow("lone quote") << u"\""_s << Rows{{u"\""_s}} << u""_s;
    // One text can hold both kinds: "q,1" keeps its quotes while the field after it loses them.
    // Places count from zero, so "0,2" is the third field of the first row.
    QTest::newRow("quoted CR LF") << u"P1\t\"q,1\"\t\"multi\r\nline\""_s
                                  << Rows{{u"P1"_s, u"\"q,1\""_s, u"multi\r\nline"_s}} << u"0,2"_s;
    QTest::newRow("quoted tab on the second row")
        << u"a\nb\t\"x\ty\"\r\n"_s << Rows{{u"a"_s}, {u"b"_s, u"x\ty"_s}} << u"1,1"_s;
    // Both fields are unstorable, and the one that comes first in reading order is reported.
    QTest::newRow("the first of two") << u"\"\n\"\t\"\t\""_s << Rows{{u"\n"_s, u"\t"_s}} << u"0,0"_s;
}

void TestClipboardText::reading()
{
    QFETCH(QString, text);
    QFETCH(Rows, rows);
    QFETCH(QString, unstorable);
    const ClipboardBlock block = read_clipboard_text(text);
    QCOMPARE(block.rows, rows);
    // Read in parts on several threads, a text gives the same rows (one with quotes is read in one).
    for (const size_t parts : {2, 3, 7}) {
        const ClipboardFields fields = read_clipboard_fields(text, parts);
        Rows in_parts;
        // The index f runs on through the fields of the text and is not a column number; the
        // column is f - row_start(r). The end given by row_end(r) is exclusive.
        for (qsizetype r = 0; r < fields.row_count(); ++r) {
            QStringList row;
            for (qsizetype f = fields.row_start(r); f < fields.row_end(r); ++f)
                row.append(fields.field(r, f).toString());
            in_parts.append(row);
        }
        QCOMPARE(in_parts, rows);
    }
    if (unstorable.isEmpty()) {
        QVERIFY(!block.unstorable);
        return;
    }
    // This must come before the lines that look into the optional, as a failed QVERIFY leaves the
    // function.
    QVERIFY(block.unstorable);
    QCOMPARE(u"%1,%2"_s.arg(block.unstorable->row).arg(block.unstorable->column), unstorable);
    // The place is used to look up the expected text: "0,2" picks rows[0][2], so the reported text
    // must be the field without its outer quotes.
    const QStringList place = unstorable.split(u',');
    QCOMPARE(block.unstorable->text, rows[place[0].toInt()][place[1].toInt()]);
}

// Cut anywhere: a text whose parts start at every position of every kind of line end, blank line, tab
// and field reads as it does in one part.
void TestClipboardText::reading_in_parts_alike()
{
    // There is no quote in this text, because a text with quotes is read in one part and would
    // test nothing here. It has 23 characters, with CR LF, LF, CR, blank lines and tabs next to
    // line ends.
    const QString ends = u"a\tb\r\nc\n\nd\re\t\r\n\tf\r\rg\n\r\nh"_s;
    for (const QString &end : {QString(), u"\n"_s, u"\r"_s, u"\r\n"_s, u"\t"_s}) {
        // Each added x moves the line ends one place further along, so that the cuts fall
        // elsewhere. With 24 paddings, 5 endings and 3 numbers of parts, 360 divided readings are
        // compared.
        for (qsizetype pad = 0; pad <= ends.size(); ++pad) {
            const QString text = QString(pad, u'x') + ends + end;
            const ClipboardFields whole = read_clipboard_fields(text, 1);
            for (const size_t parts : {2, 3, 7}) {
                const ClipboardFields cut = read_clipboard_fields(text, parts);
                // Equal row ends are needed before the loop below, which uses the row bounds of
                // the whole reading to index the divided one.
                QCOMPARE(cut.row_ends, whole.row_ends);
                for (qsizetype r = 0; r < whole.row_count(); ++r) {
                    for (qsizetype f = whole.row_start(r); f < whole.row_end(r); ++f)
                        QVERIFY2(cut.field(r, f) == whole.field(r, f),
                                 text.toUtf8().toPercentEncoding().constData());
                }
            }
        }
    }
}

void TestClipboardText::writing_data()
{
    QTest::addColumn<Rows>("rows");
    QTest::addColumn<QString>("text");

    QTest::newRow("2 x 3 block") << Rows{{u"b1"_s, u"c1"_s, u"d1"_s}, {u"b2"_s, u"c2"_s, u"d2"_s}}
                                 << u"b1\tc1\td1\nb2\tc2\td2\n"_s;
    QTest::newRow("empty last cell") << Rows{{u"3"_s, u""_s}} << u"3\t\n"_s;
    QTest::newRow("empty first cell") << Rows{{u""_s, u"3"_s}} << u"\t3\n"_s;
    // The last row gets its own line break too. Without it, the text "3\n" would read back as one
    // row and the empty row would be lost.
    QTest::newRow("empty last row") << Rows{{u"3"_s}, {u""_s}} << u"3\n\n"_s;
    QTest::newRow("one empty cell") << Rows{{u""_s}} << u"\n"_s;
    QTest::newRow("spaces kept") << Rows{{u" "_s, u" a "_s}} << u" \t a \n"_s;
    // Short rows are not filled up with empty cells, so the row lengths survive copying.
    QTest::newRow("rows of different lengths") << Rows{{u"a"_s}, {u"b"_s, u"c"_s}} << u"a\nb\tc\n"_s;
    // A quote that is not the first character cannot open a quoted field, so this cell needs no
    // quoting.
    QTest::newRow("quote inside: as it stands") << Rows{{u"say \"hi\""_s}} << u"say \"hi\"\n"_s;
    // The cell "q" x gets an outer pair of quotes, and each of its own two quotes is doubled.
    QTest::newRow("leading quote: quoted") << Rows{{u"\"q\" x"_s}} << u"\"\"\"q\"\" x\"\n"_s;
    QTest::newRow("tab inside: quoted") << Rows{{u"a\tb"_s, u"c"_s}} << u"\"a\tb\"\tc\n"_s;
    QTest::newRow("line break inside: quoted") << Rows{{u"a\r\nb"_s}} << u"\"a\r\nb\"\n"_s;
}

void TestClipboardText::writing()
{
    QFETCH(Rows, rows);
    QFETCH(QString, text);
    QCOMPARE(clipboard_text_of(rows), text);
    QCOMPARE(read_clipboard_text(text).rows, rows);
}

// Every block of up to 2 x 2 fields drawn from texts at the edges of the quoting gives back its fields.
void TestClipboardText::every_small_block_reads_back()
{
    // Ten texts fill 1, 2, 2 and 4 cells, which makes 10 + 100 + 100 + 10000 = 10210 blocks.
    const QStringList fields{u""_s,       u" "_s,  u"\""_s, u"\"\""_s, u"a\""_s,
                             u"\"a\"b"_s, u"\t"_s, u"\r"_s, u"\r\n"_s, u"\"x\ty\"\n"_s};
    const qsizetype n = fields.size();
    for (const auto &[height, width] : {std::pair(1, 1), std::pair(1, 2), std::pair(2, 1), std::pair(2, 2)}) {
        qsizetype combinations = 1;
        for (int i = 0; i < height * width; ++i)
            combinations *= n;
        for (qsizetype k = 0; k < combinations; ++k) {
            Rows rows(height);
            // The number k is read as digits in base n, lowest first, one digit for each cell. For
            // a 1 x 2 block, k = 27 gives fields[7] and then fields[2]: a lone CR and a lone
            // quote.
            qsizetype digits = k;
            for (int r = 0; r < height; ++r) {
                for (int c = 0; c < width; ++c, digits /= n)
                    rows[r].append(fields[digits % n]);
            }
            const QString text = clipboard_text_of(rows);
            const ClipboardBlock block = read_clipboard_text(text);
            if (block.rows != rows)
                QFAIL(qPrintable(u"read back differently: "_s + visible_control_characters(text)));
        }
    }
}

void TestClipboardText::copied_cells_read_back_data()
{
    QTest::addColumn<Rows>("rows");
    QTest::newRow("quotes around a word") << Rows{{u"\"Sword\""_s, u"\"5\""_s}};
    QTest::newRow("quote at the start only") << Rows{{u"\"a"_s, u"\"a\"b"_s}};
    QTest::newRow("quote at the end only") << Rows{{u"a\""_s, u"say \"hi\""_s}};
    QTest::newRow("only quotes") << Rows{{u"\""_s, u"\"\""_s, u"\"\"\""_s}};
    // The second cell already looks like a quoted field. Written as it stands it would be read as
    // a"b, so copying has to quote it once more.
    QTest::newRow("doubled quotes inside") << Rows{{u"a\"\"b"_s, u"\"a\"\"b\""_s}};
    QTest::newRow("a tab") << Rows{{u"a\tb"_s, u"\t"_s}, {u"\"a\tb\""_s}};
    QTest::newRow("line breaks") << Rows{{u"a\nb"_s, u"c\r\nd"_s}, {u"\r"_s, u"\"x\ny\""_s}};
    QTest::newRow("quotes and line structure")
        << Rows{{u"\"q\"\t\"r\"\n"_s, u"\"\""_s}, {u"\"\t"_s, u"\n\""_s}};
    QTest::newRow("empty cells around quoted ones") << Rows{{u""_s, u"\"x\""_s, u""_s}, {u""_s}};
}

// Whatever Copy writes, Paste reads back cell for cell.
void TestClipboardText::copied_cells_read_back()
{
    QFETCH(Rows, rows);
    const QString text = clipboard_text_of(rows);
    QCOMPARE(read_clipboard_text(text).rows, rows);
    const ClipboardFields fields = read_clipboard_fields(text);
    QCOMPARE(fields.row_count(), rows.size());
    for (qsizetype r = 0; r < rows.size(); ++r) {
        // The row's length is checked first, so that row_start(r) + c stays inside the row in the
        // loop below.
        QCOMPARE(fields.row_end(r) - fields.row_start(r), rows[r].size());
        for (qsizetype c = 0; c < rows[r].size(); ++c)
            QCOMPARE(fields.field(r, fields.row_start(r) + c).toString(), rows[r][c]);
    }
}

void TestClipboardText::raw_text_as_it_stands_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<Rows>("rows");
    QTest::newRow("quoted words of a game table")
        << u"\"Sword\"\t\"5\"\r\n\"Shield\"\t\"7\"\r\n"_s
        << Rows{{u"\"Sword\""_s, u"\"5\""_s}, {u"\"Shield\""_s, u"\"7\""_s}};
    QTest::newRow("one quoted word") << u"\"Sword\""_s << Rows{{u"\"Sword\""_s}};
    QTest::newRow("quoted number") << u"\"5\"\n"_s << Rows{{u"\"5\""_s}};
    QTest::newRow("quoted text with spaces") << u"\"a b\"\t c"_s << Rows{{u"\"a b\""_s, u" c"_s}};
    QTest::newRow("text after the closing quote") << u"\"a\"b"_s << Rows{{u"\"a\"b"_s}};
    QTest::newRow("two quotes") << u"\"\""_s << Rows{{u"\"\""_s}};
    QTest::newRow("a lone quote") << u"\""_s << Rows{{u"\""_s}};
    // The second and third quotes read as a doubled quote, which leaves no closing one, so all
    // three are kept and the tab separates.
    QTest::newRow("three quotes, no closing one") << u"\"\"\"\tx"_s << Rows{{u"\"\"\""_s, u"x"_s}};
    QTest::newRow("quoted empty fields at the edges")
        << u"\"\"\tx\t\"\"\n"_s << Rows{{u"\"\""_s, u"x"_s, u"\"\""_s}};
}

// Text copied from a table opened in a plain text editor pastes exactly as it stands: only Copy's quoted
// form, which always holds a tab, a line break or a doubled quote inside, is read without its quotes.
void TestClipboardText::raw_text_as_it_stands()
{
    QFETCH(QString, text);
    QFETCH(Rows, rows);
    const ClipboardBlock block = read_clipboard_text(text);
    QCOMPARE(block.rows, rows);
    QVERIFY(!block.unstorable);
    // The flag has to stay false for these texts, since not one of their fields is in the quoted
    // form.
    QVERIFY(!read_clipboard_fields(text).copied);
}

void TestClipboardText::unstorable_field_named_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("visible");
    QTest::newRow("tab") << u"a\tb"_s << u"a tab"_s << u"a\\tb"_s;
    // CR LF is one line break in the wording, but both of its characters appear in the visible
    // form.
    QTest::newRow("CR LF") << u"multi\r\nline"_s << u"a line break"_s << u"multi\\r\\nline"_s;
    QTest::newRow("lone CR") << u"a\r"_s << u"a line break"_s << u"a\\r"_s;
    QTest::newRow("both") << u"\ta\n"_s << u"a tab and a line break"_s << u"\\ta\\n"_s;
}

void TestClipboardText::unstorable_field_named()
{
    QFETCH(QString, text);
    QFETCH(QString, content);
    QFETCH(QString, visible);
    QCOMPARE(unstorable_content(text), content);
    QCOMPARE(visible_control_characters(text), visible);
}

// The tests work on strings and never touch the system clipboard, so an application object without
// a GUI is enough.
QTEST_GUILESS_MAIN(TestClipboardText)
#include "tst_clipboard_text.moc"
