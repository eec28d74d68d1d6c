// Operations on many cells at once: the clipboard text of a selection, a paste, a rewrite of every
// cell, the cells arithmetic computed. Each writes the cells directly and raises one dataChanged (the
// arithmetic one per column), so a whole table costs one pass over its cells and not a round of
// notifications per cell.

#include "table_model.h"

#include "clipboard_text.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <deque>
#include <vector>

namespace {

QString owned(const QString &text)
{
    return text;
}

QString owned(QStringView text)
{
    return text.toString();
}

/** Whether a cell holding `value` shows `text`; whole numbers are compared without making their text. */
bool shows_as(const CellValue &value, QStringView text)
{
    const auto digits_equal = [text](auto number) {
        char digits[24];
        const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
        return QLatin1StringView(digits, end - digits) == text;
    };
    if (std::holds_alternative<Missing>(value))
        return text.isEmpty();
    if (const qint64 *whole = std::get_if<qint64>(&value))
        return digits_equal(*whole);
    if (const quint64 *whole = std::get_if<quint64>(&value))
        return digits_equal(*whole);
    return cell_text(value) == text;
}

/**
 * Whether a cell holding `old_value` shows `text`, whose entered value is `entered`. Two different numbers
 * of one kind never show one text, so a paste of numbers over numbers makes no text of the old ones.
 */
bool shows_as_before(const CellValue &old_value, const CellValue &entered, QStringView text)
{
    if (old_value.index() == entered.index()) {
        if (const double *real = std::get_if<double>(&old_value); real && !std::isnan(*real))
            return *real == std::get<double>(entered) && shows_as(entered, text);
        if (std::holds_alternative<qint64>(old_value) || std::holds_alternative<quint64>(old_value))
            return old_value == entered && shows_as(entered, text);
    }
    return shows_as(old_value, text);
}

/**
 * The undo entries of the last `keep` changes, collected as the changes are made. A change keeps the
 * cell's value before it, so that the texts of the entries that are pushed out are never made.
 */
template <typename Text> class LastEntries {
public:
    explicit LastEntries(long long keep) : keep_(keep) {}

    /** A change of the cell from `old_value`, showing `old_shown` when that differs from its value's text. */
    void add(int row, int column, CellValue old_value, std::optional<QString> old_shown, Text new_text)
    {
        if (keep_ <= 0)
            return;
        if (qsizetype(entries_.size()) == keep_)
            entries_.pop_front();
        entries_.push_back({row, column, std::move(old_value), std::move(old_shown), std::move(new_text)});
    }
    QList<UndoCommand> take() const
    {
        QList<UndoCommand> taken;
        taken.reserve(qsizetype(entries_.size()));
        for (const Pending &entry : entries_)
            taken.append({entry.row, entry.column, entry.old_shown.value_or(cell_text(entry.old_value)),
                          owned(entry.new_text)});
        return taken;
    }

private:
    struct Pending {
        int row;
        int column;
        CellValue old_value;
        std::optional<QString> old_shown;
        Text new_text;
    };
    long long keep_;
    std::deque<Pending> entries_;
};

/** The smallest block holding every cell added. */
struct Bounds {
    CellBlock block{INT_MAX, INT_MAX, -1, -1};

    void add(int row, int column)
    {
        block.top = std::min(block.top, row);
        block.left = std::min(block.left, column);
        block.bottom = std::max(block.bottom, row);
        block.right = std::max(block.right, column);
    }
    bool empty() const { return block.bottom < 0; }
};

} // namespace

void TableModel::notify_written(const CellBlock &block)
{
    if (block.bottom >= 0)
        emit dataChanged(index(block.top, block.left), index(block.bottom, block.right),
                         {Qt::DisplayRole, Qt::EditRole});
}

template <typename Text>
void TableModel::write_entered_text(int row, int column, const Text &text, std::optional<CellValue> entered)
{
    CellValue value = entered ? std::move(*entered) : entered_value(column, text);
    const bool shown_as_stored = shows_as(value, text);
    table_->set_cell(row, column, std::move(value));
    if (!shown_as_stored)
        shown_texts_.insert(key(row, column), owned(text));
    else if (!shown_texts_.isEmpty())
        shown_texts_.remove(key(row, column));
}

QString TableModel::blocks_clipboard_text(const QList<CellBlock> &blocks, qsizetype *cells) const
{
    std::vector<CellBlock> inside;
    for (const CellBlock &block : blocks) {
        if (block.top >= 0 && block.left >= 0 && block.top <= block.bottom && block.left <= block.right &&
            block.bottom < rowCount() && block.right < columnCount())
            inside.push_back(block);
    }
    std::sort(inside.begin(), inside.end(),
              [](const CellBlock &a, const CellBlock &b) { return a.top < b.top; });
    // Rows from one block edge to the next are covered by the same blocks, so they share their columns.
    std::vector<int> edges;
    for (const CellBlock &block : inside) {
        edges.push_back(block.top);
        edges.push_back(block.bottom + 1);
    }
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());

    QString text;
    qsizetype written = 0;
    std::vector<CellBlock> covering;
    std::vector<std::pair<int, int>> columns;
    size_t next = 0;
    for (size_t e = 0; e + 1 < edges.size(); ++e) {
        const int first_row = edges[e];
        std::erase_if(covering, [first_row](const CellBlock &block) { return block.bottom < first_row; });
        for (; next < inside.size() && inside[next].top <= first_row; ++next)
            covering.push_back(inside[next]);
        if (covering.empty())
            continue;
        // The blocks' columns as ascending runs that do not overlap.
        columns.clear();
        for (const CellBlock &block : covering)
            columns.emplace_back(block.left, block.right);
        std::sort(columns.begin(), columns.end());
        size_t runs = 0;
        for (const auto &[left, right] : columns) {
            if (runs > 0 && left <= columns[runs - 1].second + 1)
                columns[runs - 1].second = std::max(columns[runs - 1].second, right);
            else
                columns[runs++] = {left, right};
        }
        columns.resize(runs);
        for (int grid_row = first_row; grid_row < edges[e + 1]; ++grid_row) {
            const int row = file_row(grid_row);
            bool first = true;
            for (const auto &[left, right] : columns) {
                for (int column = left; column <= right; ++column) {
                    if (!first)
                        text.append(u'\t');
                    first = false;
                    append_clipboard_field(text, shown_text(row, column));
                    ++written;
                }
            }
            text.append(u'\n');
        }
    }
    if (cells)
        *cells = written;
    return text;
}

BulkChange TableModel::paste_texts(int top, int left, const ClipboardFields &rows, long long keep)
{
    BulkChange change;
    if (top < 0 || left < 0)
        return change;
    LastEntries<QStringView> entries(keep);
    Bounds written;
    const qsizetype row_end = std::min<qsizetype>(rows.row_count(), qsizetype(rowCount()) - top);
    for (qsizetype r = 0; r < row_end; ++r) {
        const int grid_row = top + int(r);
        const int row = file_row(grid_row);
        const qsizetype first = rows.row_start(r);
        const qsizetype field_end = std::min(rows.row_end(r), first + qsizetype(columnCount()) - left);
        for (qsizetype f = first; f < field_end; ++f) {
            const int column = left + int(f - first);
            const QStringView text = rows.fields[size_t(f)];
            std::optional<QString> old_shown;
            if (!shown_texts_.isEmpty()) {
                if (const auto kept = shown_texts_.constFind(key(row, column)); kept != shown_texts_.cend())
                    old_shown = *kept;
            }
            CellValue old_value = table_->cell(row, column);
            CellValue entered = entered_value(column, text);
            if (old_shown ? *old_shown == text : shows_as_before(old_value, entered, text))
                continue;
            write_entered_text(row, column, text, std::move(entered));
            entries.add(row, column, std::move(old_value), std::move(old_shown), text);
            written.add(grid_row, column);
            ++change.changed;
        }
    }
    notify_written(written.block);
    change.kept = entries.take();
    return change;
}

void TableModel::write_cells(const std::vector<CellWrite> &cells)
{
    // The grid rows each column changed between: such writes run down a few columns.
    std::vector<std::pair<int, int>> spans(size_t(columnCount()), {INT_MAX, -1});
    bool out_of_view = false;
    for (const CellWrite &cell : cells) {
        if (cell.row < 0 || cell.column < 0 || cell.row >= file_row_count() || cell.column >= columnCount())
            continue;
        const int row = int(cell.row);
        const int column = int(cell.column);
        auto kept = shown_texts_.isEmpty() ? shown_texts_.end() : shown_texts_.find(key(row, column));
        const bool text_changed =
            kept != shown_texts_.end() ? *kept != cell.text : !shows_as(table_->cell(row, column), cell.text);
        table_->set_cell(row, column, cell.value);
        if (shows_as(cell.value, cell.text)) {
            if (kept != shown_texts_.end())
                shown_texts_.erase(kept);
        } else if (kept != shown_texts_.end()) {
            *kept = cell.text;
        } else {
            shown_texts_.insert(key(row, column), cell.text);
        }
        if (!text_changed)
            continue;
        const int shown = grid_row(row);
        if (shown < 0) {
            out_of_view = true;
            continue;
        }
        auto &[top, bottom] = spans[size_t(column)];
        top = std::min(top, shown);
        bottom = std::max(bottom, shown);
    }
    for (size_t column = 0; column < spans.size(); ++column) {
        if (spans[column].second >= 0)
            notify_written({spans[column].first, int(column), spans[column].second, int(column)});
    }
    if (out_of_view)
        emit cells_changed_out_of_view();
}

BulkChange TableModel::rewrite_texts(const std::function<std::optional<QString>(const QString &)> &rewrite,
                                     long long keep)
{
    BulkChange change;
    LastEntries<QString> entries(keep);
    Bounds written;
    const int rows = rowCount();
    const int columns = columnCount();
    for (int grid_row = 0; grid_row < rows; ++grid_row) {
        const int row = file_row(grid_row);
        for (int column = 0; column < columns; ++column) {
            QString text = shown_text(row, column);
            std::optional<QString> rewritten = rewrite(text);
            if (!rewritten || *rewritten == text)
                continue;
            write_entered_text(row, column, *rewritten);
            entries.add(row, column, Missing{}, std::move(text), std::move(*rewritten));
            written.add(grid_row, column);
            ++change.changed;
        }
    }
    notify_written(written.block);
    change.kept = entries.take();
    return change;
}
