// The editor's entry point.

#include "column_descriptions.h"
#include "editor_window.h"

#include <QApplication>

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

} // namespace

int main(int argc, char *argv[])
{
    if (!qEnvironmentVariableIsSet("QT_LOGGING_RULES"))
        qputenv("QT_LOGGING_RULES", "*.debug=false");
    qInstallMessageHandler(message_filter);

    QApplication app(argc, argv);
    create_description_specs_dir(); // beside the program, for the column descriptions
    EditorWindow window;
    window.setWindowTitle(QStringLiteral("Morvane .txt Editor"));
    window.setGeometry(100, 100, 1200, 800);
    window.show();
    return app.exec();
}
