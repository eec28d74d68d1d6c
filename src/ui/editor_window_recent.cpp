// The tables and folders opened last: File > Open Recent and the start page the tab area shows while
// no table is open.

#include "editor_window.h"

#include "recent_places.h"
#include "start_page.h"
#include "tables_search_pane.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMenu>

using namespace Qt::StringLiterals;

// Stores recently opened tables and folders through config_manager and shows them on the start
// page and in the Open Recent menu. Each change made to the store here is followed by
// _show_recent_places, which reads both lists again and rebuilds what is shown. A chosen menu
// entry goes to open_recent, which opens the place or, if it is gone, offers to drop it from the
// list.
void EditorWindow::_remember_recent(const QString &path, bool folder)
{
    remember_recent_place(config_manager, QFileInfo(path).absoluteFilePath(), folder);
    _show_recent_places();
}

void EditorWindow::_show_recent_places()
{
    const QStringList files = recent_places(config_manager, false);
    const QStringList folders = recent_places(config_manager, true);
    if (start_page_)
        start_page_->set_places(files, folders);
    // The start page is filled before this return, so it stays current even without a menu.
    if (!recent_menu_)
        return;
    // The old entries go once control is back in the event loop: one of them may be the entry being
    // triggered now.
    for (QAction *action : recent_menu_->actions()) {
        recent_menu_->removeAction(action);
        action->deleteLater();
    }
    // Shared by both add_entries calls, so numbering runs on: after three tables the first folder
    // is 4.
    int number = 0;
    const auto add_entries = [&](const QStringList &paths, bool folder) {
        for (const QString &path : paths) {
            const QFileInfo info(path);
            const bool present = folder ? info.isDir() : info.isFile();
            // A path ending in a slash, such as a root folder, has no file name and is shown
            // whole.
            QString text = info.fileName().isEmpty() ? path : info.fileName();
            // Doubled before the shortcut is added, so that "A&B" shows its ampersand and only the
            // digit becomes the mnemonic.
            text.replace(u'&', u"&&"_s);
            // Only single digits work as mnemonics; the tenth entry and later ones go without.
            if (++number <= 9)
                text = u"&%1 %2"_s.arg(number).arg(text);
            if (folder)
                text += u" (folder)"_s;
            if (!present)
                text += u" — missing"_s;
            QAction *action = recent_menu_->addAction(text);
            action->setToolTip(QDir::toNativeSeparators(path));
            action->setData(path);
            connect(action, &QAction::triggered, this, [this, path, folder] { open_recent(path, folder); });
        }
    };
    add_entries(files, false);
    if (!files.isEmpty() && !folders.isEmpty())
        recent_menu_->addSeparator();
    add_entries(folders, true);
    if (files.isEmpty() && folders.isEmpty()) {
        recent_menu_->addAction(u"No recent tables"_s)->setEnabled(false);
        return;
    }
    recent_menu_->addSeparator();
    connect(recent_menu_->addAction(u"&Clear Recent"_s), &QAction::triggered, this, [this] {
        forget_recent_places(config_manager);
        _show_recent_places();
    });
}

void EditorWindow::open_recent(const QString &path, bool folder)
{
    const QFileInfo info(path);
    // The kind must match too: a file now standing where a folder was remembered counts as
    // missing.
    if (folder ? !info.isDir() : !info.isFile()) {
        const QString what = folder ? u"The folder"_s : u"The table"_s;
        if (prompter_->ask_yes_no(
                u"Open Recent"_s,
                u"%1 “%2” can no longer be found:\n%3\n\nRemove it from the "
                u"recent list?"_s.arg(what, info.fileName(), QDir::toNativeSeparators(path)))) {
            forget_recent_place(config_manager, path, folder);
            _show_recent_places();
        }
        return;
    }
    if (folder) {
        find_in_tables();
        // The pane searches the folder once it is its scope.
        if (tables_search_pane_)
            tables_search_pane_->set_folder(path);
        return;
    }
    open_paths({path});
}
