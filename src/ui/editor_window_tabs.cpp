// Documents in tabs: switching, closing, and closing inline editors before a grid is hidden.

#include "editor_window.h"

#include "console.h"
#include "custom_widgets/clean_table_view.h"
#include "custom_widgets/inline_editors.h"
#include "custom_widgets/overlay_table_view.h"
#include "settings_values.h"
#include "table_model.h"
#include "table_state.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <QTabWidget>

using namespace Qt::StringLiterals;

namespace {

// Whether `widget` or one of its first `steps` ancestors is `view` or one of its panes or viewports.
bool owned_by(const QWidget *widget, const CleanTableView *view, int steps)
{
    const QWidget *surfaces[] = {view,
                                 view->viewport(),
                                 view->frozen_column_view,
                                 view->frozen_column_view->viewport(),
                                 view->frozen_row_view,
                                 view->frozen_row_view->viewport()};
    for (int i = 0; widget && i < steps; ++i, widget = widget->parentWidget()) {
        if (std::find(std::begin(surfaces), std::end(surfaces), widget) != std::end(surfaces))
            return true;
    }
    return false;
}

QString view_name(const CleanTableView *view)
{
    return view->objectName().isEmpty() ? u"CleanTableView(0x%1)"_s.arg(quintptr(view), 0, 16)
                                        : view->objectName();
}

// Closes an editor through its grid, which writes nothing into the model. Only an editor the grid has
// open is closed: one already closed is left alone.
void close_editor(CleanTableView *view, QWidget *editor)
{
    if (view->_open_editors().contains(editor))
        view->closeEditor(editor, QAbstractItemDelegate::SubmitModelCache);
}

} // namespace

int EditorWindow::_get_tab_index_for_path(const QString &path) const
{
    CleanTableView *view = _tabs.value(path);
    return view ? editorTabs->indexOf(view) : -1;
}

void EditorWindow::_update_all_views_cache()
{
    _all_views_cache.clear();
    for (CleanTableView *view : std::as_const(_tabs))
        _all_views_cache.append(view);
    if (tableView && !_all_views_cache.contains(tableView))
        _all_views_cache.append(tableView);
}

void EditorWindow::_close_all_active_editors()
{
    if (QWidget *focus = QApplication::focusWidget()) {
        QWidget *editor = nullptr;
        QWidget *walker = focus;
        for (int i = 0; walker && i < 10; ++i, walker = walker->parentWidget()) {
            if (is_inline_editor_kind(walker))
                editor = walker;
        }
        if (qobject_cast<QLineEdit *>(editor) && qobject_cast<QComboBox *>(editor->parentWidget()))
            editor = editor->parentWidget();

        CleanTableView *owner = nullptr;
        for (const QPointer<CleanTableView> &view : std::as_const(_all_views_cache)) {
            if (view && owned_by(editor ? editor : focus, view, 12)) {
                owner = view;
                break;
            }
        }
        if (editor && owner) {
            debug_print({u"[Editors] Closing focused editor %1 in view %2"_s.arg(
                QString::fromLatin1(editor->metaObject()->className()), view_name(owner))});
            close_editor(owner, editor);
            return;
        }
    }

    for (const QPointer<CleanTableView> &view : std::as_const(_all_views_cache)) {
        if (!view)
            continue;
        debug_print({u"[Editors] Scanning view %1 for active editors"_s.arg(view_name(view))});
        if (!view->is_editing() || !view->currentIndex().isValid())
            continue;
        // By kind, not by exact class: Qt's own line editor is a private subclass. Only editors the
        // grid has open are taken, not the widgets of the same kinds inside them (a spin box's line edit).
        const QList<QWidget *> open_editors = view->_open_editors();
        QList<QWidget *> closed;
        for (const QString &type : EDITOR_WIDGET_TYPES) {
            for (QWidget *editor : open_editors) {
                if (closed.contains(editor) || !editor->inherits(type.toLatin1().constData()) ||
                    !owned_by(editor, view, 9))
                    continue;
                debug_print({u"[Editors] Closing editor %1 from view %2"_s.arg(type, view->objectName())});
                close_editor(view, editor);
                closed.append(editor);
            }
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
    auto *view = qobject_cast<CleanTableView *>(editorTabs->widget(index));
    const QString path = _tabs.key(view);
    if (!view || path.isEmpty())
        return;

    tableView = view;
    current_file_path = path;
    current_binding = open_files.contains(path) ? std::optional(open_files.value(path)) : std::nullopt;
    data_frame = _file_data_cache.value(path);
    if (!data_frame) {
        if (std::optional<TableData> table = table_from_grid(view)) {
            data_frame = std::make_shared<TableData>(std::move(*table));
            _file_data_cache.insert(path, data_frame);
        }
    }
    apply_initial_settings();
    view->rebuild_column_color_map_from_config();
    update_window_title();
    _update_all_views_cache();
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
    auto *view = qobject_cast<CleanTableView *>(editorTabs->widget(index));
    const QString path = _tabs.key(view);
    // Saving shows the document it saves; the tab that was current comes back after the close.
    const QPointer<QWidget> was_current = editorTabs->currentWidget();
    if (!path.isEmpty() && !_confirm_close_document(path))
        return;
    if (!path.isEmpty()) {
        // Still marked after the question: the changes were discarded, so the file is what comes back.
        const bool discarded = is_modified(path);
        _set_modified(path, false);
        _unwatch_document(path);
        _tabs.remove(path);
        undo_histories.remove(path);
        if (discarded)
            _file_data_cache.remove(path);
        else if (std::optional<TableData> table = table_from_grid(view))
            _file_data_cache.insert(path, std::make_shared<TableData>(std::move(*table)));
    }
    _all_views_cache.removeAll(view);
    editorTabs->removeTab(index);
    if (view)
        view->deleteLater();
    if (was_current && was_current != view)
        editorTabs->setCurrentWidget(was_current);

    if (editorTabs->count() == 0) {
        tableView = nullptr;
        current_file_path.reset();
        current_binding.reset();
        data_frame.reset();
        update_window_title();
        _update_status_bar();
    }
}

ordered_json EditorWindow::_capture_table_state() const
{
    CleanTableView *view = tableView;
    if (!view)
        return ordered_json::object();
    QList<int> widths;
    const int columns = view->model() ? view->model()->columnCount() : 0;
    for (int c = 0; c < columns; ++c)
        widths.append(view->horizontalHeader()->sectionSize(c));

    ordered_json current = nullptr;
    if (const QModelIndex index = view->currentIndex(); index.isValid())
        current = {{"row", index.row()}, {"col", index.column()}};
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
        if (row && col && *row >= 0 && *col >= 0) {
            const QModelIndex index = view->model()->index(int(*row), int(*col));
            view->setCurrentIndex(index);
            if (index.isValid())
                view->scrollTo(index);
        }
    }
}
