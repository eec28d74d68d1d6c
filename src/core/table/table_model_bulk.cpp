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
 * Whether `entered`, the value entering `text` gives, shows `text`. A real in its shortest plain form
 * does, which is decided from the text, without making the real's.
 */
bool entered_shows_as(const CellValue &entered, QStringView text)
{
    if (std::holds_alternative<double>(entered) && text.size() <= 40) {
        char ascii[40];
        bool plain = true;
        for (qsizetype i = 0; i < text.size() && plain; ++i) {
            plain = text[i].unicode() < 0x80;
            ascii[i] = char(text[i].unicode());
        }
        if (plain && real_field_shown_as_is(std::string_view(ascii, size_t(text.size()))))
            return true;
    }
    return shows_as(entered, text);
}

/**
 * Whether a cell holding `old_value` shows `text` once more when `text` is entered, giving `entered`: the
 * cell shows `text` and keeps its value. A whole number shows its digits and nothing else, which only that
 * number is entered as, so the entered value is needed for reals only.
 */
template <typename Entered>
bool shows_as_before(const CellValue &old_value, const Entered &entered, QStringView text)
{
    const double *real = std::get_if<double>(&old_value);
    if (!real || std::isnan(*real))
        return shows_as(old_value, text);
    const CellValue value = entered();
    const double *entered_real = std::get_if<double>(&value);
    return entered_real ? *real == *entered_real && entered_shows_as(value, text) : shows_as(old_value, text);
}

/**
 * The undo entries of the last `keep` changes, collected as the changes are found and taken before any
 * is written, so that the text a cell showed before is made only for the entries kept.
 */
template <typename Text> class LastEntries {
public:
    explicit LastEntries(long long keep) : keep_(keep) {}

    /** A change of the cell to `new_text`, from `old_text` when the caller has it at hand. */
    void add(int row, int column, std::optional<QString> old_text, Text new_text)
    {
        if (keep_ <= 0)
            return;
        Pending entry{row, column, std::move(old_text), std::move(new_text)};
        if (qsizetype(entries_.size()) < keep_)
            entries_.push_back(std::move(entry));
        else
            entries_[size_t(added_ % keep_)] = std::move(entry);
        ++added_;
    }
    /** The entries, the texts before read from `model`, which none of the changes was written into yet. */
    QList<UndoCommand> take(const TableModel &model) const
    {
        QList<UndoCommand> taken;
        taken.reserve(qsizetype(entries_.size()));
        // Once full, the ring's oldest entry is the one the next change would replace.
        const size_t oldest = added_ > keep_ ? size_t(added_ % keep_) : 0;
        for (size_t i = 0; i < entries_.size(); ++i) {
            const Pending &entry = entries_[(oldest + i) % entries_.size()];
            taken.append({entry.row, entry.column,
                          entry.old_text.value_or(model.shown_text(entry.row, entry.column)),
                          owned(entry.new_text)});
        }
        return taken;
    }

private:
    struct Pending {
        int row;
        int column;
        std::optional<QString> old_text;
        Text new_text;
    };
    long long keep_;
    long long added_ = 0;
    std::vector<Pending> entries_; // a ring once `keep_` entries were added
};

/**
 * The cells a bulk write is to change, gathered by column before any is written, so that each column
 * is written in one go. A cell is named by its file row and an item the caller gives its text by.
 */
class StagedCells {
public:
    explicit StagedCells(int columns) : columns_(size_t(columns)) {}

    void add(int row, int column, int item) { columns_[size_t(column)].push_back({row, item}); }

    /** Calls `write(column, cells)` for each column with changes, its cells in ascending rows. */
    template <typename Write> void write_columns(Write &&write)
    {
        for (size_t column = 0; column < columns_.size(); ++column) {
            std::vector<Staged> &cells = columns_[column];
            if (cells.empty())
                continue;
            if (!std::is_sorted(cells.begin(), cells.end()))
                std::sort(cells.begin(), cells.end());
            write(int(column), cells);
            cells = {};
        }
    }

    struct Staged {
        int row;
        int item;
        friend bool operator<(const Staged &a, const Staged &b) { return a.row < b.row; }
    };

private:
    std::vector<std::vector<Staged>> columns_;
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

bool TableModel::enters_as_text(int column) const
{
    const std::optional<ColumnKind> kind =
        column >= 0 && column < column_kinds_.size() ? column_kinds_.at(column) : std::nullopt;
    return kind != ColumnKind::Int && kind != ColumnKind::UInt && kind != ColumnKind::Float;
}

bool TableModel::shows_entered_already(int row, int column, QStringView text) const
{
    if (!shown_texts_.isEmpty()) {
        if (const auto kept = shown_texts_.constFind(key(row, column)); kept != shown_texts_.cend())
            return *kept == text;
    }
    const TableColumn &cells = table_->column_cells(column);
    if (cells.is_missing(row))
        return text.isEmpty();
    if (cells.kind() == ColumnKind::Text && cells.holds_own_kind(row))
        return QAnyStringView::equal(QUtf8StringView(cells.utf8_at(row)), text);
    return shows_as_before(
        cells.value(row), [&] { return entered_value(column, text); }, text);
}

void TableModel::write_entered_texts(int column, const std::vector<TextWrite> &cells)
{
    if (enters_as_text(column)) {
        // Every text is stored as it stands, so each cell shows its stored value.
        table_->set_texts(column, cells);
        if (!shown_texts_.isEmpty()) {
            for (const TextWrite &cell : cells)
                shown_texts_.remove(key(int(cell.row), column));
        }
        return;
    }
    for (const TextWrite &cell : cells) {
        CellValue value = entered_value(column, cell.text);
        const bool shown_as_stored = entered_shows_as(value, cell.text);
        table_->set_cell(cell.row, column, std::move(value));
        if (!shown_as_stored)
            shown_texts_.insert(key(int(cell.row), column), cell.text.toString());
        else if (!shown_texts_.isEmpty())
            shown_texts_.remove(key(int(cell.row), column));
    }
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
    StagedCells staged(columnCount());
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
            if (shows_entered_already(row, column, text))
                continue;
            staged.add(row, column, int(r));
            entries.add(row, column, std::nullopt, text);
            written.add(grid_row, column);
            ++change.changed;
        }
    }
    change.kept = entries.take(*this);
    std::vector<TextWrite> cells;
    staged.write_columns([&](int column, const std::vector<StagedCells::Staged> &staged_cells) {
        cells.clear();
        cells.reserve(staged_cells.size());
        for (const StagedCells::Staged &cell : staged_cells)
            cells.push_back({cell.row, rows.fields[size_t(rows.row_start(cell.item) + column - left)]});
        write_entered_texts(column, cells);
    });
    notify_written(written.block);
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
    StagedCells staged(columnCount());
    std::vector<QString> rewritten_texts;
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
            Q_ASSERT(rewritten_texts.size() < size_t(INT_MAX));
            staged.add(row, column, int(rewritten_texts.size()));
            entries.add(row, column, std::move(text), *rewritten);
            rewritten_texts.push_back(std::move(*rewritten));
            written.add(grid_row, column);
            ++change.changed;
        }
    }
    change.kept = entries.take(*this);
    std::vector<TextWrite> cells;
    staged.write_columns([&](int column, const std::vector<StagedCells::Staged> &staged_cells) {
        cells.clear();
        cells.reserve(staged_cells.size());
        for (const StagedCells::Staged &cell : staged_cells)
            cells.push_back({cell.row, rewritten_texts[size_t(cell.item)]});
        write_entered_texts(column, cells);
    });
    notify_written(written.block);
    return change;
}
