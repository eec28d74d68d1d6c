// Documents in tabs: switching, closing, and writing and closing inline editors before a grid is hidden.

#include "editor_window.h"

#include "console.h"
#include "custom_widgets/clean_table_view.h"
#include "custom_widgets/inline_editors.h"
#include "custom_widgets/overlay_table_view.h"
#include "document_page.h"
#include "memory_release.h"
#include "settings_values.h"
#include "table_model.h"
#include "table_state.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <QTabWidget>

#include <climits>

using namespace Qt::StringLiterals;

namespace {

QString view_name(const CleanTableView *view)
{
    return view->objectName().isEmpty() ? u"CleanTableView(0x%1)"_s.arg(quintptr(view), 0, 16)
                                        : view->objectName();
}

// Writes an editor's text into the cell it was opened on, then closes it through its grid: a grid that
// is hidden, closed or replaced never takes typed text with it. Only an editor the grid has open is
// written and closed: one already closed is left alone.
void close_editor(CleanTableView *view, QWidget *editor)
{
    if (!view->_open_editors().contains(editor))
        return;
    view->commitData(editor);
    view->closeEditor(editor, QAbstractItemDelegate::SubmitModelCache);
}

} // namespace

int EditorWindow::_get_tab_index_for_path(const QString &path) const
{
    const Document *document = documents_.document(path);
    return document ? _tab_index_of(document->view()) : -1;
}

QHash<QString, CleanTableView *> EditorWindow::_tabs() const
{
    QHash<QString, CleanTableView *> tabs;
    for (const Document *document : documents_.documents())
        tabs.insert(document->path(), document->view());
    return tabs;
}

void EditorWindow::_set_current(Document *document)
{
    current_ = document;
    if (!document) {
        tableView = nullptr;
        current_file_path.reset();
        current_binding.reset();
        data_frame.reset();
        return;
    }
    tableView = document->view();
    current_file_path = document->path();
    current_binding = document->binding();
    data_frame = document->table();
}

CleanTableView *EditorWindow::_view_at(int index) const
{
    auto *page = qobject_cast<DocumentPage *>(editorTabs->widget(index));
    return page ? page->view() : nullptr;
}

int EditorWindow::_tab_index_of(const CleanTableView *view) const
{
    DocumentPage *page = DocumentPage::of(view);
    return page ? editorTabs->indexOf(page) : -1;
}

void EditorWindow::_show_tab_of(CleanTableView *view)
{
    if (DocumentPage *page = DocumentPage::of(view))
        editorTabs->setCurrentWidget(page);
}

void EditorWindow::_update_all_views_cache()
{
    _all_views_cache.clear();
    for (const Document *document : documents_.documents()) {
        if (CleanTableView *view = document->view())
            _all_views_cache.append(view);
    }
    if (tableView && !_all_views_cache.contains(tableView))
        _all_views_cache.append(tableView);
}

void EditorWindow::_close_all_active_editors()
{
    // Every grid, not only the one with the focus: a dialog or a click elsewhere may have taken the
    // focus from an editor that is still open.
    QList<CleanTableView *> views;
    for (const Document *document : documents_.documents()) {
        if (CleanTableView *view = document->view())
            views.append(view);
    }
    if (tableView && !views.contains(tableView))
        views.append(tableView);
    for (CleanTableView *view : std::as_const(views)) {
        // Only editors the grid has open are taken, not the widgets of the same kinds inside them (a
        // combo box's line edit). Each is of one of EDITOR_WIDGET_TYPES, or a subclass.
        for (QWidget *editor : view->_open_editors()) {
            debug_print({u"[Editors] Closing editor %1 from view %2"_s.arg(
                QString::fromLatin1(editor->metaObject()->className()), view_name(view))});
            close_editor(view, editor);
        }
    }
}

std::optional<TableData> EditorWindow::table_from_grid(const CleanTableView *view)
{
    const auto *model = view ? qobject_cast<const TableModel *>(view->model()) : nullptr;
    if (!model)
        return std::nullopt;
    return model->shown_table();
}

std::optional<TableData> EditorWindow::get_data_from_table() const
{
    return table_from_grid(tableView);
}

void EditorWindow::on_tab_changed(int index)
{
    if (index < 0 || index >= editorTabs->count())
        return;
    _close_all_active_editors();
    CleanTableView *view = _view_at(index);
    Document *document = documents_.document_for_view(view);
    if (!view || !document)
        return;

    _set_current(document);
    apply_initial_settings();
    view->rebuild_column_color_map_from_config();
    update_window_title();
    _update_all_views_cache();
    // The grid the user now looks at takes the keys, with a current cell to act on.
    if (!view->currentIndex().isValid() && view->model() && view->model()->rowCount() > 0 &&
        view->model()->columnCount() > 0)
        view->_move_to(view->model()->index(0, 0), false);
    view->setFocus(Qt::OtherFocusReason);
    _update_status_bar();
}

void EditorWindow::on_tab_bar_clicked(int)
{
    _close_all_active_editors(); // Qt reports the click before the current tab changes
}

void EditorWindow::on_tab_close(int index)
{
    if (index < 0 || index >= editorTabs->count())
        return;
    CleanTableView *view = _view_at(index);
    QWidget *page = editorTabs->widget(index);
    Document *document = documents_.document_for_view(view);
    const QString path = document ? document->path() : QString();
    // Background work reads the document: its tab stays until the work has ended.
    if (document && _refuse_while_busy(document))
        return;
    // Saving shows the document it saves; the tab that was current comes back after the close.
    const QPointer<QWidget> was_current = editorTabs->currentWidget();
    // Text still in an editor is a change like any other: written first, then asked about.
    if (view)
        view->commit_open_editors();
    if (!path.isEmpty() && !_confirm_close_document(path))
        return;
    if (!path.isEmpty()) {
        // Still marked after the question: the changes were discarded, so the file is what comes back.
        const bool discarded = is_modified(path);
        // The kept table is the grid's own, its shown texts written in: what the grid showed, without a
        // second copy of a large table.
        if (auto *model = view ? qobject_cast<TableModel *>(view->model()) : nullptr; model && !discarded)
            documents_.keep_closed_table(path, model->fold_shown_texts());
        if (current_ == document)
            current_ = nullptr;
        documents_.remove(document);
    }
    _all_views_cache.removeAll(view);
    // Saving may have moved the tab; the page still finds it.
    editorTabs->removeTab(editorTabs->indexOf(page));
    if (view) {
        // The grid's table goes with it unless the cache keeps it; either way its memory is returned.
        connect(view, &QObject::destroyed, this, [] { release_freed_memory(); });
    }
    if (page)
        page->deleteLater();
    if (was_current && was_current != page)
        editorTabs->setCurrentWidget(was_current);

    if (editorTabs->count() == 0) {
        _set_current(nullptr);
        update_window_title();
        _update_status_bar();
    }
}

ordered_json EditorWindow::_capture_table_state() const
{
    return _capture_table_state(tableView);
}

ordered_json EditorWindow::_capture_table_state(const CleanTableView *view)
{
    if (!view)
        return ordered_json::object();
    QList<int> widths;
    const int columns = view->model() ? view->model()->columnCount() : 0;
    for (int c = 0; c < columns; ++c)
        widths.append(view->horizontalHeader()->sectionSize(c));

    // The current cell by its row in the file: a filter or sort is not part of the state.
    ordered_json current = nullptr;
    const auto *model = qobject_cast<const TableModel *>(view->model());
    if (const QModelIndex index = view->currentIndex(); index.isValid() && model)
        current = {{"row", model->file_row(index.row())}, {"col", index.column()}};
    return {{"column_widths", column_width_record(widths)},
            {"h_scroll", view->horizontalScrollBar()->value()},
            {"v_scroll", view->verticalScrollBar()->value()},
            {"current_index", current}};
}

void EditorWindow::_restore_table_state(const ordered_json &state)
{
    CleanTableView *view = tableView;
    if (!state.is_object() || state.empty() || !view || !view->model())
        return;
    const ordered_json widths =
        state.value("column_widths", ordered_json{{"format", "raw"}, {"values", ordered_json::array()}});
    for (const auto &[column, width] : column_widths_from_record(widths, view->model()->columnCount()))
        view->horizontalHeader()->resizeSection(column, width);
    view->update_scroll_ranges(); // the scroll positions below must fit the new widths

    auto scroll_value = [&](const char *name) {
        return int(setting_as_whole_number(state.value(name, ordered_json(0))).value_or(0));
    };
    view->horizontalScrollBar()->setValue(scroll_value("h_scroll"));
    view->verticalScrollBar()->setValue(scroll_value("v_scroll"));

    const ordered_json current = state.value("current_index", ordered_json());
    if (current.is_object()) {
        const std::optional<long long> row = setting_as_whole_number(current.value("row", ordered_json()));
        const std::optional<long long> col = setting_as_whole_number(current.value("col", ordered_json()));
        const auto *model = qobject_cast<const TableModel *>(view->model());
        if (row && col && *row >= 0 && *col >= 0 && *row <= INT_MAX && model) {
            const QModelIndex index = model->index(model->grid_row(int(*row)), int(*col));
            view->setCurrentIndex(index);
            if (index.isValid())
                view->scrollTo(index);
        }
    }
}
