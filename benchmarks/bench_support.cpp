/*
 * Splits table bytes into texts, measures the process's memory and keeps a table file on disk
 * while a benchmark runs. The two threaded helpers size their results first and let each part
 * write only its own share, so they need no locks. PeakMemory takes a baseline when restarted and
 * subtracts it from the later peak. TableFile changes the working directory and line sink of the
 * whole process until its destructor puts both back.
 */
#include "bench_support.h"

#include "parallel_parts.h"
#include "table_generator.h"

#include <QDir>
#include <QFile>

#include <algorithm>

std::vector<QString> split_to_qstrings(const QByteArray &bytes, size_t expected)
{
    return split_fields<QString>(bytes, expected, [](const char *begin, qsizetype length) {
        return QString::fromLatin1(begin, length);
    });
}

std::vector<std::vector<ColumnTexts>> split_into_column_texts(const QByteArray &bytes, int columns, int parts)
{
    // Each run starts after the line break nearest its share of the bytes.
    std::vector<qsizetype> starts{0};
    for (int part = 1; part < parts; ++part) {
        // The search goes forward from the even share: with 100 bytes in two parts it looks from
        // byte 50, and a break at 57 starts the second run at 58. Where no break follows, the run
        // starts at the end of the bytes and stays empty.
        const qsizetype at = bytes.indexOf('\n', bytes.size() * part / parts);
        starts.push_back(at < 0 ? bytes.size() : at + 1);
    }
    starts.push_back(bytes.size());
    std::vector<std::vector<ColumnTexts>> runs(size_t(parts),
                                               std::vector<ColumnTexts>(size_t(columns), ColumnTexts{}));
    const auto split = [&](int part) {
        std::vector<ColumnTexts> &cells = runs[size_t(part)];
        const qsizetype first = starts[size_t(part)];
        const qsizetype last = std::max(first, starts[size_t(part) + 1]);
        const size_t guess = size_t(last - first) / size_t(columns);
        for (ColumnTexts &column : cells)
            column.bytes.reserve(guess);
        const char *p = bytes.constData() + first;
        const char *end = bytes.constData() + last;
        int column = 0;
        const char *field = p;
        for (; p < end; ++p) {
            const char c = *p;
            if (c != '\t' && c != '\n' && c != '\r')
                continue;
            if (column < columns) {
                ColumnTexts &texts = cells[size_t(column)];
                texts.bytes.append(field, size_t(p - field));
                // Ends count from the start of this run's column: the texts "ab" and "c" give the
                // bytes "abc" and the ends 2 and 3.
                texts.ends.push_back(quint32(texts.bytes.size()));
            }
            column = c == '\t' ? column + 1 : 0;
            // A CR LF pair is one line break; without this skip the LF would add an empty text to
            // the first column.
            if (c == '\r' && p + 1 < end && p[1] == '\n')
                ++p;
            field = p + 1;
        }
    };
    for_each_part(size_t(parts), [&](size_t part) { split(int(part)); });
    return runs;
}

QString write_characters(const QByteArray &latin1, int parts)
{
    // Can start unset because the parts cover it without gap or overlap: 10 characters in 3 parts
    // are written from 0 to 3, 3 to 6 and 6 to 10, each end excluded.
    QString text(latin1.size(), Qt::Uninitialized);
    const auto write = [&](int part) {
        const qsizetype from = latin1.size() * part / parts;
        const qsizetype to = latin1.size() * (part + 1) / parts;
        char16_t *out = reinterpret_cast<char16_t *>(text.data()) + from;
        // Without the unsigned cast, a byte such as 0xE9 could be sign-extended to 0xFFE9.
        for (qsizetype i = from; i < to; ++i)
            *out++ = char16_t(static_cast<unsigned char>(latin1[i]));
    };
    for_each_part(size_t(parts), [&](size_t part) { write(int(part)); });
    return text;
}

namespace {

/** A line "Name:   123 kB" of /proc/self/status, in MiB. */
double status_mib(const char *name)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        qFatal("cannot read /proc/self/status");
    const QByteArray prefix = QByteArray(name) + ':';
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    qFatal("no %s in /proc/self/status", name);
}

} // namespace

double resident_mib()
{
    return status_mib("VmRSS");
}

double peak_resident_mib()
{
    return status_mib("VmHWM");
}

PeakMemory::PeakMemory()
{
    restart();
}

void PeakMemory::restart()
{
    QFile clear_refs(QStringLiteral("/proc/self/clear_refs"));
    if (!clear_refs.open(QIODevice::WriteOnly) || clear_refs.write("5") != 1)
        qFatal("cannot set the peak resident memory back through /proc/self/clear_refs");
    // The write is buffered, so closing passes it to the kernel before the baseline is read.
    clear_refs.close();
    start_mib_ = resident_mib();
}

void PeakMemory::report(benchmark::State &state) const
{
    const double peak = peak_resident_mib();
    state.counters["peak_rss_MiB"] = peak;
    state.counters["added_MiB"] = peak - start_mib_;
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
    // This runs before the members are destroyed, so the process has left the temporary directory
    // when dir_ removes it.
    QDir::setCurrent(previous_dir_);
}
