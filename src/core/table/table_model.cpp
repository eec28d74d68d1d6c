/*
 * Shows a shared TableData to Qt's views as editable text. A text that differs from what the
 * stored value would show is kept in shown_texts_, under a key with the file row in the upper 32
 * bits and the column in the lower, and wins over the table when read. Views speak in grid rows,
 * which are turned into file rows before the table or the kept texts are reached. Editing through
 * setData changes only the kept texts; folding, storing values and clearing blocks write to the
 * table. Inserting or removing columns must move the kept texts, tooltips and column kinds along
 * with the table.
 */
#include "table_model.h"

#include "file_parser.h"
#include "number_syntax.h"

#include <QSet>

#include <cmath>

using namespace Qt::StringLiterals;

// Both per-column lists get one entry per column here, and later column changes keep them that
// long, since headerData reads tooltips_ by column without a further check. The table must not be
// null.
TableModel::TableModel(std::shared_ptr<TableData> table, QObject *parent)
    : QAbstractTableModel(parent), table_(std::move(table))
{
    Q_ASSERT(table_);
    tooltips_.resize(table_->column_count());
    for (qsizetype c = 0; c < table_->column_count(); ++c)
        column_kinds_.append(column_kind(*table_, c));
}

CellValue TableModel::entered_value(int column, const QString &text) const
{
    CellValue value = entered_value(column, QStringView(text));
    if (QString *entered = std::get_if<QString>(&value))
        *entered = text; // shares the text instead of a copy
    return value;
}

// Reads a typed text as the column's kind where it can and otherwise keeps it as a text, so no
// input is refused. A column without a known kind, or a column number out of range, also gives a
// text.
CellValue TableModel::entered_value(int column, QStringView text) const
{
    if (text.isEmpty())
        return Missing{};
    const std::optional<ColumnKind> kind =
        column >= 0 && column < column_kinds_.size() ? column_kinds_.at(column) : std::nullopt;
    // The column's own signedness is tried first, so 12 becomes signed in an Int column and
    // unsigned in a UInt one. The other is the fallback: 9223372036854775808 in an Int column is
    // one too large for signed and is stored unsigned. A number that fits neither drops through to
    // the text at the end.
    if (kind == ColumnKind::Int || kind == ColumnKind::UInt) {
        // The whole-number form the reader gives whole-number columns by, and a number that fits.
        const WholeField whole = parse_whole_field(text);
        if (whole.valid && kind == ColumnKind::Int && whole.fits_signed())
            return whole.signed_value();
        if (whole.valid && whole.fits_unsigned())
            return quint64(whole.magnitude);
        if (whole.valid && whole.fits_signed())
            return whole.signed_value();
    } else if (kind == ColumnKind::Float && is_real_field(text)) {
        return real_field_value(text);
    }
    return text.toString();
}

// `row` is a file row, not a grid row. A kept text comes first, even when it is empty; the cell's
// own value is turned into text only when none is kept.
QString TableModel::shown_text(int row, int column) const
{
    if (!shown_texts_.isEmpty()) {
        const auto kept = shown_texts_.constFind(key(row, column));
        if (kept != shown_texts_.cend())
            return *kept;
    }
    return cell_text(table_->cell(row, column));
}

bool TableModel::set_shown_text(int row, int column, const QString &text)
{
    // The row is checked against the file's rows rather than the grid's, because a row the grid
    // does not show can be written too.
    if (row < 0 || column < 0 || row >= file_row_count() || column >= columnCount())
        return false;
    if (shown_text(row, column) == text)
        return true; // as a written item does, an unchanged text raises nothing
    // Only differences are kept. With 5 stored, typing 7 keeps "7"; typing 5 again removes that
    // entry, and the cell shows its stored value once more.
    if (cell_text(table_->cell(row, column)) == text)
        shown_texts_.remove(key(row, column));
    else
        shown_texts_.insert(key(row, column), text);
    // dataChanged needs an index within the grid, so a row without a place there is reported by a
    // signal of its own.
    if (const int shown = grid_row(row); shown >= 0) {
        const QModelIndex cell = index(shown, column);
        emit dataChanged(cell, cell, {Qt::DisplayRole, Qt::EditRole});
    } else {
        emit cells_changed_out_of_view();
    }
    return true;
}

// Replaces the stored value while the cell goes on showing the same text, which is why no change
// is signalled. The shown text has to be read before the write. If "7" is shown over a stored 5,
// storing 7 makes the kept text needless, while storing 8 leaves "7" kept.
void TableModel::store_value(int row, int column, CellValue value)
{
    const QString shown = shown_text(row, column);
    table_->set_cell(row, column, std::move(value));
    if (cell_text(table_->cell(row, column)) == shown)
        shown_texts_.remove(key(row, column));
    else
        shown_texts_.insert(key(row, column), shown);
}

// Answers for loops over many cells, mostly without making the text that shown_text would give.
bool TableModel::shows_empty(int row, int column) const
{
    if (!shown_texts_.isEmpty()) {
        const auto kept = shown_texts_.constFind(key(row, column));
        if (kept != shown_texts_.cend())
            return kept->isEmpty();
    }
    const TableColumn &cells = table_->column_cells(column);
    // The direct accessors are valid only for cells of the column's own kind. A text recently
    // written into a text column may still be in the side table, so it is read as a value further
    // down.
    if (cells.holds_own_kind(row)) {
        switch (cells.kind()) {
        case ColumnKind::Text:
            return cells.utf8_at(row).empty();
        case ColumnKind::Float:
            return std::isnan(cells.real_at(row));
        default:
            return false;
        }
    }
    const CellValue value = table_->cell(row, column);
    if (std::holds_alternative<Missing>(value))
        return true;
    if (const QString *text = std::get_if<QString>(&value))
        return text->isEmpty();
    if (const double *real = std::get_if<double>(&value); real && std::isnan(*real))
        return cell_text(value).isEmpty();
    return false; // whole numbers and truth values always show digits
}

QList<UndoCommand> TableModel::clear_blocks(const QList<CellBlock> &blocks, long long keep)
{
    // Blocks are in grid rows. One that reaches outside the grid is skipped whole, not cut to fit.
    auto inside = [this](const CellBlock &block) {
        return block.top >= 0 && block.left >= 0 && block.top <= block.bottom && block.left <= block.right &&
               block.bottom < rowCount() && block.right < columnCount();
    };
    // The last cells to be emptied, found from the end; blocks that overlap count a cell once.
    QList<UndoCommand> kept;
    QSet<quint64> seen;
    // This runs before anything is emptied, while the old texts can still be read. Going backwards
    // and prepending leaves the list in forward order: for a full block of 3 rows by 2 columns and
    // `keep` 2, it holds row 2 column 0, then row 2 column 1.
    for (qsizetype b = blocks.size() - 1; b >= 0 && qsizetype(kept.size()) < keep; --b) {
        const CellBlock &block = blocks[b];
        if (!inside(block))
            continue;
        for (int shown = block.bottom; shown >= block.top && qsizetype(kept.size()) < keep; --shown) {
            const int row = file_row(shown);
            for (int column = block.right; column >= block.left && qsizetype(kept.size()) < keep; --column) {
                if (!shows_empty(row, column) && !seen.contains(key(row, column))) {
                    seen.insert(key(row, column));
                    kept.prepend({row, column, shown_text(row, column), QString()});
                }
            }
        }
    }
    // A block down whole columns of a grid that shows every row in file order empties each of them at
    // once; elsewhere each cell that shows a text is emptied. The grid hears of it once all is done.
    const auto shows_text = [this](int column) {
        for (int row = 0; row < file_row_count(); ++row) {
            if (!shows_empty(row, column))
                return true;
        }
        return false;
    };
    WriteRollback rollback(*this);
    std::vector<CellBlock> changed_blocks;
    for (const CellBlock &block : blocks) {
        if (!inside(block))
            continue;
        // A mapped grid may show only some rows: a block over all 10 rows shown out of 100 must
        // leave the other 90 alone, so it is emptied cell by cell.
        const bool whole_columns = !mapped_ && block.top == 0 && block.bottom == rowCount() - 1;
        bool changed = false;
        for (int column = block.left; column <= block.right; ++column) {
            if (whole_columns && !shows_text(column))
                continue;
            if (whole_columns && can_replace(column)) {
                const TableColumn &cells = table_->column_cells(column);
                // The empty column keeps its kind and length, so the table stays rectangular and
                // later numbers are still stored as the column's own.
                keep_replaced(column, TableColumn::of_missing(cells.size(), cells.kind()));
                // No shown text stays apart from an empty cell.
                if (!shown_texts_.isEmpty())
                    shown_texts_.removeIf(
                        [column](const auto &kept) { return int(kept.key() & 0xffffffffu) == column; });
                changed = true;
                continue;
            }
            for (int shown = block.top; shown <= block.bottom; ++shown) {
                const int row = file_row(shown);
                // Cells already emptied by an overlapping block are passed over, so a block counts
                // as changed only for cells it emptied itself.
                if (shows_empty(row, column))
                    continue;
                keep_column(column);
                table_->set_cell(row, column, Missing{});
                // A kept text would go on showing over the emptied cell, so it has to go as well.
                shown_texts_.remove(key(row, column));
                changed = true;
            }
        }
        if (changed)
            changed_blocks.push_back(block);
    }
    for (const CellBlock &block : changed_blocks)
        notify_written(block);
    rollback.commit();
    return kept;
}

// Works on a text copy of the table, so neither the table nor the kept texts change, unlike in
// fold_shown_texts.
TableData TableModel::shown_table() const
{
    TableData shown = cell_text_table(*table_);
    for (auto it = shown_texts_.cbegin(); it != shown_texts_.cend(); ++it)
        shown.set_cell(qsizetype(it.key() >> 32), qsizetype(it.key() & 0xffffffffu), it.value());
    return shown;
}

// Writes each kept text into the shared table as a text, also in a number column. The kept texts
// are cleared only after the last write, so if one throws, the cells still show what they did.
const std::shared_ptr<TableData> &TableModel::fold_shown_texts()
{
    for (auto it = shown_texts_.cbegin(); it != shown_texts_.cend(); ++it)
        table_->set_cell(qsizetype(it.key() >> 32), qsizetype(it.key() & 0xffffffffu), it.value());
    shown_texts_.clear();
    return table_;
}

ShownTexts TableModel::shown_text_overrides() const
{
    std::vector<ShownText> texts;
    texts.reserve(size_t(shown_texts_.size()));
    // The entries point at the texts inside shown_texts_ and copy none, so the result must be used
    // before shown_texts_ changes. They come in the hash's order, not in row order.
    for (auto kept = shown_texts_.cbegin(); kept != shown_texts_.cend(); ++kept)
        texts.push_back({qsizetype(kept.key() >> 32), qsizetype(kept.key() & 0xFFFFFFFF), &kept.value()});
    return ShownTexts(std::move(texts));
}

EncodeResult TableModel::encode_shown() const
{
    return encode_shown_table(*table_, shown_text_overrides());
}

bool TableModel::save_shown(const QString &path, const std::function<QString()> &back_up,
                            QString *failure) const
{
    return save_shown_table(*table_, shown_text_overrides(), path, back_up, failure);
}

int TableModel::rowCount(const QModelIndex &parent) const
{
    // Cells have no children, so any valid parent has no rows.
    if (parent.isValid())
        return 0;
    return mapped_ ? int(rows_.size()) : file_row_count();
}

int TableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(table_->column_count());
}

QVariant TableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    return shown_text(file_row(index.row()), index.column());
}

bool TableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return false;
    // An unchanged text also counts as success.
    return set_shown_text(file_row(index.row()), index.column(), value.toString());
}

Qt::ItemFlags TableModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable;
}

QVariant TableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical) {
        // A row keeps the number it has in the file, however the grid orders or filters the rows.
        if (mapped_ && role == Qt::DisplayRole && section >= 0 && section < rowCount())
            return file_row(section) + 1;
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    if (section < 0 || section >= columnCount())
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return table_->column_name(section);
    if (role == Qt::ToolTipRole && !tooltips_.at(section).isEmpty())
        return tooltips_.at(section);
    return {};
}

bool TableModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant &value, int role)
{
    if (orientation != Qt::Horizontal || role != Qt::ToolTipRole || section < 0 || section >= columnCount())
        return false;
    tooltips_[section] = value.toString();
    emit headerDataChanged(orientation, section, section);
    return true;
}

bool TableModel::insertColumns(int column, int count, const QModelIndex &parent)
{
    if (parent.isValid() || count < 1)
        return false;
    QStringList names;
    // The names follow the position: two columns inserted at 3 become NewColumn3 and NewColumn4.
    for (int i = 0; i < count; ++i)
        names.append(u"NewColumn"_s + QString::number(column + i));
    return insert_columns(column, names);
}

bool TableModel::insert_named_column(int column, const QString &name)
{
    return insert_columns(column, {name});
}

bool TableModel::insert_columns(int column, const QStringList &names)
{
    if (column < 0 || column > columnCount() || names.isEmpty())
        return false;
    // Qt takes the last column as included, so two names at 3 announce 3 to 4. All that is kept
    // per column has to be in step again before endInsertColumns, when views may read the model.
    beginInsertColumns(QModelIndex(), column, column + int(names.size()) - 1);
    table_->insert_columns(column, names);
    for (qsizetype i = 0; i < names.size(); ++i) {
        tooltips_.insert(column + i, QString());
        // A new column has no known kind, so what is typed into it is taken as text.
        column_kinds_.insert(column + i, std::nullopt);
    }
    shift_shown_texts(false, column, int(names.size()));
    shift_sort_columns(column, int(names.size()));
    endInsertColumns();
    return true;
}

bool TableModel::removeColumns(int column, int count, const QModelIndex &parent)
{
    if (parent.isValid() || count < 1 || column < 0 || column + count > columnCount())
        return false;
    // The range is checked before this call, because a begun removal must be carried through to
    // its end call.
    beginRemoveColumns(parent, column, column + count - 1);
    table_->remove_column(column, count);
    tooltips_.remove(column, count);
    column_kinds_.remove(column, count);
    shift_shown_texts(false, column, -count);
    shift_sort_columns(column, -count);
    endRemoveColumns();
    return true;
}

// Moves the kept texts after an insertion (count > 0) or removal (count < 0) at `first`, along
// rows or columns. Removing 2 columns at 3 passes -2: texts in columns 3 and 4 are dropped, and
// one in column 5 moves to 3.
void TableModel::shift_shown_texts(bool rows, int first, int count)
{
    if (shown_texts_.isEmpty())
        return;
    // A fresh hash is filled because a moved key could equal that of an entry not yet moved and
    // overwrite it.
    QHash<quint64, QString> shifted;
    shifted.reserve(shown_texts_.size());
    for (auto it = shown_texts_.cbegin(); it != shown_texts_.cend(); ++it) {
        int row = int(it.key() >> 32);
        int column = int(it.key() & 0xffffffffu);
        int &moved = rows ? row : column;
        if (moved >= first) {
            if (count < 0 && moved < first - count)
                continue; // its row or column is gone
            moved += count;
        }
        shifted.insert(key(row, column), it.value());
    }
    shown_texts_ = std::move(shifted);
}
