// The editor's entry point.

#include "column_descriptions.h"
#include "command_line.h"
#include "editor_window.h"
#include "startup_probe.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

namespace {

// Drops Qt's debug messages and one harmless paint-engine complaint; everything else goes to stderr.
void message_filter(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (message.contains(QStringLiteral("QWidget::paintEngine: Should no longer be called")))
        return;
    if (type == QtDebugMsg)
        return;
    const QByteArray line = message.toLocal8Bit() + '\n';
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr); // a failed write is lost
    std::fflush(stderr);
}

// Prints what a command line that does not start the editor asks for, and gives its exit status.
int finish(const EditorCommandLine &command_line)
{
    const QByteArray text = command_line.output.toLocal8Bit();
    std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
    const QByteArray error = command_line.error_output.toLocal8Bit();
    std::fwrite(error.constData(), 1, size_t(error.size()), stderr);
    std::fflush(stdout);
    return command_line.exit_code;
}

} // namespace

int main(int argc, char *argv[])
{
    if (!qEnvironmentVariableIsSet("QT_LOGGING_RULES"))
        qputenv("QT_LOGGING_RULES", "*.debug=false");
    qInstallMessageHandler(message_filter);

    QCoreApplication::setApplicationName(QStringLiteral("morvane-txt-editor"));
    QCoreApplication::setApplicationVersion(QStringLiteral(MORVANE_VERSION));
    // The whole command line is read before the GUI application connects to a display, so that help,
    // the version and a command line the editor cannot read are answered without one.
    if (const EditorCommandLine early = parse_process_command_line(argc, argv); !early.run)
        return finish(early);

    QApplication app(argc, argv);
    // The files, read again once Qt has taken its own options and their values out of the arguments.
    const EditorCommandLine command_line = parse_editor_command_line(QCoreApplication::arguments());
    if (!command_line.run)
        return finish(command_line);

    StartupProbe::install_from_environment(); // only for timing start-up
    create_description_specs_dir();           // beside the program, for the column descriptions
    EditorWindow window;
    window.setWindowTitle(QStringLiteral("Morvane .txt Editor"));
    window.setGeometry(100, 100, 1200, 800);
    window.show();
    // Files named on the command line open once the window is up, as if opened one after the other.
    QTimer::singleShot(0, &window, [&window, files = command_line.files] { window.open_paths(files); });
    return app.exec();
}
