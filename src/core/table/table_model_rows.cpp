// The grid's row map: which file row each grid row shows, and rows inserted and removed through it.

#include "table_model.h"

#include <algorithm>
#include <numeric>

namespace {

bool is_plain(const RowView &view)
{
    return view.filter.trimmed().isEmpty() && view.sort_keys.empty();
}

} // namespace

int TableModel::file_row(int row) const
{
    if (row < 0 || row >= rowCount())
        return -1;
    return mapped_ ? rows_[size_t(row)] : row;
}

int TableModel::grid_row(int row) const
{
    if (row < 0 || row >= file_row_count())
        return -1;
    return mapped_ ? grid_rows_[size_t(row)] : row;
}

void TableModel::index_grid_rows()
{
    grid_rows_.assign(size_t(file_row_count()), -1);
    for (size_t shown = 0; shown < rows_.size(); ++shown)
        grid_rows_[size_t(rows_[shown])] = int(shown);
}

RowViewResult TableModel::apply_view(const RowView &view)
{
    RowViewResult result;
    if (!is_plain(view)) {
        result = view_rows(*table_, view);
        if (result.status != RowViewStatus::Ok)
            return result;
    }
    // The grid's rows all change meaning at once; a reset keeps the columns' sections (widths, hidden
    // columns) while the row sections are counted afresh.
    beginResetModel();
    view_ = view;
    mapped_ = !is_plain(view);
    rows_.clear();
    grid_rows_.clear();
    if (mapped_) {
        rows_.reserve(result.rows.size());
        for (qsizetype row : result.rows)
            rows_.push_back(int(row));
        index_grid_rows();
    }
    endResetModel();
    return result;
}

bool TableModel::insertRows(int row, int count, const QModelIndex &parent)
{
    if (parent.isValid() || count < 1 || row < 0 || row > rowCount())
        return false;
    // Below the last row shown means right after it in the file, not at the file's end.
    int before = file_row_count();
    if (row < rowCount())
        before = file_row(row);
    else if (row > 0)
        before = file_row(row - 1) + 1;
    return insert_file_rows(row, before, count);
}

bool TableModel::insert_file_rows(int at, int row, int count)
{
    if (count < 1 || at < 0 || at > rowCount() || row < 0 || row > file_row_count())
        return false;
    beginInsertRows(QModelIndex(), at, at + count - 1);
    table_->insert_row(row, count);
    shift_shown_texts(true, row, count);
    if (mapped_) {
        for (int &file : rows_) {
            if (file >= row)
                file += count;
        }
        std::vector<int> inserted(static_cast<size_t>(count));
        std::iota(inserted.begin(), inserted.end(), row);
        rows_.insert(rows_.begin() + at, inserted.begin(), inserted.end());
        index_grid_rows();
    }
    endInsertRows();
    emit file_rows_inserted(row, count);
    return true;
}

bool TableModel::removeRows(int row, int count, const QModelIndex &parent)
{
    if (parent.isValid() || count < 1 || row < 0 || row + count > rowCount())
        return false;
    // The file rows the grid rows show, which a sorted view may scatter; removed from the bottom up,
    // each run of adjacent file rows at once.
    std::vector<int> removed(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        removed[size_t(i)] = file_row(row + i);
    std::sort(removed.begin(), removed.end());

    beginRemoveRows(parent, row, row + count - 1);
    std::vector<std::pair<int, int>> runs; // first, length; highest first
    for (auto it = removed.rbegin(); it != removed.rend();) {
        int first = *it;
        int length = 1;
        for (++it; it != removed.rend() && *it == first - 1; ++it) {
            --first;
            ++length;
        }
        table_->remove_row(first, length);
        shift_shown_texts(true, first, -length);
        runs.emplace_back(first, length);
    }
    if (mapped_) {
        rows_.erase(rows_.begin() + row, rows_.begin() + row + count);
        for (int &file : rows_)
            file -= int(std::lower_bound(removed.begin(), removed.end(), file) - removed.begin());
        index_grid_rows();
    }
    endRemoveRows();
    for (const auto &[first, length] : runs)
        emit file_rows_removed(first, length);
    return true;
}

void TableModel::shift_sort_columns(int first, int count)
{
    std::vector<SortKey> &keys = view_.sort_keys;
    for (auto it = keys.begin(); it != keys.end();) {
        auto *column = std::get_if<qsizetype>(&it->column);
        if (column && *column >= first) {
            if (count < 0 && *column < first - count) {
                it = keys.erase(it); // its column is gone; the rows keep the order it gave them
                continue;
            }
            *column += count;
        }
        ++it;
    }
}
