// morvane-txt: reads tables without the editor.
//   morvane-txt info FILE            one JSON object describing the table as the editor shows it
//   morvane-txt normalize FILE OUT   writes to OUT what saving the unedited table writes
//   morvane-txt math FILE --request REQUEST.json [--out OUT]
//   morvane-txt math FILE --selection SELECTION.json [--out OUT]
//                                    the editor's arithmetic: one JSON object with the status, the
//                                    warning and every cell's text after it; OUT gets what saving the
//                                    changed table writes. Exit status 1 when the arithmetic refused.
//   morvane-txt rows FILE [--filter CONDITION] [--sort COLUMN[:desc]]... [--json]
//                                    the file row numbers a filtered and sorted view shows
//   morvane-txt diff OLD NEW [--key NAME] [--normalized] [--json]
//                                    one line per difference between two tables (diff_command.cpp)

#include "command_line_help.h"
#include "console.h"
#include "diff_command.h"
#include "file_parser.h"
#include "json_text.h"
#include "rows_command.h"
#include "table_math.h"
#include "utf8_text.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <climits>
#include <cstdio>
#include <new>

using namespace Qt::StringLiterals;

namespace {

std::string utf8(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), size_t(bytes.size()));
}

// The cells of a table of texts, row by row.
nlohmann::ordered_json cells_json(const TableData &texts)
{
    nlohmann::ordered_json cells = nlohmann::ordered_json::array();
    for (qsizetype r = 0; r < texts.row_count(); ++r) {
        nlohmann::ordered_json row = nlohmann::ordered_json::array();
        for (qsizetype c = 0; c < texts.column_count(); ++c)
            row.push_back(utf8(std::get<QString>(texts.cell(r, c))));
        cells.push_back(std::move(row));
    }
    return cells;
}

bool print_json(const nlohmann::ordered_json &document)
{
    const std::string text = document.dump() + '\n';
    std::fwrite(text.data(), 1, text.size(), stdout);
    return std::fflush(stdout) == 0;
}

int info(const QString &path)
{
    const std::optional<ReadTable> read = read_txt_file(path);
    if (!read)
        return 1;
    const TableData &table = read->table;

    nlohmann::ordered_json columns = nlohmann::ordered_json::array();
    nlohmann::ordered_json kinds = table.row_count() > 0 ? nlohmann::ordered_json::array() : nullptr;
    for (qsizetype c = 0; c < table.column_count(); ++c) {
        columns.push_back(utf8(table.column_name(c)));
        if (const std::optional<ColumnKind> kind = column_kind(table, c))
            kinds.push_back(utf8(column_kind_name(*kind)));
    }
    nlohmann::ordered_json out = {
        {"encoding", utf8(encoding_name(read->encoding))},
        {"columns", std::move(columns)},
        {"kinds", std::move(kinds)},
        {"rows", table.row_count()},
        {"cells", cells_json(cell_text_table(table))},
    };
    return print_json(out) ? 0 : 1;
}

int normalize(const QString &path, const QString &out_path)
{
    std::optional<TableData> table = open_txt_file(path);
    if (!table)
        return 1;
    // The editor saves the grid's texts, which are the cell texts of the table as read, each part of the
    // file written as soon as it is encoded.
    return save_shown_table(*table, {}, out_path) ? 0 : 1;
}

// ---- math: the request files

// A request member that is absent or null gives no value; one of the wrong type throws.
QString text_member(const ordered_json &object, const char *name)
{
    const auto it = object.find(name);
    if (it == object.end() || it->is_null())
        return {};
    if (!it->is_string())
        throw std::invalid_argument(std::string("\"") + name + "\" must be a text or null");
    return QString::fromStdString(it->get<std::string>());
}

std::optional<double> number_member(const ordered_json &object, const char *name)
{
    const auto it = object.find(name);
    if (it == object.end() || it->is_null())
        return std::nullopt;
    if (!it->is_number())
        throw std::invalid_argument(std::string("\"") + name + "\" must be a number or null");
    return it->get<double>();
}

// A row or column index; one beyond the range of an int is outside every table either way.
int index_value(const ordered_json &value)
{
    if (!value.is_number_integer())
        throw std::invalid_argument("indices must be whole numbers");
    if (value.is_number_unsigned())
        return value.get<quint64>() > quint64(INT_MAX) ? INT_MAX : value.get<int>();
    const qint64 index = value.get<qint64>();
    return index > INT_MAX ? INT_MAX : (index < INT_MIN ? INT_MIN : int(index));
}

const ordered_json &array_member(const ordered_json &object, const char *name)
{
    static const ordered_json empty = ordered_json::array();
    const auto it = object.find(name);
    if (it == object.end() || it->is_null())
        return empty;
    if (!it->is_array())
        throw std::invalid_argument(std::string("\"") + name + "\" must be a list");
    return *it;
}

ConditionalMathRequest conditional_request(const ordered_json &object)
{
    ConditionalMathRequest request;
    request.condition = text_member(object, "condition");
    request.operation = text_member(object, "operation");
    request.operand = number_member(object, "operand");
    for (const ordered_json &index : array_member(object, "target_columns"))
        request.target_columns.push_back(index_value(index));
    return request;
}

MathOutcome selection_math(const ordered_json &object, const TableData &grid)
{
    std::vector<SelectedCell> cells;
    for (const ordered_json &cell : array_member(object, "cells")) {
        if (!cell.is_array() || cell.size() != 2)
            throw std::invalid_argument("\"cells\" must hold [row, column] pairs");
        const int row = index_value(cell[0]);
        const int column = index_value(cell[1]);
        const bool inside = row >= 0 && row < grid.row_count() && column >= 0 && column < grid.column_count();
        cells.push_back(
            {row, column, inside ? std::optional(std::get<QString>(grid.cell(row, column))) : std::nullopt});
    }
    return apply_math_to_cells(text_member(object, "action"), number_member(object, "operand"), cells);
}

int math(const QString &path, const QString &request_path, bool selection, const QString &out_path)
{
    const std::optional<TableData> table = open_txt_file(path);
    if (!table)
        return 1;
    const JsonFileRead read = read_json_document(request_path);
    if (!read.document) {
        write_stderr_line(u"An error occurred: "_s + read.error);
        return 1;
    }
    TableData grid = cell_text_table(*table); // what the editor shows, and saves
    MathOutcome outcome;
    try {
        if (!read.document->is_object())
            throw std::invalid_argument("the request must be a JSON object");
        outcome = selection ? selection_math(*read.document, grid)
                            : apply_conditional_math(*table, conditional_request(*read.document));
    } catch (const std::exception &e) {
        write_stderr_line(u"An error occurred: %1: %2"_s.arg(request_path, QString::fromUtf8(e.what())));
        return 1;
    }

    const bool ok = outcome.status == MathStatus::Ok;
    if (ok) {
        for (const MathCellChange &change : outcome.changes)
            grid.set_cell(change.row, change.column, change.text);
        if (!out_path.isEmpty() && !save_txt_file(grid, out_path))
            return 1;
    }
    nlohmann::ordered_json message = nullptr;
    if (outcome.message)
        message = {{"title", utf8(outcome.message->title)}, {"text", utf8(outcome.message->text)}};
    const nlohmann::ordered_json out = {
        {"status", utf8(math_status_name(outcome.status))},
        {"message", std::move(message)},
        {"cells", cells_json(grid)},
    };
    return print_json(out) && ok ? 0 : 1;
}

// ---- the command line

const QString kCommands =
    u"Reads Morvane's tab-delimited .txt tables without the editor.\n\n"
    "Commands:\n"
    "  info FILE                 one JSON object describing the table as the editor shows it\n"
    "  normalize FILE OUT        writes to OUT what saving the unedited table writes\n"
    "  math FILE --request REQUEST.json [--out OUT]\n"
    "  math FILE --selection SELECTION.json [--out OUT]\n"
    "                            the editor's arithmetic: prints the status, the warning and\n"
    "                            every cell after it; OUT gets what saving the changed table\n"
    "                            writes\n"
    "  rows FILE [--filter CONDITION] [--sort COLUMN[:desc]]... [--json]\n"
    "                            the file row numbers (from 0) a view filtered by CONDITION\n"
    "                            and sorted by the columns shows, in view order: one per\n"
    "                            line, or one JSON array\n"
    "  diff OLD NEW [--key NAME] [--normalized] [--json]\n"
    "                            one line per difference between two tables, rows by\n"
    "                            position or by the key column; exit status 0 when\n"
    "                            equal, 1 when not, 2 when they cannot be compared"_s;

// The program's arguments as texts. They are UTF-8, as the application's own arguments() reads them too,
// but a leading U+FEFF is kept: a column name or a condition may start with it as a table's texts may.
QStringList arguments_of(int argc, const char *const *argv)
{
    QStringList arguments;
    arguments.reserve(argc);
    for (int i = 0; i < argc; ++i)
        arguments.append(text_from_utf8(argv[i]));
    return arguments;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(u"morvane-txt"_s);
    QCoreApplication::setApplicationVersion(QStringLiteral(MORVANE_VERSION));
    // Standard output carries only the command's result; the reader's own lines go to standard error.
    set_line_sink(write_stderr_line);

    QCommandLineParser parser;
    parser.setApplicationDescription(kCommands);
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption request({u"request"_s}, u"The conditional arithmetic to apply."_s,
                                     u"REQUEST.json"_s);
    const QCommandLineOption selection({u"selection"_s}, u"The arithmetic on selected cells to apply."_s,
                                       u"SELECTION.json"_s);
    const QCommandLineOption out({u"out"_s}, u"Where to save the changed table."_s, u"OUT"_s);
    parser.addOptions({request, selection, out});
    const RowsOptions rows_options(parser);
    const DiffOptions diff_options(parser);
    const QCommandLineOption json({json_option_name}, u"rows, diff: print the result as JSON."_s);
    parser.addOption(json);
    parser.addPositionalArgument(u"command"_s, u"info, normalize, math, rows or diff."_s);
    parser.addPositionalArgument(u"arguments"_s, u"The command's files."_s, u"FILE [OUT]"_s);

    auto usage = [&parser](const QString &error) {
        write_stderr_line(error + u"\n\n"_s + installed_help_text(parser).trimmed());
        return 2;
    };

    if (!parser.parse(arguments_of(argc, argv)))
        return usage(parser.errorText());
    if (parser.isSet(help)) {
        const QByteArray text = installed_help_text(parser).toUtf8();
        std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    if (parser.isSet(version)) {
        const QByteArray text =
            u"%1 %2\n"_s.arg(QCoreApplication::applicationName(), QCoreApplication::applicationVersion())
                .toUtf8();
        std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }

    const auto run_command = [&]() -> int {
        const QStringList args = parser.positionalArguments();
        const bool math_options = parser.isSet(request) || parser.isSet(selection) || parser.isSet(out);
        const QString misfit =
            args.isEmpty() ? u"A command is missing."_s : u"The command's arguments do not fit it."_s;
        const bool diff_options_set = diff_options.any_set(parser);
        if (args.size() == 2 && args[0] == u"rows" && !math_options && !diff_options_set) {
            if (const std::optional<int> status = run_rows_command(parser, rows_options, args[1]))
                return *status;
            return usage(misfit);
        }
        if (rows_options.any_set(parser))
            return usage(misfit); // no other command takes them
        if (parser.isSet(json) && (args.isEmpty() || (args[0] != u"rows" && args[0] != u"diff")))
            return usage(misfit);
        if (args.size() == 2 && args[0] == u"info" && !math_options && !diff_options_set)
            return info(args[1]);
        if (args.size() == 3 && args[0] == u"normalize" && !math_options && !diff_options_set)
            return normalize(args[1], args[2]);
        if (args.size() == 3 && args[0] == u"diff" && !math_options && diff_options.fit(parser))
            return run_diff(args[1], args[2], parser, diff_options);
        if (args.size() == 2 && args[0] == u"math" && !diff_options_set &&
            parser.isSet(request) != parser.isSet(selection) && parser.values(request).size() <= 1 &&
            parser.values(selection).size() <= 1 && parser.values(out).size() <= 1) {
            const bool on_selection = parser.isSet(selection);
            return math(args[1], parser.value(on_selection ? selection : request), on_selection,
                        parser.value(out));
        }
        return usage(misfit);
    };
    try {
        return run_command();
    } catch (const std::bad_alloc &) {
        // Memory ran out after the table was read, while building the command's result.
        write_stderr_line(u"An error occurred: there is not enough memory to finish the command"_s);
        return 1;
    }
}
