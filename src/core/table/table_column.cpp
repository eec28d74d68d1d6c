/*
 * Stores a table column in arrays by kind: 64-bit words for numbers, one byte per truth value, and
 * for texts one shared UTF-8 buffer with each row's end offset. Cells the array cannot express sit
 * beside it: a bitmap marks the missing ones, and an ordered map, the side table, holds values of
 * other kinds and texts written in place. Reads ask the bitmap first, then the side table, then
 * the array. Single text writes gather in the side table until a rebuild copies them into the
 * buffer; batches arrive as TextWrites. Text growth is checked against a byte limit.
 */
#include "table_column.h"

#include "memory_release.h"
#include "utf8_text.h"

#include <algorithm>
#include <limits>
#include <new>

namespace {

// The side table's texts are folded into a text column's buffer once they are this many and at least
// an eighth of the column: often enough to bound the side table, seldom enough to cost little per edit.
constexpr size_t kFoldAtLeast = 4096;

// True when the value's type is exactly the column's own, so that it can go into the array. A
// qint64 given to a UInt column fails the test even when it is positive, and set() then puts it
// into the side table.
template <typename Kind> constexpr bool is_kind(ColumnKind column, const CellValue &value)
{
    return std::holds_alternative<Kind>(value) &&
           ((std::is_same_v<Kind, qint64> && column == ColumnKind::Int) ||
            (std::is_same_v<Kind, quint64> && column == ColumnKind::UInt) ||
            (std::is_same_v<Kind, double> && column == ColumnKind::Float) ||
            (std::is_same_v<Kind, bool> && column == ColumnKind::Bool));
}

std::atomic<size_t> column_text_limit{kColumnTextLimit};

// Turns a buffer size into a stored end offset. Callers use it after appending, so a throw here
// leaves bytes behind that have to be rolled back or discarded.
quint32 checked_end(size_t end)
{
    // One column's texts beyond the limit cannot be addressed.
    if (end > column_text_limit.load(std::memory_order_relaxed))
        throw ColumnTextTooLong();
    return quint32(end);
}

// Row 70 is bit 6 of word 1. The shift binds tighter than the &, so the expression needs no
// further brackets.
bool bit(const std::vector<quint64> &bits, size_t i)
{
    return bits[i / 64] >> (i % 64) & 1;
}

void put_bit(std::vector<quint64> &bits, size_t i, bool on)
{
    if (on)
        bits[i / 64] |= quint64(1) << (i % 64);
    else
        bits[i / 64] &= ~(quint64(1) << (i % 64));
}

// Lets a rebuilt bitmap without a set bit be dropped: an empty vector means that no cell is
// missing and spares later reads the lookup.
bool any_bit(const std::vector<quint64> &bits)
{
    for (quint64 word : bits) {
        if (word)
            return true;
    }
    return false;
}

void append_utf8_of(QStringView text, std::string &out)
{
    const char16_t *units = text.utf16();
    const qsizetype n = text.size();
    bool ascii = true;
    // Accumulates over the whole text rather than stopping at the first non-ASCII unit, which
    // keeps the loop free of branches.
    for (qsizetype i = 0; i < n; ++i)
        ascii &= units[i] < 0x80;
    if (ascii) {
        // Narrowed a stretch at a time on the stack, where the loop vectorises, then appended.
        char narrow[256];
        // A text of 600 units goes out in stretches of 256, 256 and 88; an empty text appends
        // nothing.
        for (qsizetype at = 0; at < n; at += qsizetype(sizeof narrow)) {
            const qsizetype stretch = std::min<qsizetype>(n - at, qsizetype(sizeof narrow));
            for (qsizetype i = 0; i < stretch; ++i)
                narrow[i] = char(units[at + i]);
            out.append(narrow, size_t(stretch));
        }
        return;
    }
    const QByteArray utf8 = text.toUtf8();
    out.append(utf8.constData(), size_t(utf8.size()));
}

} // namespace

// Returns the limit that was in force, so a caller can put it back later. Values above
// kColumnTextLimit are cut down to it: the limit can be lowered but not raised past what the
// offsets are meant to address.
size_t set_column_text_limit(size_t bytes)
{
    return column_text_limit.exchange(std::min(bytes, kColumnTextLimit));
}

void TableColumn::check_text_room(size_t more) const
{
    const size_t limit = column_text_limit.load(std::memory_order_relaxed);
    const size_t held = bytes_.size() + side_text_bytes_;
    // The first test also guards the second: with held above limit, which a lowered limit can
    // cause, the unsigned subtraction would wrap to a huge number and let the text through.
    if (held > limit || more > limit - held)
        throw ColumnTextTooLong();
}

// Cuts each array back to its length in the mark. Shrinking allocates nothing, which is what lets
// this be noexcept.
void TableColumn::roll_back(const AppendMark &mark) noexcept
{
    words_.resize(mark.words);
    bytes_.resize(mark.bytes);
    ends_.resize(mark.ends);
    // The column had no bitmap at the mark, so one created since then goes entirely.
    if (mark.missing_words == 0) {
        missing_.clear();
    } else {
        missing_.resize(mark.missing_words);
        // Clears the bits of dropped rows in the last kept word. With a marked size of 70, word 1
        // keeps bits 0 to 5. At a multiple of 64 no word is shared, and the index could lie past
        // the end.
        if (mark.size % 64 != 0)
            missing_[size_t(mark.size) / 64] &= ~(~quint64(0) << (size_t(mark.size) % 64));
    }
    // The map is ordered by row, so the entries of appended rows are those from the marked size
    // onwards.
    others_.erase(others_.lower_bound(mark.size), others_.end());
    side_text_bytes_ = mark.side_text_bytes;
    if (mark.plain_texts)
        plain_texts_.remember();
    size_ = mark.size;
}

// The array slots are filled with zeros, or empty texts, only to keep row positions aligned;
// value() does not read them while the missing bit is set.
TableColumn TableColumn::of_missing(qsizetype rows, ColumnKind kind)
{
    TableColumn column(kind);
    if (rows <= 0)
        return column;
    switch (kind) {
    case ColumnKind::Int:
    case ColumnKind::UInt:
    case ColumnKind::Float:
        column.words_.assign(size_t(rows), 0);
        break;
    case ColumnKind::Bool:
        column.bytes_.assign(size_t(rows), '\0');
        break;
    case ColumnKind::Text:
        column.ends_.assign(size_t(rows), 0);
        break;
    }
    // Every cell's bit set, and none beyond the last cell: a cell appended later has a value.
    column.missing_.assign((size_t(rows) + 63) / 64, ~quint64(0));
    // For 70 rows there are two words and the last becomes (1 << 6) - 1, six set bits. At a
    // multiple of 64 the formula would give 0 and wrongly clear a full word, hence the test.
    if (rows % 64 != 0)
        column.missing_.back() = (quint64(1) << (rows % 64)) - 1;
    column.size_ = rows;
    return column;
}

// The order of the lookups matters: the array slot of a missing or side-table cell may still hold
// a placeholder or an older value.
CellValue TableColumn::value(qsizetype row) const
{
    if (is_missing(row))
        return Missing{};
    if (!others_.empty()) {
        if (const auto it = others_.find(row); it != others_.end())
            return it->second;
    }
    switch (kind_) {
    case ColumnKind::Int:
        return whole_at(row);
    case ColumnKind::UInt:
        return unsigned_at(row);
    case ColumnKind::Float:
        return real_at(row);
    case ColumnKind::Bool:
        return truth_at(row);
    case ColumnKind::Text:
        break;
    }
    return text_from_utf8(utf8_at(row));
}

// Writes one existing cell. The text limit is checked before anything changes, then the row's old
// side-table entry and missing bit are brought up to date, and last the value goes to the array or
// the side table.
void TableColumn::set(qsizetype row, CellValue value)
{
    Q_ASSERT(row >= 0 && row < size_);
    // A text written into a text column waits in the side table until the buffer takes it in. Where the
    // texts waiting there might take the buffer beyond the limit, the buffer takes them in now, with
    // this one, or the write is refused.
    size_t side_bytes = 0;
    if (const QString *text = std::get_if<QString>(&value); text && kind_ == ColumnKind::Text) {
        const QByteArray utf8 = text->toUtf8();
        side_bytes = size_t(utf8.size());
        const size_t limit = column_text_limit.load(std::memory_order_relaxed);
        if (bytes_.size() + side_text_bytes_ + side_bytes > limit) {
            // A TextWrites entry with an empty text means a missing cell, so an empty text cannot
            // take the rebuild route without changing its meaning.
            if (text->isEmpty())
                throw ColumnTextTooLong(); // cannot happen while the column keeps within its limit
            TextWrites write;
            write.add(row, *text);
            rebuild_texts(write);
            return;
        }
    }
    // An entry left here would hide a new value in the array, since value() looks in the side
    // table first.
    if (!others_.empty())
        others_.erase(row);
    const bool missing = std::holds_alternative<Missing>(value);
    // A column without a bitmap gets one only when a cell becomes missing; writing ordinary values
    // does not create it.
    if (missing || !missing_.empty())
        set_missing_bit(row, missing);
    // The array slot keeps its old content, which the missing bit hides.
    if (missing)
        return;
    if (is_kind<qint64>(kind_, value))
        words_[size_t(row)] = quint64(std::get<qint64>(value));
    else if (is_kind<quint64>(kind_, value))
        words_[size_t(row)] = std::get<quint64>(value);
    else if (is_kind<double>(kind_, value))
        words_[size_t(row)] = std::bit_cast<quint64>(std::get<double>(value));
    else if (is_kind<bool>(kind_, value))
        bytes_[size_t(row)] = std::get<bool>(value) ? 1 : 0;
    else {
        // Reached by values of another kind, and by every text in a text column: changing a text
        // inside the shared buffer would shift all the bytes and offsets after it.
        others_.insert_or_assign(row, std::move(value));
        side_text_bytes_ += side_bytes;
        fold_texts_if_many();
    }
}

// Room for text_bytes matters only to a text column; the other kinds ignore it.
void TableColumn::reserve(qsizetype rows, qsizetype text_bytes)
{
    switch (kind_) {
    case ColumnKind::Int:
    case ColumnKind::UInt:
    case ColumnKind::Float:
        words_.reserve(size_t(rows));
        break;
    case ColumnKind::Bool:
        bytes_.reserve(size_t(rows));
        break;
    case ColumnKind::Text:
        ends_.reserve(size_t(rows));
        bytes_.reserve(size_t(text_bytes));
        break;
    }
    // The room is filled right after, nearly whole.
    prepare_to_fill(words_.data(), words_.capacity() * sizeof(quint64));
    prepare_to_fill(ends_.data(), ends_.capacity() * sizeof(quint32));
    prepare_to_fill(bytes_.data(), bytes_.capacity());
}

void TableColumn::append(const CellValue &value)
{
    append_or_roll_back([&] { append_value(value); });
}

void TableColumn::append_value(const CellValue &value)
{
    // A placeholder of the column's kind, then the value through set(), which knows where it belongs.
    switch (kind_) {
    case ColumnKind::Int:
    case ColumnKind::UInt:
    case ColumnKind::Float:
        append_word(0);
        break;
    case ColumnKind::Bool:
        append_truth(false);
        break;
    case ColumnKind::Text:
        if (const QString *text = std::get_if<QString>(&value)) {
            // A text goes straight into the buffer at its end, where nothing has to shift, and so
            // skips the side table that set() would use.
            append_text(*text);
            if (!missing_.empty())
                set_missing_bit(size_ - 1, false);
            return;
        }
        append_utf8({});
        break;
    }
    set(size_ - 1, value);
}

void TableColumn::append_truth(bool value)
{
    // The byte and the row count have to change together; if growing fails, the byte pushed before
    // it is taken back.
    append_or_roll_back([&] {
        bytes_.push_back(value ? 1 : 0);
        grow();
    });
}

void TableColumn::append_utf8(std::string_view text)
{
    check_text_room(text.size());
    append_or_roll_back([&] {
        // Dropped before the bytes change, because the new text may not be plain; roll_back()
        // restores the knowledge if the mark had it.
        plain_texts_.forget();
        bytes_.append(text);
        ends_.push_back(checked_end(bytes_.size()));
        grow();
    });
}

void TableColumn::append_text(QStringView text)
{
    // The length in UTF-8 is that in UTF-16 for ASCII; other texts are converted first.
    const char16_t *units = text.utf16();
    bool ascii = true;
    for (qsizetype i = 0; i < text.size(); ++i)
        ascii &= units[i] < 0x80;
    // The byte count of a non-ASCII text is not known until it is converted, and the room check
    // needs that count, so the converted bytes go through append_utf8().
    if (!ascii) {
        const QByteArray utf8 = text.toUtf8();
        append_utf8(std::string_view(utf8.constData(), size_t(utf8.size())));
        return;
    }
    check_text_room(size_t(text.size()));
    append_or_roll_back([&] {
        plain_texts_.forget();
        append_utf8_of(text, bytes_);
        ends_.push_back(checked_end(bytes_.size()));
        grow();
    });
}

// Moves the rows of a column of the same kind to the end of this one. The room check counts the
// tail's side-table texts too, since those end up in this column as well.
void TableColumn::append_column(TableColumn &&tail)
{
    Q_ASSERT(tail.kind_ == kind_);
    if (kind_ == ColumnKind::Text)
        check_text_room(tail.bytes_.size() + tail.side_text_bytes_);
    append_or_roll_back([&] { append_cells_of(tail); });
    // The tail is only read while its cells are copied, and becomes an empty column of its kind
    // afterwards.
    tail = TableColumn(kind_);
}

void TableColumn::append_cells_of(const TableColumn &tail)
{
    // Arrays can be joined whole only when neither side has missing or side-table cells. Otherwise
    // each cell goes through value() and append(), which is slower but puts it where it belongs.
    if (has_irregular_cells() || tail.has_irregular_cells()) {
        for (qsizetype row = 0; row < tail.size_; ++row)
            append(tail.value(row));
    } else {
        switch (kind_) {
        case ColumnKind::Int:
        case ColumnKind::UInt:
        case ColumnKind::Float:
            words_.insert(words_.end(), tail.words_.begin(), tail.words_.end());
            break;
        case ColumnKind::Bool:
            bytes_ += tail.bytes_;
            break;
        case ColumnKind::Text: {
            if (!tail.plain_texts_.known())
                plain_texts_.forget();
            const size_t offset = bytes_.size();
            bytes_ += tail.bytes_;
            // Called for its exception alone. No tail end exceeds the tail's byte count, so once
            // the total passes, every sum in the loop below fits too.
            checked_end(bytes_.size());
            // The tail's ends count from its own buffer and are shifted by the bytes already here:
            // with 5 bytes held, ends 2 and 6 become 7 and 11.
            for (const quint32 end : tail.ends_)
                ends_.push_back(quint32(offset + end));
            break;
        }
        }
        size_ += tail.size_;
    }
}

// Looks at rows [first, last) only; an empty or reversed range has no irregular cells. The side
// table is asked for its first entry at or after first, then the bitmap a word at a time.
bool TableColumn::has_irregular_cells_in(qsizetype first, qsizetype last) const
{
    if (first >= last)
        return false;
    if (!others_.empty()) {
        const auto other = others_.lower_bound(first);
        if (other != others_.end() && other->first < last)
            return true;
    }
    if (missing_.empty())
        return false;
    // The bitmap's words over the rows, the first and last masked to them.
    const size_t first_word = size_t(first) / 64;
    const size_t last_word = size_t(last - 1) / 64;
    for (size_t word = first_word; word <= last_word; ++word) {
        quint64 bits = missing_[word];
        // For rows 70 to 129 the words are 1 and 2: word 1 loses its low 6 bits, and word 2 keeps
        // only bits 0 and 1.
        if (word == first_word)
            bits &= ~quint64(0) << (size_t(first) % 64);
        // When last is a multiple of 64 the whole word belongs to the range; the mask would then
        // clear all of it.
        if (word == last_word && size_t(last) % 64 != 0)
            bits &= ~(~quint64(0) << (size_t(last) % 64));
        if (bits)
            return true;
    }
    return false;
}

void TableColumn::set_missing_bit(qsizetype row, bool missing)
{
    if (missing_.empty()) {
        if (!missing)
            return;
        // Sized for all current rows with every bit clear, since until now no cell was missing.
        missing_.assign((size_t(size_) + 63) / 64, 0);
    }
    put_bit(missing_, size_t(row), missing);
}

void TableColumn::fold_texts_if_many()
{
    // Both conditions must hold: a column of 10,000 rows folds at 4,096 entries, one of 100,000
    // rows at 12,500. Entries of other kinds count as well.
    if (kind_ == ColumnKind::Text && others_.size() >= kFoldAtLeast && others_.size() * 8 >= size_t(size_))
        fold_texts();
}

// Keeps the writes in the order they are added, with the texts back to back. A rebuild needs
// ascending rows, so writes added in another order must be sorted first.
void TextWrites::add(qsizetype row, QStringView text)
{
    rows_.push_back(row);
    append_utf8_of(text, bytes_);
    ends_.push_back(bytes_.size());
}

// Sorts indices and then copies the texts once in row order, so that no text moves during the
// sort: rows 7, 2 give the order 1, 0. The sort is not stable, so two writes to one row may end up
// in either order.
void TextWrites::sort_by_row()
{
    std::vector<size_t> order(rows_.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(), [this](size_t a, size_t b) { return rows_[a] < rows_[b]; });
    TextWrites sorted;
    sorted.rows_.reserve(rows_.size());
    sorted.ends_.reserve(ends_.size());
    sorted.bytes_.reserve(bytes_.size());
    for (const size_t i : order) {
        sorted.rows_.push_back(rows_[i]);
        sorted.bytes_.append(utf8(qsizetype(i)));
        sorted.ends_.push_back(sorted.bytes_.size());
    }
    *this = std::move(sorted);
}

void TextWrites::clear()
{
    rows_.clear();
    ends_.clear();
    bytes_.clear();
}

bool TableColumn::rebuilds_for(const TextWrites &cells) const
{
    if (kind_ != ColumnKind::Text || cells.empty())
        return false;
    // Written one at a time, texts that might not all fit would be refused part-way; one pass over the
    // buffer writes all of them or, beyond the limit, none.
    const size_t limit = column_text_limit.load(std::memory_order_relaxed);
    // A rebuild copies the whole buffer, so it is chosen once the writes reach an eighth of the
    // rows, 125 of 1,000, or when the texts might pass the limit.
    return size_t(cells.size()) * 8 >= size_t(size_) ||
           bytes_.size() + side_text_bytes_ + cells.utf8_size() > limit;
}

// An empty text makes its cell missing on both routes. The rebuild route requires distinct rows in
// ascending order; a column of another kind takes the cell-by-cell route.
void TableColumn::set_texts(const TextWrites &cells)
{
    if (rebuilds_for(cells)) {
        rebuild_texts(cells);
        return;
    }
    for (qsizetype i = 0; i < cells.size(); ++i) {
        const std::string_view text = cells.utf8(i);
        set(cells.row(i), text.empty() ? CellValue(Missing{}) : CellValue(text_from_utf8(text)));
    }
}

// The new column is complete before it is assigned, so a ColumnTextTooLong thrown while building
// leaves this one as it was.
void TableColumn::rebuild_texts(const TextWrites &cells)
{
    *this = with_texts(cells);
}

// Builds a copy in one pass over the rows, merging three sources: the writes win over the side
// table, and the side table over the buffer. Both the writes and the side table are walked in row
// order by a cursor, so neither needs a search per row.
TableColumn TableColumn::with_texts(const TextWrites &cells) const
{
    Q_ASSERT(kind_ == ColumnKind::Text);
    // Room for all the text at once: the buffer's, but the cells written over, the side table's and the
    // texts written. Growing as it fills would copy the buffer and leave it room to spare.
    size_t replaced = 0;
    for (qsizetype i = 0; i < cells.size(); ++i) {
        const qsizetype row = cells.row(i);
        replaced += ends_[size_t(row)] - (row == 0 ? 0 : ends_[size_t(row) - 1]);
    }
    std::string bytes;
    bytes.reserve(bytes_.size() - replaced + side_text_bytes_ + cells.utf8_size());
    prepare_to_fill(bytes.data(), bytes.capacity());
    std::vector<quint32> ends;
    ends.reserve(size_t(size_));
    prepare_to_fill(ends.data(), ends.capacity() * sizeof(quint32));
    std::vector<quint64> missing = missing_;
    std::map<qsizetype, CellValue> others;
    auto other = others_.begin();
    qsizetype written = 0;
    for (qsizetype row = 0; row < size_; ++row) {
        const bool other_here = other != others_.end() && other->first == row;
        if (written < cells.size() && cells.row(written) == row) {
            Q_ASSERT(written + 1 == cells.size() || cells.row(written + 1) > row);
            const std::string_view text = cells.utf8(written++);
            // The bitmap is created at the first write that makes a cell missing; later writes
            // then set or clear their own bit, so a text written over a missing cell makes it
            // present.
            if (text.empty() && missing.empty())
                missing.assign((size_t(size_) + 63) / 64, 0);
            if (!missing.empty())
                put_bit(missing, size_t(row), text.empty());
            bytes.append(text);
        } else if (other_here) {
            // Texts move from the side table into the new buffer, while values of other kinds stay
            // beside it with an empty stretch in the buffer. Rows come in ascending order, so the
            // hint at the end is always right.
            if (const QString *text = std::get_if<QString>(&other->second))
                append_utf8_of(*text, bytes);
            else
                others.insert(others.end(), *other);
        } else if (!is_missing(row)) {
            // A missing cell appends nothing, so text left in the old buffer beneath its missing
            // bit is not carried over.
            bytes.append(utf8_at(row));
        }
        // Advances even when a write replaced the entry; otherwise the cursor would stay on that
        // row and miss all later ones.
        if (other_here)
            ++other;
        // Every row needs an end, even when it added no bytes, because the start of the next row
        // is read from it.
        ends.push_back(checked_end(bytes.size()));
    }
    TableColumn rebuilt(kind_);
    rebuilt.size_ = size_;
    rebuilt.bytes_ = std::move(bytes);
    rebuilt.ends_ = std::move(ends);
    rebuilt.others_ = std::move(others);
    rebuilt.side_text_bytes_ = 0; // the side table keeps no text
    rebuilt.missing_ = any_bit(missing) ? std::move(missing) : std::vector<quint64>();
    return rebuilt;
}

// Opens a gap of count missing cells before the given row; a row equal to the size adds them at
// the end.
void TableColumn::insert_rows(qsizetype row, qsizetype count)
{
    if (count <= 0)
        return;
    switch (kind_) {
    case ColumnKind::Int:
    case ColumnKind::UInt:
    case ColumnKind::Float:
        words_.insert(words_.begin() + row, size_t(count), 0);
        break;
    case ColumnKind::Bool:
        bytes_.insert(size_t(row), size_t(count), '\0');
        break;
    case ColumnKind::Text: {
        // The new rows repeat the end of the row before them, which makes them empty stretches. No
        // text is added, so the later ends stay valid.
        const quint32 at = row == 0 ? 0 : ends_[size_t(row) - 1];
        ends_.insert(ends_.begin() + row, size_t(count), at);
        break;
    }
    }

    std::vector<quint64> missing((size_t(size_ + count) + 63) / 64, 0);
    for (qsizetype r = 0; r < size_ + count; ++r) {
        const bool inserted = r >= row && r < row + count;
        // With 3 rows inserted at row 2, new row 6 takes the bit of old row 3. For the inserted
        // rows themselves this number is meaningless, and the test below does not use it.
        const qsizetype old = r < row ? r : r - count;
        if (inserted || (!missing_.empty() && bit(missing_, size_t(old))))
            put_bit(missing, size_t(r), true);
    }
    missing_ = std::move(missing);

    move_other_cells(row, count);
    size_ += count;
}

// Removes rows [row, row + count), all of which must exist, from the array, the bitmap and the
// side table alike.
void TableColumn::remove_rows(qsizetype row, qsizetype count)
{
    if (count <= 0)
        return;
    switch (kind_) {
    case ColumnKind::Int:
    case ColumnKind::UInt:
    case ColumnKind::Float:
        words_.erase(words_.begin() + row, words_.begin() + row + count);
        break;
    case ColumnKind::Bool:
        bytes_.erase(size_t(row), size_t(count));
        break;
    case ColumnKind::Text: {
        // With ends 3, 5, 9, removing row 1 erases bytes 3 to 4, and the remaining ends become 3
        // and 7.
        const quint32 begin = row == 0 ? 0 : ends_[size_t(row) - 1];
        const quint32 end = ends_[size_t(row + count) - 1];
        bytes_.erase(begin, end - begin);
        ends_.erase(ends_.begin() + row, ends_.begin() + row + count);
        for (size_t r = size_t(row); r < ends_.size(); ++r)
            ends_[r] -= end - begin;
        break;
    }
    }

    if (!missing_.empty()) {
        std::vector<quint64> missing((size_t(size_ - count) + 63) / 64, 0);
        for (qsizetype r = 0; r < size_ - count; ++r)
            put_bit(missing, size_t(r), bit(missing_, size_t(r < row ? r : r + count)));
        missing_ = any_bit(missing) ? std::move(missing) : std::vector<quint64>();
    }

    // The first row that survives behind the gap is row + count, and it moves down by count.
    move_other_cells(row + count, -count);
    size_ -= count;
}

// Renumbers the side table after rows were inserted (by > 0) or removed (by < 0); first is the old
// number of the first row that moves. Keys stay in ascending order, so each insertion at the end
// is cheap.
void TableColumn::move_other_cells(qsizetype first, qsizetype by)
{
    if (others_.empty())
        return;
    std::map<qsizetype, CellValue> moved;
    for (auto &[r, value] : others_) {
        // On insertion the minimum is 0 and all rows below first stay. Removing rows 4 to 6 gives
        // first 7 and by -3: rows below 4 stay, row 7 becomes 4, and rows 4 to 6 match neither
        // branch.
        if (r < first + std::min<qsizetype>(by, 0))
            moved.emplace_hint(moved.end(), r, std::move(value));
        else if (r >= first)
            moved.emplace_hint(moved.end(), r + by, std::move(value));
        // the cells of removed rows, [first + by, first), go with them
    }
    others_ = std::move(moved);
}

// An estimate from capacities rather than sizes, so room reserved but not filled counts too.
qsizetype TableColumn::memory_bytes() const
{
    // A side-table entry is a tree node: the value, its key and three links, plus a text's heap block.
    constexpr qsizetype kNode = qsizetype(sizeof(CellValue) + sizeof(qsizetype) + 4 * sizeof(void *));
    qsizetype bytes = qsizetype(words_.capacity() * sizeof(quint64) + bytes_.capacity() +
                                ends_.capacity() * sizeof(quint32) + missing_.capacity() * sizeof(quint64));
    for (const auto &[row, value] : others_) {
        bytes += kNode;
        if (const QString *text = std::get_if<QString>(&value))
            bytes += text->capacity() * 2 + 24;
    }
    return bytes;
}

// Compares cell by cell what value() would give, with a shortcut that avoids building values.
// Columns of different kinds can be equal, for instance when all their cells are missing.
bool operator==(const TableColumn &a, const TableColumn &b)
{
    if (a.size_ != b.size_)
        return false;
    for (qsizetype row = 0; row < a.size_; ++row) {
        if (a.kind_ == b.kind_ && a.holds_own_kind(row) && b.holds_own_kind(row)) {
            switch (a.kind_) {
            case ColumnKind::Int:
            case ColumnKind::UInt:
                if (a.words_[size_t(row)] != b.words_[size_t(row)])
                    return false;
                // Goes on to the next row of the loop, past the general comparison below the
                // switch.
                continue;
            case ColumnKind::Float:
                // Compared as doubles and not as words: 0.0 equals -0.0, and a NaN differs even
                // from itself.
                if (a.real_at(row) != b.real_at(row))
                    return false;
                continue;
            case ColumnKind::Bool:
                if (a.truth_at(row) != b.truth_at(row))
                    return false;
                continue;
            case ColumnKind::Text:
                if (a.utf8_at(row) != b.utf8_at(row))
                    return false;
                continue;
            }
        }
        // Reached when the kinds differ or either cell is missing or in the side table. A text
        // waiting there still equals the same text in the other column's buffer.
        if (a.value(row) != b.value(row))
            return false;
    }
    return true;
}
