#include "rows_command.h"

#include "console.h"
#include "file_parser.h"
#include "row_view.h"

#include <cstdio>
#include <string>

using namespace Qt::StringLiterals;

namespace {

// What --sort says before the table is known: the column as written and the direction.
struct SortText {
    QString column;
    bool descending = false;
};

// "COLUMN", "COLUMN:desc" or "COLUMN:asc"; the suffix always gives the direction, so a column whose
// name itself ends in ":desc" is written "NAME:desc:asc". No value for an empty column.
std::optional<SortText> sort_text(const QString &text)
{
    SortText result{text, false};
    if (text.endsWith(u":desc"_s)) {
        result.column.chop(5);
        result.descending = true;
    } else if (text.endsWith(u":asc"_s)) {
        result.column.chop(4);
    }
    if (result.column.isEmpty())
        return std::nullopt;
    return result;
}

// A column is named; a text that names no column but is a zero-based index (ASCII digits) stands for
// the column at that index, so that columns with awkward or repeated names can be sorted by too.
SortKey sort_key(const SortText &text, const TableData &table)
{
    if (!table.columns().contains(text.column)) {
        bool digits = true;
        for (const QChar c : text.column)
            digits = digits && c >= u'0' && c <= u'9';
        bool ok = false;
        const qsizetype index = text.column.toLongLong(&ok);
        if (digits && ok)
            return {index, text.descending};
    }
    return {text.column, text.descending};
}

bool print_rows(const std::vector<qsizetype> &rows, bool json)
{
    std::string out;
    out.reserve(rows.size() * 8 + 3);
    if (json)
        out += '[';
    for (size_t i = 0; i < rows.size(); ++i) {
        if (json && i > 0)
            out += ',';
        out += std::to_string(rows[i]);
        if (!json)
            out += '\n';
    }
    if (json)
        out += "]\n";
    std::fwrite(out.data(), 1, out.size(), stdout);
    return std::fflush(stdout) == 0;
}

} // namespace

RowsOptions::RowsOptions(QCommandLineParser &parser)
    : filter({u"filter"_s}, u"rows: only the rows where CONDITION holds."_s, u"CONDITION"_s),
      sort(
          {u"sort"_s},
          u"rows: sort by COLUMN (a name, or an index from 0), descending with :desc; repeat to break ties."_s,
          u"COLUMN[:desc]"_s)
{
    parser.addOptions({filter, sort});
}

bool RowsOptions::any_set(const QCommandLineParser &parser) const
{
    return parser.isSet(filter) || parser.isSet(sort);
}

std::optional<int> run_rows_command(const QCommandLineParser &parser, const RowsOptions &options,
                                    const QString &path)
{
    if (parser.values(options.filter).size() > 1)
        return std::nullopt;
    std::vector<SortText> sort_texts;
    for (const QString &text : parser.values(options.sort)) {
        const std::optional<SortText> parsed = sort_text(text);
        if (!parsed)
            return std::nullopt;
        sort_texts.push_back(*parsed);
    }

    const std::optional<TableData> table = open_txt_file(path);
    if (!table)
        return 1;
    RowView view;
    view.filter = parser.value(options.filter);
    for (const SortText &text : sort_texts)
        view.sort_keys.push_back(sort_key(text, *table));
    const RowViewResult result = view_rows(*table, view);
    if (result.status != RowViewStatus::Ok) {
        // The text of the warning the editor shows.
        write_stderr_line(result.message->text);
        return 1;
    }
    return print_rows(result.rows, parser.isSet(json_option_name)) ? 0 : 1;
}
