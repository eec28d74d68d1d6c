#pragma once

// The help both programs print for --help and after a command line they cannot read.

#include <QCommandLineParser>
#include <QString>

/**
 * The parser's help text, its usage line naming the program as it is installed (the application name)
 * rather than by the path it was started from.
 */
QString installed_help_text(const QCommandLineParser &parser);
