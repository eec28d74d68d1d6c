#include "editor_window.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    EditorWindow window;
    window.setWindowTitle(QStringLiteral("Morvane .txt Editor"));
    window.setGeometry(100, 100, 1200, 800);
    window.show();
    return app.exec();
}
