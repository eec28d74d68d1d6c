// Saves a table over and over, as the editor's Save does (backup, then the file), alternating two
// contents, until it is killed. "ready" on standard output says the saving has begun.

#include "backups.h"
#include "console.h"
#include "file_parser.h"
#include "save_loop_tables.h"

#include <cstdio>

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fputs("usage: save_loop FILE\n", stderr);
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    const TableData tables[2] = {save_loop_table(0), save_loop_table(1)};
    set_line_sink([](const QString &) {});
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
    for (unsigned i = 1;; ++i) {
        const std::optional<QString> backup = create_backup(path);
        if (!save_txt_file(tables[i % 2], path, backup.value_or(QString())))
            return 1;
    }
}
