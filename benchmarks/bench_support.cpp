#include "bench_support.h"

#include "table_generator.h"

#include <QDir>
#include <QFile>

#include <sys/resource.h>

std::vector<QString> split_to_qstrings(const QByteArray &bytes, size_t expected)
{
    return split_fields<QString>(bytes, expected, [](const char *begin, qsizetype length) {
        return QString::fromLatin1(begin, length);
    });
}

double peak_rss_mib()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

TableFile::TableFile(int rows, int columns)
    : path_(dir_.filePath(QStringLiteral("table.txt"))), previous_dir_(QDir::currentPath())
{
    QDir::setCurrent(dir_.path());
    QFile file(path_);
    if (!file.open(QIODevice::WriteOnly) || file.write(generate_table_bytes(rows, columns)) < 0)
        qFatal("cannot write the benchmark table");
    previous_sink_ = set_line_sink([](const QString &) {});
}

TableFile::~TableFile()
{
    set_line_sink(previous_sink_);
    QDir::setCurrent(previous_dir_);
}
