// Copy, cut, paste, clearing and selection on the current grid, and the wiring of a grid's requests.

#include "editor_window.h"

#include "clipboard_text.h"
#include "console.h"
#include "custom_widgets/clean_table_view.h"
#include "settings_values.h"
#include "table_model.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QStatusBar>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Long enough to read the note after a look back from the grid at what was pasted.
constexpr int paste_message_timeout_ms = 8000;

} // namespace

QModelIndex EditorWindow::_current_cell() const
{
    CleanTableView *view = tableView;
    return view && view->selectionModel() ? view->selectionModel()->currentIndex() : QModelIndex();
}

bool EditorWindow::grid_column_shown(int col) const
{
    CleanTableView *view = tableView;
    return view && view->model() && col >= 0 && col < view->model()->columnCount() &&
           !view->isColumnHidden(col);
}

int EditorWindow::_hidden_column_count() const
{
    CleanTableView *view = tableView;
    return view ? view->horizontalHeader()->hiddenSectionCount() : 0;
}

QModelIndexList EditorWindow::_selected_cells() const
{
    CleanTableView *view = tableView;
    QModelIndexList cells =
        view && view->selectionModel() ? view->selectionModel()->selectedIndexes() : QModelIndexList();
    // A selection dragged or extended across a hidden column holds its cells; nothing reaches them.
    if (_hidden_column_count() > 0)
        cells.removeIf([view](const QModelIndex &cell) { return view->isColumnHidden(cell.column()); });
    return cells;
}

QList<CellBlock> EditorWindow::_selected_blocks() const
{
    // By the selection's rectangles, not cell by cell: a whole table is copied or emptied in one pass.
    QList<CellBlock> blocks;
    CleanTableView *view = tableView;
    if (!view || !view->selectionModel())
        return blocks;
    const bool some_hidden = _hidden_column_count() > 0;
    for (const QItemSelectionRange &range : view->selectionModel()->selection()) {
        if (!some_hidden) {
            blocks.append({range.top(), range.left(), range.bottom(), range.right()});
            continue;
        }
        // Split around hidden columns, so copying, cutting and clearing reach only the cells in sight.
        int start = -1;
        for (int col = range.left(); col <= range.right() + 1; ++col) {
            const bool shown = col <= range.right() && !view->isColumnHidden(col);
            if (shown && start < 0)
                start = col;
            if (!shown && start >= 0) {
                blocks.append({range.top(), start, range.bottom(), col - 1});
                start = -1;
            }
        }
    }
    return blocks;
}

void EditorWindow::connect_context_menu_signals()
{
    CleanTableView *view = tableView;
    if (!view)
        return;
    // Unique connections: wiring a grid again adds nothing, so every request runs its operation once.
    const auto unique = Qt::UniqueConnection;
    connect(view, &CleanTableView::copy_requested, this, &EditorWindow::copy_selection, unique);
    connect(view, &CleanTableView::cut_requested, this, &EditorWindow::cut_selection, unique);
    connect(view, &CleanTableView::paste_requested, this, &EditorWindow::paste_selection, unique);
    connect(view, &CleanTableView::clear_requested, this, &EditorWindow::clear_selection, unique);
    connect(view, &CleanTableView::select_all_requested, this, &EditorWindow::select_all, unique);
    connect(view, &CleanTableView::insert_row_above_requested, this, &EditorWindow::insert_row_above, unique);
    connect(view, &CleanTableView::insert_row_below_requested, this, &EditorWindow::insert_row_below, unique);
    connect(view, &CleanTableView::insert_rows_above_requested, this, &EditorWindow::insert_rows_above,
            unique);
    connect(view, &CleanTableView::insert_rows_below_requested, this, &EditorWindow::insert_rows_below,
            unique);
    connect(view, &CleanTableView::delete_row_requested, this, &EditorWindow::delete_row, unique);
    connect(view, &CleanTableView::insert_column_left_requested, this, &EditorWindow::insert_column_left,
            unique);
    connect(view, &CleanTableView::insert_column_right_requested, this, &EditorWindow::insert_column_right,
            unique);
    connect(view, &CleanTableView::insert_columns_left_requested, this, &EditorWindow::insert_columns_left,
            unique);
    connect(view, &CleanTableView::insert_columns_right_requested, this, &EditorWindow::insert_columns_right,
            unique);
    connect(view, &CleanTableView::delete_column_requested, this, &EditorWindow::delete_column, unique);
    connect(view, &CleanTableView::select_column_requested, this, &EditorWindow::select_column, unique);
    connect(view, &CleanTableView::math_action_requested, this, &EditorWindow::handle_math_action, unique);
    connect(view, &CleanTableView::conditional_math_requested, this, &EditorWindow::handle_conditional_math,
            unique);
}

void EditorWindow::copy_selection()
{
    _copy_selection_to_clipboard();
}

bool EditorWindow::_copy_selection_to_clipboard()
{
    qsizetype cells = 0;
    const QString text = grid_clipboard_text(_selected_blocks(), &cells);
    if (cells == 0)
        return false;
    QApplication::clipboard()->setText(text);
    print_line(u"Copied %1 cells to clipboard"_s.arg(cells));
    return true;
}

void EditorWindow::cut_selection()
{
    if (_refuse_while_busy())
        return;
    // The cells are emptied only once their text is on the clipboard.
    if (_copy_selection_to_clipboard())
        clear_selection();
}

void EditorWindow::paste_selection()
{
    if (_refuse_while_busy())
        return;
    const QString text = QApplication::clipboard()->text();
    const QModelIndex anchor = _current_cell();
    TableModel *model = grid_model();
    if (text.isEmpty() || !anchor.isValid() || !model)
        return;
    // Reading a huge clipboard text can run out of memory: that is told, and nothing is pasted.
    ClipboardFields block;
    if (!_guarded(u"Pasting"_s, [&] { block = read_clipboard_fields(text); }))
        return;
    if (block.unstorable) {
        const UnstorableField &field = *block.unstorable;
        prompter().warn(u"Paste"_s,
                        u"The clipboard field in row %1, column %2 holds %3, which a table file cannot "
                        u"store. Nothing was pasted."_s.arg(field.row + 1)
                            .arg(field.column + 1)
                            .arg(unstorable_content(field.text)),
                        u"The field's text: %1"_s.arg(visible_control_characters(field.text)));
        return;
    }
    // Paste never adds rows or columns: what lies beyond the table's edges is left out, and said so.
    // Hidden columns take no field, as rows hidden by a filter take no line: the fields go to the
    // columns in sight.
    const qsizetype rows_fitting = std::min<qsizetype>(block.row_count(), model->rowCount() - anchor.row());
    const qsizetype width = block.width();
    qsizetype columns_fitting = 0;
    int reach = anchor.column(); // one past the last column the widest row reaches
    for (; reach < model->columnCount() && columns_fitting < width; ++reach)
        columns_fitting += grid_column_shown(reach);
    // A note left by an earlier paste would speak of this one.
    statusBar()->clearMessage();
    qsizetype pasted = 0;
    if (reach - anchor.column() == columns_fitting) {
        pasted = paste_grid_texts(anchor.row(), anchor.column(), block);
    } else {
        const ClipboardFields spread = _spread_over_shown_columns(block, anchor.row(), anchor.column());
        pasted = paste_grid_texts(anchor.row(), anchor.column(), spread);
    }
    print_line(u"Pasted data at row %1, column %2"_s.arg(anchor.row()).arg(anchor.column()));
    const bool cancelled = pasted < 0;
    if (!cancelled && (rows_fitting < block.row_count() || columns_fitting < width)) {
        const auto part = [](qsizetype fitting, qsizetype all, const QString &one, const QString &many) {
            return u"%1 of %2 %3"_s.arg(fitting).arg(all).arg(all == 1 ? one : many);
        };
        statusBar()->showMessage(u"Pasted %1 and %2; the rest lies beyond the table"_s.arg(
                                     part(rows_fitting, block.row_count(), u"row"_s, u"rows"_s),
                                     part(columns_fitting, width, u"column"_s, u"columns"_s)),
                                 paste_message_timeout_ms);
    }
}

ClipboardFields EditorWindow::_spread_over_shown_columns(const ClipboardFields &block, int top, int left)
{
    // Each hidden column gets its cell's own text, which the paste leaves alone, so the next field goes
    // to the next column in sight.
    ClipboardFields spread;
    spread.copied = true;
    const int columns = grid_model()->columnCount();
    const qsizetype height = std::min<qsizetype>(block.row_count(), grid_model()->rowCount() - top);
    for (qsizetype r = 0; r < height; ++r) {
        qsizetype next = block.row_start(r);
        for (int col = left; col < columns && next < block.row_end(r); ++col) {
            if (grid_column_shown(col))
                spread.add_field(block.field(r, next++));
            else
                spread.add_field(grid_text(int(top + r), col).value_or(QString()));
        }
        spread.end_row();
    }
    return spread;
}

void EditorWindow::clear_selection()
{
    if (_refuse_while_busy())
        return;
    if (!grid_model())
        return;
    const QList<CellBlock> blocks = _selected_blocks();
    qsizetype selected = 0;
    for (const CellBlock &block : blocks)
        selected += qsizetype(block.bottom - block.top + 1) * (block.right - block.left + 1);
    if (selected == 0)
        return;
    clear_grid_blocks(blocks);
    print_line(u"Cleared %1 cells"_s.arg(selected));
}

void EditorWindow::select_all()
{
    if (CleanTableView *view = tableView)
        view->selectAll();
}

void EditorWindow::select_column(int column)
{
    CleanTableView *view = tableView;
    TableModel *model = grid_model();
    if (!view || !model || !view->selectionModel())
        return;
    const bool all_selected_columns =
        setting_truth(config_manager.get_setting(u"multi_column_select_all_enabled"_s, false));
    const bool skip_empty =
        setting_truth(config_manager.get_setting(u"ignore_empty_cells_on_column_select"_s, false));

    QList<int> columns{column};
    const QModelIndexList selected = _selected_cells();
    if (all_selected_columns && !selected.isEmpty()) {
        columns.clear();
        for (const QModelIndex &cell : selected)
            columns.append(cell.column());
        std::sort(columns.begin(), columns.end());
        columns.erase(std::unique(columns.begin(), columns.end()), columns.end());
    }

    QItemSelection cells;
    const int rows = model->rowCount();
    for (int col : std::as_const(columns)) {
        if (col < 0 || col >= model->columnCount())
            continue;
        if (!skip_empty) {
            if (rows > 0)
                cells.select(model->index(0, col), model->index(rows - 1, col));
            continue;
        }
        // Runs of non-empty cells, each one range.
        int first = -1;
        for (int row = 0; row <= rows; ++row) {
            const bool filled = row < rows && !grid_text(row, col).value_or(QString()).isEmpty();
            if (filled && first < 0)
                first = row;
            if (!filled && first >= 0) {
                cells.select(model->index(first, col), model->index(row - 1, col));
                first = -1;
            }
        }
    }
    view->selectionModel()->clear();
    view->selectionModel()->select(cells, QItemSelectionModel::Select);
}
