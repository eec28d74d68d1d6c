// Writes the benchmarks' generated table to a file, for measuring whole processes on it:
// morvane-generate-table ROWS COLUMNS OUT.txt

#include "table_generator.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>

// Checks the row and column counts, generates the whole table in memory and writes it out,
// returning 2 for bad arguments and 1 when the file cannot be written.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    bool rows_ok = false, columns_ok = false;
    // With any other number of arguments the flags stay false, so args[3] is read only when it
    // exists.
    const int rows = args.size() == 4 ? args[1].toInt(&rows_ok) : 0;
    const int columns = args.size() == 4 ? args[2].toInt(&columns_ok) : 0;
    if (!rows_ok || !columns_ok || rows < 0 || columns <= 0) {
        std::fputs("usage: morvane-generate-table ROWS COLUMNS OUT.txt\n", stderr);
        return 2;
    }
    QFile out(args[3]);
    const QByteArray bytes = generate_table_bytes(rows, columns);
    // The flush brings out errors of buffered writing before success is returned.
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.flush()) {
        std::fprintf(stderr, "cannot write %s: %s\n", qPrintable(args[3]), qPrintable(out.errorString()));
        return 1;
    }
    return 0;
}
