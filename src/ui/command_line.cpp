#include "command_line.h"

#include "command_line_help.h"

#include <QCommandLineParser>
#include <QCoreApplication>

using namespace Qt::StringLiterals;

EditorCommandLine parse_editor_command_line(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(u"Edits the tab-delimited .txt data tables of Morvane."_s);
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    parser.addPositionalArgument(u"files"_s, u"Tables to open, in this order."_s, u"[FILE...]"_s);

    // The usage line names the program as it is installed, not by the path it was started from.
    auto help_text = [&parser] { return installed_help_text(parser); };

    EditorCommandLine result;
    if (!parser.parse(arguments)) {
        result.run = false;
        result.exit_code = 2;
        result.error_output = parser.errorText() + u"\n\n"_s + help_text();
        return result;
    }
    if (parser.isSet(help) || parser.isSet(u"help-all"_s)) {
        result.run = false;
        result.output = help_text();
        return result;
    }
    if (parser.isSet(version)) {
        result.run = false;
        result.output =
            u"%1 %2\n"_s.arg(QCoreApplication::applicationName(), QCoreApplication::applicationVersion());
        return result;
    }
    result.files = parser.positionalArguments();
    return result;
}

std::optional<EditorCommandLine> early_command_line_answer(int argc, const char *const *argv)
{
    static const QStringList early = {u"-h"_s, u"--help"_s, u"--help-all"_s, u"-v"_s, u"--version"_s};
    for (int i = 1; i < argc; ++i) {
        const QString argument = QString::fromLocal8Bit(argv[i]);
        if (argument == u"--"_s)
            break;
        if (early.contains(argument))
            return parse_editor_command_line({QString::fromLocal8Bit(argv[0]), argument});
    }
    return std::nullopt;
}
