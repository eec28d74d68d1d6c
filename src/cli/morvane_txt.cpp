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
//   morvane-txt check FILE|FOLDER... [--json]
//                                    one line per problem of the tables (check_command.cpp)
//   morvane-txt find TEXT FILE|FOLDER... [--whole] [--case] [--replace NEW [--write]]
//                                    one line per cell showing TEXT, or per change replacing it makes;
//                                    --write saves each changed file as the editor does (find_command.cpp)

#include "check_command.h"
#include "command_line_help.h"
#include "console.h"
#include "diff_command.h"
#include "file_parser.h"
#include "find_command.h"
#include "json_text.h"
#include "output_stream.h"
#include "rows_command.h"
#include "table_math.h"
#include "utf8_text.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QStringList>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <map>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Writes the texts a grid shows for the table's cells, each its cell text or the text `shown` gives for
// it, as a JSON list of rows, each a list of texts. A row at a time, so that no copy of the table is made.
void put_shown_cells(OutputStream &out, const TableData &table, const ShownTexts &shown)
{
    char buffer[kRealChars];
    const ShownText *next_shown = shown.from_row(0);
    out.put('[');
    for (qsizetype r = 0; r < table.row_count(); ++r) {
        if (r > 0)
            out.put(',');
        out.put('[');
        while (next_shown != shown.end() && next_shown->row < r)
            ++next_shown; // a text for a column the table does not have
        for (qsizetype c = 0; c < table.column_count(); ++c) {
            if (c > 0)
                out.put(',');
            if (next_shown != shown.end() && next_shown->row == r && next_shown->column == c) {
                out.put_json_string(*next_shown++->text);
                continue;
            }
            const TableColumn &column = table.column_cells(c);
            if (const std::optional<std::string_view> text = quick_cell_text(column, r, buffer))
                out.put_json_string(*text);
            else
                out.put_json_string(cell_text(column.value(r)));
        }
        out.put(']');
    }
    out.put(']');
}

int info(const QString &path)
{
    const std::optional<ReadTable> read = read_txt_file(path);
    if (!read)
        return 1;
    const TableData &table = read->table;

    // {"encoding":…,"columns":[…],"kinds":[…] or null,"rows":…,"cells":[[…],…]}
    OutputStream out;
    out.put(R"({"encoding":)");
    out.put_json_string(encoding_name(read->encoding));
    out.put(R"(,"columns":[)");
    for (qsizetype c = 0; c < table.column_count(); ++c) {
        if (c > 0)
            out.put(',');
        out.put_json_string(table.column_name(c));
    }
    out.put(R"(],"kinds":)");
    if (table.row_count() > 0) {
        out.put('[');
        for (qsizetype c = 0; c < table.column_count(); ++c) {
            if (c > 0)
                out.put(',');
            out.put_json_string(column_kind_name(*column_kind(table, c)));
        }
        out.put(']');
    } else {
        out.put("null");
    }
    out.put(R"(,"rows":)");
    out.put(std::to_string(table.row_count()));
    out.put(R"(,"cells":)");
    put_shown_cells(out, table, {});
    out.put("}\n");
    return out.finish() ? 0 : 1;
}

int normalize(const QString &path, const QString &out_path)
{
    std::optional<TableData> table = open_txt_file(path);
    if (!table)
        return 1;
    // What the window's save writes for the unedited table, through the same path: each part of the
    // file written as soon as it is encoded, no backup, the same printed lines.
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

// The arithmetic on the selected cells, each with the text the grid shows in it.
MathOutcome selection_math(const ordered_json &object, const TableData &table)
{
    std::vector<SelectedCell> cells;
    for (const ordered_json &cell : array_member(object, "cells")) {
        if (!cell.is_array() || cell.size() != 2)
            throw std::invalid_argument("\"cells\" must hold [row, column] pairs");
        const int row = index_value(cell[0]);
        const int column = index_value(cell[1]);
        const bool inside =
            row >= 0 && row < table.row_count() && column >= 0 && column < table.column_count();
        cells.push_back(
            {row, column, inside ? std::optional(cell_text(table.cell(row, column))) : std::nullopt});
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
    MathOutcome outcome;
    try {
        if (!read.document->is_object())
            throw std::invalid_argument("the request must be a JSON object");
        outcome = selection ? selection_math(*read.document, *table)
                            : apply_conditional_math(*table, conditional_request(*read.document));
    } catch (const std::bad_alloc &) {
        throw; // the command's own failure, not the request's
    } catch (const std::exception &e) {
        write_stderr_line(u"An error occurred: %1: %2"_s.arg(request_path, QString::fromUtf8(e.what())));
        return 1;
    }

    const bool ok = outcome.status == MathStatus::Ok;
    // The changed cells show the texts the arithmetic gave them, as the window's grid does; a cell
    // changed more than once shows its last text.
    std::map<std::pair<qsizetype, qsizetype>, QString> changed;
    if (ok) {
        for (const MathCellChange &change : outcome.changes)
            changed[{change.row, change.column}] = change.text;
    }
    std::vector<ShownText> texts;
    texts.reserve(changed.size());
    for (const auto &[cell, text] : changed)
        texts.push_back({cell.first, cell.second, &text});
    const ShownTexts shown(std::move(texts));
    if (ok && !out_path.isEmpty() && !save_shown_table(*table, shown, out_path))
        return 1;

    // {"status":…,"message":null or {"title":…,"text":…},"cells":[[…],…]}
    OutputStream out;
    out.put(R"({"status":)");
    out.put_json_string(math_status_name(outcome.status));
    out.put(R"(,"message":)");
    if (outcome.message) {
        out.put(R"({"title":)");
        out.put_json_string(outcome.message->title);
        out.put(R"(,"text":)");
        out.put_json_string(outcome.message->text);
        out.put('}');
    } else {
        out.put("null");
    }
    out.put(R"(,"cells":)");
    put_shown_cells(out, *table, shown);
    out.put("}\n");
    return out.finish() && ok ? 0 : 1;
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
    "                            equal, 1 when not, 2 when they cannot be compared\n"
    "  check FILE|FOLDER... [--json]\n"
    "                            one line per problem of the tables (a folder's table\n"
    "                            files and its subfolders'): values outside the value\n"
    "                            lists of ./specs, repeats in the first column, texts a\n"
    "                            save refuses; exit status 0 when there is none, 1 when\n"
    "                            there are, 2 when a file cannot be read\n"
    "  find TEXT FILE|FOLDER... [--whole] [--case] [--replace NEW [--write]]\n"
    "                            one line per cell showing TEXT, or per change replacing\n"
    "                            it with NEW makes; --write saves each changed file as\n"
    "                            the editor does; exit status 0 when found, 1 when not,\n"
    "                            2 on an error"_s;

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

// ---- failures

// The exit status of a command that fails: diff, check and find say 2, since their 1 means that the
// tables differ, have problems or hold no match; the other commands say 1.
int failure_status = 1;

const char *const kNoMemory = "there is not enough memory to finish the command";

// The reason the exception being handled gives, as the error line names it; valid while it is handled.
const char *reason_of_current_exception() noexcept
{
    try {
        throw;
    } catch (const std::bad_alloc &) {
        return kNoMemory;
    } catch (const std::exception &e) {
        return e.what();
    } catch (...) {
    }
    return "an unexpected error stopped the command";
}

// Writes the error line of a failed command. Made of the reason's bytes as they are, without taking
// memory, so that it can be written when memory has run out.
void write_failure_line(const char *reason) noexcept
{
    std::fputs("An error occurred: ", stderr);
    std::fputs(reason, stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

// Where an exception ends that could not reach main's handler, thrown where none may be (a destructor
// that takes memory while another exception unwinds the stack): the command fails as it would there.
[[noreturn]] void end_on_uncaught_exception() noexcept
{
    const char *reason = "an unexpected error stopped the command";
    if (std::current_exception())
        reason = reason_of_current_exception();
    write_failure_line(reason);
    std::_Exit(failure_status);
}

} // namespace

int main(int argc, char *argv[])
{
    std::set_terminate(end_on_uncaught_exception);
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
    const FindOptions find_options(parser);
    const QCommandLineOption json({json_option_name}, u"rows, diff, check: print the result as JSON."_s);
    parser.addOption(json);
    parser.addPositionalArgument(u"command"_s, u"info, normalize, math, rows, diff, check or find."_s);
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
        if (find_options.any_set(parser) && (args.isEmpty() || args[0] != u"find"))
            return usage(misfit); // no other command takes them
        if (args.size() == 2 && args[0] == u"rows" && !math_options && !diff_options_set) {
            if (const std::optional<int> status = run_rows_command(parser, rows_options, args[1]))
                return *status;
            return usage(misfit);
        }
        if (rows_options.any_set(parser))
            return usage(misfit); // no other command takes them
        if (parser.isSet(json) &&
            (args.isEmpty() || (args[0] != u"rows" && args[0] != u"diff" && args[0] != u"check")))
            return usage(misfit);
        if (args.size() == 2 && args[0] == u"info" && !math_options && !diff_options_set)
            return info(args[1]);
        if (args.size() == 3 && args[0] == u"normalize" && !math_options && !diff_options_set)
            return normalize(args[1], args[2]);
        if (args.size() == 3 && args[0] == u"diff" && !math_options && diff_options.fit(parser)) {
            failure_status = 2;
            return run_diff(args[1], args[2], parser, diff_options);
        }
        if (args.size() >= 2 && args[0] == u"check" && !math_options && !diff_options_set) {
            failure_status = 2;
            return run_check(args.mid(1), parser.isSet(json));
        }
        if (args.size() >= 3 && args[0] == u"find" && !math_options && !diff_options_set &&
            find_options.fit(parser)) {
            failure_status = 2;
            return run_find(args[1], args.mid(2), parser, find_options);
        }
        if (args.size() == 2 && args[0] == u"math" && !diff_options_set &&
            parser.isSet(request) != parser.isSet(selection) && parser.values(request).size() <= 1 &&
            parser.values(selection).size() <= 1 && parser.values(out).size() <= 1) {
            const bool on_selection = parser.isSet(selection);
            return math(args[1], parser.value(on_selection ? selection : request), on_selection,
                        parser.value(out));
        }
        return usage(misfit);
    };
    // Memory running out after a table was read, or any other exception, fails the command with its
    // error line rather than ending the program.
    try {
        return run_command();
    } catch (...) {
        write_failure_line(reason_of_current_exception());
        return failure_status;
    }
}
