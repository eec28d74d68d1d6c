// morvane-txt: reads tables without the editor.
//   morvane-txt info FILE            one JSON object describing the table as the editor shows it
//   morvane-txt normalize FILE OUT   writes to OUT what saving the unedited table writes

#include "console.h"
#include "file_parser.h"

#include <QCoreApplication>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

std::string utf8(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), size_t(bytes.size()));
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
    nlohmann::ordered_json cells = nlohmann::ordered_json::array();
    for (qsizetype r = 0; r < table.row_count(); ++r) {
        nlohmann::ordered_json row = nlohmann::ordered_json::array();
        for (qsizetype c = 0; c < table.column_count(); ++c)
            row.push_back(utf8(cell_text(table.cell(r, c))));
        cells.push_back(std::move(row));
    }
    nlohmann::ordered_json out = {
        {"encoding", utf8(encoding_name(read->encoding))},
        {"columns", std::move(columns)},
        {"kinds", std::move(kinds)},
        {"rows", table.row_count()},
        {"cells", std::move(cells)},
    };
    const std::string text = out.dump() + '\n';
    std::fwrite(text.data(), 1, text.size(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
}

int normalize(const QString &path, const QString &out_path)
{
    const std::optional<TableData> table = open_txt_file(path);
    if (!table)
        return 1;
    // The editor saves the grid's texts, which are the cell texts of the table as read.
    return save_txt_file(cell_text_table(*table), out_path) ? 0 : 1;
}

int usage()
{
    write_stderr_line(u"usage: morvane-txt info FILE\n       morvane-txt normalize FILE OUT"_s);
    return 2;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // Standard output carries only the command's result; the reader's own lines go to standard error.
    set_line_sink(write_stderr_line);

    const QStringList args = QCoreApplication::arguments().mid(1);
    if (args.size() == 2 && args[0] == u"info")
        return info(args[1]);
    if (args.size() == 3 && args[0] == u"normalize")
        return normalize(args[1], args[2]);
    return usage();
}
