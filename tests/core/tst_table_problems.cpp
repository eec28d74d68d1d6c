// The problems check of one table: values outside their column's value list, repeats in the first
// column, texts windows-1252 cannot hold and cells holding a tab or a line break, by the texts the grid
// shows; checked against a cell-by-cell reading of the same rules on random tables.

#include "file_bindings.h"
#include "table_problems.h"
#include "test_support.h"

#include <QRandomGenerator>
#include <QtTest>

using namespace Qt::StringLiterals;

// Runs small table files through the parser and table_problems, and compares the outcome,
// flattened to strings, with hand-written lists in order. Value lists reach the check through a
// scratch specs folder, or directly where texts shown over cells are tested. The reason for a
// single unwritable text is held against what encode_table says of the same text, so that the two
// cannot drift apart. A last test generates random tables and compares table_problems with a plain
// second implementation kept here. Rows and columns count from 0, with row -1 for the column
// names, while message wording counts rows from 1.
class TestTableProblems : public QObject {
    Q_OBJECT
private slots:
    void problems_data();
    void problems();
    void shown_texts_are_checked();
    void unwritable_reason_data();
    void unwritable_reason();
    void random_tables_against_cell_by_cell();
};

namespace {

// The problems as "row,column,kind: what".
QStringList described(const std::vector<TableProblem> &problems)
{
    QStringList lines;
    // Kind and what go in through one two-argument arg call, so a what that itself holds something
    // like %1 is not taken for a placeholder.
    for (const TableProblem &problem : problems)
        lines.append(u"%1,%2,%3: %4"_s.arg(problem.row)
                         .arg(problem.column)
                         .arg(problem_kind_name(problem.kind), problem.what));
    return lines;
}

TableData table_of(const QByteArray &bytes)
{
    ParseResult parsed = parse_table_bytes(bytes);
    // An unparsable input is a mistake in the test data, so it ends the run with the parser's
    // error instead of failing one row.
    if (!parsed.table)
        qFatal("not a table: %s", qPrintable(parsed.error));
    return std::move(parsed.table->table);
}

// The value lists the window gives "items.txt" when `specs_json` is the `specs` document "items.json".
ColumnValueLists value_lists_of(const QByteArray &specs_json, const TableData &table)
{
    ScratchDir specs;
    // Without a specs text the folder stays empty, which is how a row gets a table with no value
    // lists. The items.txt path below is only a name to match items.json; no such file is written.
    if (!specs_json.isEmpty())
        specs.write(u"items.json"_s, specs_json);
    return column_value_lists(load_unique_column_values(specs.path()), specs.file(u"items.txt"_s),
                              table.columns());
}

} // namespace

void TestTableProblems::problems_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("specs");
    QTest::addColumn<QStringList>("expected");

    // Level mixes JSON numbers with the string "3", and the first row's cells 1 and 3 must both be
    // accepted. Other names a column the tables lack, which must cause no problem.
    const QByteArray lists(R"({"Type": ["Sword", "Axe"], "Level": [1, 2, "3"], "Other": ["x"]})");
    QTest::newRow("none") << QByteArray("Name\tType\tLevel\r\nImp\tSword\t1\r\nRat\tAxe\t3\r\n") << lists
                          << QStringList{};
    QTest::newRow("no value lists") << QByteArray("Name\tType\r\nImp\tSwrod\r\n") << QByteArray()
                                    << QStringList{};
    // Matching is by exact letter case: "sword" is refused although "Sword" is listed.
    QTest::newRow("not in the value list")
        << QByteArray("Name\tType\tLevel\r\nImp\tSwrod\t1\r\nRat\tsword\t4\r\n") << lists
        << QStringList{u"0,1,not_in_value_list: \"Swrod\" is not in the column's value list"_s,
                       u"1,1,not_in_value_list: \"sword\" is not in the column's value list"_s,
                       u"1,2,not_in_value_list: \"4\" is not in the column's value list"_s};
    // "01" shows as 1 in a column of whole numbers, and 2.0 as 2 among texts.
    QTest::newRow("compared as shown")
        << QByteArray("Name\tLevel\r\nImp\t01\r\nRat\t002\r\n") << lists << QStringList{};
    QTest::newRow("shown number among texts") << QByteArray("Name\tType\r\nImp\tSword\r\nRat\t2.0\r\n")
                                              << QByteArray(R"({"Type": ["Sword", "2"]})") << QStringList{};
    // The empty name in rows 1 and 2 is not a repeat, and the empty Type and Level in row 0 are
    // not checked against their lists.
    QTest::newRow("empty cells are no problem")
        << QByteArray("Name\tType\tLevel\r\nImp\t\t\r\n\tAxe\t2\r\n\tAxe\t2\r\n") << lists << QStringList{};
    // Both later repeats point to the first occurrence, not to the one before: rows 2 and 3 (from
    // 0) name row 1 (from 1). "imp" differs in case and so is a new value.
    QTest::newRow("repeats in the first column")
        << QByteArray("Name\tLevel\r\nImp\t1\r\nRat\t2\r\nImp\t3\r\nImp\t4\r\nimp\t5\r\n") << QByteArray()
        << QStringList{u"2,0,repeated_value: \"Imp\" is already in row 1"_s,
                       u"3,0,repeated_value: \"Imp\" is already in row 1"_s};
    // In a column of whole numbers 7, 07 and +7 are all shown as 7, so the second and third rows
    // repeat the first.
    QTest::newRow("repeats as shown") << QByteArray("Id\tName\r\n7\ta\r\n07\tb\r\n+7\tc\r\n") << QByteArray()
                                      << QStringList{u"1,0,repeated_value: \"7\" is already in row 1"_s,
                                                     u"2,0,repeated_value: \"7\" is already in row 1"_s};
    QTest::newRow("repeats in other columns are no problem")
        << QByteArray("Name\tLevel\r\nImp\t1\r\nRat\t1\r\n") << QByteArray() << QStringList{};
    // A UTF-8 file: é is in windows-1252, Ł and the emoji are not.
    QTest::newRow("not windows-1252")
        << QByteArray("Name\tNote\r\nCaf\xC3\xA9\t\xC5\x81\xC3\xB3"
                      "d\xC5\xBA\r\nX\tok \xF0\x9F\x98\x80\r\n")
        << QByteArray()
        << QStringList{
               u"0,1,not_windows_1252: the character 'Ł' (U+0141) cannot be encoded in windows-1252"_s,
               u"1,1,not_windows_1252: the character '\U0001F600' (U+1F600) cannot be encoded in windows-1252"_s};
    // The literal is split after \x81 because "a" and "d" are hex digits and would otherwise be
    // read as part of the escape.
    QTest::newRow("a column name") << QByteArray("Name\t\xC5\x81"
                                                 "ad\r\nImp\tx\r\n")
                                   << QByteArray()
                                   << QStringList{u"-1,1,not_windows_1252: the character 'Ł' (U+0141) "
                                                  u"cannot be encoded in windows-1252"_s};
    // Problems come row by row and left to right. Within cell 0,1 the value list problem precedes
    // the encoding one, and the comparison depends on that order.
    QTest::newRow("several in reading order")
        << QByteArray("Name\tType\r\nImp\t\xC5\x81\r\nImp\tSword\r\nRat\tAx\r\n") << lists
        << QStringList{
               u"0,1,not_in_value_list: \"Ł\" is not in the column's value list"_s,
               u"0,1,not_windows_1252: the character 'Ł' (U+0141) cannot be encoded in windows-1252"_s,
               u"1,0,repeated_value: \"Imp\" is already in row 1"_s,
               u"2,1,not_in_value_list: \"Ax\" is not in the column's value list"_s};
}

void TestTableProblems::problems()
{
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, specs);
    QFETCH(QStringList, expected);

    const TableData table = table_of(file);
    QCOMPARE(described(table_problems(table, value_lists_of(specs, table))), expected);
}

// The window passes the texts it shows in place of cells' own; a cell is checked by what it shows.
void TestTableProblems::shown_texts_are_checked()
{
    const TableData table = table_of("Name\tType\r\nImp\tSwrod\r\nRat\tAxe\r\nOgre\tAxe\r\n");
    const ColumnValueLists lists{{1, {u"Sword"_s, u"Axe"_s}}};
    const QString fixed = u"Sword"_s;
    const QString broken = u"a\tb\nc"_s;
    const QString repeated = u"Rat"_s;
    // The entries hold pointers, so the three texts are named locals that outlive the check.
    // "Swrod" is covered by a listed text and gives no problem, Axe in row 1 becomes a broken
    // text, and Ogre becomes a second Rat.
    const ShownTexts shown({{0, 1, &fixed}, {1, 1, &broken}, {2, 0, &repeated}});
    QCOMPARE(described(table_problems(table, lists, shown)),
             (QStringList{
                 u"1,1,not_in_value_list: \"a\\tb\\nc\" is not in the column's value list"_s,
                 u"1,1,tab_or_line_break: holds a tab and a line break, which a table file cannot store"_s,
                 u"2,0,repeated_value: \"Rat\" is already in row 2"_s}));
}

void TestTableProblems::unwritable_reason_data()
{
    // An empty reason stands for a text that can be written.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("reason");

    QTest::newRow("plain") << u"Sword of \u00C9lan"_s << QString();
    QTest::newRow("tab")
        << u"a\tb"_s
        << u"row 3, column \"Name\" holds a tab or a line break, which a table file cannot store"_s;
    // A lone carriage return counts as a line break, even at the end of the text.
    QTest::newRow("line break") << u"a\r"_s
                                << u"row 3, column \"Name\" holds a tab or a line break, which a table file "
                                   u"cannot store"_s;
    QTest::newRow("not windows-1252")
        << u"\u0141"_s
        << u"the character '\u0141' (U+0141) in row 3, column \"Name\" cannot be "
           u"encoded in windows-1252"_s;
}

void TestTableProblems::unwritable_reason()
{
    QFETCH(QString, text);
    QFETCH(QString, reason);
    // Row 2 counts from 0 and appears as "row 3" in the reason. The table below therefore puts the
    // text in its third row, so that the writer names the same place.
    QCOMPARE(unwritable_text_reason(text, 2, u"Name"_s), reason);
    // The writer's own verdict on the same text.
    const TableData table = TableData::from_texts({u"Name"_s}, {{u"a"_s}, {u"b"_s}, {text}});
    const EncodeResult encoded = encode_table(table);
    // Bytes are present exactly when there is no reason; a refused table yields an error and no
    // bytes.
    QCOMPARE(encoded.bytes.has_value(), reason.isEmpty());
    QCOMPARE(encoded.error, reason);
}

namespace {

// The same rules, read cell by cell from the shown texts.
std::vector<TableProblem>
problems_cell_by_cell(const TableData &table, const ColumnValueLists &lists,
                      const std::map<std::pair<qsizetype, qsizetype>, QString> &shown)
{
    std::vector<TableProblem> problems;
    // A text with both a tab and a line break adds one problem, not two. The what stays empty
    // because the caller compares everything but the wording.
    const auto add_faults = [&](const QString &text, qsizetype row, qsizetype column) {
        const TextFaults faults = text_faults(text);
        if (faults.unencodable >= 0)
            problems.push_back({row, column, ProblemKind::NotWindows1252, {}});
        if (faults.tab || faults.line_break)
            problems.push_back({row, column, ProblemKind::TabOrLineBreak, {}});
    };
    // Column names come before the cells and are checked only for what cannot be stored, not for
    // repeats or value lists.
    for (qsizetype c = 0; c < table.column_count(); ++c)
        add_faults(table.column_name(c), -1, c);
    QHash<QString, qsizetype> first_rows;
    for (qsizetype r = 0; r < table.row_count(); ++r) {
        for (qsizetype c = 0; c < table.column_count(); ++c) {
            // A shown text replaces the cell's own even when it is empty; such a cell is then
            // skipped like an empty one.
            const auto override = shown.find({r, c});
            const QString text = override != shown.end() ? override->second : cell_text(table.cell(r, c));
            // Skipping here, before first_rows is touched, keeps empty first cells from counting
            // as repeats of each other.
            if (text.isEmpty())
                continue;
            for (const auto &[column, values] : lists) {
                if (column == c && !values.contains(text))
                    problems.push_back({r, c, ProblemKind::NotInValueList, {}});
            }
            // The lookup must come before the insert below, or a value would count as a repeat of
            // itself.
            if (c == 0 && first_rows.contains(text))
                problems.push_back({r, c, ProblemKind::RepeatedValue, {}});
            // value(text, r) returns the row already stored, if there is one, so Imp in rows 0 and
            // 2 stays recorded at row 0.
            if (c == 0)
                first_rows.insert(text, first_rows.value(text, r));
            // Storage faults go last within a cell, to match the order table_problems gives.
            add_faults(text, r, c);
        }
    }
    return problems;
}

} // namespace

// Tables of every kind of column, with texts outside ASCII and shown texts, read through the fast paths
// and cell by cell; the problems (their what aside) must be the same.
void TestTableProblems::random_tables_against_cell_by_cell()
{
    QRandomGenerator random(test_seed());
    // The accented word and the euro sign fit windows-1252; U+0141 and the emoji do not.
    const QStringList pieces{
        u"Imp"_s,           u"imp"_s,    u"7"_s,        u"07"_s, u"2.5"_s, u"-0"_s, u"1e3"_s,       u"True"_s,
        u"\u00E9t\u00E9"_s, u"\u0141"_s, u"x\u20ACy"_s, u""_s,   u"a b"_s, u"+3"_s, u"\U0001F600"_s};
    for (int round = 0; round < 40; ++round) {
        const int columns = 1 + int(random.bounded(5));
        // The bound is exclusive, so there are 0 to 29 rows, and a table with only a header line
        // is among the cases.
        const int rows = int(random.bounded(30));
        QStringList names;
        // About one name in ten starts with a character windows-1252 lacks, to bring out problems
        // at row -1.
        for (int c = 0; c < columns; ++c)
            names.append(random.bounded(10) == 0 ? u"\u0141%1"_s.arg(c) : u"c%1"_s.arg(c));
        // Each column draws from a few pieces, so that some columns are read as numbers.
        QByteArray bytes = names.join(u'\t').toUtf8() + "\r\n";
        std::vector<QStringList> column_pieces;
        for (int c = 0; c < columns; ++c) {
            QStringList own;
            // Draws may repeat: 7, 07 and 7 make a column of whole numbers in which 07 is shown as
            // 7.
            for (int k = 0; k < 3; ++k)
                own.append(pieces[random.bounded(int(pieces.size()))]);
            column_pieces.push_back(own);
        }
        for (int r = 0; r < rows; ++r) {
            QStringList fields;
            for (int c = 0; c < columns; ++c)
                fields.append(column_pieces[size_t(c)][random.bounded(3)]);
            bytes += fields.join(u'\t').toUtf8() + "\r\n";
        }
        const TableData table = table_of(bytes);
        ColumnValueLists lists;
        for (int c = 0; c < columns; ++c) {
            // "7" and "Imp" are in every list, so that some cells pass and others fail.
            if (random.bounded(2) == 0)
                lists.append({c, {pieces[random.bounded(int(pieces.size()))], u"7"_s, u"Imp"_s}});
        }
        std::map<std::pair<qsizetype, qsizetype>, QString> overrides;
        const QStringList shown_pieces{u"Imp"_s, u"a\tb"_s, u"\u0141"_s, u""_s, u"7"_s};
        // With no rows there is no cell to draw. Two draws of the same cell leave one entry,
        // holding the later text.
        for (int k = 0; rows > 0 && k < 3; ++k)
            overrides[{random.bounded(rows), random.bounded(columns)}] =
                shown_pieces[random.bounded(int(shown_pieces.size()))];
        std::vector<ShownText> texts;
        // The binding is a reference, so &text points into the map itself; overrides must stay
        // unchanged until the check has run.
        for (const auto &[cell, text] : overrides)
            texts.push_back({cell.first, cell.second, &text});

        std::vector<TableProblem> fast = table_problems(table, lists, ShownTexts(texts));
        for (TableProblem &problem : fast)
            problem.what.clear();
        // Whole vectors are compared, so the order of the problems must agree too.
        QCOMPARE(fast, problems_cell_by_cell(table, lists, overrides));
    }
}

QTEST_GUILESS_MAIN(TestTableProblems)
#include "tst_table_problems.moc"
