// Changes made to the files of open documents by other programs. A changed or deleted file shows a bar
// inside its document's tab, which asks nothing and takes no keys: the user answers it with a click
// (Reload, Keep Mine, Show Changes) whenever they like. Only a change of the file's bytes counts, not a
// new time stamp alone; the editor's own saves are recognised by the state of the file they leave.

#include "editor_window.h"

#include "custom_widgets/clean_table_view.h"
#include "document_page.h"
#include "file_parser.h"
#include "table_model.h"

#include <QFileInfo>
#include <QTabWidget>

using namespace Qt::StringLiterals;

namespace {

QString quoted_name(const QString &path)
{
    return u"“%1”"_s.arg(QFileInfo(path).fileName());
}

} // namespace

EditorWindow::DiskState EditorWindow::disk_state(const QString &path) const
{
    const Document *document = documents_.document(path);
    return document ? document->disk_state() : DiskState::Same;
}

void EditorWindow::_watch_document(const QString &path)
{
    if (Document *document = documents_.document(path))
        documents_.watch(document);
}

void EditorWindow::_show_disk_state(Document *document)
{
    const DiskState state = document->disk_state();
    if (state == DiskState::Missing)
        document->set_modified(true); // the grid now holds the only copy of the table
    DocumentPage *page = document->page();
    if (!page)
        return;
    const QString name = QFileInfo(document->path()).fileName();
    switch (state) {
    case DiskState::Same:
        page->bar()->hide();
        break;
    case DiskState::Changed:
        page->bar()->show_changed(name);
        break;
    case DiskState::Missing:
        page->bar()->show_deleted(name);
        break;
    }
}

void EditorWindow::_connect_disk_change_bar(DiskChangeBar *bar, Document *document)
{
    // The document is asked for its path when the bar is answered: Save As may have moved it since.
    const QPointer<Document> answered(document);
    connect(bar, &DiskChangeBar::reload_requested, this, [this, answered] {
        if (answered)
            reload_from_disk(answered->path());
    });
    connect(bar, &DiskChangeBar::keep_requested, this, [this, answered] {
        if (answered)
            keep_mine(answered->path());
    });
    connect(bar, &DiskChangeBar::show_changes_requested, this, [this, answered] {
        if (answered)
            _review_document(answered->path());
    });
}

void EditorWindow::reload_from_disk(const QString &path)
{
    Document *document = documents_.document(path);
    CleanTableView *view = document ? document->view() : nullptr;
    if (!view || _refuse_while_busy(document))
        return;
    // A text still being typed is an unsaved change too: written first, so the question knows of it.
    view->commit_open_editors();
    if (is_modified(path) &&
        !prompter_->ask_yes_no(
            u"Reload"_s,
            u"Reload %1 from its file and discard your unsaved changes?"_s.arg(quoted_name(path))))
        return;
    _reload_document(path);
}

void EditorWindow::keep_mine(const QString &path)
{
    // The grid now differs from the file: closing asks, and saving writes the grid over the file.
    if (Document *document = documents_.document(path)) {
        document->set_modified(true);
        document->set_disk_state(DiskState::Same);
    }
}

bool EditorWindow::_confirm_overwriting_outside_change(const QString &path)
{
    if (disk_state(path) != DiskState::Changed)
        return true;
    return prompter_->ask_yes_no(
        u"File Changed"_s,
        u"%1 was changed by another program.\n\nSave anyway and replace its version with yours?"_s.arg(
            quoted_name(path)));
}

void EditorWindow::_replace_document_table(Document *document, TableData table)
{
    CleanTableView *view = document->view();
    _show_tab_of(view);
    _close_all_active_editors();
    QAbstractItemModel *old_model = view->model();
    document->set_table(std::make_shared<TableData>(std::move(table)));
    _set_current(document);
    display_data_in_table();
    if (old_model && old_model != view->model())
        old_model->deleteLater();
}

bool EditorWindow::_reload_document(const QString &path)
{
    Document *document = documents_.document(path);
    CleanTableView *view = document ? document->view() : nullptr;
    if (!view || _refuse_while_busy(document))
        return false;
    TableRead read = _read_table_file(path);
    if (read.cancelled)
        return false;
    if (!read.table) {
        prompter_->warn(u"Load Error"_s, u"Failed to load file!"_s, u"%1\n\n%2"_s.arg(path, read.failure));
        return false;
    }
    _replace_document_table(document, std::move(*read.table));
    document->set_modified(false);
    documents_.watch(document);
    _note_rewrites(read.rewritten);
    return true;
}
