// What a bulk write needs to be undone when it fails halfway: the columns it changed, as they were.

#include "table_model.h"

#include <type_traits>

// The rollback's columns move as its list grows; a copy there would double what it keeps.
static_assert(std::is_nothrow_move_constructible_v<TableColumn>);

std::function<void(int column)> TableModel::column_write_hook;

TableModel::WriteRollback::WriteRollback(TableModel &model)
    : model_(model), owner_(model.rollback_ == nullptr)
{
    if (!owner_)
        return;
    kept_.assign(size_t(model.columnCount()), false);
    shown_texts_ = model.shown_texts_; // shared until the write changes them
    model.rollback_ = this;
}

TableModel::WriteRollback::~WriteRollback()
{
    if (!owner_)
        return;
    model_.rollback_ = nullptr;
    if (committed_ || columns_.empty())
        return;
    // Swapping and assigning moved data allocate nothing, so putting back cannot fail itself.
    for (auto &[column, cells] : columns_)
        model_.table_->swap_column_cells(column, cells);
    model_.shown_texts_ = std::move(shown_texts_);
    const int rows = model_.rowCount();
    const int columns = model_.columnCount();
    if (notified_ && rows > 0 && columns > 0)
        emit model_.dataChanged(model_.index(0, 0), model_.index(rows - 1, columns - 1),
                                {Qt::DisplayRole, Qt::EditRole});
}

void TableModel::keep_column(int column)
{
    if (!rollback_ || rollback_->kept_[size_t(column)])
        return;
    if (column_write_hook)
        column_write_hook(column);
    rollback_->columns_.emplace_back(column, table_->column_cells(column));
    rollback_->kept_[size_t(column)] = true;
}

void TableModel::keep_replaced(int column, TableColumn &&replacement)
{
    Q_ASSERT(can_replace(column));
    if (column_write_hook)
        column_write_hook(column);
    rollback_->columns_.emplace_back(column, std::move(replacement));
    table_->swap_column_cells(column, rollback_->columns_.back().second);
    rollback_->kept_[size_t(column)] = true;
}
