/*
 * Builds the main window in one pass: a central widget whose layout holds a splitter, with the
 * workspace tree on the left and the closable, movable document tabs on the right, and a menu bar
 * on top. Qt's parent links own it all, so the stored pointers dangle once the window is
 * destroyed.
 */
#include "ui_main_window.h"

#include <QAbstractItemView>
#include <QMainWindow>
#include <QMenuBar>
#include <QSplitter>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

void Ui_MainWindow::setupUi(QMainWindow *MainWindow)
{
    MainWindow->setObjectName(QStringLiteral("MainWindow"));

    centralWidget = new QWidget(MainWindow);
    centralWidget->setObjectName(QStringLiteral("centralWidget"));
    verticalLayout = new QVBoxLayout(centralWidget);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));

    workspaceSplitter = new QSplitter(Qt::Horizontal, centralWidget);
    workspaceSplitter->setObjectName(QStringLiteral("workspaceSplitter"));
    workspaceSplitter->setChildrenCollapsible(true);

    workspaceTree = new QTreeWidget(workspaceSplitter);
    workspaceTree->setObjectName(QStringLiteral("workspaceTree"));
    workspaceTree->setHeaderLabel(QStringLiteral("Workspace"));
    workspaceTree->setRootIsDecorated(false);
    workspaceTree->setAcceptDrops(true);
    workspaceTree->viewport()->setAcceptDrops(true);
    workspaceTree->setDropIndicatorShown(true);
    workspaceTree->setDragDropMode(QAbstractItemView::DropOnly);

    editorTabs = new QTabWidget(workspaceSplitter);
    editorTabs->setObjectName(QStringLiteral("editorTabs"));
    editorTabs->setTabsClosable(true);
    editorTabs->setMovable(true);

    // A widget made with the splitter as parent is already in it; adding both again settles the
    // order, tree 0 and tabs 1, on which the stretch factors and sizes rely.
    workspaceSplitter->addWidget(workspaceTree);
    workspaceSplitter->addWidget(editorTabs);
    // Stretch 0 against 1 hands the width gained by a growing window to the tabs.
    workspaceSplitter->setStretchFactor(0, 0);
    workspaceSplitter->setStretchFactor(1, 1);
    workspaceSplitter->setSizes({220, 780});
    verticalLayout->addWidget(workspaceSplitter);
    MainWindow->setCentralWidget(centralWidget);

    menubar = new QMenuBar(MainWindow);
    menubar->setObjectName(QStringLiteral("menubar"));
    MainWindow->setMenuBar(menubar);
}
