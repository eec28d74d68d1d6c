#include "editor_window.h"

EditorWindow::EditorWindow(QWidget *parent) : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("Morvane .txt Editor"));
}
