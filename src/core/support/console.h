#pragma once

#include <QString>

#include <functional>

// The program's printed lines. Every routine line of the core and the window goes through
// print_line, so a caller (the command-line companion, a test) can send them elsewhere.

using LineSink = std::function<void(const QString &line)>;

/** Writes one line (the text and a line feed) to the current sink, by default standard output. */
void print_line(const QString &line);

/** Replaces the sink and returns the previous one; an empty sink restores standard output. */
LineSink set_line_sink(LineSink sink);

/** Writes one line to standard error, UTF-8 encoded, flushing at once. */
void write_stderr_line(const QString &line);
