// Operations on many cells at once: the clipboard text of a selection, a paste, a rewrite of every
// cell. Each writes the cells directly and raises one dataChanged, so a whole table costs one pass over
// its cells and not a round of notifications per cell.

#include "table_model.h"

#include "clipboard_text.h"

#include <algorithm>
#include <climits>
#include <deque>
#include <vector>

namespace {

/** The undo entries of the last `keep` changes, collected as the changes are made. */
class LastEntries {
public:
    explicit LastEntries(long long keep) : keep_(keep) {}

    void add(int row, int column, QString old_text, const QString &new_text)
    {
        // Also guards the test below: with a capacity of 0 it would pop from an empty queue.
        if (keep_ <= 0)
            return;
        if (qsizetype(entries_.size()) == keep_)
            entries_.pop_front();
        entries_.push_back({row, column, std::move(old_text), new_text});
    }
    // Oldest first, the order in which UndoStack keeps its undo list.
    QList<UndoCommand> take() { return QList<UndoCommand>(entries_.begin(), entries_.end()); }

private:
    long long keep_;
    std::deque<UndoCommand> entries_;
};

/** The smallest block holding every cell added. */
struct Bounds {
    // Inverted limits, so the first cell added sets all four edges; a `bottom` still at -1 means
    // that none was added.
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

// Stores what entered_value makes of `text`. If the stored value would read differently, the text
// as entered is remembered in `shown_texts_`. It raises no dataChanged, so callers must do that
// for the cells they wrote.
void TableModel::write_entered_text(int row, int column, const QString &text)
{
    CellValue value = entered_value(column, text);
    // Must be worked out before the value is moved into the table.
    const bool shown_as_stored = cell_text(value) == text;
    table_->set_cell(row, column, std::move(value));
    if (!shown_as_stored)
        shown_texts_.insert(key(row, column), text);
    else if (!shown_texts_.isEmpty())
        shown_texts_.remove(key(row, column));
}

QString TableModel::blocks_clipboard_text(const QList<CellBlock> &blocks, qsizetype *cells) const
{
    // A block that is inverted or reaches outside the table is left out whole, not clipped.
    std::vector<CellBlock> inside;
    for (const CellBlock &block : blocks) {
        if (block.top >= 0 && block.left >= 0 && block.top <= block.bottom && block.left <= block.right &&
            block.bottom < rowCount() && block.right < columnCount())
            inside.push_back(block);
    }
    // Ordered by top row so that `next` can take in each block once while the bands move down.
    std::sort(inside.begin(), inside.end(),
              [](const CellBlock &a, const CellBlock &b) { return a.top < b.top; });
    // Rows from one block edge to the next are covered by the same blocks, so they share their columns.
    std::vector<int> edges;
    // The bottom edge is one past the last row. Blocks on rows 0 to 2 and 2 to 4 give the edges 0,
    // 2, 3 and 5, hence the bands 0 to 1, 2, and 3 to 4.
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
        // Blocks that ended above go and those starting here come in. As every top and bottom is
        // an edge, what remains covers the band to its last row.
        std::erase_if(covering, [first_row](const CellBlock &block) { return block.bottom < first_row; });
        for (; next < inside.size() && inside[next].top <= first_row; ++next)
            covering.push_back(inside[next]);
        // Rows between blocks that no block covers write nothing, not even an empty line.
        if (covering.empty())
            continue;
        // The blocks' columns as ascending runs that do not overlap.
        columns.clear();
        for (const CellBlock &block : covering)
            columns.emplace_back(block.left, block.right);
        std::sort(columns.begin(), columns.end());
        // Merges in place: the first `runs` elements are the result and never get ahead of the
        // element being read. Sorted columns 0 to 2, 1 to 4 and 6 to 7 become 0 to 4 and 6 to 7,
        // so a cell in two blocks is written once.
        size_t runs = 0;
        for (const auto &[left, right] : columns) {
            if (runs > 0 && left <= columns[runs - 1].second + 1)
                columns[runs - 1].second = std::max(columns[runs - 1].second, right);
            else
                columns[runs++] = {left, right};
        }
        columns.resize(runs);
        for (int row = first_row; row < edges[e + 1]; ++row) {
            bool first = true;
            for (const auto &[left, right] : columns) {
                for (int column = left; column <= right; ++column) {
                    // Tabs stand only between written fields, so columns left out between two runs
                    // close up and leave no empty field.
                    if (!first)
                        text.append(u'\t');
                    first = false;
                    append_clipboard_field(text, shown_text(row, column));
                    ++written;
                }
            }
            // Every row is ended this way, the last one included.
            text.append(u'\n');
        }
    }
    if (cells)
        *cells = written;
    return text;
}

BulkChange TableModel::paste_texts(int top, int left, const QList<QStringList> &rows, long long keep)
{
    BulkChange change;
    if (top < 0 || left < 0)
        return change;
    LastEntries entries(keep);
    Bounds written;
    // Rows that do not fit are dropped: five rows pasted at row 8 of a ten-row table write two. A
    // `top` below the table gives a limit of zero or less, and the loop does not run.
    const qsizetype row_end = std::min<qsizetype>(rows.size(), qsizetype(rowCount()) - top);
    for (qsizetype r = 0; r < row_end; ++r) {
        const int row = top + int(r);
        const QStringList &fields = rows.at(r);
        // Worked out for each row, since pasted rows may differ in length; cells beyond a short
        // row stay as they are.
        const qsizetype column_end = std::min<qsizetype>(fields.size(), qsizetype(columnCount()) - left);
        for (qsizetype c = 0; c < column_end; ++c) {
            const int column = left + int(c);
            const QString &text = fields.at(c);
            // Read before the write, which may replace both the stored value and the remembered
            // text.
            QString old_text = shown_text(row, column);
            // A cell already showing the text is not rewritten, counted or recorded, so pasting
            // the same texts again leaves no undo entries.
            if (old_text == text)
                continue;
            write_entered_text(row, column, text);
            entries.add(row, column, std::move(old_text), text);
            written.add(row, column);
            ++change.changed;
        }
    }
    // The signal covers the smallest enclosing block, which may include unchanged cells. With
    // nothing written the bounds are still the inverted start values and must not be used.
    if (!written.empty())
        emit dataChanged(index(written.block.top, written.block.left),
                         index(written.block.bottom, written.block.right), {Qt::DisplayRole, Qt::EditRole});
    // `changed` counts every write, while `kept` holds at most the last `keep` of them, so the two
    // can differ.
    change.kept = entries.take();
    return change;
}

BulkChange TableModel::rewrite_texts(const std::function<std::optional<QString>(const QString &)> &rewrite,
                                     long long keep)
{
    BulkChange change;
    LastEntries entries(keep);
    Bounds written;
    const int rows = rowCount();
    const int columns = columnCount();
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            QString text = shown_text(row, column);
            // The callback gets the shown text, not the stored value. No result, or the same text,
            // leaves the cell and its stored value alone.
            const std::optional<QString> rewritten = rewrite(text);
            if (!rewritten || *rewritten == text)
                continue;
            write_entered_text(row, column, *rewritten);
            // `text` is given away here, so this must stay behind the comparison above.
            entries.add(row, column, std::move(text), *rewritten);
            written.add(row, column);
            ++change.changed;
        }
    }
    if (!written.empty())
        emit dataChanged(index(written.block.top, written.block.left),
                         index(written.block.bottom, written.block.right), {Qt::DisplayRole, Qt::EditRole});
    change.kept = entries.take();
    return change;
}
