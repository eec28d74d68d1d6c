// The companion writes its JSON a piece at a time: the bytes must be those dump() gives for the whole
// document built as a tree, and math's saved table what save_txt_file writes for the grid's texts.
// The tables are generated from a printed seed: numbers of every kind, texts that need escaping,
// empty cells and short lines.

#include "column_letters.h"
#include "file_parser.h"
#include "table_diff.h"
#include "table_math.h"
#include "test_support.h"

#include <QRandomGenerator>
#include <QtTest>

using namespace Qt::StringLiterals;
using ordered_json = nlohmann::ordered_json;

namespace {

// Runs info, math and diff on generated files and compares their output byte for byte with JSON
// built here from the library's own results. A table's bytes go to a scratch file, the library
// reads that file and computes the result, a tree function turns it into the expected document,
// and run_cli gives the actual one. The tests therefore show that the program and the library
// agree, not that either is right by itself. Since ordered_json keeps keys in the order of
// insertion, the order of fields in the builders is part of what is checked. Qt strings go through
// this helper because the JSON library works on UTF-8.
std::string utf8(const QString &text)
{
    return text.toStdString();
}

// A table file in windows-1252: `columns` columns whose kinds follow from their index, `rows` rows.
QByteArray generated_table(quint32 seed, int rows, int columns)
{
    // The same seed and size give the same bytes again, so a failing table can be rebuilt from the
    // printed seed.
    QRandomGenerator random(seed);
    // Covers control characters, quotes, backslashes, bytes above 0x7f, number-like texts, blanks
    // and a literal backslash-u sequence, whose backslash must itself be escaped. A C++ hex escape
    // swallows all hex digits after it, so a new text that goes on with a digit or a letter from a
    // to f must be split into two literals.
    static const QList<QByteArray> texts = {
        "plain",     "with \"quotes\"", "back\\slash", "\x01start", "end\x1f", "tab\x0bvertical", "del\x7f",
        "\xe9t\xe9", "\x80uro",         "1.50",        "007",       "",        "  spaced ",       "\\u0041"};
    QByteArray bytes;
    // Column 3 has a quote in its name, so that names need escaping as well as cells.
    for (int c = 0; c < columns; ++c)
        bytes += (c > 0 ? "\t" : "") + (c == 3 ? QByteArray("na\"me") : "col" + QByteArray::number(c));
    bytes += "\r\n";
    for (int r = 0; r < rows; ++r) {
        // Rows 3, 10, 17 and so on stop early: with 12 columns they have 12 / 2 + 1 = 7 fields,
        // and the reader has to fill in the rest.
        const int width = r % 7 == 3 ? columns / 2 + 1 : columns; // some lines short
        for (int c = 0; c < width; ++c) {
            if (c > 0)
                bytes += '\t';
            // The kind depends on the column index alone, so columns 0, 5 and 10 hold whole
            // numbers, 1, 6 and 11 reals, 2 and 7 zeros and ones, and the others texts.
            switch (c % 5) {
            case 0:
                // Gives -1000000 to 999999. The widening to qint64 comes first, then the shift
                // below zero.
                bytes += QByteArray::number(qint64(random.bounded(2'000'000)) - 1'000'000);
                break;
            // Eighths fit three decimals exactly and reach 12499.875, so later rows fall on both
            // sides of 6000. Row 0 is divided by 4 more and reaches 3124.969 at most.
            case 1:
                // The first row's real is small, so math's condition holds in every table with rows.
                bytes += QByteArray::number(random.bounded(100000) / 8.0 / (r == 0 ? 4 : 1), 'f', 3);
                break;
            case 2:
                bytes += random.bounded(2) ? "1" : "0";
                break;
            default:
                bytes += texts.at(random.bounded(texts.size()));
            }
        }
        bytes += "\r\n";
    }
    return bytes;
}

// The cells of a table of texts as the companion's JSON had them, built whole.
ordered_json cells_tree(const TableData &texts)
{
    ordered_json cells = ordered_json::array();
    for (qsizetype r = 0; r < texts.row_count(); ++r) {
        ordered_json row = ordered_json::array();
        // std::get throws if a cell does not hold a text, so the table passed in must come from
        // cell_text_table or hold file texts.
        for (qsizetype c = 0; c < texts.column_count(); ++c)
            row.push_back(utf8(std::get<QString>(texts.cell(r, c))));
        cells.push_back(std::move(row));
    }
    return cells;
}

QByteArray info_tree(const ReadTable &read)
{
    const TableData &table = read.table;
    ordered_json columns = ordered_json::array();
    // A table without rows has null here rather than an empty list.
    ordered_json kinds = table.row_count() > 0 ? ordered_json::array() : nullptr;
    for (qsizetype c = 0; c < table.column_count(); ++c) {
        columns.push_back(utf8(table.column_name(c)));
        // push_back on a null JSON value turns it into an array, so kinds stays null only while
        // column_kind gives no value.
        if (const std::optional<ColumnKind> kind = column_kind(table, c))
            kinds.push_back(utf8(column_kind_name(*kind)));
    }
    const ordered_json out = {
        {"encoding", utf8(encoding_name(read.encoding))},
        {"columns", std::move(columns)},
        {"kinds", std::move(kinds)},
        {"rows", table.row_count()},
        {"cells", cells_tree(cell_text_table(table))},
    };
    // dump() without an indent writes no spaces or line breaks; the newline at the end is the
    // program's own and must be added.
    return QByteArray::fromStdString(out.dump() + '\n');
}

// Keeps a missing text apart from an empty one: no value becomes null, an empty string becomes "".
ordered_json optional_text(const std::optional<QString> &text)
{
    return text ? ordered_json(utf8(*text)) : ordered_json(nullptr);
}

QByteArray diff_tree(const TableDifferences &differences)
{
    // Indexed by change.kind, so the order here must follow the enumerators: removed, added,
    // moved.
    static const char *const column_kinds[] = {"column_removed", "column_added", "column_moved"};
    const auto column_place = [](qsizetype column) {
        return column < 0 ? ordered_json(nullptr)
                          : ordered_json(utf8(index_to_column_letters(static_cast<long long>(column))));
    };
    // Rows are counted from 0 in the library and from 1 in the output: 0 gives 1, and a negative
    // row, meaning none, gives null.
    const auto row_number = [](qsizetype row) {
        return row < 0 ? ordered_json(nullptr) : ordered_json(row + 1);
    };
    // Column records come first, then cells, then rows. The order of the three loops is part of
    // the expected bytes.
    ordered_json records = ordered_json::array();
    for (const ColumnChange &change : differences.columns) {
        // records is an array, so the braced list of pairs is appended to it as one object.
        records.push_back({{"change", column_kinds[change.kind]},
                           {"column", utf8(change.name)},
                           {"old_column", column_place(change.old_column)},
                           {"new_column", column_place(change.new_column)}});
    }
    for (const CellDifference &change : differences.cells) {
        records.push_back({{"change", "cell_changed"},
                           {"old_row", change.old_row + 1},
                           {"new_row", change.new_row + 1},
                           {"key", optional_text(change.key)},
                           {"column", utf8(change.column)},
                           {"old", utf8(change.old_text)},
                           {"new", utf8(change.new_text)}});
    }
    for (const RowChange &change : differences.rows) {
        // A RowChange has a single row number, and its kind tells which table it belongs to. An
        // added row 4 gives old_row null and new_row 5.
        const bool removed = change.kind == RowChange::Removed;
        records.push_back({{"change", removed ? "row_removed" : "row_added"},
                           {"old_row", row_number(removed ? change.row : -1)},
                           {"new_row", row_number(removed ? -1 : change.row)},
                           {"key", optional_text(change.key)}});
    }
    return QByteArray::fromStdString(records.dump() + '\n');
}

void add_tables()
{
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("columns");

    // The cases offset one seed, so their tables differ while a single printed number is enough to
    // repeat them all.
    const quint32 seed = test_seed();
    QTest::newRow("mixed kinds") << seed << 300 << 12;
    // A header alone: info must give null kinds and an empty cell list, and math has nothing to
    // change.
    QTest::newRow("no rows") << seed << 0 << 5;
    QTest::newRow("wide") << seed + 1 << 4 << 3000;
    QTest::newRow("many rows, more than one buffer") << seed + 2 << 20000 << 7;
}

} // namespace

// Three tests share add_tables through their _data slots, so a case added there runs for info,
// math and diff alike. The last test has pairs of its own, as names and blank lines need files
// written by hand.
class TestCliOutput : public QObject {
    Q_OBJECT
private slots:
    void info_as_the_whole_document_data() { add_tables(); }
    void info_as_the_whole_document();
    void math_as_the_whole_document_data() { add_tables(); }
    void math_as_the_whole_document();
    void diff_records_as_the_whole_list_data() { add_tables(); }
    void diff_records_as_the_whole_list();
    void diff_reads_names_and_fields_as_the_reader_does_data();
    void diff_reads_names_and_fields_as_the_reader_does();
};

void TestCliOutput::info_as_the_whole_document()
{
    QFETCH(quint32, seed);
    QFETCH(int, rows);
    QFETCH(int, columns);
    ScratchDir dir;
    const QString path = dir.write(u"t.txt"_s, generated_table(seed, rows, columns));
    const std::optional<ReadTable> read = read_txt_file(path);
    QVERIFY(read);

    const Run run = run_cli({u"info"_s, path});
    QCOMPARE(run.exit_code, 0);
    QCOMPARE(run.out, info_tree(*read));
}

void TestCliOutput::math_as_the_whole_document()
{
    QFETCH(quint32, seed);
    QFETCH(int, rows);
    QFETCH(int, columns);
    ScratchDir dir;
    const QString path = dir.write(u"t.txt"_s, generated_table(seed, rows, columns));
    // Divides the numbers where the real column is small, writing reals into whole-number cells.
    const QString request = dir.write(
        u"request.json"_s,
        R"({"condition": "col1 < 6000", "operation": "divide", "operand": 4, "target_columns": [0, 1]})");
    const std::optional<TableData> table = open_txt_file(path);
    QVERIFY(table);
    // Must say the same as the JSON request above, since one goes to the library and the other to
    // the program. Change them together.
    const ConditionalMathRequest math{u"col1 < 6000"_s, u"divide"_s, 4.0, {0, 1}};
    const MathOutcome outcome = apply_conditional_math(*table, math);
    const bool ok = outcome.status == MathStatus::Ok;
    // The expected grid is the table's texts with the changed cells laid over them. If the status
    // is not Ok, no change is applied and the grid stays as read.
    TableData grid = cell_text_table(*table);
    for (const MathCellChange &change : ok ? outcome.changes : std::vector<MathCellChange>())
        grid.set_cell(change.row, change.column, change.text);
    ordered_json message = nullptr;
    if (outcome.message)
        message = {{"title", utf8(outcome.message->title)}, {"text", utf8(outcome.message->text)}};
    const ordered_json expected = {
        {"status", utf8(math_status_name(outcome.status))},
        {"message", std::move(message)},
        {"cells", cells_tree(grid)},
    };
    // Saving the expected grid through the library gives the reference bytes for the file named by
    // --out.
    const QString grid_path = dir.file(u"grid.txt"_s);
    QVERIFY(save_txt_file(grid, grid_path));

    const QString out = dir.file(u"out.txt"_s);
    const Run run = run_cli({u"math"_s, path, u"--request"_s, request, u"--out"_s, out});
    QCOMPARE(run.exit_code, ok ? 0 : 1);
    QCOMPARE(run.out, QByteArray::fromStdString(expected.dump() + '\n'));
    if (!ok) {
        // A calculation that fails must not leave an output file behind.
        QVERIFY(!QFile::exists(out));
        return;
    }
    // Guards against a test that passes without computing anything: row 0 meets the condition in
    // any table with rows.
    QVERIFY(!outcome.changes.empty() || rows == 0);
    QCOMPARE(read_bytes(out), read_bytes(grid_path));
    QCOMPARE(run.err, (u"File saved successfully to "_s + out + u'\n').toUtf8());
}

void TestCliOutput::diff_records_as_the_whole_list()
{
    QFETCH(quint32, seed);
    QFETCH(int, rows);
    QFETCH(int, columns);
    ScratchDir dir;
    const QString old_path = dir.write(u"old.txt"_s, generated_table(seed, rows, columns));
    // Another seed, three more rows and one more column, so even the case without rows has an
    // added column and added rows to report.
    const QString new_path = dir.write(u"new.txt"_s, generated_table(seed + 7, rows + 3, columns + 1));
    for (const bool normalized : {false, true}) {
        // FileTexts keeps the spelling found in the file for the plain comparison. Values reads
        // typed cells, which cell_text_table then turns into the shown texts that --normalized
        // compares.
        const ReadCells cells = normalized ? ReadCells::Values : ReadCells::FileTexts;
        const std::optional<ReadTable> old_read = read_txt_file(old_path, nullptr, cells);
        const std::optional<ReadTable> new_read = read_txt_file(new_path, nullptr, cells);
        QVERIFY(old_read && new_read);
        const DiffResult result =
            normalized ? compare_tables(cell_text_table(old_read->table), cell_text_table(new_read->table))
                       : compare_tables(old_read->table, new_read->table);
        QVERIFY(result.differences);

        QStringList arguments{u"diff"_s, u"--json"_s, old_path, new_path};
        if (normalized)
            arguments.append(u"--normalized"_s);
        const Run run = run_cli(arguments);
        QCOMPARE(run.exit_code, result.differences->empty() ? 0 : 1);
        QCOMPARE(run.out, diff_tree(*result.differences));
    }
}

void TestCliOutput::diff_reads_names_and_fields_as_the_reader_does_data()
{
    QTest::addColumn<QByteArray>("old_bytes");
    QTest::addColumn<QByteArray>("new_bytes");
    QTest::addColumn<QString>("key"); // empty: rows by position

    // A full line, a short one, an empty one, one of spaces only and a full one again.
    const QByteArray rows("1\t2\t3\t4\r\n5\t6\r\n\r\n   \r\n7\t8\t9\t0\r\n");
    // The second a needs a new name while a.1 is already taken by a later column.
    QTest::newRow("repeated names") << "a\ta\tb\ta.1\r\n" + rows << "a\tb\ta\ta\r\n" + rows << QString();
    // An empty name stands at index 0 beside a column written as Unnamed: 0, and in the new table
    // at index 2 beside Unnamed: 2, so made-up names can meet written ones.
    QTest::newRow("empty names, and one named as an empty one is")
        << "\tb\tUnnamed: 0\t\r\n" + rows << "\tb\t\tUnnamed: 2\r\n" + rows << QString();
    QTest::newRow("names and fields in windows-1252")
        << QByteArray("\xe9t\xe9\t\x80\r\nna\xefve\t1\r\n")
        << QByteArray("\x80\t\xe9t\xe9\r\n2\tna\xefve\r\n") << QString();
    // Only the old file has the mark. Left in the text, it would become part of the first name and
    // keep the two name columns from pairing.
    QTest::newRow("UTF-8 with a byte order mark")
        << QByteArray("\xef\xbb\xbfname\tv\r\nImp\t\xc3\xa9\r\nRat\t2\r\n")
        << QByteArray("name\tv\r\nRat\t\xc3\xa9\r\nImp\t\xe2\x82\xac\r\nImp\t3\r\n") << QString();
    // Imp occurs twice in the old table and once in the new, so repeated keys are covered, along
    // with a key column that has moved.
    QTest::newRow("rows by a key column")
        << QByteArray("name\tv\r\nImp\t1\r\nRat\t2\r\nImp\t3\r\n")
        << QByteArray("v\tname\r\n2\tRat\r\n4\tImp\r\n5\tOgre\r\n") << u"name"_s;
    // The key names the second k by the name it gets when names are made unique. Key 1 pairs old
    // row 1 with new row 2, key 2 is only in the old table and key 3 only in the new.
    QTest::newRow("key column among repeated names")
        << QByteArray("k\tk\r\na\t1\r\nb\t2\r\n") << QByteArray("k\tk.1\r\nb\t3\r\na\t1\r\n") << u"k.1"_s;
}

// The companion reads the files for diff row by row rather than into tables: names made unique and
// named where empty, short lines, blank lines, encodings and key columns as the tables have them.
void TestCliOutput::diff_reads_names_and_fields_as_the_reader_does()
{
    QFETCH(QByteArray, old_bytes);
    QFETCH(QByteArray, new_bytes);
    QFETCH(QString, key);
    ScratchDir dir;
    const QString old_path = dir.write(u"old.txt"_s, old_bytes);
    const QString new_path = dir.write(u"new.txt"_s, new_bytes);
    const std::optional<ReadTable> old_read = read_txt_file(old_path, nullptr, ReadCells::FileTexts);
    const std::optional<ReadTable> new_read = read_txt_file(new_path, nullptr, ReadCells::FileTexts);
    QVERIFY(old_read && new_read);
    const DiffResult result =
        compare_tables(old_read->table, new_read->table, key.isEmpty() ? std::nullopt : std::optional(key));
    QVERIFY(result.differences);
    // Each pair here must differ, or the comparison of records would have nothing to compare; the
    // status 1 below relies on it too.
    QVERIFY(!result.differences->empty());

    QStringList arguments{u"diff"_s, u"--json"_s, old_path, new_path};
    if (!key.isEmpty())
        arguments << u"--key"_s << key;
    const Run run = run_cli(arguments);
    QCOMPARE(run.exit_code, 1);
    QCOMPARE(run.out, diff_tree(*result.differences));
}

QTEST_GUILESS_MAIN(TestCliOutput)
#include "tst_cli_output.moc"
