/*
 * Swaps the program name as started, which the parser puts after "Usage: ", for the application
 * name; text beginning otherwise stays unchanged.
 */
#include "command_line_help.h"

#include <QCoreApplication>

using namespace Qt::StringLiterals;

QString installed_help_text(const QCommandLineParser &parser)
{
    QString text = parser.helpText();
    const QString started_as = u"Usage: "_s + QCoreApplication::arguments().value(0);
    if (text.startsWith(started_as))
        text.replace(0, started_as.size(), u"Usage: "_s + QCoreApplication::applicationName());
    return text;
}
