#pragma once

class QMainWindow;
class QMenuBar;
class QSplitter;
class QTabWidget;
class QTreeWidget;
class QVBoxLayout;
class QWidget;

/** The main window's widgets: the workspace panel and the document tabs side by side, and the menu bar. */
class Ui_MainWindow {
public:
    QWidget *centralWidget = nullptr;
    QVBoxLayout *verticalLayout = nullptr;
    QSplitter *workspaceSplitter = nullptr;
    QTreeWidget *workspaceTree = nullptr;
    QTabWidget *editorTabs = nullptr;
    QMenuBar *menubar = nullptr;

    /** Builds the widgets into `MainWindow`, which owns them. */
    void setupUi(QMainWindow *MainWindow);
};
