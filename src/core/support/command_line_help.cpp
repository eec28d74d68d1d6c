#include "command_line_help.h"

#include <QCoreApplication>

using namespace Qt::StringLiterals;

QString installed_help_text(const QCommandLineParser &parser)
{
    // The usage line names the program by the path it was started from (or by a placeholder before the
    // application object exists); what stands between "Usage: " and the options is that name.
    QString text = parser.helpText();
    const QString usage = u"Usage: "_s;
    const qsizetype line_end = text.indexOf(u'\n');
    const qsizetype options = text.indexOf(u" [options]"_s);
    if (text.startsWith(usage) && options > usage.size() && (line_end < 0 || options < line_end))
        text.replace(usage.size(), options - usage.size(), QCoreApplication::applicationName());
    return text;
}
