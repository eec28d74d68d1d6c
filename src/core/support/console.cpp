#include "console.h"

#include <cstdio>

namespace {

void write_line(FILE *stream, const QString &line)
{
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stream);
    std::fflush(stream);
}

LineSink &current_sink()
{
    static LineSink sink;
    return sink;
}

} // namespace

void print_line(const QString &line)
{
    if (const LineSink &sink = current_sink())
        sink(line);
    else
        write_line(stdout, line);
}

LineSink set_line_sink(LineSink sink)
{
    LineSink previous = std::move(current_sink());
    current_sink() = std::move(sink);
    return previous;
}

void write_stderr_line(const QString &line)
{
    write_line(stderr, line);
}
