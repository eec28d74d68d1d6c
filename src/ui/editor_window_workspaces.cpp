// The workspace panel: the remembered list of table files and opening them from the panel.

#include "editor_window.h"

#include <QFileInfo>
#include <QTreeWidget>

using namespace Qt::StringLiterals;

void EditorWindow::populate_workspace_tree()
{
    workspaceTree->clear();
    QSet<QString> taken;
    for (const QString &path : std::as_const(workspace_files)) {
        if (path.isEmpty())
            continue;
        const QString absolute = QFileInfo(path).absoluteFilePath();
        const QString key = absolute.toLower(); // letter-case variants share one entry, the first
        if (taken.contains(key))
            continue;
        taken.insert(key);
        auto *item = new QTreeWidgetItem(workspaceTree);
        item->setText(0, QFileInfo(absolute).fileName());
        item->setData(0, Qt::UserRole, absolute);
    }
    workspaceTree->sortItems(0, Qt::AscendingOrder);
}

void EditorWindow::_persist_workspace_files()
{
    ordered_json list = ordered_json::array();
    for (const QString &path : std::as_const(workspace_files))
        list.push_back(path.toStdString());
    config_manager.set_setting(u"workspace_files"_s, list);
}

void EditorWindow::load_workspace_item(QTreeWidgetItem *, int) {}
