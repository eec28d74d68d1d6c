// Saving table files: encoded bytes replace the file's content in one rename.

#include "console.h"
#include "file_io.h"
#include "file_parser.h"

#include <new>

using namespace Qt::StringLiterals;

namespace {

// Prints and gives the outcome of a save; `backup_path` names the backup made just before, if any.
bool report_save(const std::optional<WriteFailure> &write, const QString &file_path,
                 const QString &backup_path, QString *failure)
{
    if (write) {
        QString reason = write->reason;
        if (write->damaged) {
            reason += u"; the file was being written in place and may now be incomplete: "_s;
            reason += backup_path.isEmpty() ? u"no backup holds its previous content"_s
                                            : u"its previous content is in the backup "_s + backup_path;
        }
        print_line(u"An error occurred while saving: "_s + reason);
        if (failure)
            *failure = reason;
        return false;
    }
    print_line(u"File saved successfully to "_s + file_path);
    return true;
}

// The one way a table file is written: its content made a part at a time by `make` while the parts made
// go into a new file beside it, which then replaces it; a file written in place takes its whole content
// made first. Prints the outcome.
bool save_table_content(const ContentMaker &make, const QString &file_path,
                        const std::function<QString()> &back_up, QString *failure)
{
    QString backup_path;
    std::optional<WriteFailure> write;
    try {
        write = replace_file_contents(file_path, make, [&] {
            if (back_up)
                backup_path = back_up();
        });
    } catch (const std::bad_alloc &) {
        // The new content beside the file went with the unwinding; the file is as it was.
        write = WriteFailure{u"out of memory"_s};
    }
    return report_save(write, file_path, backup_path, failure);
}

} // namespace

bool save_txt_file(const TableData &table, const QString &file_path, const QString &backup_path)
{
    std::function<QString()> backup;
    if (!backup_path.isEmpty())
        backup = [&backup_path] { return backup_path; };
    return save_table_content([&](const ByteSink &sink) { return encode_table_to(table, sink); }, file_path,
                              backup, nullptr);
}

bool save_shown_table(const TableData &table, const ShownTexts &shown, const QString &file_path,
                      const std::function<QString()> &back_up, QString *failure)
{
    return save_table_content([&](const ByteSink &sink) { return encode_shown_table_to(table, shown, sink); },
                              file_path, back_up, failure);
}
