#pragma once

// The problems of one table that the game or a save would trip over: values outside their column's value
// list, repeated values in the first column (the column the game looks rows up by), and texts a table
// file cannot store.

#include "file_parser.h"
#include "table_data.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <utility>
#include <vector>

/** The value list of each column that has one, by column index, as column_value_lists gives them. */
using ColumnValueLists = QList<std::pair<qsizetype, QStringList>>;

enum class ProblemKind {
    NotInValueList, // a value its column's value list does not hold
    RepeatedValue,  // a value of the first column that an earlier row holds too
    NotWindows1252, // a character windows-1252 lacks, which saving refuses
    TabOrLineBreak, // a tab or a line break, which saving refuses
};

/** The name a report gives a kind: "not_in_value_list", "repeated_value", "not_windows_1252", … */
QString problem_kind_name(ProblemKind kind);

/**
 * One problem of a cell. `row` is the file row (from 0), or -1 for a column's name in the header line;
 * `what` says it in a short English sentence that holds no tab or line break.
 */
struct TableProblem {
    qsizetype row = 0;
    qsizetype column = 0;
    ProblemKind kind = ProblemKind::NotInValueList;
    QString what;

    friend bool operator==(const TableProblem &, const TableProblem &) = default;
};

/**
 * The problems of the table a grid shows for `table`, every cell its cell text or the text `shown` gives
 * for it, in reading order: the header line, then row by row, column by column, a cell's problems in
 * the order of ProblemKind. An empty cell has none. The texts are compared as the grid shows them.
 */
std::vector<TableProblem> table_problems(const TableData &table, const ColumnValueLists &value_lists,
                                         const ShownTexts &shown = {});

/** What keeps a text out of a table file, as the writer tests it. */
struct TextFaults {
    bool tab = false;
    bool line_break = false;
    qsizetype unencodable = -1; // the first character windows-1252 lacks, or -1

    bool any() const { return tab || line_break || unencodable >= 0; }
};
TextFaults text_faults(QStringView text);

/**
 * Why the writer refuses a cell holding `text` at file row `row` of `column_name`, in the words of a
 * failed save ("row 3, column \"Name\" holds a tab or a line break, …"); empty when it would write it.
 */
QString unwritable_text_reason(QStringView text, qsizetype row, const QString &column_name);

/**
 * `text` in double quotes for a one-line report: a double quote or backslash inside it preceded by a
 * backslash, a tab, line feed or carriage return written as \t, \n or \r.
 */
QString quoted_text(QStringView text);
