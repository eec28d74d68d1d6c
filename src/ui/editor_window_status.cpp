// The status bar: the current cell, and a summary of the selected cells like a spreadsheet's.

#include "editor_window.h"

#include "console.h"
#include "custom_widgets/clean_table_view.h"
#include "long_task.h"
#include "selection_summary.h"
#include "table_model.h"

#include <QFileInfo>
#include <QItemSelectionModel>
#include <QLabel>
#include <QStatusBar>

using namespace Qt::StringLiterals;

void EditorWindow::_watch_selection(CleanTableView *view)
{
    if (!view || !view->selectionModel())
        return;
    QItemSelectionModel *selection = view->selectionModel();
    // Many selection changes in one pass (a column selected cell by cell, a paste) give one update.
    auto schedule = [this] { status_timer_.start(); };
    connect(selection, &QItemSelectionModel::selectionChanged, this, schedule);
    connect(selection, &QItemSelectionModel::currentChanged, this, schedule);
    connect(view->model(), &QAbstractItemModel::dataChanged, this, schedule);
    connect(view->model(), &QAbstractItemModel::headerDataChanged, this, schedule);
    // The view's counts change with the rows shown, and its sort key's name with the columns.
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved,
                        &QAbstractItemModel::columnsInserted, &QAbstractItemModel::columnsRemoved})
        connect(view->model(), signal, this, schedule);
    connect(view->model(), &QAbstractItemModel::modelReset, this, schedule);
}

void EditorWindow::_update_status_bar()
{
    status_timer_.stop();
    CleanTableView *view = tableView;
    const TableModel *model = grid_model();
    QItemSelectionModel *selection = view ? view->selectionModel() : nullptr;
    modified_status->setText(current_file_path && is_modified(*current_file_path) ? u"Unsaved changes"_s
                                                                                  : QString());
    _update_view_status();
    if (!model || !selection) {
        cell_status->clear();
        selection_status->clear();
        return;
    }

    // The row is named by its number in the file, as the row header shows it.
    const QModelIndex current = selection->currentIndex();
    cell_status->setText(
        current.isValid() ? current_cell_label(model->file_row(current.row()), current.column(),
                                               model->headerData(current.column(), Qt::Horizontal).toString())
                          : QString());

    // The count comes from the selected ranges; the cells are read only below the limit, so that a
    // selection of whole columns of a large table costs no noticeable time.
    const QItemSelection ranges = selection->selection();
    qsizetype count = 0;
    for (const QItemSelectionRange &range : ranges)
        count += qsizetype(range.width()) * range.height();
    if (count < 2) {
        selection_status->clear();
        return;
    }
    SelectionSummary summary;
    if (count > selection_summary_limit) {
        summary.add_unread(count);
    } else {
        for (const QItemSelectionRange &range : ranges) {
            for (int row = range.top(); row <= range.bottom(); ++row) {
                const int shown = model->file_row(row);
                for (int col = range.left(); col <= range.right(); ++col)
                    summary.add(model->shown_text(shown, col));
            }
        }
    }
    selection_status->setText(summary.text());
}

bool EditorWindow::_refuse_while_busy(const Document *document)
{
    if (!document || !document->is_busy())
        return false;
    statusBar()->showMessage(u"%1 is busy: nothing changes it until the work under way has ended"_s.arg(
                                 QFileInfo(document->path()).fileName()),
                             5000);
    return true;
}

void EditorWindow::_report_failure(const QString &operation, std::exception_ptr failure)
{
    const QString reason = failure_reason(std::move(failure));
    print_line(u"%1 failed: %2"_s.arg(operation, reason));
    prompter_->warn(operation, u"%1 could not be finished: %2.\n\nThe table is as it was before."_s.arg(
                                   operation, reason));
}

bool EditorWindow::_guarded(const QString &operation, const std::function<void()> &work)
{
    try {
        if (operation_started_hook)
            operation_started_hook(operation);
        work();
        return true;
    } catch (...) {
        _report_failure(operation, std::current_exception());
        return false;
    }
}
