// Operations on many cells at once: the clipboard text of a selection, a paste, a rewrite of every
// cell, the cells arithmetic computed. Each writes the cells directly and raises one dataChanged (the
// arithmetic one per column), so a whole table costs one pass over its cells and not a round of
// notifications per cell. A paste and a rewrite are first worked out as a plan, on as many threads as
// their size warrants, each over its own columns, and the plan is then written at once.

#include "table_model.h"

#include "clipboard_text.h"
#include "memory_release.h"
#include "parallel_parts.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <climits>
#include <cmath>
#include <iterator>
#include <memory>
#include <optional>
#include <vector>

namespace {

/** Whether the UTF-8 text `utf8` is `text`; ASCII, the usual content of a table, without decoding. */
bool same_text(std::string_view utf8, QStringView text)
{
    bool ascii = true;
    for (const char byte : utf8)
        ascii &= static_cast<unsigned char>(byte) < 0x80;
    if (!ascii)
        return QAnyStringView::equal(QUtf8StringView(utf8), text);
    if (utf8.size() != size_t(text.size()))
        return false;
    bool same = true;
    for (size_t i = 0; i < utf8.size(); ++i)
        same &= char16_t(utf8[i]) == text[qsizetype(i)].unicode();
    return same;
}

/**
 * The text a cell shows, as UTF-8 made from its stored value alone (quick_cell_text), when no text is
 * shown apart from it (`shown_apart` holds none under `key`); no value when only the shown text tells.
 */
std::optional<std::string_view> stored_text(const QHash<quint64, QString> &shown_apart, quint64 key,
                                            const TableColumn &column, qsizetype row,
                                            char (&buffer)[kRealChars])
{
    if (!shown_apart.isEmpty() && shown_apart.contains(key))
        return std::nullopt;
    return quick_cell_text(column, row, buffer);
}

/** Whether `field` is printable ASCII that a clipboard text holds as it stands: no quote starts it. */
bool plain_field(std::string_view field)
{
    bool plain = field.empty() || field.front() != '"';
    for (const char byte : field)
        plain &= byte >= 0x20 && byte < 0x7F;
    return plain;
}

/**
 * Makes `text` the characters of `bytes` when they are all ASCII, reusing its room; false, `text` left
 * as it may be, otherwise.
 */
bool ascii_into(QString &text, std::string_view bytes)
{
    text.resize(qsizetype(bytes.size()));
    char16_t *out = reinterpret_cast<char16_t *>(text.data());
    bool ascii = true;
    for (const char byte : bytes) {
        ascii &= static_cast<unsigned char>(byte) < 0x80;
        *out++ = char16_t(static_cast<unsigned char>(byte));
    }
    return ascii;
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
 * does, which is decided from the text, without making the real's text.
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
 * Whether a cell holding `old_value` shows `text` once more when `text` is entered, whose value `entered()`
 * gives: the cell shows `text` and keeps its value. A whole number shows its digits and nothing else, which
 * only that number is entered as, so the entered value is needed for reals only.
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

// Bulk writes visit the cells a few columns at a time, row by row within them: each column's storage
// and a row's neighbouring fields stay in cache, where a walk along whole rows of hundreds of columns
// would miss on nearly every cell. Each group's columns are written once the group was visited.
constexpr int kColumnGroup = 64;
// Copying makes the lines of this many rows at a time, column by column.
constexpr int kRowGroup = 32;
// A selection of fewer cells is copied on one thread.
constexpr size_t kCopyCellsPerPart = size_t(1) << 20;
// A paste or Replace All over fewer cells is worked out on one thread.
constexpr size_t kPlanCellsPerPart = size_t(1) << 17;
// How many rows a plan visits between looks at whether it was cancelled or another part failed.
constexpr int kRowsBetweenLooks = 512;

/** The last `keep` changes in the grid's reading order, gathered from changes met in any order. */
class LastChanges {
public:
    explicit LastChanges(long long keep) : keep_(std::max<long long>(keep, 0)) {}

    /** A change of the cell at `position` in reading order, at file row `row`. */
    void add(qint64 position, int row, int column, const QString &old_text, const QString &new_text)
    {
        if (keep_ > 0 && (qsizetype(heap_.size()) < keep_ || position > heap_.front().position))
            add(position, {row, column, old_text, new_text});
    }
    /** Adds the changes `other` kept, which it gives up. */
    void add_all(LastChanges &other)
    {
        for (Entry &entry : other.heap_)
            add(entry.position, std::move(entry.command));
        other.heap_.clear();
    }
    /** The changes kept, in reading order. */
    QList<UndoCommand> take()
    {
        std::sort(heap_.begin(), heap_.end(),
                  [](const Entry &a, const Entry &b) { return a.position < b.position; });
        QList<UndoCommand> taken;
        taken.reserve(qsizetype(heap_.size()));
        for (Entry &entry : heap_)
            taken.append(std::move(entry.command));
        heap_.clear();
        return taken;
    }

private:
    struct Entry {
        qint64 position;
        UndoCommand command;
    };
    void add(qint64 position, UndoCommand command)
    {
        if (qsizetype(heap_.size()) < keep_) {
            heap_.push_back({position, std::move(command)});
            std::push_heap(heap_.begin(), heap_.end(), later);
        } else if (keep_ > 0 && position > heap_.front().position) {
            std::pop_heap(heap_.begin(), heap_.end(), later);
            heap_.back() = {position, std::move(command)};
            std::push_heap(heap_.begin(), heap_.end(), later);
        }
    }
    // The heap's front is the earliest change kept, the one a later change replaces.
    static bool later(const Entry &a, const Entry &b) { return a.position > b.position; }

    long long keep_;
    std::vector<Entry> heap_;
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
};

} // namespace

void TableModel::notify_written(const CellBlock &block)
{
    if (block.bottom < 0)
        return;
    if (rollback_)
        rollback_->notified_ = true;
    emit dataChanged(index(block.top, block.left), index(block.bottom, block.right),
                     {Qt::DisplayRole, Qt::EditRole});
}

bool TableModel::enters_as_text(int column) const
{
    const std::optional<ColumnKind> kind =
        column >= 0 && column < column_kinds_.size() ? column_kinds_.at(column) : std::nullopt;
    return kind != ColumnKind::Int && kind != ColumnKind::UInt && kind != ColumnKind::Float;
}

template <typename Entered>
bool TableModel::shows_already(int row, int column, QStringView text, const Entered &entered) const
{
    if (!shown_texts_.isEmpty()) {
        if (const auto kept = shown_texts_.constFind(key(row, column)); kept != shown_texts_.cend())
            return *kept == text;
    }
    const TableColumn &cells = table_->column_cells(column);
    if (cells.is_missing(row))
        return text.isEmpty();
    if (cells.kind() == ColumnKind::Text && cells.holds_own_kind(row)) {
        // A stored text the cell text rule shows otherwise ("007" shows as 7) is compared by what it shows.
        const std::string_view stored = cells.utf8_at(row);
        if (text_surely_shown_as_is(stored))
            return same_text(stored, text);
        return cell_text(CellValue(QString::fromUtf8(stored))) == text;
    }
    return shows_as_before(cells.value(row), entered, text);
}

bool TableModel::shows_entered_already(int row, int column, QStringView text) const
{
    return shows_already(row, column, text, [&] { return entered_value(column, text); });
}

void TableModel::keep_shown_text(int row, int column, std::optional<QString> text)
{
    if (text)
        shown_texts_.insert(key(row, column), std::move(*text));
    else if (!shown_texts_.isEmpty())
        shown_texts_.remove(key(row, column));
}

struct TableModel::PlanPart {
    explicit PlanPart(long long keep) : last(keep) {}

    /** Notes that the cell at `grid_row` changes. */
    void changes(int grid_row, int column)
    {
        written.add(grid_row, column);
        ++plan.change.changed;
    }

    BulkPlan plan;
    Bounds written;
    /** The first column of the group being visited. */
    int group_first = 0;
    /** The texts entered into each column of the group read as texts, in the grid's order of rows. */
    TextWrites texts[kColumnGroup];
    /** Each column of the group read as numbers, copied once a cell of it changes. */
    std::optional<TableColumn> numbers[kColumnGroup];
    /** The undo entries of the last changes met (Replace All). */
    LastChanges last;
    /** Texts reused from cell to cell while a cell's text is made (Replace All). */
    QString reused;
    QString made;
};

bool TableModel::plan_entry(int row, int column, QStringView text, PlanPart &part) const
{
    const size_t slot = size_t(column - part.group_first);
    if (enters_as_text(column)) {
        if (shows_entered_already(row, column, text))
            return false;
        part.texts[slot].add(row, text);
        return true;
    }
    // A column read as numbers: the text is read once, to compare and to store.
    CellValue value = entered_value(column, text);
    if (shows_already(row, column, text, [&] { return value; }))
        return false;
    const bool shown_as_stored = entered_shows_as(value, text);
    std::optional<TableColumn> &cells = part.numbers[slot];
    if (!cells)
        cells.emplace(table_->column_cells(column));
    cells->set(row, std::move(value));
    if (!shown_as_stored)
        part.plan.shown.push_back({row, column, text.toString()});
    else if (!shown_texts_.isEmpty() && shown_texts_.contains(key(row, column)))
        part.plan.shown.push_back({row, column, std::nullopt});
    return true;
}

void TableModel::plan_group_done(int first, int last, PlanPart &part) const
{
    for (int column = first; column < last; ++column) {
        const size_t slot = size_t(column - first);
        if (std::optional<TableColumn> &cells = part.numbers[slot]) {
            part.plan.columns.emplace_back(column, std::move(*cells));
            cells.reset();
        }
        TextWrites &texts = part.texts[slot];
        if (texts.empty())
            continue;
        // Rows come in the grid's order, which a filter or sort makes another than the file's.
        if (mapped_)
            texts.sort_by_row();
        // Each text is stored as it stands. A cell shows it through its value's text, unless the cell
        // text rule shows that text otherwise ("007" as 7): then the text is kept shown apart, as typed.
        const TableColumn &current = table_->column_cells(column);
        if (current.rebuilds_for(texts)) {
            part.plan.columns.emplace_back(column, current.with_texts(texts));
        } else {
            TableColumn cells = current;
            cells.set_texts(texts);
            part.plan.columns.emplace_back(column, std::move(cells));
        }
        for (qsizetype i = 0; i < texts.size(); ++i) {
            const int row = int(texts.row(i));
            if (!text_surely_shown_as_is(texts.utf8(i))) {
                QString typed = QString::fromUtf8(texts.utf8(i));
                if (cell_text(CellValue(typed)) != typed) {
                    part.plan.shown.push_back({row, column, std::move(typed)});
                    continue;
                }
            }
            if (!shown_texts_.isEmpty() && shown_texts_.contains(key(row, column)))
                part.plan.shown.push_back({row, column, std::nullopt});
        }
        texts.clear();
    }
}

template <typename VisitRow>
void TableModel::plan_in_parts(BulkPlan &plan, int top, qsizetype rows, int first_column, int end_column,
                               long long keep, const std::atomic<bool> *cancel,
                               const VisitRow &visit_row) const
{
    const int width = std::max(0, end_column - first_column);
    if (rows <= 0 || width == 0)
        return;
    // Split by columns, whose storage each part writes a copy of alone. The columns are handed out a
    // group at a time, each part taking the next group once it is done with one, so that the parts end
    // together however the columns' costs differ; a part visits a group row by row.
    const size_t parts =
        std::min(parallel_part_count(size_t(rows) * size_t(width), kPlanCellsPerPart), size_t(width));
    const int group = parts > 1 ? std::clamp(width / int(parts * 4), 1, kColumnGroup) : kColumnGroup;
    const int groups = (width + group - 1) / group;
    std::atomic<int> next_group{0};
    std::vector<std::unique_ptr<PlanPart>> done(parts);
    std::atomic<bool> failed{false};
    const auto stopped = [&] {
        return failed.load(std::memory_order_relaxed) || (cancel && cancel->load(std::memory_order_relaxed));
    };
    for_each_part(parts, [&](size_t p) {
        try {
            auto part = std::make_unique<PlanPart>(keep);
            for (int g = next_group++; g < groups && !stopped(); g = next_group++) {
                const int first = first_column + g * group;
                const int last = std::min(first + group, end_column);
                part->group_first = first;
                for (qsizetype r = 0; r < rows; ++r) {
                    if (r % kRowsBetweenLooks == 0 && stopped())
                        break;
                    visit_row(*part, r, first, last);
                }
                plan_group_done(first, last, *part);
            }
            done[p] = std::move(part);
        } catch (...) {
            failed = true;
            throw;
        }
    });
    if (stopped()) {
        plan.complete = false;
        return;
    }
    LastChanges last(keep);
    Bounds written;
    for (std::unique_ptr<PlanPart> &part : done) {
        BulkPlan &share = part->plan;
        plan.columns.insert(plan.columns.end(), std::make_move_iterator(share.columns.begin()),
                            std::make_move_iterator(share.columns.end()));
        plan.shown.insert(plan.shown.end(), std::make_move_iterator(share.shown.begin()),
                          std::make_move_iterator(share.shown.end()));
        if (const CellBlock &block = part->written.block; block.bottom >= 0) {
            written.add(top + block.top, block.left);
            written.add(top + block.bottom, block.right);
        }
        plan.change.changed += share.change.changed;
        last.add_all(part->last);
        part.reset(); // its texts go as soon as they are no longer needed
    }
    plan.written = written.block;
    if (keep > 0)
        plan.change.kept = last.take();
}

void TableModel::apply_plan(BulkPlan &plan)
{
    Q_ASSERT(plan.complete);
    WriteRollback rollback(*this);
    for (auto &[column, cells] : plan.columns) {
        if (can_replace(column))
            keep_replaced(column, std::move(cells));
        else // kept as it was already, by the rollback that lives
            table_->swap_column_cells(column, cells);
    }
    for (BulkPlan::ShownText &shown : plan.shown)
        keep_shown_text(shown.row, shown.column, std::move(shown.text));
    notify_written(plan.written);
    rollback.commit();
}

QString TableModel::blocks_clipboard_text(const QList<CellBlock> &blocks, qsizetype *cells,
                                          const std::atomic<bool> *cancel) const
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

    // A cell whose text follows from its stored value and is printable ASCII needing no quotes is
    // appended straight from the column, without a text made for it.
    const auto append_cell = [this](QString &text, int row, int column) {
        char buffer[kRealChars];
        const std::optional<std::string_view> quick =
            stored_text(shown_texts_, key(row, column), table_->column_cells(column), row, buffer);
        if (quick && plain_field(*quick))
            text.append(QLatin1StringView(quick->data(), qsizetype(quick->size())));
        else
            append_clipboard_field(text, shown_text(row, column));
    };
    // Rows from one block edge to the next, with the columns the blocks covering them reach, as
    // ascending runs that do not overlap.
    struct Segment {
        int top;
        int end;
        std::vector<std::pair<int, int>> columns;
    };
    std::vector<Segment> segments;
    std::vector<CellBlock> covering;
    size_t next = 0;
    for (size_t e = 0; e + 1 < edges.size(); ++e) {
        const int first_row = edges[e];
        std::erase_if(covering, [first_row](const CellBlock &block) { return block.bottom < first_row; });
        for (; next < inside.size() && inside[next].top <= first_row; ++next)
            covering.push_back(inside[next]);
        if (covering.empty())
            continue;
        std::vector<std::pair<int, int>> columns;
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
        segments.push_back({first_row, edges[e + 1], std::move(columns)});
    }

    // The text of the grid rows [low, high), which `written` counts the cells of, with room for that of
    // `room_rows` rows.
    const auto text_of_rows = [&](int low, int high, qsizetype room_rows, qsizetype &written) {
        QString text;
        std::vector<QString> lines(kRowGroup);
        std::vector<int> rows(kRowGroup);
        bool reserved = false;
        for (const Segment &segment : segments) {
            // The lines of a few rows are made side by side, a column at a time, so that each column's
            // storage is read in runs rather than one cell per row across hundreds of columns.
            for (int top = std::max(low, segment.top); top < std::min(high, segment.end); top += kRowGroup) {
                if (cancel && cancel->load(std::memory_order_relaxed))
                    return text;
                const int height = std::min({kRowGroup, segment.end - top, high - top});
                for (int r = 0; r < height; ++r) {
                    lines[size_t(r)].resize(0); // keeps its room
                    rows[size_t(r)] = file_row(top + r);
                }
                bool first = true;
                for (const auto &[left, right] : segment.columns) {
                    for (int column = left; column <= right; ++column) {
                        for (int r = 0; r < height; ++r) {
                            if (!first)
                                lines[size_t(r)].append(u'\t');
                            append_cell(lines[size_t(r)], rows[size_t(r)], column);
                        }
                        first = false;
                        written += height;
                    }
                }
                for (int r = 0; r < height; ++r) {
                    text.append(lines[size_t(r)]);
                    text.append(u'\n');
                }
                // Room for the whole text at the rate of the first rows, taken once.
                if (!reserved && top + height < high) {
                    reserved = true;
                    const double rate = double(text.size()) / double(top + height - low);
                    const qsizetype expected = qsizetype(rate * 1.1 * double(room_rows));
                    if (expected > text.size()) {
                        text.reserve(expected);
                        prepare_to_fill(text.data() + text.size(),
                                        size_t(expected - text.size()) * sizeof(QChar));
                    }
                }
            }
        }
        return text;
    };

    // Runs of rows made on as many threads, then joined.
    const int low = edges.empty() ? 0 : edges.front();
    const int high = edges.empty() ? 0 : edges.back();
    const qsizetype width = columnCount();
    const size_t parts = parallel_part_count(size_t(high - low) * size_t(width), kCopyCellsPerPart);
    std::vector<QString> texts(parts);
    std::vector<qsizetype> counts(parts, 0);
    // The first run's text takes room for all of them, so that the others are copied in after it
    // without moving it.
    for_each_part(parts, [&](size_t part) {
        const int from = low + int(qint64(high - low) * qint64(part) / qint64(parts));
        const int to = low + int(qint64(high - low) * qint64(part + 1) / qint64(parts));
        texts[part] = text_of_rows(from, to, part == 0 ? high - low : to - from, counts[part]);
    });
    QString text = std::move(texts[0]);
    qsizetype written = counts[0];
    qsizetype size = 0;
    for (const QString &part : texts)
        size += part.size();
    if (size > text.capacity()) {
        text.reserve(size);
        prepare_to_fill(text.data() + text.size(), size_t(size - text.size()) * sizeof(QChar));
    }
    for (size_t part = 1; part < parts; ++part) {
        text.append(texts[part]);
        texts[part] = QString();
        written += counts[part];
    }
    // The room taken by the estimate and left unused goes back (a large buffer shrinks in place).
    if (text.capacity() - text.size() > (qsizetype(1) << 20))
        text.squeeze();
    if (cells)
        *cells = written;
    return text;
}

BulkPlan TableModel::plan_paste(int top, int left, const ClipboardFields &rows, long long keep,
                                const std::atomic<bool> *cancel) const
{
    BulkPlan plan;
    if (top < 0 || left < 0)
        return plan;
    const qsizetype height = std::min<qsizetype>(rows.row_count(), qsizetype(rowCount()) - top);
    const int columns = columnCount();
    // The last column of the table a row's fields reach, plus one.
    const auto row_right = [&](qsizetype r) {
        return int(std::min<qsizetype>(columns, left + rows.row_end(r) - rows.row_start(r)));
    };
    const auto field = [&](qsizetype r, int column) {
        return rows.field(r, rows.row_start(r) + column - left);
    };

    // The undo entries of the last cells to change, found from the end before anything is worked out:
    // the visit below makes no cell's text, so unlike Replace All it has none to hand to LastChanges.
    for (qsizetype r = height - 1; r >= 0 && plan.change.kept.size() < keep; --r) {
        const int row = file_row(top + int(r));
        for (int column = row_right(r) - 1; column >= left && plan.change.kept.size() < keep; --column) {
            const QStringView text = field(r, column);
            if (!shows_entered_already(row, column, text))
                plan.change.kept.prepend({row, column, shown_text(row, column), text.toString()});
        }
    }

    plan_in_parts(plan, top, height, left, columns, 0, cancel,
                  [&](PlanPart &part, qsizetype r, int first, int last) {
                      const int row = file_row(top + int(r));
                      const int right = std::min(last, row_right(r));
                      for (int column = first; column < right; ++column) {
                          if (plan_entry(row, column, field(r, column), part))
                              part.changes(int(r), column);
                      }
                  });
    return plan;
}

void TableModel::write_cells(const std::vector<CellWrite> &cells)
{
    // The grid rows each column changed between: such writes run down a few columns.
    std::vector<std::pair<int, int>> spans(size_t(columnCount()), {INT_MAX, -1});
    bool out_of_view = false;
    WriteRollback rollback(*this);
    for (const CellWrite &cell : cells) {
        if (cell.row < 0 || cell.column < 0 || cell.row >= file_row_count() || cell.column >= columnCount())
            continue;
        const int row = int(cell.row);
        const int column = int(cell.column);
        const auto kept = shown_texts_.constFind(key(row, column));
        const bool text_changed = kept != shown_texts_.cend()
                                      ? *kept != cell.text
                                      : !shows_as(table_->cell(row, column), cell.text);
        keep_column(column);
        table_->set_cell(row, column, cell.value);
        keep_shown_text(row, column,
                        shows_as(cell.value, cell.text) ? std::nullopt : std::optional(cell.text));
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
    if (out_of_view) {
        rollback_->notified_ = true;
        emit cells_changed_out_of_view();
    }
    rollback.commit();
}

BulkPlan TableModel::plan_rewrite(const std::function<std::optional<QString>(const QString &)> &rewrite,
                                  long long keep, const std::vector<bool> &skipped,
                                  const std::atomic<bool> *cancel) const
{
    BulkPlan plan;
    const int columns = columnCount();
    // A cell's text is made into one text kept for the whole pass where it follows from the cell's
    // value as ASCII, the usual case, so that reading a cell allocates nothing.
    const auto text_at = [&](PlanPart &part, int row, int column) -> const QString & {
        char buffer[kRealChars];
        const std::optional<std::string_view> quick =
            stored_text(shown_texts_, key(row, column), table_->column_cells(column), row, buffer);
        if (quick && ascii_into(part.reused, *quick))
            return part.reused;
        part.made = shown_text(row, column);
        return part.made;
    };
    plan_in_parts(plan, 0, rowCount(), 0, columns, keep, cancel,
                  [&](PlanPart &part, qsizetype r, int first, int last) {
                      const int grid_row = int(r);
                      const int row = file_row(grid_row);
                      for (int column = first; column < last; ++column) {
                          if (size_t(column) < skipped.size() && skipped[size_t(column)])
                              continue;
                          const QString &text = text_at(part, row, column);
                          const std::optional<QString> rewritten = rewrite(text);
                          if (!rewritten || *rewritten == text || !plan_entry(row, column, *rewritten, part))
                              continue;
                          part.last.add(qint64(grid_row) * columns + column, row, column, text, *rewritten);
                          part.changes(grid_row, column);
                      }
                  });
    return plan;
}
