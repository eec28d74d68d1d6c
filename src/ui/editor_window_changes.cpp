// Unsaved changes: every document knows whether it differs from its file, shows it on its tab and in
// the status bar, and is never closed with changes without being asked.

#include "editor_window.h"

#include "custom_widgets/clean_table_view.h"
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

void EditorWindow::_track_modifications(TableModel *model)
{
    auto mark = [this, model] {
        if (const QString path = _path_for_model(model); !path.isEmpty())
            _set_modified(path, true);
    };
    connect(model, &QAbstractItemModel::dataChanged, this, mark);
    connect(model, &TableModel::cells_changed_out_of_view, this, mark);
    connect(model, &QAbstractItemModel::rowsInserted, this, mark);
    connect(model, &QAbstractItemModel::rowsRemoved, this, mark);
    connect(model, &QAbstractItemModel::columnsInserted, this, mark);
    connect(model, &QAbstractItemModel::columnsRemoved, this, mark);
}

void EditorWindow::_set_modified(const QString &path, bool modified)
{
    if (modified == modified_documents_.contains(path))
        return;
    if (modified)
        modified_documents_.insert(path);
    else
        modified_documents_.remove(path);
    if (const int index = _get_tab_index_for_path(path); index >= 0)
        editorTabs->setTabIcon(index, modified ? modified_icon() : QIcon());
    if (current_file_path == path)
        _update_status_bar();
}

bool EditorWindow::_save_document(const QString &path)
{
    CleanTableView *view = _tabs.value(path);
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
    if (_tabs.contains(path) && !file_stamp(path).exists)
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
