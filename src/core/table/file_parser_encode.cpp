// Encoding tables as table files: windows-1252 fields, a tab between them, CR LF after every line.
//
// Rows are encoded a block at a time. Each column's fields for the block are made first, in one tight
// loop per kind that reads the column's storage in order (a text column whose texts stand as they are
// is not copied at all); then the block's lines are put together from them. A cell no loop knows how to
// write goes through the general rule, and a block holding a cell that cannot be written is encoded
// again one cell at a time, which names the first such cell.

#include "file_parser.h"
#include "parallel_parts.h"
#include "windows_1252.h"

#include <algorithm>
#include <charconv>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <future>
#include <mutex>
#include <string_view>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// What keeps a text out of a table file, and where in the text.
struct FieldProblem {
    enum Kind { None, LineStructure, Unencodable } kind = None;
    qsizetype index = 0;
};

// Writes `text` in windows-1252 at `out`, which has room for one byte per UTF-16 unit, and advances it.
inline FieldProblem put_field(QStringView text, char *&out)
{
    const char16_t *src = text.utf16();
    const qsizetype n = text.size();
    // Fast path for printable ASCII, the usual content of a table: both loops vectorise.
    bool plain = true;
    for (qsizetype i = 0; i < n; ++i)
        plain &= char16_t(src[i] - 0x20) < 0x60;
    if (plain) {
        for (qsizetype i = 0; i < n; ++i)
            out[i] = char(src[i]);
        out += n;
        return {};
    }
    char *dst = out;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = src[i];
        // The format has no quoting: a tab or line break would change the table's shape.
        if (c == u'\t' || c == u'\n' || c == u'\r')
            return {FieldProblem::LineStructure, i};
        const int byte = windows_1252_byte(c);
        if (byte < 0)
            return {FieldProblem::Unencodable, i};
        *dst++ = char(byte);
    }
    out = dst;
    return {};
}

QString describe(FieldProblem problem, QStringView text, const QString &where)
{
    if (problem.kind == FieldProblem::LineStructure)
        return where + u" holds a tab or a line break, which a table file cannot store"_s;
    const char32_t cp = code_point_at(text, problem.index);
    // Made from the code point itself: decoding it as UTF-32 would drop a U+FEFF as a byte order mark.
    const QString character = QStringView(QChar::fromUcs4(cp)).toString();
    return u"the character '%1' (U+%2) in %3 cannot be encoded in windows-1252"_s.arg(
        character, QString::number(uint(cp), 16).toUpper().rightJustified(4, u'0'), where);
}

// Bytes as they are written, growing as needed. Each thread has its own, apart from the others' in
// memory: the write position changes with every field.
class alignas(64) Output {
public:
    /** Room for about `estimate` bytes, in `room` when given: memory another output held before. */
    explicit Output(qsizetype estimate, QByteArray room = {}) : bytes_(std::move(room))
    {
        bytes_.resize(qMax<qsizetype>(4096, estimate));
        out = bytes_.data();
    }

    /** Makes sure `needed` bytes and a line end fit at `out`. */
    void room(qsizetype needed)
    {
        const qsizetype used = size();
        if (bytes_.size() - used < needed + 3) {
            bytes_.resize(qMax(bytes_.size() * 2, used + needed + 3));
            out = bytes_.data() + used;
        }
    }
    void end_line()
    {
        room(0);
        *out++ = '\r';
        *out++ = '\n';
    }
    /** The bytes written so far. */
    const char *begin() const { return bytes_.constData(); }
    qsizetype size() const { return out - bytes_.constData(); }
    /** The end of the bytes held, written or not. */
    const char *end_of_room() const { return bytes_.constData() + bytes_.size(); }
    /** Drops what was written after the first `size` bytes. */
    void rewind(qsizetype size) { out = bytes_.data() + size; }
    QByteArray take()
    {
        bytes_.truncate(size());
        return std::move(bytes_);
    }

    char *out = nullptr; // where the next byte goes

private:
    QByteArray bytes_;
};

// Whether every byte of `text` is from 0x20 to 0x7F. Eight bytes are tested at once: none has its top bit
// set, and adding 0x60 to each sets every top bit, which it does for bytes from 0x20 on.
bool is_printable_ascii(std::string_view text)
{
    constexpr quint64 kTopBits = 0x8080808080808080;
    constexpr quint64 kToTop = 0x6060606060606060;
    const char *p = text.data();
    const char *end = p + text.size();
    quint64 wrong = 0;
    for (; end - p >= 8; p += 8) {
        quint64 word;
        std::memcpy(&word, p, 8);
        wrong |= (word & kTopBits) | (~(word + kToTop) & kTopBits);
    }
    bool plain = wrong == 0;
    for (; p < end; ++p)
        plain &= static_cast<unsigned char>(*p - 0x20) < 0x60;
    return plain;
}

// How a table's text cells are written: as they stand, or as the grid shows them.
enum class TextForm { Stored, Shown };

// A cell that could not be written, and why.
struct CellFault {
    FieldProblem problem;
    QString text;
};

// Copies a short text with a few moves of fixed size rather than a library call per cell.
inline char *copy_short(char *out, const char *p, size_t n)
{
    for (; n >= 8; n -= 8, p += 8, out += 8)
        std::memcpy(out, p, 8);
    if (n >= 4) {
        std::memcpy(out, p, 4);
        std::memcpy(out + n - 4, p + n - 4, 4);
    } else if (n >= 2) {
        std::memcpy(out, p, 2);
        std::memcpy(out + n - 2, p + n - 2, 2);
    } else if (n == 1) {
        *out = *p;
    }
    return out + n;
}

// Writes one cell of `column`; the text of a cell that cannot be written, and why, otherwise.
std::optional<CellFault> put_cell(const TableColumn &column, qsizetype row, TextForm form, Output &output)
{
    if (!column.has_irregular_cells() || column.holds_own_kind(row)) {
        switch (column.kind()) {
        case ColumnKind::Int:
            output.room(24);
            output.out = std::to_chars(output.out, output.out + 24, column.whole_at(row)).ptr;
            return std::nullopt;
        case ColumnKind::UInt:
            output.room(24);
            output.out = std::to_chars(output.out, output.out + 24, column.unsigned_at(row)).ptr;
            return std::nullopt;
        case ColumnKind::Float:
            output.room(kRealChars);
            if (char *end = real_text_chars(column.real_at(row), output.out)) {
                output.out = end;
                return std::nullopt;
            }
            break; // a huge integral value: spelled out below
        case ColumnKind::Bool:
            output.room(1);
            *output.out++ = column.truth_at(row) ? '1' : '0';
            return std::nullopt;
        case ColumnKind::Text: {
            const std::string_view text = column.utf8_at(row);
            if (is_printable_ascii(text) && (form == TextForm::Stored || text_surely_shown_as_is(text))) {
                output.room(qsizetype(text.size()));
                output.out = copy_short(output.out, text.data(), text.size());
                return std::nullopt;
            }
            break;
        }
        }
    }
    const CellValue value = column.value(row);
    const QString *stored = std::get_if<QString>(&value);
    const QString text = stored && form == TextForm::Stored ? *stored : cell_text(value);
    output.room(text.size());
    if (const FieldProblem problem = put_field(text, output.out); problem.kind != FieldProblem::None)
        return CellFault{problem, text};
    return std::nullopt;
}

// The reason a cell cannot be written, as the failed save names it.
QString fault_reason(const TableData &table, qsizetype row, qsizetype column, FieldProblem problem,
                     const QString &text)
{
    const QString where = u"row %1, column \"%2\""_s.arg(row + 1).arg(table.columns().at(column));
    return describe(problem, text, where);
}

// Writes rows [first, last) into `output` a cell at a time; the reason for the first cell that cannot
// be written stops it.
std::optional<QString> encode_cells(const TableData &table, TextForm form, const ShownTexts &shown,
                                    qsizetype first, qsizetype last, Output &output)
{
    const qsizetype columns = table.column_count();
    const ShownText *next_shown = shown.from_row(first);
    for (qsizetype r = first; r < last; ++r) {
        while (next_shown != shown.end() && next_shown->row < r)
            ++next_shown; // a text for a column the table does not have
        for (qsizetype c = 0; c < columns; ++c) {
            if (c > 0) {
                output.room(1);
                *output.out++ = '\t';
            }
            if (next_shown != shown.end() && next_shown->row == r && next_shown->column == c) {
                // The grid's own text stands in for the cell's, whatever its value.
                const QString &text = *next_shown++->text;
                output.room(text.size());
                if (const FieldProblem problem = put_field(text, output.out);
                    problem.kind != FieldProblem::None)
                    return fault_reason(table, r, c, problem, text);
                continue;
            }
            if (const std::optional<CellFault> fault = put_cell(table.column_cells(c), r, form, output))
                return fault_reason(table, r, c, fault->problem, fault->text);
        }
        output.end_line();
    }
    return std::nullopt;
}

// Copies a field of `size` bytes at `from` to `out`, which has 8 bytes of room beyond it: in moves of
// 8 bytes where `limit` allows reading that far, which spares the branches of copy_short.
inline char *copy_field(char *out, const char *from, size_t size, const char *limit)
{
    if (size_t(limit - from) < size + 8) [[unlikely]]
        return copy_short(out, from, size);
    std::memcpy(out, from, 8);
    for (size_t i = 8; i < size; i += 8)
        std::memcpy(out + i, from + i, 8);
    return out + size;
}

// One column's fields over a block of rows, read in order: the field of the block's row i runs in `text`
// from `at`, where the one before it ended, to ends[i]. `text` may be read up to `text_limit`.
struct BlockFields {
    const char *text = nullptr;
    const char *text_limit = nullptr;
    const quint32 *ends = nullptr;
    quint32 at = 0;

    /** Copies the field of row i to `out`, which has 8 bytes of room beyond it, and gives its end. */
    char *copy_next(qsizetype i, char *out)
    {
        const quint32 end = ends[i];
        out = copy_field(out, text + at, end - at, text_limit);
        at = end;
        return out;
    }
};

// Where a column's fields for a block are made, unless they are the column's own texts.
struct FieldScratch {
    Output bytes{0};
    std::vector<quint32> ends;
    bool texts_plain = true; // whether the column's texts were plain in every block looked at

    BlockFields fields() const { return {bytes.begin(), bytes.end_of_room(), ends.data(), 0}; }
};

// Whether the texts a text column's buffer holds for rows [first, last) are shown as they stand. Most are
// told apart here from their first bytes, without a call per text.
Q_NEVER_INLINE bool texts_shown_as_they_stand(const TableColumn &column, qsizetype first, qsizetype last)
{
    const char *texts = column.utf8_buffer().data();
    const quint32 *ends = column.utf8_ends();
    quint32 begin = first == 0 ? 0 : ends[first - 1];
    for (qsizetype row = first; row < last; begin = ends[row++]) {
        const std::string_view text(texts + begin, ends[row] - begin);
        if (text.empty())
            continue;
        // Most texts begin with a letter, and only "inf…" and "nan…" of those read as a number; most
        // others are whole numbers in the form they are shown in.
        const auto first_byte = static_cast<unsigned char>(text[0]);
        const auto letter = static_cast<unsigned char>(first_byte | 0x20);
        const auto next = static_cast<unsigned char>(text.size() > 1 ? text[1] | 0x20 : 0);
        if (letter >= 'a' && letter <= 'z' && !(letter == 'i' && next == 'n') &&
            !(letter == 'n' && next == 'a'))
            continue;
        if (first_byte >= '1' && first_byte <= '9' &&
            std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        if (!text_surely_shown_as_is(text))
            return false;
    }
    return true;
}

// Asks for the `size` bytes at `data` to be brought into the caches.
inline void fetch_ahead(const void *data, size_t size)
{
    const char *p = static_cast<const char *>(data);
    for (size_t at = 0; at < size; at += 64)
        __builtin_prefetch(p + at);
}

// Whether the texts of rows [first, last) of a text column are plain: printable ASCII written as they
// stand in `form`. Where a save of shown texts finds a block that is not, it clears `all_plain`.
bool block_texts_plain(const TableColumn &column, qsizetype first, qsizetype last, TextForm form,
                       bool &all_plain)
{
    if (column.plain_texts().known())
        return true;
    const std::string_view buffer = column.utf8_buffer();
    const quint32 *ends = column.utf8_ends();
    const quint32 begin = first == 0 ? 0 : ends[first - 1];
    if (!is_printable_ascii(buffer.substr(begin, ends[last - 1] - begin)))
        return all_plain = false;
    if (form == TextForm::Stored) {
        all_plain = false; // plain as stored; how they are shown was not looked at
        return true;
    }
    const bool plain = texts_shown_as_they_stand(column, first, last);
    all_plain = all_plain && plain;
    return plain;
}

// The fields of `column` for rows [first, last), made by the loop for its kind; none when a cell cannot
// be written.
Q_NEVER_INLINE std::optional<BlockFields> encode_column_block(const TableColumn &column, qsizetype first,
                                                              qsizetype last, TextForm form,
                                                              FieldScratch &scratch)
{
    const qsizetype count = last - first;
    Output &bytes = scratch.bytes;
    quint32 *ends = scratch.ends.data();
    bytes.rewind(0);
    // Each loop writes through a local position, with room for the whole block made first.
    const auto by_cell = [&](qsizetype room_per_cell, auto &&put) {
        bytes.room(count * room_per_cell);
        char *out = bytes.out;
        const char *base = bytes.begin();
        for (qsizetype i = 0; i < count; ++i) {
            out = put(first + i, out);
            ends[i] = quint32(out - base);
        }
        bytes.out = out;
        return scratch.fields();
    };
    // Texts are looked at even where some cells are not, so that a save can tell a column its texts
    // are all plain.
    const bool plain_texts = column.kind() == ColumnKind::Text &&
                             block_texts_plain(column, first, last, form, scratch.texts_plain);
    if (!column.has_irregular_cells_in(first, last)) {
        switch (column.kind()) {
        case ColumnKind::Int:
            return by_cell(20, [&column](qsizetype row, char *out) {
                return std::to_chars(out, out + 20, column.whole_at(row)).ptr;
            });
        case ColumnKind::UInt:
            return by_cell(20, [&column](qsizetype row, char *out) {
                return std::to_chars(out, out + 20, column.unsigned_at(row)).ptr;
            });
        case ColumnKind::Bool:
            return by_cell(1, [&column](qsizetype row, char *out) {
                *out = column.truth_at(row) ? '1' : '0';
                return out + 1;
            });
        case ColumnKind::Float: {
            bool spelled_out = true;
            const BlockFields fields = by_cell(kRealChars, [&column, &spelled_out](qsizetype row, char *out) {
                char *end = real_text_chars(column.real_at(row), out);
                spelled_out &= end != nullptr;
                return end ? end : out;
            });
            if (spelled_out)
                return fields;
            break; // a huge integral value somewhere: the block again, a cell at a time
        }
        case ColumnKind::Text:
            if (plain_texts) {
                // Texts that stand as they are need no copy: the fields are the column's own.
                const std::string_view buffer = column.utf8_buffer();
                const quint32 *column_ends = column.utf8_ends();
                const quint32 begin = first == 0 ? 0 : column_ends[first - 1];
                // Putting the lines together reads the fields of all columns at once, more streams
                // than the processor follows: their memory is asked for ahead, a stream at a time.
                fetch_ahead(buffer.data() + begin, column_ends[last - 1] - begin);
                fetch_ahead(column_ends + first, size_t(count) * sizeof(quint32));
                return BlockFields{buffer.data(), buffer.data() + buffer.size(), column_ends + first, begin};
            }
            break;
        }
    }
    bytes.rewind(0);
    for (qsizetype i = 0; i < count; ++i) {
        if (put_cell(column, first + i, form, bytes))
            return std::nullopt;
        ends[i] = quint32(bytes.size());
    }
    return scratch.fields();
}

// Puts the lines of rows [first, last) together from the columns' fields, with the grid's own texts in
// place of theirs; false when one of those cannot be written.
Q_NEVER_INLINE bool join_block(std::vector<BlockFields> &fields, qsizetype first, qsizetype last,
                               const ShownText *&next_shown, const ShownText *shown_end, Output &output)
{
    const qsizetype rows = last - first;
    qsizetype needed = rows * qsizetype(fields.size() + 2) + 8;
    for (const BlockFields &column : fields)
        needed += column.ends[rows - 1] - column.at;
    for (const ShownText *shown = next_shown; shown != shown_end && shown->row < last; ++shown)
        needed += shown->text->size();
    output.room(needed);

    char *out = output.out;
    for (qsizetype i = 0; i < rows; ++i) {
        const qsizetype row = first + i;
        while (next_shown != shown_end && next_shown->row < row)
            ++next_shown; // a text for a column the table does not have
        if (next_shown == shown_end || next_shown->row != row) {
            for (BlockFields &column : fields) {
                out = column.copy_next(i, out);
                *out++ = '\t';
            }
        } else {
            for (size_t c = 0; c < fields.size(); ++c) {
                if (next_shown != shown_end && next_shown->row == row && next_shown->column == qsizetype(c)) {
                    // The grid's own text stands in for the cell's, whatever its value.
                    fields[c].at = fields[c].ends[i];
                    if (put_field(*next_shown++->text, out).kind != FieldProblem::None) {
                        output.out = out;
                        return false;
                    }
                } else {
                    out = fields[c].copy_next(i, out);
                }
                *out++ = '\t';
            }
        }
        out[-1] = '\r';
        *out++ = '\n';
    }
    output.out = out;
    return true;
}

// Tables of more columns than this are encoded a cell at a time: each column's room for its fields of a
// block would take many times the memory of the table's few rows.
constexpr qsizetype kBlockColumnsAtMost = 2048;

// Encodes rows of a table a block at a time, keeping the room it makes each column's fields in from one
// block to the next. One per thread.
class BlockEncoder {
public:
    BlockEncoder(const TableData &table, TextForm form, const ShownTexts &shown)
        : table_(table), form_(form), shown_(shown),
          by_block_(table.column_count() > 0 && table.column_count() <= kBlockColumnsAtMost),
          // Blocks of about 32,000 cells keep every column's fields of a block in the processor's caches.
          block_rows_(std::clamp<qsizetype>(32768 / std::max<qsizetype>(1, table.column_count()), 16, 1024)),
          scratch_(by_block_ ? size_t(table.column_count()) : 0), fields_(scratch_.size())
    {
        for (FieldScratch &column : scratch_)
            column.ends.resize(size_t(block_rows_));
    }

    /** Writes rows [first, last) into `output`; the reason for the first cell that cannot be written stops
     * it. */
    std::optional<QString> encode_rows(qsizetype first, qsizetype last, Output &output)
    {
        const qsizetype columns = table_.column_count();
        if (!by_block_)
            return encode_cells(table_, form_, shown_, first, last, output);
        const ShownText *next_shown = shown_.from_row(first);
        for (qsizetype block = first; block < last; block += block_rows_) {
            const qsizetype block_last = std::min(last, block + block_rows_);
            const qsizetype block_start = output.size();
            const ShownText *block_shown = next_shown;
            bool written = true;
            for (qsizetype c = 0; written && c < columns; ++c) {
                const std::optional<BlockFields> fields = encode_column_block(
                    table_.column_cells(c), block, block_last, form_, scratch_[size_t(c)]);
                written = fields.has_value();
                if (written)
                    fields_[size_t(c)] = *fields;
            }
            written = written && join_block(fields_, block, block_last, next_shown, shown_.end(), output);
            if (!written) {
                // Some cell cannot be written, unless the grid shows a text of its own there: the block
                // again, a cell at a time, finds which. Texts it did not look at may not be plain.
                for (FieldScratch &column : scratch_)
                    column.texts_plain = false;
                output.rewind(block_start);
                if (std::optional<QString> failure =
                        encode_cells(table_, form_, shown_, block, block_last, output))
                    return failure;
                next_shown = block_shown;
                while (next_shown != shown_.end() && next_shown->row < block_last)
                    ++next_shown;
            }
        }
        return std::nullopt;
    }

    /** Whether the texts of `column` were plain in every block encoded. */
    bool texts_plain(qsizetype column) const { return by_block_ && scratch_[size_t(column)].texts_plain; }

private:
    const TableData &table_;
    TextForm form_;
    const ShownTexts &shown_;
    bool by_block_;
    qsizetype block_rows_;
    std::vector<FieldScratch> scratch_;
    std::vector<BlockFields> fields_;
};

// The line of column names, or the reason one cannot be written.
std::optional<QString> encode_header(const QStringList &names, Output &output)
{
    for (qsizetype c = 0; c < names.size(); ++c) {
        const QString &name = names.at(c);
        output.room(name.size() + 1);
        if (c > 0)
            *output.out++ = '\t';
        if (const FieldProblem problem = put_field(name, output.out); problem.kind != FieldProblem::None)
            return describe(problem, name, u"the column name \"%1\""_s.arg(name));
    }
    output.end_line();
    return std::nullopt;
}

// A part of the file's lines, made on some thread and waiting to be handed on.
struct MadePart {
    bool done = false;
    std::optional<QByteArray> bytes;
    std::optional<QString> failure;
    std::exception_ptr error; // what the making threw
};

// Tells each text column whose texts the encoders of all the table's rows found plain, so that later
// saves need not look at them again.
void remember_plain_texts(const TableData &table, const std::vector<const BlockEncoder *> &encoders)
{
    for (qsizetype c = 0; c < table.column_count(); ++c) {
        const TableColumn &column = table.column_cells(c);
        if (column.kind() == ColumnKind::Text &&
            std::all_of(encoders.begin(), encoders.end(),
                        [c](const BlockEncoder *encoder) { return encoder->texts_plain(c); }))
            column.plain_texts().remember();
    }
}

std::mutex &parts_watcher_mutex()
{
    static std::mutex mutex;
    return mutex;
}

EncodedPartsWatcher &parts_watcher()
{
    static EncodedPartsWatcher watcher;
    return watcher;
}

// Encodes the table in parts of whole rows, several at once on threads of their own, and hands each to
// `sink` in order once it and those before it are made, so that a sink writing a file writes while the
// rest is encoded. Parts are made only so far ahead of the sink, so that a sink slower than the encoding
// (a slow disk) keeps a few parts in memory rather than the whole file. Stops at the first failure, of a
// cell or of the sink, and gives its reason.
std::optional<QString> encode_in_parts(const TableData &table, TextForm form, const ShownTexts &shown,
                                       const ByteSink &sink)
{
    const qsizetype columns = table.column_count();
    const qsizetype rows = table.row_count();
    {
        Output header(0);
        if (std::optional<QString> failure = encode_header(table.columns(), header))
            return failure;
        if (std::optional<QString> failure = sink(QByteArrayView(header.begin(), header.size())))
            return failure;
    }
    // Parts small enough that the first is soon handed on and the last soon written after the others,
    // and a smaller table still in a few, so that its encoding is shared too.
    const qsizetype cells_per_part = std::clamp(rows * columns / 4, qsizetype(1) << 16, qsizetype(1) << 19);
    const qsizetype part_rows = std::max<qsizetype>(1, cells_per_part / std::max<qsizetype>(1, columns));
    const size_t part_count = size_t((rows + part_rows - 1) / part_rows);
    // Each part is made in memory a part handed on left behind, when there is one: fresh memory
    // costs the system a fault per page.
    const auto make_part = [&](BlockEncoder &encoder, size_t part, QByteArray room) {
        MadePart made;
        const qsizetype first = qsizetype(part) * part_rows;
        const qsizetype last = std::min(rows, first + part_rows);
        Output output((last - first) * columns * 8, std::move(room));
        made.failure = encoder.encode_rows(first, last, output);
        if (!made.failure)
            made.bytes = output.take();
        made.done = true;
        return made;
    };
    const EncodedPartsWatcher watcher = [] {
        const std::lock_guard lock(parts_watcher_mutex());
        return parts_watcher();
    }();
    const auto note_held = [&watcher](size_t held, size_t most) {
        if (watcher)
            watcher(held, most);
    };
    // The parts one after another on this thread.
    const auto in_turn = [&]() -> std::optional<QString> {
        BlockEncoder encoder(table, form, shown);
        QByteArray room;
        for (size_t part = 0; part < part_count; ++part) {
            note_held(1, 1);
            MadePart made = make_part(encoder, part, std::move(room));
            if (made.failure)
                return made.failure;
            if (std::optional<QString> failure = sink(*made.bytes))
                return failure;
            room = std::move(*made.bytes);
            note_held(0, 1);
        }
        remember_plain_texts(table, {&encoder});
        return std::nullopt;
    };
    const size_t thread_count =
        std::min(part_count, parallel_part_count(size_t(rows * columns), size_t(1) << 18));
    if (thread_count <= 1)
        return in_turn();

    // A part is made only once the sink has taken all but this many of those before it: enough for every
    // thread to make one while the sink takes another, and one more ready.
    const size_t most_held = std::min(part_count, 2 * thread_count);
    std::vector<MadePart> parts(part_count);
    std::vector<QByteArray> spare_room;
    std::mutex mutex; // guards `parts`, `spare_room`, `taken`, `held` and the setting of `stop`
    std::condition_variable part_made;
    std::condition_variable part_taken;
    size_t taken = 0; // the parts the sink has taken
    size_t held = 0;  // the parts being made, made, or being taken by the sink
    std::atomic<size_t> next_part{0};
    std::atomic<bool> stop{false};
    std::vector<std::optional<BlockEncoder>> encoders(thread_count); // one for each thread
    const auto work = [&](size_t thread) {
        std::optional<BlockEncoder> &encoder = encoders[thread];
        for (size_t part; !stop && (part = next_part++) < part_count;) {
            MadePart made;
            try {
                QByteArray room;
                {
                    std::unique_lock lock(mutex);
                    part_taken.wait(lock, [&] { return stop || part < taken + most_held; });
                    if (stop)
                        break;
                    note_held(++held, most_held);
                    if (!spare_room.empty()) {
                        room = std::move(spare_room.back());
                        spare_room.pop_back();
                    }
                }
                if (!encoder)
                    encoder.emplace(table, form, shown);
                made = make_part(*encoder, part, std::move(room));
            } catch (...) {
                made.error = std::current_exception();
                made.done = true;
            }
            {
                const std::lock_guard lock(mutex);
                parts[part] = std::move(made);
            }
            part_made.notify_all();
        }
    };
    std::vector<std::future<void>> threads;
    for (size_t i = 0; i < thread_count; ++i) {
        try {
            threads.push_back(std::async(std::launch::async, work, i));
        } catch (const std::system_error &) {
            break; // no more threads to be had
        }
    }
    if (threads.empty())
        return in_turn();

    std::optional<QString> failure;
    std::exception_ptr error;
    try {
        for (size_t part = 0; part < part_count && !failure; ++part) {
            MadePart made;
            {
                std::unique_lock lock(mutex);
                part_made.wait(lock, [&] { return parts[part].done; });
                made = std::move(parts[part]);
            }
            if (made.error)
                std::rethrow_exception(made.error);
            failure = made.failure ? made.failure : sink(*made.bytes);
            {
                const std::lock_guard lock(mutex);
                if (made.bytes)
                    spare_room.push_back(std::move(*made.bytes));
                ++taken;
                note_held(--held, most_held);
            }
            part_taken.notify_all();
        }
    } catch (...) {
        error = std::current_exception();
    }
    {
        const std::lock_guard lock(mutex);
        stop = true;
    }
    part_taken.notify_all();
    for (std::future<void> &thread : threads)
        thread.wait();
    if (error)
        std::rethrow_exception(error);
    if (!failure) {
        std::vector<const BlockEncoder *> used;
        for (const std::optional<BlockEncoder> &encoder : encoders) {
            if (encoder)
                used.push_back(&*encoder);
        }
        remember_plain_texts(table, used);
    }
    return failure;
}

EncodeResult encode(const TableData &table, TextForm form, const ShownTexts &shown)
{
    QByteArray bytes;
    bytes.reserve((table.row_count() + 1) * table.column_count() * 8);
    if (std::optional<QString> failure = encode_in_parts(table, form, shown, [&bytes](QByteArrayView part) {
            bytes.append(part);
            return std::optional<QString>();
        }))
        return {std::nullopt, *failure};
    return {std::move(bytes), {}};
}

} // namespace

EncodeResult encode_table(const TableData &table)
{
    return encode(table, TextForm::Stored, {});
}

std::optional<QString> encode_table_to(const TableData &table, const ByteSink &sink)
{
    return encode_in_parts(table, TextForm::Stored, {}, sink);
}

ShownTexts::ShownTexts(std::vector<ShownText> texts) : texts_(std::move(texts))
{
    std::sort(texts_.begin(), texts_.end(), [](const ShownText &a, const ShownText &b) {
        return std::pair(a.row, a.column) < std::pair(b.row, b.column);
    });
}

const QString *ShownTexts::find(qsizetype row, qsizetype column) const
{
    if (texts_.empty())
        return nullptr;
    const auto found =
        std::lower_bound(texts_.begin(), texts_.end(), std::pair(row, column),
                         [](const ShownText &text, const std::pair<qsizetype, qsizetype> &cell) {
                             return std::pair(text.row, text.column) < cell;
                         });
    return found != texts_.end() && found->row == row && found->column == column ? found->text : nullptr;
}

const ShownText *ShownTexts::from_row(qsizetype row) const
{
    const auto first = std::partition_point(texts_.begin(), texts_.end(),
                                            [row](const ShownText &text) { return text.row < row; });
    return texts_.data() + (first - texts_.begin());
}

EncodeResult encode_shown_table(const TableData &table, const ShownTexts &shown)
{
    return encode(table, TextForm::Shown, shown);
}

std::optional<QString> encode_shown_table_to(const TableData &table, const ShownTexts &shown,
                                             const ByteSink &sink)
{
    return encode_in_parts(table, TextForm::Shown, shown, sink);
}

EncodedPartsWatcher watch_encoded_parts(EncodedPartsWatcher watcher)
{
    const std::lock_guard lock(parts_watcher_mutex());
    return std::exchange(parts_watcher(), std::move(watcher));
}
