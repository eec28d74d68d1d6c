// Finding across tables: matches in one table by the texts the grid shows, whole cell or part, letter
// case as Find takes it; the table files of a folder and those passed over with their reasons (a link
// loop, a file the file operations cannot open, a folder they cannot list, no table, too large); files
// searched on several threads against each file searched on its own; and replace plans, a file the writer
// would refuse marked before anything is written.

#include "fault_injector.h"
#include "table_model.h"
#include "tables_search.h"
#include "test_support.h"
#include "text_search.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QtTest>

#include <cerrno>

using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(TableSearch)

class TestTablesSearch : public QObject {
    Q_OBJECT
private slots:
    void find_data();
    void find();
    void ranges_data();
    void ranges();
    void random_tables_against_cell_by_cell();
    void edited_grid_as_the_window_finds();
    void folder_files();
    void passed_over_data();
    void passed_over();
    void folder_search_equals_each_table_searched();
    void progress_and_cancel();
    void replace_plan_data();
    void replace_plan();
};

namespace {

TableData table_of(const QByteArray &bytes)
{
    ParseResult parsed = parse_table_bytes(bytes);
    if (!parsed.table)
        qFatal("not a table: %s", qPrintable(parsed.error));
    return std::move(parsed.table->table);
}

// The matches as "row,column:text".
QStringList described(const std::vector<CellMatch> &matches)
{
    QStringList lines;
    for (const CellMatch &match : matches)
        lines.append(u"%1,%2:%3"_s.arg(match.row).arg(match.column).arg(match.text));
    return lines;
}

// The skipped files as "path|reason|failed", the folder's own path written as "ROOT".
QStringList described(const std::vector<SkippedFile> &skipped, const QString &root)
{
    QStringList lines;
    for (const SkippedFile &file : skipped) {
        lines.append(u"%1|%2|%3"_s.arg(QString(file.path).replace(root, u"ROOT"_s),
                                       QString(file.reason).replace(root, u"ROOT"_s),
                                       file.failed ? u"failed"_s : u"passed"_s));
    }
    return lines;
}

QStringList relative(const QStringList &paths, const QString &root)
{
    QStringList names;
    for (const QString &path : paths)
        names.append(QString(path).replace(root + u'/', QString()));
    return names;
}

// UTF-8 (its last column name holds a byte windows-1252 lacks): "Épé—Knife" with the Kelvin sign for K.
const QByteArray kItems("Code\tName\tLevel\tCost\t\xC5\x81"
                        "ad\r\n"
                        "itm1\tShort Sword\t01\t2.50\t1\r\n"
                        "itm2\tsword of Imps\t12\t1e-05\t0\r\n"
                        "ITM3\t\xC3\x89p\xC3\xA9\xE2\x80\x94\xE2\x84\xAAnife\t3\t0.125\t1\r\n");

} // namespace

void TestTablesSearch::find_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("whole_cell");
    QTest::addColumn<bool>("case_sensitive");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("part, any case") << kItems << u"itm"_s << false << false
                                    << QStringList{u"0,0:itm1"_s, u"1,0:itm2"_s, u"2,0:ITM3"_s};
    QTest::newRow("part, exact case")
        << kItems << u"itm"_s << false << true << QStringList{u"0,0:itm1"_s, u"1,0:itm2"_s};
    QTest::newRow("part, reading order")
        << kItems << u"s"_s << false << false << QStringList{u"0,1:Short Sword"_s, u"1,1:sword of Imps"_s};
    QTest::newRow("whole cell, any case")
        << kItems << u"SHORT SWORD"_s << true << false << QStringList{u"0,1:Short Sword"_s};
    QTest::newRow("whole cell, exact case") << kItems << u"SHORT SWORD"_s << true << true << QStringList{};
    QTest::newRow("whole cell, not a part") << kItems << u"sword"_s << true << false << QStringList{};
    // Numbers are found by the texts the grid shows: 01 as 1, 2.50 as 2.5, 1e-05 as it stands.
    QTest::newRow("shown whole number")
        << kItems << u"1"_s << true << false << QStringList{u"0,2:1"_s, u"0,4:1"_s, u"2,4:1"_s};
    QTest::newRow("file text of a number") << kItems << u"01"_s << false << false << QStringList{};
    QTest::newRow("shown real") << kItems << u"2.5"_s << false << false << QStringList{u"0,3:2.5"_s};
    QTest::newRow("exponent") << kItems << u"E-0"_s << false << false << QStringList{u"1,3:1e-05"_s};
    QTest::newRow("digits in texts and numbers")
        << kItems << u"2"_s << false << false
        << QStringList{u"0,3:2.5"_s, u"1,0:itm2"_s, u"1,2:12"_s, u"2,3:0.125"_s};
    // Outside ASCII, by Unicode case folding: É folds to é, the Kelvin sign to k.
    QTest::newRow("accented, any case") << kItems << u"\u00E9P\u00C9"_s << false << false
                                        << QStringList{u"2,1:\u00C9p\u00E9\u2014\u212Anife"_s};
    QTest::newRow("Kelvin sign by ASCII")
        << kItems << u"KNIFE"_s << false << false << QStringList{u"2,1:\u00C9p\u00E9\u2014\u212Anife"_s};
    QTest::newRow("Kelvin sign, exact case") << kItems << u"knife"_s << false << true << QStringList{};
    QTest::newRow("whole cell outside ASCII") << kItems << u"\u00E9P\u00C9\u2014KNIFE"_s << true << false
                                              << QStringList{u"2,1:\u00C9p\u00E9\u2014\u212Anife"_s};
    QTest::newRow("empty search") << kItems << QString() << false << false << QStringList{};
    QTest::newRow("empty search, whole cell") << kItems << QString() << true << false << QStringList{};
}

void TestTablesSearch::find()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, text);
    QFETCH(bool, whole_cell);
    QFETCH(bool, case_sensitive);
    QFETCH(QStringList, expected);

    const TableSearch search{text, whole_cell, case_sensitive};
    const TableData table = table_of(file);
    QCOMPARE(described(find_in_table(table, search)), expected);
}

void TestTablesSearch::ranges_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<TableSearch>("search");
    QTest::addColumn<QString>("marked"); // each range in []

    QTest::newRow("part, every occurrence")
        << u"Imp of imps"_s << TableSearch{u"IMP"_s} << u"[Imp] of [imp]s"_s;
    QTest::newRow("part, exact case")
        << u"Imp of imps"_s << TableSearch{u"imp"_s, false, true} << u"Imp of [imp]s"_s;
    QTest::newRow("outside ASCII") << u"\u00C9p\u00E9e"_s << TableSearch{u"\u00E9"_s}
                                   << u"[\u00C9]p[\u00E9]e"_s;
    QTest::newRow("whole cell") << u"Imp Lord"_s << TableSearch{u"imp lord"_s, true} << u"[Imp Lord]"_s;
    QTest::newRow("whole cell, no match") << u"Imp Lord"_s << TableSearch{u"imp"_s, true} << u"Imp Lord"_s;
}

void TestTablesSearch::ranges()
{
    QFETCH(QString, text);
    QFETCH(TableSearch, search);
    QFETCH(QString, marked);

    QString out = text;
    const auto ranges = match_ranges(text, search);
    for (auto it = ranges.crbegin(); it != ranges.crend(); ++it) {
        out.insert(it->second, u']');
        out.insert(it->first, u'[');
    }
    QCOMPARE(out, marked);
}

// Random tables of every kind of column and texts shown in place of cells', searched through the fast
// paths and cell by cell through the rule of the window's Find (text_contains on each shown text).
void TestTablesSearch::random_tables_against_cell_by_cell()
{
    QRandomGenerator random(test_seed());
    const QStringList pieces{
        u"Imp"_s,        u"iMPs"_s,          u"7"_s,      u"07"_s,       u"2.5"_s, u"-0"_s,  u"1e-7"_s,
        u"True"_s,       u"\u00C9p\u00E9"_s, u"\u212A"_s, u"x\u20ACy"_s, u""_s,    u"a b"_s, u"+3"_s,
        u"\U00010400"_s, u"inf"_s,           u"17.25"_s};
    const QStringList searches{u"imp"_s,    u"IMP"_s,     u"7"_s, u"2.5"_s, u"e"_s,          u"1"_s, u"k"_s,
                               u"\u00E9"_s, u"\u00C9P"_s, u"-"_s, u"inf"_s, u"\U00010428"_s, u" "_s, u"0"_s};
    for (int round = 0; round < 60; ++round) {
        const int columns = 1 + int(random.bounded(5));
        const int rows = int(random.bounded(25));
        QByteArray bytes;
        for (int c = 0; c < columns; ++c)
            bytes += (c > 0 ? "\t" : "") + QByteArray("c") + QByteArray::number(c);
        bytes += "\r\n";
        std::vector<QStringList> column_pieces(static_cast<size_t>(columns));
        for (QStringList &own : column_pieces) {
            for (int k = 0; k < 3; ++k)
                own.append(pieces[random.bounded(int(pieces.size()))]);
        }
        for (int r = 0; r < rows; ++r) {
            QStringList fields;
            for (int c = 0; c < columns; ++c)
                fields.append(column_pieces[size_t(c)][random.bounded(3)]);
            bytes += fields.join(u'\t').toUtf8() + "\r\n";
        }
        const TableData table = table_of(bytes);
        std::map<std::pair<qsizetype, qsizetype>, QString> overrides;
        for (int k = 0; rows > 0 && k < 2; ++k)
            overrides[{random.bounded(rows), random.bounded(columns)}] =
                pieces[random.bounded(int(pieces.size()))];
        std::vector<ShownText> texts;
        for (const auto &[cell, text] : overrides)
            texts.push_back({cell.first, cell.second, &text});
        const ShownTexts shown(texts);

        const TableSearch search{searches[random.bounded(int(searches.size()))], random.bounded(2) == 0,
                                 random.bounded(2) == 0};
        std::vector<CellMatch> expected;
        for (qsizetype r = 0; r < table.row_count(); ++r) {
            for (qsizetype c = 0; c < table.column_count(); ++c) {
                const auto override = overrides.find({r, c});
                const QString text =
                    override != overrides.end() ? override->second : cell_text(table.cell(r, c));
                // The whole text is one occurrence of the search text.
                const bool found =
                    text_contains(text, search.text, search.case_sensitive) &&
                    (!search.whole_cell ||
                     replace_occurrences(text, search.text, u"<>"_s, search.case_sensitive) == u"<>"_s);
                if (found)
                    expected.push_back({r, c, text});
            }
        }
        QCOMPARE(find_in_table(table, search, shown), expected);
    }
}

// A grid with edits: the texts the model shows apart from its cells' values are searched, as the window's
// Find reads each cell's shown text.
void TestTablesSearch::edited_grid_as_the_window_finds()
{
    TableModel model(std::make_shared<TableData>(table_of(kItems)));
    QVERIFY(model.set_shown_text(0, 2, u"itm7"_s));  // typed into a column of whole numbers
    QVERIFY(model.set_shown_text(1, 0, u"07"_s));    // a number's text kept as typed
    QVERIFY(model.set_shown_text(2, 1, QString()));  // emptied
    QVERIFY(model.set_shown_text(1, 3, u"Itm 2"_s)); // a text in a column of reals
    for (const TableSearch &search : {TableSearch{u"itm"_s}, TableSearch{u"7"_s}, TableSearch{u"07"_s, true},
                                      TableSearch{u"knife"_s}, TableSearch{u"1e-05"_s}}) {
        std::vector<CellMatch> expected;
        for (int r = 0; r < model.rowCount(); ++r) {
            for (int c = 0; c < model.columnCount(); ++c) {
                const QString shown = model.data(model.index(r, c)).toString();
                if (cell_matches(shown, search))
                    expected.push_back({r, c, shown});
            }
        }
        QCOMPARE(find_in_table(*model.table(), search, model.shown_text_overrides()), expected);
    }
}

// A folder's table files in name order, subfolders after, each file once; the others listed and why.
void TestTablesSearch::folder_files()
{
    ScratchDir scratch;
    const QString root = scratch.path();
    const QByteArray table("a\r\n1\r\n");
    scratch.write(u"b.TXT"_s, table);
    scratch.write(u"a.txt"_s, table);
    scratch.write(u"notes.json"_s, "{}");
    scratch.write(u".hidden.txt"_s, table);
    QVERIFY(QDir(root).mkpath(u"sub/deeper"_s));
    scratch.write(u"sub/c.txt"_s, table);
    scratch.write(u"sub/deeper/d.txt"_s, table);
    QVERIFY(QFile::link(scratch.file(u"a.txt"_s), scratch.file(u"link_to_a.txt"_s)));
    QVERIFY(QFile::link(scratch.file(u"nowhere.txt"_s), scratch.file(u"dangling.txt"_s)));
    QVERIFY(QFile::link(root, scratch.file(u"sub/deeper/up"_s)));
    QVERIFY(QFile::link(scratch.file(u"sub"_s), scratch.file(u"sub_again"_s)));
    // Two links leading to each other: a loop in place of a table, and one in place of some other file.
    QVERIFY(QFile::link(scratch.file(u"round.txt"_s), scratch.file(u"round.md"_s)));
    QVERIFY(QFile::link(scratch.file(u"round.md"_s), scratch.file(u"round.txt"_s)));

    const TableFiles files = collect_table_files({root});
    QCOMPARE(relative(files.files, root),
             (QStringList{u"a.txt"_s, u"b.TXT"_s, u"sub/c.txt"_s, u"sub/deeper/d.txt"_s}));
    QCOMPARE(
        described(files.skipped, root),
        (QStringList{u"ROOT/dangling.txt|cannot open ROOT/dangling.txt: No such file or directory|failed"_s,
                     u"ROOT/link_to_a.txt|the same file as ROOT/a.txt|passed"_s,
                     u"ROOT/notes.json|not a table file (.txt)|passed"_s,
                     u"ROOT/round.md|cannot open ROOT/round.md: Too many levels of symbolic links|passed"_s,
                     u"ROOT/round.txt|cannot open ROOT/round.txt: Too many levels of symbolic links|failed"_s,
                     u"ROOT/sub/deeper/up|a symbolic link loop back to ROOT|passed"_s,
                     u"ROOT/sub_again|the same folder as ROOT/sub|passed"_s}));

    // A file named on its own is taken whatever its name.
    const TableFiles named = collect_table_files({scratch.file(u"notes.json"_s), scratch.file(u"missing"_s)});
    QCOMPARE(relative(named.files, root), QStringList{u"notes.json"_s});
    QCOMPARE(described(named.skipped, root),
             QStringList{u"ROOT/missing|cannot open ROOT/missing: No such file or directory|failed"_s});
}

void TestTablesSearch::passed_over_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("fault_op"); // a FileOps::Op failing for bad.txt, or -1
    QTest::addColumn<qint64>("largest_file");
    QTest::addColumn<QString>("reason");

    const QByteArray table("Name\r\nImp\r\n");
    QTest::newRow("no permission") << table << int(FileOps::Op::Open) << qint64(0)
                                   << u"cannot open ROOT/bad.txt: Permission denied"_s;
    QTest::newRow("unreadable") << table << int(FileOps::Op::Read) << qint64(0)
                                << u"cannot read ROOT/bad.txt: Permission denied"_s;
    QTest::newRow("not a table")
        << QByteArray("a\tb\r\nImp\t1\t2\r\n") << -1 << qint64(0)
        << u"ROOT/bad.txt is not a table: line 2 has 3 fields, but the header line has 2"_s;
    QTest::newRow("empty") << QByteArray() << -1 << qint64(0)
                           << u"ROOT/bad.txt is not a table: the file holds no header line"_s;
    QTest::newRow("too large for memory")
        << QByteArray("Name\r\nImpossible\r\n") << -1 << qint64(11)
        << u"ROOT/bad.txt is too large for memory: 18 bytes, more than the 11 one reader may take"_s;
}

// A file that cannot be searched is listed with its reason, and the others are searched all the same.
void TestTablesSearch::passed_over()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, fault_op);
    QFETCH(qint64, largest_file);
    QFETCH(QString, reason);

    ScratchDir scratch;
    scratch.write(u"bad.txt"_s, bytes);
    scratch.write(u"good.txt"_s, "Name\r\nImp\r\n");
    scratch.write(u"small.txt"_s, "A\r\nb\r\n");
    const QByteArray bad = QFile::encodeName(scratch.file(u"bad.txt"_s));
    FaultInjector faults;
    faults.error = EACCES;
    // A read names no path: the first read of all is bad.txt's, the first file searched on the one thread.
    bool read_failed = false;
    faults.rule = [&](FileOps::Op op, const QByteArray &path) {
        if (int(op) != fault_op)
            return false;
        if (op == FileOps::Op::Read)
            return !std::exchange(read_failed, true);
        return path == bad;
    };

    const TableFiles files = collect_table_files({scratch.path()});
    QCOMPARE(files.files.size(), 3);
    FilesSearchOptions options;
    options.threads = 1; // the injector counts its calls on one thread
    options.largest_file = largest_file;
    const FilesSearch result = search_table_files(files.files, {u"imp"_s}, options);
    QCOMPARE(described(result.skipped, scratch.path()),
             QStringList{u"ROOT/bad.txt|"_s + reason + u"|failed"_s});
    QCOMPARE(result.searched, 2);
    QCOMPARE(result.found.size(), size_t(1));
    QCOMPARE(result.found[0].path, scratch.file(u"good.txt"_s));
    QVERIFY(!result.cancelled);
}

// Each file searched on the threads gives exactly what searching its table as the window opens it does;
// a folder that cannot be listed is a failure, and the rest of the walk goes on.
void TestTablesSearch::folder_search_equals_each_table_searched()
{
    QRandomGenerator random(test_seed());
    ScratchDir scratch;
    QVERIFY(QDir(scratch.path()).mkpath(u"locked"_s));
    scratch.write(u"locked/hidden_from_us.txt"_s, "Name\r\nImp\r\n");
    // Each column draws its fields from one pool, so that columns of every kind are read.
    const std::vector<QStringList> pools{
        {u"7"_s, u"07"_s, u"+7"_s, u"-0"_s, u" 12 "_s, u"123"_s, u"-15"_s, u"0"_s},
        {u"18446744073709551615"_s, u"9223372036854775808"_s, u"5"_s},
        {u"2.5"_s, u"1.50"_s, u"1e-7"_s, u"1e19"_s, u"2"_s, u"-0.0"_s, u"1e400"_s, u"0.1"_s, u"77.0"_s},
        {u"True"_s, u"FALSE"_s, u"true"_s},
        {u"Imp"_s, u"imp lord"_s, u"IMP"_s, u"007x"_s, u"2.0"_s, u" a"_s, u"\u00C9pic"_s, u"\u00E9t\u00E9"_s,
         u""_s, u"017"_s, u"ma\u00EFs"_s},
        {u"Imp"_s, u"7"_s, u"2.5"_s, u"True"_s, u""_s},
    };
    const QStringList line_ends{u"\r\n"_s, u"\n"_s, u"\r"_s};
    for (int f = 0; f < 40; ++f) {
        const int columns = 1 + int(random.bounded(6));
        std::vector<int> pool_of;
        QStringList names;
        for (int c = 0; c < columns; ++c) {
            pool_of.push_back(int(random.bounded(int(pools.size()))));
            names.append(u"c%1"_s.arg(c));
        }
        const QString line_end = line_ends[random.bounded(int(line_ends.size()))];
        QString text = names.join(u'\t') + line_end;
        const int rows = int(random.bounded(150));
        for (int r = 0; r < rows; ++r) {
            if (random.bounded(20) == 0)
                text += line_end; // a blank line
            const int fields =
                random.bounded(15) == 0 ? 1 + int(random.bounded(columns)) : columns; // short lines
            QStringList line;
            for (int c = 0; c < fields; ++c) {
                const QStringList &pool = pools[size_t(pool_of[size_t(c)])];
                line.append(pool[random.bounded(int(pool.size()))]);
            }
            text += line.join(u'\t') + line_end;
        }
        // UTF-8 with or without a byte order mark, windows-1252, or latin-1 (a byte windows-1252 lacks).
        QByteArray bytes;
        switch (random.bounded(4)) {
        case 0:
            bytes = text.toUtf8();
            break;
        case 1:
            bytes = "\xEF\xBB\xBF" + text.toUtf8();
            break;
        case 2:
            bytes = text.toLatin1();
            break;
        default:
            bytes = (text + u"\u0081"_s + line_end).toLatin1();
            break;
        }
        scratch.write(u"t%1.txt"_s.arg(f, 2, 10, QChar(u'0')), bytes);
    }
    const QByteArray locked = QFile::encodeName(scratch.file(u"locked"_s));
    TableFiles files;
    {
        FaultInjector faults;
        faults.error = EACCES;
        faults.rule = [&](FileOps::Op op, const QByteArray &path) {
            return op == FileOps::Op::List && path == locked;
        };
        files = collect_table_files({scratch.path()});
    }
    QCOMPARE(described(files.skipped, scratch.path()),
             QStringList{u"ROOT/locked|cannot list the folder ROOT/locked: Permission denied|failed"_s});
    QCOMPARE(files.files.size(), 40);

    for (const TableSearch &search :
         {TableSearch{u"imp"_s}, TableSearch{u"IMP"_s, true, true}, TableSearch{u"7"_s},
          TableSearch{u"\u00E9"_s}, TableSearch{u"1"_s, true}, TableSearch{u"e"_s}, TableSearch{u"inf"_s},
          TableSearch{u"0"_s}, TableSearch{u"ma\u00CF"_s},
          TableSearch{u"18446744073709551615"_s, true, true}}) {
        const FilesSearch result = search_table_files(files.files, search, {2, 0});
        QVERIFY(result.skipped.empty());
        QCOMPARE(result.searched, 40);
        std::vector<FileMatches> expected;
        for (const QString &path : std::as_const(files.files)) {
            CapturedLines quiet;
            const std::optional<TableData> table = open_txt_file(path);
            QVERIFY(table);
            std::vector<CellMatch> matches = find_in_table(*table, search);
            if (!matches.empty())
                expected.push_back({path, table->columns(), std::move(matches)});
        }
        QCOMPARE(result.found.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i) {
            QCOMPARE(result.found[i].path, expected[i].path);
            QCOMPARE(result.found[i].columns, expected[i].columns);
            QCOMPARE(result.found[i].matches, expected[i].matches);
        }
    }
}

void TestTablesSearch::progress_and_cancel()
{
    ScratchDir scratch;
    QStringList paths;
    for (int f = 0; f < 10; ++f)
        paths.append(scratch.write(u"t%1.txt"_s.arg(f), "Name\r\nImp\r\n"));

    std::vector<std::pair<qsizetype, qsizetype>> reports;
    const FilesSearch all =
        search_table_files(paths, {u"imp"_s}, {2, 0},
                           [&](qsizetype done, qsizetype total) { reports.emplace_back(done, total); });
    QCOMPARE(all.found.size(), size_t(10));
    QCOMPARE(reports.size(), size_t(10));
    for (size_t i = 0; i < reports.size(); ++i)
        QCOMPARE(reports[i], std::make_pair(qsizetype(i + 1), qsizetype(10)));

    // Cancelled after the third file: what was found is kept, the rest is neither found nor skipped.
    CancelFlag cancel{false};
    const FilesSearch part = search_table_files(
        paths, {u"imp"_s}, {1, 0},
        [&](qsizetype done, qsizetype) {
            if (done == 3)
                cancel = true;
        },
        &cancel);
    QVERIFY(part.cancelled);
    QCOMPARE(part.found.size(), size_t(3));
    QCOMPARE(part.searched, 3);
    QVERIFY(part.skipped.empty());
}

void TestTablesSearch::replace_plan_data()
{
    QTest::addColumn<TableSearch>("search");
    QTest::addColumn<QString>("replacement");
    QTest::addColumn<QStringList>("changes");
    QTest::addColumn<QString>("refusal");

    QTest::newRow("part, every occurrence")
        << TableSearch{u"imp"_s} << u"Orc"_s
        << QStringList{u"0,1:imp lair → Orc lair"_s, u"1,1:Imp of imps → Orc of Orcs"_s} << QString();
    QTest::newRow("part, exact case")
        << TableSearch{u"imp"_s, false, true} << u"orc"_s
        << QStringList{u"0,1:imp lair → orc lair"_s, u"1,1:Imp of imps → Imp of orcs"_s} << QString();
    QTest::newRow("whole cell") << TableSearch{u"IMP LAIR"_s, true, false} << u"Den"_s
                                << QStringList{u"0,1:imp lair → Den"_s} << QString();
    QTest::newRow("same text is no change")
        << TableSearch{u"imp"_s, false, true} << u"imp"_s << QStringList{} << QString();
    QTest::newRow("refused: a tab")
        << TableSearch{u"lair"_s} << u"a\tb"_s << QStringList{u"0,1:imp lair → imp a\tb"_s}
        << u"row 1, column \"Name\" holds a tab or a line break, which a table file "
           u"cannot store"_s;
    QTest::newRow("refused: not windows-1252")
        << TableSearch{u"imp"_s} << u"\u0141"_s
        << QStringList{u"0,1:imp lair → \u0141 lair"_s, u"1,1:Imp of imps → \u0141 of \u0141s"_s}
        << u"the character '\u0141' (U+0141) in row 1, column \"Name\" cannot be encoded in windows-1252"_s;
}

void TestTablesSearch::replace_plan()
{
    QFETCH(TableSearch, search);
    QFETCH(QString, replacement);
    QFETCH(QStringList, changes);
    QFETCH(QString, refusal);

    const TableData table = table_of("Id\tName\r\n1\timp lair\r\n2\tImp of imps\r\n");
    const FileMatches found{u"x.txt"_s, table.columns(), find_in_table(table, search)};
    const FileReplacement plan = plan_replacement(found, search, replacement);
    QStringList described_changes;
    for (const CellChange &change : plan.changes)
        described_changes.append(
            u"%1,%2:%3 → %4"_s.arg(change.row).arg(change.column).arg(change.old_text, change.new_text));
    QCOMPARE(described_changes, changes);
    QCOMPARE(plan.refusal.value_or(QString()), refusal);
    // The writer agrees: the table with the changes shown encodes exactly when no refusal was given.
    QCOMPARE(encode_shown_table(table, shown_texts_of(plan.changes)).error, refusal);
}

QTEST_GUILESS_MAIN(TestTablesSearch)
#include "tst_tables_search.moc"
