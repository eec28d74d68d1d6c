#include "command_line.h"

#include "command_line_help.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <vector>

using namespace Qt::StringLiterals;

namespace {

// An option the GUI application takes out of the command line itself: its name, the name of its value
// (none for a switch) and what it does.
struct QtOption {
    QString name;
    QString value;
    QString description;
};

// The options Qt's GUI and widget applications read and take out of the command line. The aliases
// -geometry, -title and -icon, -display and the other X11 ones apply on X11 only; elsewhere they are
// accepted and do nothing.
const std::vector<QtOption> &qt_options()
{
    static const std::vector<QtOption> options{
        {u"platform"_s, u"platformName[:options]"_s, u"The platform plugin to show windows with."_s},
        {u"platformpluginpath"_s, u"path"_s, u"Where to look for platform plugins."_s},
        {u"platformtheme"_s, u"theme"_s, u"The platform theme."_s},
        {u"plugin"_s, u"plugin"_s, u"A further plugin to load; may be given several times."_s},
        {u"qwindowgeometry"_s, u"geometry"_s,
         u"The main window's geometry, as X11 writes it: 100x100+50+50."_s},
        {u"qwindowicon"_s, u"icon"_s, u"The windows' default icon."_s},
        {u"qwindowtitle"_s, u"title"_s, u"The first window's title."_s},
        {u"reverse"_s, {}, u"Lays out the windows from right to left."_s},
        {u"session"_s, u"session"_s, u"Restores an earlier session."_s},
        {u"display"_s, u"display"_s, u"X11: the display to use instead of $DISPLAY."_s},
        {u"name"_s, u"name"_s, u"X11: the instance name (ICCCM 4.1.2.5)."_s},
        {u"nograb"_s, {}, u"X11: never grabs the mouse."_s},
        {u"dograb"_s, {}, u"X11: grabs the mouse even under a debugger."_s},
        {u"visual"_s, u"id"_s, u"X11: the visual to use."_s},
        {u"geometry"_s, u"geometry"_s, u"X11: the same as --qwindowgeometry."_s},
        {u"icon"_s, u"icon"_s, u"X11: the same as --qwindowicon."_s},
        {u"title"_s, u"title"_s, u"X11: the same as --qwindowtitle."_s},
        {u"style"_s, u"style"_s, u"The widget style, such as fusion."_s},
        {u"stylesheet"_s, u"file"_s, u"A style sheet to apply to the widgets."_s},
        {u"widgetcount"_s, {}, u"Prints how many widgets were left at the end."_s},
        {u"qmljsdebugger"_s, u"options"_s, u"Starts the QML debugger."_s},
    };
    return options;
}

const QtOption *qt_option(QStringView name)
{
    for (const QtOption &option : qt_options()) {
        if (option.name == name)
            return &option;
    }
    return nullptr;
}

// The arguments with Qt's options written with two dashes, as the parser reads words: Qt reads them
// with one dash ("-platform") or two, and a value in the next argument or, for some, after "=".
struct SpelledArguments {
    QStringList arguments;
    QStringList rewritten; // the one-dash arguments that were given a second dash, as given
};

SpelledArguments with_qt_options_long(const QStringList &arguments)
{
    SpelledArguments spelled{arguments, {}};
    QStringList &words = spelled.arguments;
    for (qsizetype i = 1; i < words.size(); ++i) {
        if (words[i] == u"--"_s)
            break;
        if (!words[i].startsWith(u'-') || words[i].startsWith(u"--"_s))
            continue;
        const QtOption *option = qt_option(QStringView(words[i]).sliced(1).split(u'=').front());
        if (!option)
            continue;
        const bool value_follows = !option->value.isEmpty() && !words[i].contains(u'=');
        spelled.rewritten.append(words[i]);
        words[i].prepend(u'-');
        i += value_follows; // the value stands as it is, whatever it looks like
    }
    return spelled;
}

// The parser's error, naming a rewritten option as it was given.
QString error_as_given(const QString &error, const QStringList &rewritten)
{
    QString text = error;
    for (const QString &argument : rewritten) {
        const QString name = argument.section(u'=', 0, 0);
        text.replace(u"'-"_s + name + u"'"_s, u"'"_s + name + u"'"_s);
    }
    return text;
}

struct EditorOptions {
    QCommandLineOption help;
    QCommandLineOption version;
};

// Sets up the parser with the editor's options and files, and Qt's options, which the help lists only
// when `list_qt_options` is set.
EditorOptions set_up(QCommandLineParser &parser, bool list_qt_options)
{
    parser.setApplicationDescription(u"Edits the tab-delimited .txt data tables of Morvane."_s);
    EditorOptions options{parser.addHelpOption(), parser.addVersionOption()};
    for (const QtOption &qt : qt_options()) {
        QCommandLineOption option(qt.name, qt.description, qt.value);
        if (!list_qt_options)
            option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
    parser.addPositionalArgument(u"files"_s, u"Tables to open, in this order."_s, u"[FILE...]"_s);
    return options;
}

// The help, its usage line naming the program as it is installed, not by the path it was started from.
QString help_text(bool list_qt_options)
{
    QCommandLineParser parser;
    set_up(parser, list_qt_options);
    return installed_help_text(parser);
}

} // namespace

EditorCommandLine parse_editor_command_line(const QStringList &arguments)
{
    QCommandLineParser parser;
    const EditorOptions options = set_up(parser, false);

    EditorCommandLine result;
    const SpelledArguments spelled = with_qt_options_long(arguments);
    if (!parser.parse(spelled.arguments)) {
        result.run = false;
        result.exit_code = 2;
        result.error_output =
            error_as_given(parser.errorText(), spelled.rewritten) + u"\n\n"_s + help_text(false);
        return result;
    }
    if (parser.isSet(options.help) || parser.isSet(u"help-all"_s)) {
        result.run = false;
        result.output = help_text(parser.isSet(u"help-all"_s));
        return result;
    }
    if (parser.isSet(options.version)) {
        result.run = false;
        result.output =
            u"%1 %2\n"_s.arg(QCoreApplication::applicationName(), QCoreApplication::applicationVersion());
        return result;
    }
    result.files = parser.positionalArguments();
    return result;
}

EditorCommandLine parse_process_command_line(int argc, const char *const *argv)
{
    QStringList arguments;
    arguments.reserve(argc);
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    return parse_editor_command_line(arguments);
}
