#include "console.h"

#include <cstdio>
#include <mutex>

namespace {

// Held while a line is printed and while the sink is replaced: lines printed from several threads at
// once come out whole, one after another, and a sink is never replaced while it prints.
std::recursive_mutex &print_mutex()
{
    static std::recursive_mutex mutex;
    return mutex;
}

void write_line(FILE *stream, const QString &line)
{
    const QByteArray bytes = line.toUtf8() + '\n';
    const std::lock_guard lock(print_mutex());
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
    // Recursive: a sink may print a line of its own, or write to standard error, while it is called.
    const std::lock_guard lock(print_mutex());
    if (const LineSink &sink = current_sink())
        sink(line);
    else
        write_line(stdout, line);
}

LineSink set_line_sink(LineSink sink)
{
    const std::lock_guard lock(print_mutex());
    LineSink previous = std::move(current_sink());
    current_sink() = std::move(sink);
    return previous;
}

void write_stderr_line(const QString &line)
{
    write_line(stderr, line);
}
