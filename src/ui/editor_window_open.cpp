// The open flow: from a chosen, dropped or listed path to a document shown in its own tab.

#include "editor_window.h"

#include "column_letters.h"
#include "console.h"
#include "custom_widgets/clean_table_view.h"
#include "custom_widgets/combo_box_delegate.h"
#include "custom_widgets/custom_header_view.h"
#include "document_page.h"
#include "file_ops.h"
#include "file_parser.h"
#include "file_type_detection.h"
#include "long_task.h"
#include "memory_release.h"
#include "table_diff.h"
#include "table_model.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QScopedValueRollback>
#include <QStatusBar>
#include <QTabWidget>
#include <QTreeWidget>

#include <algorithm>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

// The local ".txt" files among the dragged or dropped URLs, in their order.
QStringList dropped_table_files(const QMimeData *data)
{
    QStringList files;
    if (!data || !data->hasUrls())
        return files;
    for (const QUrl &url : data->urls()) {
        if (url.isLocalFile() && url.toLocalFile().endsWith(u".txt"_s, Qt::CaseInsensitive))
            files.append(url.toLocalFile());
    }
    return files;
}

QString file_name_of(const QString &path)
{
    return QFileInfo(path).fileName();
}

} // namespace

void EditorWindow::open_file()
{
    const QStringList chosen = prompter_->open_file_names(u"Open .txt files"_s, u"Text Files (*.txt)"_s);
    if (chosen.isEmpty())
        return;
    _append_to_workspace_files(chosen, true);
    for (const QString &path : chosen)
        _load_file_path(path);
}

void EditorWindow::open_bound_file()
{
    const std::optional<DataFileBinding> binding = prompter_->choose_bound_file(workspace_files);
    if (!binding)
        return;
    TableRead read;
    if (!binding->txt_path.isEmpty())
        read = _read_table_file(binding->txt_path);
    if (read.cancelled)
        return;
    if (!read.table) {
        prompter_->warn(u"Load Error"_s, u"Failed to load bound file: "_s + binding->base_name,
                        binding->txt_path.isEmpty() ? u"The binding names no table file."_s
                                                    : u"%1\n\n%2"_s.arg(binding->txt_path, read.failure));
        return;
    }
    print_line(u"Bound file loaded successfully: "_s + binding->base_name);
    const QString path = _open_document_path(binding->txt_path);
    documents_.record_binding(path, *binding);
    _append_to_workspace_files({path}, true);
    _open_in_tab(path, binding, std::make_shared<TableData>(std::move(*read.table)));
    _note_rewrites(read.rewritten);
}

void EditorWindow::_append_to_workspace_files(const QStringList &paths, bool refresh_panel)
{
    bool appended = false;
    for (const QString &path : paths) {
        const QString absolute = QFileInfo(path).absoluteFilePath();
        if (!workspace_files.contains(absolute)) {
            workspace_files.append(absolute);
            appended = true;
        }
    }
    if (appended) {
        if (refresh_panel)
            populate_workspace_tree();
        _persist_workspace_files();
    }
}

void EditorWindow::open_paths(const QStringList &paths)
{
    for (const QString &path : paths)
        _load_file_path(QFileInfo(path).absoluteFilePath());
}

void EditorWindow::_load_file_path(const QString &file_path)
{
    if (file_path.isEmpty())
        return;
    const QString path = _open_document_path(file_path);

    const DetectionResult guess = detect_file_type(path);
    const QString encoding = auto_detect_encoding(path);

    FileBindingManager &manager = get_binding_manager();
    if (manager.get_all_bindings().isEmpty()) {
        print_line(u"  No metadata loaded, forcing refresh..."_s);
        manager.refresh_bindings();
    }
    std::optional<DataFileBinding> binding;
    if (guess.binding_key && (guess.confidence == u"high" || guess.confidence == u"medium"))
        binding = manager.create_dynamic_binding(*guess.binding_key, path);

    print_line(u"Auto-detection results:"_s);
    print_line(u"  File: "_s + file_name_of(path));
    print_line(u"  Type: %1 (confidence: %2)"_s.arg(guess.file_type, guess.confidence));
    print_line(u"  Encoding: "_s + encoding);
    if (binding)
        print_line(u"  Applied binding: "_s + binding->base_name);

    // A closed document's cache entry is about to be replaced by the file read anew: dropped first, so
    // that a large table is never held twice.
    if (!documents_.document(path) && documents_.forget_closed_table(path))
        release_freed_memory();
    TableRead read = _read_table_file(path);
    if (read.cancelled)
        return; // no tab, nothing to report
    if (!read.table) {
        prompter_->warn(u"Load Error"_s, u"Failed to load file!"_s, u"%1\n\n%2"_s.arg(path, read.failure));
        return;
    }
    print_line(u"File loaded successfully! Type: %1, Encoding: %2"_s.arg(guess.file_type, encoding));

    if (binding)
        documents_.record_binding(path, *binding);

    if (!workspace_files.contains(QFileInfo(path).absoluteFilePath())) {
        workspace_files.append(QFileInfo(path).absoluteFilePath());
        populate_workspace_tree();
    }
    _persist_workspace_files();

    _open_in_tab(path, binding, std::make_shared<TableData>(std::move(*read.table)));
    _note_rewrites(read.rewritten);
}

EditorWindow::TableRead EditorWindow::_read_table_file(const QString &path)
{
    TableRead result;
    result.cancelled = !_run_long_task(
        u"Opening"_s, u"Reading %1…"_s.arg(file_name_of(path)), true,
        [&](const std::atomic<bool> &cancel) {
            // Counted in the same read, without keeping the file's texts: a large table is neither read
            // twice nor held twice.
            std::optional<ReadTable> read =
                read_txt_file(path, &cancel, ReadCells::ValuesCountingRewrites, &result.failure);
            if (!read)
                return;
            result.rewritten = read->rewritten_cells.value_or(0);
            result.table = std::move(read->table);
        },
        &result.failure);
    if (result.cancelled)
        result.table.reset();
    return result;
}

void EditorWindow::_note_rewrites(qsizetype rewritten)
{
    if (rewritten > 0)
        statusBar()->showMessage(rewrite_notice(rewritten));
}

bool EditorWindow::_run_long_task(const QString &title, const QString &label, bool can_cancel,
                                  const std::function<void(const std::atomic<bool> &)> &work,
                                  QString *failure, const std::atomic<int> *done_permille)
{
    // Files other programs change meanwhile are looked at once the work has ended.
    const bool nested = long_task_running_;
    const QScopedValueRollback running(long_task_running_, true);
    documents_.set_checks_paused(true);
    // The work may read the current document's table: nothing changes it meanwhile.
    const Document::BusyScope busy(current_document());
    // A text still in an editor is written now: nothing may write the table while the work reads it.
    _close_all_active_editors();
    bool finished = false;
    try {
        finished = LongTask{title, label, can_cancel, progress_delay_ms, done_permille}.run(this, work);
    } catch (...) {
        // The work failed: what it made goes unused, and the table is as it was.
        documents_.set_checks_paused(nested);
        if (failure) {
            *failure = failure_reason(std::current_exception());
            return true;
        }
        _report_failure(title, std::current_exception());
        return false;
    }
    documents_.set_checks_paused(nested);
    return finished;
}

void EditorWindow::_open_in_tab(const QString &file_path, std::optional<DataFileBinding> binding,
                                std::shared_ptr<TableData> df)
{
    const QString path = _open_document_path(file_path);
    _close_all_active_editors();

    // A document already open keeps its table and edits; it is only shown.
    if (Document *open = documents_.document(path)) {
        if (binding)
            open->set_binding(binding);
        _show_tab_of(open->view());
        _set_current(open);
        update_window_title();
        _remember_recent(path, false);
        return;
    }

    auto *page = new DocumentPage(editorTabs);
    auto *view = new CleanTableView(page);
    page->set_view(view);
    view->setObjectName(u"tableView_"_s + file_name_of(path));
    view->set_prompter_source([this]() -> Prompter & { return prompter(); });
    view->setSelectionBehavior(QAbstractItemView::SelectItems);

    // The grid is a view of its document's table, the very object: a copy would double the memory of a
    // large table and leave the grid over a table that change tracking never writes.
    if (!binding && open_files().contains(path))
        binding = open_files().value(path);
    Document *document = documents_.add(path, binding, std::move(df));
    document->set_page(page);
    _connect_document(document);
    _set_current(document);
    display_data_in_table();

    editorTabs->addTab(page, file_name_of(path));
    editorTabs->setCurrentWidget(page);
    // The keys typed next go to the new table; the hold below keeps them until editing may start.
    view->setFocus(Qt::OtherFocusReason);
    view->temporarily_disable_editing(400);
    update_window_title();
    _remember_recent(path, false);
}

void EditorWindow::display_data_in_table()
{
    CleanTableView *view = tableView;
    if (!data_frame || !view)
        return;
    const TableData &table = *data_frame;

    auto *model = new TableModel(data_frame, view);
    for (int c = 0; c < int(table.column_count()); ++c)
        model->setHeaderData(c, Qt::Horizontal,
                             u"%1: %2"_s.arg(index_to_column_letters(c), table.column_name(c)),
                             Qt::ToolTipRole);

    view->setModel(model);
    connect(model, &QAbstractItemModel::dataChanged, this, &EditorWindow::on_item_changed);
    // The value-list editors are installed by column position, so they follow every change of the columns.
    const QPointer<CleanTableView> grid(view);
    auto follow_columns = [this, grid] {
        if (grid)
            if (const Document *document = documents_.document_for_view(grid))
                _assign_value_list_delegates(grid, document->path());
    };
    connect(model, &QAbstractItemModel::columnsInserted, view, follow_columns);
    connect(model, &QAbstractItemModel::columnsRemoved, view, follow_columns);
    connect(model, &QAbstractItemModel::columnsMoved, view, follow_columns);

    auto *header = view->horizontalHeader();
    connect(header, &QHeaderView::sectionClicked, view, &CleanTableView::select_column);
    if (auto *custom = qobject_cast<CustomHeaderView *>(header))
        connect(custom, &CustomHeaderView::rightClicked, this, &EditorWindow::on_header_clicked);

    connect_context_menu_signals();
    _watch_selection(view);
    if (Document *document = current_document())
        document->follow_model(model);
    _apply_value_list_delegates();
    apply_initial_settings();
    print_line(u"Data displayed in table."_s);
}

void EditorWindow::_apply_value_list_delegates()
{
    if (CleanTableView *view = tableView; view && current_file_path)
        _assign_value_list_delegates(view, *current_file_path);
}

void EditorWindow::_assign_value_list_delegates(CleanTableView *view, const QString &path)
{
    const QAbstractItemModel *model = view->model();
    if (!model || path.isEmpty())
        return;
    QStringList names;
    for (int c = 0; c < model->columnCount(); ++c)
        names.append(view->_get_header_text_for_column(c).value_or(QString()));

    // One delegate per column name, kept by the grid and reused when the name moves to another column.
    QHash<QString, ComboBoxDelegate *> delegates;
    for (ComboBoxDelegate *delegate : view->findChildren<ComboBoxDelegate *>(Qt::FindDirectChildrenOnly))
        delegates.insert(delegate->objectName(), delegate);
    // Columns removed since the last assignment keep their delegates in the view unless cleared too.
    const char *assigned_columns = "_value_list_columns";
    const int assigned = std::max(int(names.size()), view->property(assigned_columns).toInt());
    for (int c = 0; c < assigned; ++c)
        view->setItemDelegateForColumn(c, nullptr);
    view->setProperty(assigned_columns, int(names.size()));
    for (const auto &[column, values] : column_value_lists(unique_column_values, path, names)) {
        const QString &name = names[column];
        ComboBoxDelegate *delegate = delegates.value(name);
        if (!delegate) {
            delegate = new ComboBoxDelegate(view, values);
            delegate->setObjectName(name);
            delegates.insert(name, delegate);
        }
        view->setItemDelegateForColumn(int(column), delegate);
    }
}

void EditorWindow::update_window_title()
{
    QString title = u"Morvane .txt Editor"_s;
    if (current_binding)
        title += u" - %1 (%2)"_s.arg(current_binding->base_name, file_name_of(current_binding->txt_path));
    else if (current_file_path)
        title += u" - "_s + file_name_of(*current_file_path);
    setWindowTitle(title);
}

void EditorWindow::dragEnterEvent(QDragEnterEvent *event)
{
    if (!dropped_table_files(event->mimeData()).isEmpty())
        event->acceptProposedAction();
    else
        event->ignore();
}

void EditorWindow::dragMoveEvent(QDragMoveEvent *event)
{
    if (!dropped_table_files(event->mimeData()).isEmpty())
        event->acceptProposedAction();
    else
        event->ignore();
}

void EditorWindow::dropEvent(QDropEvent *event)
{
    const QStringList files = dropped_table_files(event->mimeData());
    if (files.isEmpty()) {
        event->ignore();
        return;
    }
    _load_file_path(files.first()); // later files of the same drop are not opened
    event->acceptProposedAction();
}

bool EditorWindow::eventFilter(QObject *watched, QEvent *event)
{
    // Drags over the panel arrive at its viewport, so the filter watches both.
    if (watched != workspaceTree && watched != workspaceTree->viewport())
        return QMainWindow::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto *drag = static_cast<QDragMoveEvent *>(event);
        if (dropped_table_files(drag->mimeData()).isEmpty())
            break;
        drag->acceptProposedAction();
        return true;
    }
    case QEvent::Drop: {
        auto *drop = static_cast<QDropEvent *>(event);
        if (!drop->mimeData() || !drop->mimeData()->hasUrls())
            break;
        _append_to_workspace_files(dropped_table_files(drop->mimeData()), true);
        drop->acceptProposedAction();
        return true;
    }
    default:
        break;
    }
    return QMainWindow::eventFilter(watched, event);
}
