// Arithmetic on the selected cells and on whole columns where a condition holds. The window reads the
// selection, asks for the operand, and writes what the core computed; neither operation is undoable.
// Conditional arithmetic reads and changes every row of the table, shown in the grid or not, in the
// columns it is given: the selected columns in sight, or columns named one by one, hidden or not.

#include "editor_window.h"

#include "custom_widgets/clean_table_view.h"
#include "table_math.h"

#include <QItemSelectionModel>

using namespace Qt::StringLiterals;

void EditorWindow::handle_math_action(const QString &action)
{
    if (_refuse_while_busy())
        return;
    CleanTableView *view = tableView;
    if (!view || !view->selectionModel())
        return;
    const QModelIndexList selected = _selected_cells();
    if (selected.isEmpty())
        return;

    std::optional<double> operand;
    if (const std::optional<MathPrompt> prompt = math_operand_prompt(action)) {
        operand = prompter_->ask_double(prompt->title, prompt->label, 0, -2147483647, 2147483647, 1);
        if (!operand)
            return;
    }

    // Computed aside, named by file row as conditional arithmetic names the cells it changes, and only
    // then written.
    MathOutcome outcome;
    const bool computed = _guarded(u"Arithmetic"_s, [&] {
        std::vector<SelectedCell> cells;
        cells.reserve(size_t(selected.size()));
        for (const QModelIndex &index : selected)
            cells.push_back(
                {file_row(index.row()).index, index.column(), grid_text(index.row(), index.column())});
        outcome = apply_math_to_cells(action, operand, cells);
    });
    if (computed)
        _apply_math_outcome(outcome);
}

void EditorWindow::handle_conditional_math(const ConditionalMathRequest &request)
{
    if (_refuse_while_busy())
        return;
    if (!data_frame)
        return;
    const std::shared_ptr<const TableData> table = data_frame;
    MathOutcome outcome;
    // The worker only reads the table, which nothing changes meanwhile: the window takes no input until
    // the outcome is computed, and only then are the cells written, here.
    if (!_run_long_task(
            u"Conditional Math"_s,
            u"Applying “%1” where %2…"_s.arg(request.operation, request.condition.trimmed()), false,
            [&](const std::atomic<bool> &) { outcome = apply_conditional_math(*table, request); }))
        return;
    // The records are printed in the order they were made, before any message box is shown.
    for (const QString &line : outcome.debug_lines)
        debug_print({line});
    if (outcome.message)
        prompter_->warn(outcome.message->title, outcome.message->text);
    if (outcome.status == MathStatus::Ok)
        _apply_math_outcome(outcome);
}

void EditorWindow::_apply_math_outcome(const MathOutcome &outcome)
{
    if (!outcome.changes.empty())
        set_grid_cells(outcome.changes);
}
