// Arithmetic in the window, through the grid's context menu: on the selected cells and on whole columns
// where a condition holds. Checks the grid, the table, the untouched undo history and change tracking,
// and that the companion's batch arithmetic finds the same cells and writes the same bytes.

#include "window_fixture.h"

#include <QAction>
#include <QMenu>
#include <QProcess>

#include <nlohmann/json.hpp>

using namespace Qt::StringLiterals;

namespace {

/**
 * primeevil holds an empty cell, so it is read as texts; lvl holds whole numbers; name holds words;
 * Mixed holds number texts next to a word, so its texts are kept as written.
 */
const QByteArray kTable = "name\tprimeevil\tlvl\tMixed\n"
                          "a\t1\t10\t3\n"
                          "b\t\t20\t2.5\n"
                          "c\t1\t30\t7\n"
                          "d\t0\t40\tword\n";

} // namespace

// Each test gets a fresh WindowFixture from init(), loads a small tab-separated table through
// open() and changes it either by firing a context menu entry with trigger() or by calling the
// window's handlers directly. Answers to dialogs are queued in the fixture's prompter before the
// action runs, because the action asks for them while it is being triggered. The _data slots
// supply the rows for the test of the same name. Results are read back through grid_rows() for the
// view and table_rows() for the data behind it. The companion tests run a separate process on the
// same file before the window saves its own result.
class TestMathInWindow : public QObject {
    Q_OBJECT
private slots:
    void number_typed_into_a_number_column_keeps_conditions_working();
    void init();
    void cleanup();

    void selection_math_data();
    void selection_math();
    void undo_does_not_undo_math();
    void conditional_math_data();
    void conditional_math();
    void conditional_debug_lines();
    void companion_finds_the_same_cells_data();
    void companion_finds_the_same_cells();

private:
    CleanTableView *open(const QByteArray &content = kTable);
    void trigger(const QString &entry);

    // Set from init() to cleanup(). Tests use the window inside it after open(), which is where
    // make_window() is called.
    std::unique_ptr<WindowFixture> fixture_;
};

void TestMathInWindow::init()
{
    // Qt Test calls init() before each data row as well as each plain test, so a row starts
    // without the edits, queued answers or undo entries of the row before.
    fail_on_qt_warnings();
    fixture_ = std::make_unique<WindowFixture>();
    fixture_->enter();
}

void TestMathInWindow::cleanup()
{
    fixture_.reset();
}

// The returned view doubles as a success check: callers wrap the call in QVERIFY, which fails on a
// null pointer.
CleanTableView *TestMathInWindow::open(const QByteArray &content)
{
    fixture_->make_window();
    return fixture_->open_table(u"t.txt"_s, content);
}

void TestMathInWindow::trigger(const QString &entry)
{
    CleanTableView *view = fixture_->window->tableView;
    // The menu has to outlive the trigger() call below, since the action found in it is used until
    // then.
    const std::unique_ptr<QMenu> menu = view->_build_context_menu(view->currentIndex());
    QAction *action = find_menu_action(menu.get(), entry);
    // QVERIFY2 returns from this helper and not from the test that called it. A missing or
    // disabled entry is recorded as a failure, but the caller's next lines still run.
    QVERIFY2(action, qPrintable(entry));
    QVERIFY2(action->isEnabled(), qPrintable(entry));
    action->trigger();
}

void TestMathInWindow::selection_math_data()
{
    QTest::addColumn<QStringList>("texts"); // the selected cells' texts, top down; a word follows them
    QTest::addColumn<QString>("entry");
    QTest::addColumn<std::optional<double>>("operand"); // none: the prompt is cancelled or not shown
    QTest::addColumn<QStringList>("expected");

    const QStringList numbers{u"3"_s, u"2.5"_s, u"7"_s};
    QTest::newRow("multiply by 2") << numbers << u"Multiply"_s << std::optional(2.0)
                                   << QStringList{u"6"_s, u"5"_s, u"14"_s};
    // Adding 0 leaves the value alone, so the row shows the rounding by itself: 2.5 goes to 2, 3.5
    // to 4 and -2.5 to -2, each to the even neighbour.
    QTest::newRow("add 0 rounds half to even") << QStringList{u"2.5"_s, u"3.5"_s, u"-2.5"_s} << u"Add"_s
                                               << std::optional(0.0) << QStringList{u"2"_s, u"4"_s, u"-2"_s};
    // Number texts are read by value and not by their spelling: 1e3 is 1000 and becomes 1001, 007
    // is 7 and becomes 8, and 1_000 is 1000 and becomes 1001.
    QTest::newRow("increment: -1, 1e3, 007, 1_000")
        << QStringList{u"-1"_s, u"1e3"_s, u"007"_s, u"1_000"_s} << u"Increment by 1"_s
        << std::optional<double>() << QStringList{u"0"_s, u"1001"_s, u"8"_s, u"1001"_s};
    // Blanks around a number do not stop it from being read: " 5 " becomes 4, written without the
    // blanks.
    QTest::newRow("decrement") << QStringList{u" 5 "_s, u"0"_s} << u"Decrement by 1"_s
                               << std::optional<double>() << QStringList{u"4"_s, u"-1"_s};
    // On a selection, dividing by zero writes 0 into the cells. The conditional operation treats
    // the same operand differently: it warns and changes nothing.
    QTest::newRow("divide by 0 gives 0")
        << numbers << u"Divide"_s << std::optional(0.0) << QStringList{u"0"_s, u"0"_s, u"0"_s};
    // 10 / 4 is 2.5, which rounds to the even 2.
    QTest::newRow("divide 10 by 4") << QStringList{u"10"_s} << u"Divide"_s << std::optional(4.0)
                                    << QStringList{u"2"_s};
    // 10 - 0.5 is 9.5 and rounds back up to 10, so this cell ends with the text it began with; -3
    // - 0.5 is -3.5 and rounds to -4.
    QTest::newRow("subtract a fraction") << QStringList{u"10"_s, u"-3"_s} << u"Subtract"_s
                                         << std::optional(0.5) << QStringList{u"10"_s, u"-4"_s};
    QTest::newRow("cancelled prompt") << numbers << u"Multiply"_s << std::optional<double>() << numbers;
}

void TestMathInWindow::selection_math()
{
    QFETCH(QStringList, texts);
    QFETCH(QString, entry);
    QFETCH(std::optional<double>, operand);
    QFETCH(QStringList, expected);

    QByteArray content = "v\tw\n";
    for (const QString &text : texts)
        content += text.toUtf8() + "\tx\n";
    // The closing word makes v a mixed column, so texts such as 007 reach the operation as
    // written. This row is left out of the selection and must come through unchanged.
    content += "word\ty\n";
    QVERIFY(open(content));
    EditorWindow &window = *fixture_->window;
    QList<QPoint> cells;
    // A cell is given as row first, then column, so the point's x is the row.
    for (int row = 0; row < texts.size(); ++row)
        cells.append({row, 0});
    fixture_->select_cells(cells);
    fixture_->prompter->doubles.enqueue(operand);

    trigger(entry);

    // The two entries that end in "by 1" carry their own operand and must not open a prompt. For
    // the others the expected summary is built from the entry, for example "ask_double: Multiply
    // Column | Enter value to multiply:".
    const bool asks = !entry.contains(u"by 1"_s);
    QCOMPARE(fixture_->prompter->summaries(),
             asks ? QStringList{u"ask_double: %1 Column | Enter value to %2:"_s.arg(entry, entry.toLower())}
                  : QStringList());
    const QList<QStringList> rows = fixture_->grid_rows();
    const QList<QStringList> table = fixture_->table_rows();
    for (int row = 0; row < texts.size(); ++row) {
        QCOMPARE(rows[row][0], expected[row]);
        // A changed cell must now hold a whole number and not a text. Cells whose text stays the
        // same are skipped, which covers the cancelled prompt and the 10 that rounds back to 10.
        if (expected[row] != texts[row]) {
            QCOMPARE(table[row][0], expected[row]);
            QVERIFY(std::holds_alternative<qint64>(window.data_frame->cell(row, 0)));
        }
    }
    QCOMPARE(rows.last(), (QStringList{u"word"_s, u"y"_s}));
    QCOMPARE(fixture_->undo_entries(), QStringList());
    // Change tracking must be on again once the operation is over, or later edits would go
    // unrecorded.
    QVERIFY(window._tracking_changes);
    // The file counts as modified exactly when some text differs, so a cancelled prompt must leave
    // it unmodified.
    QCOMPARE(window.is_modified(*window.current_file_path), expected != texts);
}

void TestMathInWindow::undo_does_not_undo_math()
{
    QVERIFY(open());
    EditorWindow &window = *fixture_->window;
    QVERIFY(window.tableView->model()->setData(fixture_->cell(0, 0), u"A"_s));
    QCOMPARE(fixture_->undo_entries(), QStringList{u"0,0:a>A"_s});
    fixture_->select_cells({{0, 2}, {1, 2}});
    trigger(u"Increment by 1"_s);
    // The list still holds just the typed edit, so the undo below takes back a>A although the
    // arithmetic came later. The incremented 11 and 21 stay.
    QCOMPARE(fixture_->undo_entries(), QStringList{u"0,0:a>A"_s});

    window.undo();
    const QList<QStringList> rows = fixture_->grid_rows();
    QCOMPARE(rows[0][0], u"a"_s);
    QCOMPARE(rows[0][2], u"11"_s);
    QCOMPARE(rows[1][2], u"21"_s);
}

void TestMathInWindow::conditional_math_data()
{
    QTest::addColumn<QStringList>("answers"); // condition, operation, then the target column names
    QTest::addColumn<std::optional<double>>("operand");
    QTest::addColumn<QStringList>("lvl"); // lvl after the operation
    QTest::addColumn<QString>("message"); // the warning shown, "" for none

    const QStringList unchanged{u"10"_s, u"20"_s, u"30"_s, u"40"_s};
    // primeevil holds the texts 1, empty, 1 and 0. Rows a and c equal 1 when read as numbers, so
    // lvl goes from 10 to 11 and from 30 to 31.
    QTest::newRow("texts column matched through numbers")
        << QStringList{u"primeevil == 1"_s, u"increment"_s, u"lvl"_s} << std::optional<double>()
        << QStringList{u"11"_s, u"20"_s, u"31"_s, u"40"_s} << QString();
    // Unlike ==, != does not go through numbers here: the text "1" counts as different from the
    // number 1, so rows a and c match too.
    QTest::newRow("!= on a texts column matches every row")
        << QStringList{u"primeevil != 1"_s, u"add"_s, u"lvl"_s} << std::optional(5.0)
        << QStringList{u"15"_s, u"25"_s, u"35"_s, u"45"_s} << QString();
    // The operation runs once per listed name: rows with 30 and 40 match and are incremented
    // twice, to 32 and 42.
    QTest::newRow("target listed twice changes twice")
        << QStringList{u"lvl >= 30"_s, u"increment"_s, u"lvl, lvl"_s} << std::optional<double>()
        << QStringList{u"10"_s, u"20"_s, u"32"_s, u"42"_s} << QString();
    QTest::newRow("ordering a texts column fails")
        << QStringList{u"primeevil > 0"_s, u"increment"_s, u"lvl"_s} << std::optional<double>() << unchanged
        << u"warn: Invalid Condition | Could not evaluate condition: primeevil > 0"_s;
    // The blanks around the typed condition are gone from the warning, so it is trimmed before it
    // is quoted.
    QTest::newRow("unknown column") << QStringList{u"  nope == 1 "_s, u"increment"_s, u"lvl"_s}
                                    << std::optional<double>() << unchanged
                                    << u"warn: Invalid Condition | Could not evaluate condition: nope == 1"_s;
    // Three rows match, yet the zero operand is refused before a cell changes.
    QTest::newRow("divide by zero changes nothing")
        << QStringList{u"lvl > 15"_s, u"divide"_s, u"lvl"_s} << std::optional(0.0) << unchanged
        << u"warn: Invalid Operand | Cannot divide by zero."_s;
    QTest::newRow("no row matches") << QStringList{u"lvl > 100"_s, u"multiply"_s, u"lvl"_s}
                                    << std::optional(3.0) << unchanged << QString();
    // Both quote styles and | are accepted in one condition. Rows b and d match: 20 + 2.5 is 22.5
    // and gives 22, 40 + 2.5 is 42.5 and gives 42.
    QTest::newRow("adding rounds half to even")
        << QStringList{u"name == \"b\" | name == 'd'"_s, u"add"_s, u"lvl"_s} << std::optional(2.5)
        << QStringList{u"10"_s, u"22"_s, u"30"_s, u"42"_s} << QString();
}

void TestMathInWindow::conditional_math()
{
    QFETCH(QStringList, answers);
    QFETCH(std::optional<double>, operand);
    QFETCH(QStringList, lvl);
    QFETCH(QString, message);

    QVERIFY(open());
    EditorWindow &window = *fixture_->window;
    // clear() drops the current index along with the selection, so the menu is built for an
    // invalid index and must still offer the entry.
    fixture_->window->tableView->selectionModel()->clear();
    for (const QString &answer : answers)
        fixture_->prompter->texts.enqueue(answer);
    fixture_->prompter->doubles.enqueue(operand);
    trigger(u"Conditional…"_s);

    const QStringList shown = fixture_->prompter->summaries();
    // A warning, if there is one, is the last thing shown. Otherwise the last entry is a prompt,
    // and an empty string is compared with the expected message.
    QCOMPARE(shown.last().startsWith(u"warn:"_s) ? shown.last() : QString(), message);
    const QList<QStringList> rows = fixture_->grid_rows();
    const QList<QStringList> table = fixture_->table_rows();
    for (int row = 0; row < lvl.size(); ++row) {
        QCOMPARE(rows[row][2], lvl[row]);
        QCOMPARE(table[row][2], lvl[row]);
    }
    QCOMPARE(rows[1][1], QString()); // the empty cell of a matching row stays empty
    QCOMPARE(fixture_->undo_entries(), QStringList());
    QVERIFY(window._tracking_changes);
}

void TestMathInWindow::number_typed_into_a_number_column_keeps_conditions_working()
{
    QVERIFY(open("name\tlvl\nImp\t3\nRat\t7\nOgre\t12\n"));
    EditorWindow &w = *fixture_->window;
    // Typed, pasted or undone: a text of the whole-number form goes into lvl as a whole number.
    QVERIFY(w.set_grid_text(0, 1, u"08"_s));
    // With 08 stored as 8, the values 8, 7 and 12 all pass lvl > 5 and become 9, 8 and 13. Had the
    // text made lvl a texts column, the ordering would fail with a warning.
    ConditionalMathRequest request{u"lvl > 5"_s, u"increment"_s, std::nullopt, {1}};
    w.handle_conditional_math(request);
    QCOMPARE(fixture_->prompter->summaries(), QStringList());
    QCOMPARE(fixture_->grid_rows(),
             (QList<QStringList>{{u"Imp"_s, u"9"_s}, {u"Rat"_s, u"8"_s}, {u"Ogre"_s, u"13"_s}}));
    // Undo writes the old text back through the same rule: the table holds a number again.
    w.undo();
    // Undo restores the text from before the typed edit, 3, and not the 8 that the increment
    // started from.
    QCOMPARE(w.grid_text(0, 1), std::optional(u"3"_s));
    QVERIFY(w.data_frame->cell(0, 1) == CellValue(qint64(3)));
    w.save_file();
    QCOMPARE(read_bytes(fixture_->dir->file(u"t.txt"_s)),
             QByteArray("name\tlvl\r\nImp\t3\r\nRat\t8\r\nOgre\t13\r\n"));
}

void TestMathInWindow::conditional_debug_lines()
{
    fixture_->write_settings(R"({"debug_mode_enabled": true})");
    QVERIFY(open());
    // Capturing starts after the table is open, so lines printed while loading do not count
    // towards the five expected ones.
    CapturedLines printed;
    ConditionalMathRequest request{u"primeevil == 1"_s, u"increment"_s, std::nullopt, {2}};
    fixture_->window->handle_conditional_math(request);

    const QStringList heads{u"[DEBUG] Conditional math invoked: {"_s, u"[DEBUG] Mask computed: {"_s,
                            u"[DEBUG] Coerced mask computed: {"_s,
                            u"[DEBUG] Applying 'increment' to column {"_s,
                            u"[DEBUG] Applied operation stats: {"_s};
    const QStringList lines = printed.lines();
    QCOMPARE(lines.size(), heads.size());
    for (qsizetype i = 0; i < heads.size(); ++i)
        QVERIFY2(lines[i].startsWith(heads[i]), qPrintable(lines[i]));
    QVERIFY2(lines[0].contains(u"\"target_columns_names\":[\"lvl\"]"_s), qPrintable(lines[0]));

    // Without debug mode the same operation prints nothing.
    fixture_->write_settings(R"({"debug_mode_enabled": false})");
    printed.clear();
    fixture_->window->handle_conditional_math(request);
    QCOMPARE(printed.lines(), QStringList());
    // 10 was incremented in both runs, so 12 shows that the silent run did its work too.
    QCOMPARE(fixture_->grid_rows()[0][2], u"12"_s);
}

void TestMathInWindow::companion_finds_the_same_cells_data()
{
    QTest::addColumn<QByteArray>("request"); // the request file's JSON
    QTest::addColumn<bool>("selection");

    QTest::newRow("conditional increment through numbers")
        << QByteArray(R"({"condition": "primeevil == 1", "operation": "increment", "target_columns": [2]})")
        << false;
    // Rows b and c match, so lvl goes from 20 to 30 and from 30 to 45. Mixed is the harder column,
    // as its numbers are texts: 7 * 1.5 is 10.5, a tie for the rounding.
    QTest::newRow("conditional multiply on two columns")
        << QByteArray(
               R"({"condition": "lvl > 15 and name != 'd'", "operation": "multiply", "operand": 1.5, "target_columns": [2, 3]})")
        << false;
    QTest::newRow("selection divide")
        << QByteArray(R"({"action": "divide", "operand": 4, "cells": [[0, 2], [1, 2], [0, 3], [1, 3]]})")
        << true;
}

void TestMathInWindow::companion_finds_the_same_cells()
{
    QFETCH(QByteArray, request);
    QFETCH(bool, selection);

    QVERIFY(open());
    EditorWindow &window = *fixture_->window;
    const QString request_path = fixture_->dir->write(u"request.json"_s, request);
    const QString out = fixture_->dir->file(u"out.txt"_s);
    QProcess companion;
    // The companion reads the table from disk, so it has to run before the window saves over that
    // file. Its result goes to a separate path for the comparison at the end.
    companion.start(QStringLiteral(MORVANE_CLI_PATH),
                    {u"math"_s, *window.current_file_path, selection ? u"--selection"_s : u"--request"_s,
                     request_path, u"--out"_s, out});
    QVERIFY(companion.waitForFinished(30000));
    QCOMPARE(companion.exitCode(), 0);
    const nlohmann::json printed = nlohmann::json::parse(companion.readAllStandardOutput().toStdString());
    QCOMPARE(printed["status"], nlohmann::json("ok"));

    const nlohmann::json asked = nlohmann::json::parse(request.toStdString());
    if (selection) {
        QList<QPoint> cells;
        for (const nlohmann::json &cell : asked["cells"])
            cells.append({cell[0].get<int>(), cell[1].get<int>()});
        fixture_->select_cells(cells);
        fixture_->prompter->doubles.enqueue(asked["operand"].get<double>());
        window.handle_math_action(QString::fromStdString(asked["action"].get<std::string>()));
    } else {
        ConditionalMathRequest conditional{QString::fromStdString(asked["condition"].get<std::string>()),
                                           QString::fromStdString(asked["operation"].get<std::string>()),
                                           std::nullopt,
                                           {}};
        // The key is checked first because operator[] on a const json object must not be used with
        // a missing key. Without an operand the request keeps nullopt.
        if (asked.contains("operand"))
            conditional.operand = asked["operand"].get<double>();
        for (const nlohmann::json &column : asked["target_columns"])
            conditional.target_columns.append(column.get<int>());
        window.handle_conditional_math(conditional);
    }

    QList<QStringList> companion_rows;
    for (const nlohmann::json &row : printed["cells"]) {
        QStringList texts;
        for (const nlohmann::json &text : row)
            texts.append(QString::fromStdString(text.get<std::string>()));
        companion_rows.append(texts);
    }
    // The grid is compared with the cells the companion printed, then the saved file with its
    // output, so a difference in values shows up apart from one in how bytes are written.
    QCOMPARE(fixture_->grid_rows(), companion_rows);

    window.save_file();
    QCOMPARE(read_bytes(*window.current_file_path), read_bytes(out));
}

// The Q_OBJECT class is declared in a .cpp, so the moc output has to be included after it for the
// test to link.
QTEST_MAIN(TestMathInWindow)
#include "tst_math_in_window.moc"
