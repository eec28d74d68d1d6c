// The lines diff prints, with row numbers as the editor's row header shows them (from 1) and columns by
// name and by the letters of their badges:
//   column "Old" removed from D
//   column "Speed" added at E
//   column "MinDam" moved from C to E
//   column "Level" moved, still at B       others moved around it
//   row 12, MinDam: "5" → "7"                  row 12 of NEW; with --key: row 12 (Name "Imp"), MinDam: …
//   row 9 removed                              row 9 of OLD, which alone has it
//   row 13 added                               row 13 of NEW
// Texts stand in double quotes, a double quote or backslash inside them escaped by a backslash.

#include "diff_command.h"

#include "column_letters.h"
#include "console.h"
#include "file_parser.h"
#include "output_stream.h"
#include "rows_command.h"
#include "table_diff.h"
#include "table_diff_rows.h"

#include <nlohmann/json.hpp>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

using ordered_json = nlohmann::ordered_json;

std::string utf8(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), size_t(bytes.size()));
}

// The texts the editor shows for the fields of the file at `path`; no value when it cannot be read, the
// reader having said why.
std::optional<TableData> read_shown_texts(const QString &path)
{
    std::optional<ReadTable> read = read_txt_file(path, nullptr, ReadCells::Values);
    if (!read)
        return std::nullopt;
    return cell_text_table(read->table);
}

QString quoted(const QString &text)
{
    QString out = u"\""_s;
    for (QChar c : text) {
        if (c == u'"' || c == u'\\')
            out += u'\\';
        out += c;
    }
    return out + u'"';
}

QString letters(qsizetype column)
{
    return index_to_column_letters(static_cast<long long>(column));
}

QString row_label(qsizetype row, const std::optional<QString> &key, const QString &key_column)
{
    QString label = u"row "_s + QString::number(row + 1);
    if (key)
        label += u" (%1 %2)"_s.arg(key_column, quoted(*key));
    return label;
}

QString line_of(const ColumnChange &change)
{
    const QString column = u"column "_s + quoted(change.name);
    switch (change.kind) {
    case ColumnChange::Removed:
        return column + u" removed from "_s + letters(change.old_column);
    case ColumnChange::Added:
        return column + u" added at "_s + letters(change.new_column);
    case ColumnChange::Moved:
        break;
    }
    // Columns moved around it can leave a moved column at its own letter.
    return change.old_column == change.new_column
               ? column + u" moved, still at "_s + letters(change.new_column)
               : column +
                     u" moved from %1 to %2"_s.arg(letters(change.old_column), letters(change.new_column));
}

QString line_of(const CellDifference &change, const QString &key_column)
{
    return u"%1, %2: %3 → %4"_s.arg(row_label(change.new_row, change.key, key_column), change.column,
                                    quoted(change.old_text), quoted(change.new_text));
}

QString line_of(const RowChange &change, const QString &key_column)
{
    return row_label(change.row, change.key, key_column) +
           (change.kind == RowChange::Removed ? u" removed"_s : u" added"_s);
}

ordered_json optional_text(const std::optional<QString> &text)
{
    return text ? ordered_json(utf8(*text)) : ordered_json(nullptr);
}

// The records of --json: the same differences in the same order as the lines, rows counted from 1 and
// columns named by their letters; null where a table has no such row or column.
ordered_json record_of(const ColumnChange &change)
{
    static const char *const column_kinds[] = {"column_removed", "column_added", "column_moved"};
    const auto column_place = [](qsizetype column) {
        return column < 0 ? ordered_json(nullptr) : ordered_json(utf8(letters(column)));
    };
    return {{"change", column_kinds[change.kind]},
            {"column", utf8(change.name)},
            {"old_column", column_place(change.old_column)},
            {"new_column", column_place(change.new_column)}};
}

ordered_json record_of(const CellDifference &change)
{
    return {{"change", "cell_changed"},      {"old_row", change.old_row + 1},
            {"new_row", change.new_row + 1}, {"key", optional_text(change.key)},
            {"column", utf8(change.column)}, {"old", utf8(change.old_text)},
            {"new", utf8(change.new_text)}};
}

ordered_json record_of(const RowChange &change)
{
    const auto row_number = [](qsizetype row) {
        return row < 0 ? ordered_json(nullptr) : ordered_json(row + 1);
    };
    const bool removed = change.kind == RowChange::Removed;
    return {{"change", removed ? "row_removed" : "row_added"},
            {"old_row", row_number(removed ? change.row : -1)},
            {"new_row", row_number(removed ? -1 : change.row)},
            {"key", optional_text(change.key)}};
}

} // namespace

DiffOptions::DiffOptions(QCommandLineParser &parser)
    : key(u"key"_s, u"diff: match rows by the texts of this column."_s, u"NAME"_s),
      normalized(u"normalized"_s, u"diff: compare the texts the editor shows."_s)
{
    parser.addOptions({key, normalized});
}

bool DiffOptions::any_set(const QCommandLineParser &parser) const
{
    return parser.isSet(key) || parser.isSet(normalized);
}

bool DiffOptions::fit(const QCommandLineParser &parser) const
{
    return parser.values(key).size() <= 1;
}

int run_diff(const QString &old_path, const QString &new_path, const QCommandLineParser &parser,
             const DiffOptions &options)
{
    const bool normalized = parser.isSet(options.normalized);

    const std::optional<QString> key =
        parser.isSet(options.key) ? std::optional(parser.value(options.key)) : std::nullopt;
    const QString key_column = key.value_or(QString());

    // Each difference is written as it is found: a list of them all, or of their records, could take far
    // more memory than the two tables.
    OutputStream out;
    bool differ = false;
    // The visitors below keep these by reference: they live as long as the comparison.
    const auto put_record = [&](const ordered_json &record) {
        out.put(differ ? ',' : '[');
        differ = true;
        out.put(record.dump());
    };
    const auto put_line = [&](const QString &line) {
        differ = true;
        const QByteArray bytes = line.toUtf8();
        out.put(std::string_view(bytes.constData(), size_t(bytes.size())));
        out.put('\n');
    };
    DifferenceVisitor visit;
    if (parser.isSet(json_option_name)) {
        visit = {
            [&](const ColumnChange &change) { put_record(record_of(change)); },
            [&](const CellDifference &change) { put_record(record_of(change)); },
            [&](const RowChange &change) { put_record(record_of(change)); },
        };
    } else {
        visit = {
            [&](const ColumnChange &change) { put_line(line_of(change)); },
            [&](const CellDifference &change) { put_line(line_of(change, key_column)); },
            [&](const RowChange &change) { put_line(line_of(change, key_column)); },
        };
    }
    // The fields as the file holds them are kept row by row, a few bytes each beyond their texts, however
    // many columns the tables have; the texts the editor shows come from the tables of values.
    const auto compare = [&](const auto &read) -> std::optional<std::optional<QString>> {
        const auto old_texts = read(old_path);
        if (!old_texts)
            return std::nullopt;
        const auto new_texts = read(new_path);
        if (!new_texts)
            return std::nullopt;
        return compare_differences(*old_texts, *new_texts, key, visit);
    };
    const std::optional<std::optional<QString>> compared =
        normalized ? compare(read_shown_texts)
                   : compare([](const QString &path) { return read_txt_file_rows(path); });
    if (!compared)
        return 2; // a file could not be read, as the reader said
    if (const std::optional<QString> &error = *compared) {
        write_stderr_line(u"An error occurred: "_s + *error);
        return 2;
    }
    if (parser.isSet(json_option_name))
        out.put(differ ? "]\n" : "[]\n");
    if (!out.finish()) {
        write_stderr_line(u"An error occurred: the differences could not be written"_s);
        return 2;
    }
    return differ ? 1 : 0;
}
