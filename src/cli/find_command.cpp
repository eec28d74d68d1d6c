// The lines find prints, a row as the editor's row header numbers it (from 1) and a column by its name:
//   items.txt:3:Name:Short Sword                       a match: the text the cell shows
//   items.txt:3:Name:"Short Sword" → "Short Blade"     with --replace: a change
// The files are searched on every core, as Find in Tables searches a folder; with --write each changed
// file is read again and saved as the editor's Save does: the texts the grid would show after the
// replace, a backup made once every byte is written (or one that already holds the file's content used
// again), windows-1252 with CR LF, and nothing written for a file the writer refuses.

#include "find_command.h"

#include "backups.h"
#include "console.h"
#include "file_parser.h"
#include "output_stream.h"
#include "table_problems.h"
#include "tables_search.h"

using namespace Qt::StringLiterals;

namespace {

void put_line(OutputStream &out, const QString &line)
{
    const QByteArray utf8 = line.toUtf8();
    out.put(std::string_view(utf8.constData(), size_t(utf8.size())));
    out.put('\n');
}

QString place(const QString &path, qsizetype row, const QStringList &columns, qsizetype column)
{
    return path + u':' + QString::number(row + 1) + u':' + columns.value(column) + u':';
}

void put_changes(OutputStream &out, const FileReplacement &plan)
{
    for (const CellChange &change : plan.changes) {
        put_line(out, place(plan.path, change.row, plan.columns, change.column) +
                          quoted_text(change.old_text) + u" → "_s + quoted_text(change.new_text));
    }
}

// The reasons files failed, printed once everything else is done, so that a failed run's standard error
// ends with its error lines, after the lines of the saves that went well.
class Failures {
public:
    void add(const QString &reason) { reasons_.append(reason); }
    bool any() const { return !reasons_.isEmpty(); }
    void print() const
    {
        for (const QString &reason : reasons_)
            write_stderr_line(u"An error occurred: "_s + reason);
    }

private:
    QStringList reasons_;
};

// Reads the file at `path` again, finds the matches and saves the replaced texts with a backup, as the
// editor's Save does. Prints the changes; a file that could not be read, written or backed up fails.
void replace_in_file(OutputStream &out, const QString &path, const TableSearch &search,
                     const QString &replacement, Failures &failures)
{
    const TableFileRead file = read_table_file(path);
    if (!file.read) {
        failures.add(file.failure);
        return;
    }
    const TableData &table = file.read->table;
    const FileMatches found{path, table.columns(), find_in_table(table, search)};
    const FileReplacement plan = plan_replacement(found, search, replacement);
    put_changes(out, plan);
    if (plan.refusal) {
        failures.add(path + u" is left as it was: "_s + *plan.refusal);
        return;
    }
    if (plan.changes.empty())
        return;
    QString backup_failure;
    const auto back_up = [&]() -> QString {
        std::optional<QString> backup = backup_holding_current_content(path);
        if (!backup)
            backup = create_backup(path, {}, &backup_failure);
        return backup.value_or(QString());
    };
    QString save_failure;
    if (!save_shown_table(table, shown_texts_of(plan.changes), path, back_up, &save_failure)) {
        // The file is as it was.
        failures.add(u"%1 could not be saved: %2"_s.arg(path, save_failure));
        return;
    }
    if (!backup_failure.isEmpty()) {
        failures.add(u"%1 was saved, but no backup of its previous content could be made: %2"_s.arg(
            path, backup_failure));
    }
}

} // namespace

FindOptions::FindOptions(QCommandLineParser &parser)
    : whole(u"whole"_s, u"find: match whole cells only."_s),
      exact_case(u"case"_s, u"find: match letter case exactly."_s),
      replace(u"replace"_s, u"find: list the changes replacing the text with NEW makes."_s, u"NEW"_s),
      write(u"write"_s, u"find: with --replace, save each changed file, a backup first."_s)
{
    parser.addOptions({whole, exact_case, replace, write});
}

bool FindOptions::any_set(const QCommandLineParser &parser) const
{
    return parser.isSet(whole) || parser.isSet(exact_case) || parser.isSet(replace) || parser.isSet(write);
}

bool FindOptions::fit(const QCommandLineParser &parser) const
{
    return parser.values(replace).size() <= 1 && (!parser.isSet(write) || parser.isSet(replace));
}

int run_find(const QString &text, const QStringList &paths, const QCommandLineParser &parser,
             const FindOptions &options)
{
    const TableSearch search{text, parser.isSet(options.whole), parser.isSet(options.exact_case)};
    Failures failures;
    const TableFiles files = collect_table_files(paths);
    for (const SkippedFile &skipped : files.skipped) {
        if (skipped.failed)
            failures.add(skipped.reason);
    }
    const FilesSearch result = search_table_files(files.files, search);
    for (const SkippedFile &skipped : result.skipped)
        failures.add(skipped.reason);

    OutputStream out;
    bool found = false;
    if (!parser.isSet(options.replace)) {
        for (const FileMatches &file : result.found) {
            for (const CellMatch &match : file.matches)
                put_line(out, place(file.path, match.row, file.columns, match.column) + match.text);
            found = true;
        }
    } else {
        const QString replacement = parser.value(options.replace);
        for (const FileMatches &file : result.found) {
            found = true;
            if (parser.isSet(options.write)) {
                replace_in_file(out, file.path, search, replacement, failures);
                continue;
            }
            const FileReplacement plan = plan_replacement(file, search, replacement);
            put_changes(out, plan);
            if (plan.refusal)
                failures.add(file.path + u" cannot take the changes: "_s + *plan.refusal);
        }
    }
    const bool written = out.finish();
    failures.print();
    if (!written) {
        write_stderr_line(u"An error occurred: the matches could not be written"_s);
        return 2;
    }
    return failures.any() ? 2 : found ? 0 : 1;
}
