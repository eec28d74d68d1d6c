// Filtered and sorted views of the current grid: the rows a condition selects, in the order of a column.
// A view only changes which file rows the grid shows and where; the table and its file order never change.

#include "editor_window.h"

#include "custom_widgets/clean_table_view.h"
#include "table_model.h"

#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLocale>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// The locale is fixed rather than taken from the system, so counts group the same way on every
// machine: 1234567 reads "1,234,567". It is built once, on the first call.
QString row_count_text(qsizetype count)
{
    static const QLocale grouped(QLocale::English, QLocale::UnitedStates);
    return grouped.toString(qlonglong(count));
}

} // namespace

// The bar starts hidden; _update_view_status fills it and decides when it shows. It goes in at
// index 0 of verticalLayout, above whatever that layout already holds.
void EditorWindow::_create_filter_bar()
{
    filter_bar = new QWidget(Ui_MainWindow::centralWidget);
    filter_bar->setObjectName(u"filterBar"_s);
    // One line high: the grids below take all the height there is.
    filter_bar->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto *layout = new QHBoxLayout(filter_bar);
    layout->setContentsMargins(4, 2, 4, 2);
    auto *caption = new QLabel(u"Filter:"_s, filter_bar);
    filter_bar_text = new QLabel(filter_bar);
    filter_bar_text->setObjectName(u"filterBarText"_s);
    // A condition may hold characters such as < and &; plain text keeps QLabel from guessing that
    // they are markup.
    filter_bar_text->setTextFormat(Qt::PlainText);
    filter_bar_text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto *clear = new QToolButton(filter_bar);
    clear->setObjectName(u"clearFilterButton"_s);
    clear->setText(u"Clear Filter"_s);
    clear->setToolTip(u"Show every row again"_s);
    connect(clear, &QToolButton::clicked, this, &EditorWindow::clear_filter);
    layout->addWidget(caption);
    layout->addWidget(filter_bar_text, 1);
    layout->addWidget(clear);
    verticalLayout->insertWidget(0, filter_bar);
    filter_bar->hide();
}

// Filtering, sorting and clearing either one all end here with a complete RowView, so callers copy
// the model's present view and change just their part of it. False means the view was not applied:
// the window was busy, there is no grid or model, or the model turned the view down.
bool EditorWindow::_apply_row_view(const RowView &view)
{
    if (_refuse_while_busy())
        return false;
    CleanTableView *grid = tableView;
    TableModel *model = grid_model();
    if (!grid || !model)
        return false;
    // The grid's rows change meaning: a text still being typed goes into the cell it was typed in first.
    grid->commit_open_editors();
    // The file row is taken before the view changes, because a grid row number means another row
    // afterwards. With grid row 3 showing file row 17, it is 17 that is looked up again below.
    const QModelIndex current = grid->currentIndex();
    const int current_row = current.isValid() ? model->file_row(current.row()) : -1;

    RowViewResult result;
    if (!_guarded(u"Filter and Sort"_s, [&] { result = model->apply_view(view); }))
        return false;
    // A refused view may come without a message; then nothing is shown and the current cell stays
    // where it is.
    if (result.status != RowViewStatus::Ok) {
        if (result.message)
            prompter().warn(result.message->title, result.message->text);
        return false;
    }
    // The current cell stays on its row while the view still shows it; otherwise the first row takes it.
    int row = model->grid_row(current_row);
    if (row < 0 && model->rowCount() > 0)
        row = 0;
    // An invalid index has column -1, so a grid without a current cell starts at column 0. A view
    // that selects no rows leaves row negative and nothing is moved.
    if (row >= 0 && model->columnCount() > 0)
        grid->_move_to(model->index(row, std::max(0, current.column())), false);
    _update_status_bar();
    return true;
}

void EditorWindow::filter_rows()
{
    const TableModel *model = grid_model();
    if (!model)
        return;
    // The prompt starts with the present condition, so it can be edited. No answer leaves the view
    // alone, while an empty or blank answer is trimmed to nothing and applied as a view without a
    // filter. The sort keys are kept in both cases.
    const std::optional<QString> typed =
        prompter().ask_text(u"Filter Rows"_s, u"Show the rows where (e.g., lvl > 10 and type == 'fire'):"_s,
                            model->row_view().filter);
    if (!typed)
        return;
    RowView view = model->row_view();
    view.filter = typed->trimmed();
    _apply_row_view(view);
}

void EditorWindow::clear_filter()
{
    const TableModel *model = grid_model();
    if (!model || model->row_view().filter.isEmpty())
        return;
    RowView view = model->row_view();
    view.filter.clear();
    _apply_row_view(view);
}

// The new key replaces the whole list of sort keys instead of joining it, so sorting by a second
// column forgets the first. The filter is carried over unchanged.
void EditorWindow::_sort_current_column(bool descending)
{
    const TableModel *model = grid_model();
    const QModelIndex current = _current_cell();
    if (!model || !current.isValid())
        return;
    RowView view = model->row_view();
    view.sort_keys = {SortKey{qsizetype(current.column()), descending}};
    _apply_row_view(view);
}

void EditorWindow::sort_ascending()
{
    _sort_current_column(false);
}

void EditorWindow::sort_descending()
{
    _sort_current_column(true);
}

void EditorWindow::clear_sort()
{
    const TableModel *model = grid_model();
    if (!model || !model->has_view())
        return;
    RowView view = model->row_view();
    view.sort_keys.clear();
    _apply_row_view(view);
}

void EditorWindow::_update_view_status()
{
    // Without a model the default RowView stands in, and both status texts are emptied and the bar
    // hidden.
    const TableModel *model = grid_model();
    const RowView view = model ? model->row_view() : RowView();
    const bool filtered = model && model->has_view() && !view.filter.isEmpty();
    filter_status->setText(filtered
                               ? u"Filtered: %1 of %2 rows"_s.arg(row_count_text(model->rowCount()),
                                                                  row_count_text(model->file_row_count()))
                               : QString());
    filter_bar_text->setText(filtered ? view.filter : QString());
    filter_bar->setVisible(filtered);

    QString sorted;
    if (model && model->has_view() && !view.sort_keys.empty()) {
        // The text names the first key alone. A key's column is either an index, whose name is
        // looked up in the header, or already a name.
        const SortKey &key = view.sort_keys.front();
        const auto *column = std::get_if<qsizetype>(&key.column);
        const QString name = column ? model->headerData(int(*column), Qt::Horizontal).toString()
                                    : std::get<QString>(key.column);
        // Both values go into one arg call, so a column name that itself contains "%2" is not
        // filled in a second time.
        sorted = u"Sorted by %1 %2"_s.arg(name, key.descending ? u"↓"_s : u"↑"_s);
    }
    sort_status->setText(sorted);
}
