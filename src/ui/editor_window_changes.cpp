// Unsaved changes: every document knows whether it differs from its file, shows it on its tab and in
// the status bar, and is never closed with changes without being asked.

#include "editor_window.h"

#include "custom_widgets/clean_table_view.h"
#include "document_page.h"
#include "table_model.h"

#include <QFileInfo>
#include <QLabel>
#include <QPainter>
#include <QTabWidget>

using namespace Qt::StringLiterals;

namespace {

/** A small filled dot: the tab of a document with unsaved changes. */
QIcon modified_icon()
{
    static const QIcon icon = [] {
        QPixmap dot(12, 12);
        dot.fill(Qt::transparent);
        QPainter painter(&dot);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0xd9, 0x82, 0x2b));
        painter.drawEllipse(QRectF(2, 2, 8, 8));
        return QIcon(dot);
    }();
    return icon;
}

QString quoted_name(const QString &path)
{
    return u"“%1”"_s.arg(QFileInfo(path).fileName());
}

} // namespace

bool EditorWindow::is_modified(const QString &path) const
{
    const Document *document = documents_.document(path);
    return document && document->is_modified();
}

void EditorWindow::_set_modified(const QString &path, bool modified)
{
    if (Document *document = documents_.document(path))
        document->set_modified(modified);
}

void EditorWindow::_connect_document(Document *document)
{
    connect(document, &Document::modified_changed, this, [this, document](bool modified) {
        if (const int index = _tab_index_of(document->view()); index >= 0)
            editorTabs->setTabIcon(index, modified ? modified_icon() : QIcon());
        if (current_ == document)
            _update_status_bar();
    });
    connect(document, &Document::path_changed, this, [this, document](const QString &, const QString &path) {
        if (const int index = _tab_index_of(document->view()); index >= 0)
            editorTabs->setTabText(index, QFileInfo(path).fileName());
        if (current_ == document) {
            current_file_path = path;
            update_window_title();
        }
    });
    connect(document, &Document::disk_state_changed, this, [this, document] { _show_disk_state(document); });
    // Keys typed on the grid while background work reads the table wait for its end.
    connect(document, &Document::busy_changed, this, [document](bool busy) {
        if (CleanTableView *view = document->view())
            view->hold_editing(busy);
    });
    if (DocumentPage *page = document->page())
        _connect_disk_change_bar(page->bar(), document);
}

bool EditorWindow::_save_document(const QString &path)
{
    const Document *document = documents_.document(path);
    CleanTableView *view = document ? document->view() : nullptr;
    if (!view)
        return false;
    _show_tab_of(view);
    if (current_file_path != path)
        return false;
    save_file();
    return !is_modified(path);
}

void EditorWindow::_mark_if_file_missing(const QString &path)
{
    // The grid then holds the only copy of the table.
    if (documents_.document(path) && !read_file_stamp(path).value_or(FileStamp{}).exists)
        _set_modified(path, true);
}

bool EditorWindow::_confirm_close_document(const QString &path)
{
    _mark_if_file_missing(path);
    if (!is_modified(path))
        return true;
    const QString text = u"%1 has unsaved changes.\n\nSave them before closing?"_s.arg(quoted_name(path));
    // Reviewing the changes leads back to the question.
    Prompter::UnsavedAnswer answer = Prompter::UnsavedAnswer::Review;
    while ((answer = prompter_->ask_unsaved_changes(u"Unsaved Changes"_s, text, false)) ==
           Prompter::UnsavedAnswer::Review)
        _review_document(path);
    switch (answer) {
    case Prompter::UnsavedAnswer::Save:
        return _save_document(path);
    case Prompter::UnsavedAnswer::Discard:
        return true;
    case Prompter::UnsavedAnswer::Cancel:
    case Prompter::UnsavedAnswer::Review:
        break;
    }
    return false;
}
