// Saves a table over and over, as the editor's Save does (the new content beside the file, a backup,
// then the file replaced), alternating two contents, until it is killed. "ready" on standard output says the
// saving has begun.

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
        const auto back_up = [&path] { return create_backup(path).value_or(QString()); };
        if (!save_shown_table(tables[i % 2], {}, path, back_up))
            return 1;
    }
}
