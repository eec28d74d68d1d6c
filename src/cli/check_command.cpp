// The lines check prints, a row as the editor's row header numbers it (from 1; 0 is the header line,
// where a column's name has the problem) and a column by its name:
//   items.txt:3:Type: "Swrod" is not in the column's value list
//   items.txt:7:Code: "itm1" is already in row 2
//   items.txt:0:Ład: the character 'Ł' (U+0141) cannot be encoded in windows-1252
// With --json, one list of {"file", "row", "column", "kind", "what"} records in the same order.

#include "check_command.h"

#include "console.h"
#include "file_bindings.h"
#include "file_parser.h"
#include "output_stream.h"
#include "table_problems.h"
#include "tables_search.h"

#include <string>

using namespace Qt::StringLiterals;

namespace {

void put_text(OutputStream &out, const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    out.put(std::string_view(utf8.constData(), size_t(utf8.size())));
}

} // namespace

int run_check(const QStringList &paths, bool json)
{
    const QMap<QString, ordered_json> value_lists = load_unique_column_values(u"specs"_s);
    const TableFiles files = collect_table_files(paths);
    bool failed = false;
    for (const SkippedFile &skipped : files.skipped) {
        if (skipped.failed) {
            write_stderr_line(u"An error occurred: "_s + skipped.reason);
            failed = true;
        }
    }

    OutputStream out;
    bool any = false;
    if (json)
        out.put('[');
    for (const QString &path : files.files) {
        const TableFileRead file = read_table_file(path);
        if (!file.read) {
            write_stderr_line(u"An error occurred: "_s + file.failure);
            failed = true;
            continue;
        }
        const TableData &table = file.read->table;
        const std::vector<TableProblem> problems =
            table_problems(table, column_value_lists(value_lists, path, table.columns()));
        for (const TableProblem &problem : problems) {
            const QString &column = table.column_name(problem.column);
            if (json) {
                out.put(any ? R"(,{"file":)" : R"({"file":)");
                out.put_json_string(path);
                out.put(R"(,"row":)");
                out.put(std::to_string(problem.row + 1));
                out.put(R"(,"column":)");
                out.put_json_string(column);
                out.put(R"(,"kind":)");
                out.put_json_string(problem_kind_name(problem.kind));
                out.put(R"(,"what":)");
                out.put_json_string(problem.what);
                out.put('}');
            } else {
                put_text(out, path + u':' + QString::number(problem.row + 1) + u':' + column + u": "_s +
                                  problem.what + u'\n');
            }
            any = true;
        }
    }
    if (json)
        out.put("]\n");
    if (!out.finish()) {
        write_stderr_line(u"An error occurred: the problems could not be written"_s);
        return 2;
    }
    return failed ? 2 : any ? 1 : 0;
}
