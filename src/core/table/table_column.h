#pragma once

#include "cell_value.h"

#include <QStringView>

#include <atomic>
#include <bit>
#include <limits>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

/**
 * The most bytes of text (UTF-8) one column holds: where each cell's text ends is kept in 32 bits.
 * A change that would take a column beyond it is refused with ColumnTextTooLong.
 */
inline constexpr size_t kColumnTextLimit = std::numeric_limits<quint32>::max();

/**
 * Lowers the limit on a column's text below kColumnTextLimit (which it never exceeds), so that tests can
 * reach it without gigabytes of text; gives the previous limit.
 */
size_t set_column_text_limit(size_t bytes);

/** A change refused because a column's text would grow beyond its limit; the column is as it was. */
class ColumnTextTooLong : public std::length_error {
public:
    ColumnTextTooLong() : std::length_error("a column's text cannot exceed 4 GiB") {}
};

/**
 * Texts to be written into cells of one column, gathered as UTF-8 before they are written, so that a bulk
 * write reads each text once, while it is at hand.
 */
class TextWrites {
public:
    /** Adds the text of the cell at `row`; the empty text makes the cell hold no value. */
    void add(qsizetype row, QStringView text);
    qsizetype size() const { return qsizetype(rows_.size()); }
    bool empty() const { return rows_.empty(); }
    qsizetype row(qsizetype i) const { return rows_[size_t(i)]; }
    std::string_view utf8(qsizetype i) const
    {
        const size_t begin = i == 0 ? 0 : ends_[size_t(i) - 1];
        return std::string_view(bytes_).substr(begin, ends_[size_t(i)] - begin);
    }
    /** The bytes of all the texts in UTF-8. */
    size_t utf8_size() const { return bytes_.size(); }
    /** Puts the texts in the order of their rows, which are distinct. */
    void sort_by_row();
    void clear();

private:
    std::vector<qsizetype> rows_;
    std::vector<size_t> ends_; // where each text ends in bytes_
    std::string bytes_;
};

/**
 * Something a reader found out about a column and the column keeps, though the reader could only read
 * it, until the column changes in a way that may make it false. Copied with the column.
 */
class RememberedFact {
public:
    RememberedFact() = default;
    RememberedFact(const RememberedFact &other) noexcept : known_(other.known()) {}
    RememberedFact &operator=(const RememberedFact &other) noexcept
    {
        known_.store(other.known(), std::memory_order_relaxed);
        return *this;
    }

    bool known() const { return known_.load(std::memory_order_relaxed); }
    void remember() const { known_.store(true, std::memory_order_relaxed); }
    void forget() { known_.store(false, std::memory_order_relaxed); }

private:
    mutable std::atomic<bool> known_{false};
};

/**
 * The cells of one column, stored by the column's kind: whole and real numbers as 8-byte words, truth
 * values as bytes, texts as one UTF-8 buffer with an end offset per cell. A cell whose value is of
 * another kind than the column's (a text typed into a number column, a number written into a text
 * column) is kept in a side table, and the cells without a value in a bitmap that exists only while
 * one does, so every cell keeps its exact kind. A text written into a text column goes to the side
 * table too, until enough of them gather to be folded into the buffer.
 *
 * A text column's texts, those in its buffer and those in its side table together, stay within the
 * column text limit: appending, writing a cell and writing many cells refuse a change beyond it with
 * ColumnTextTooLong before anything changes. An append that throws anything, memory running out
 * included, leaves the column exactly as it was.
 */
class TableColumn {
public:
    /** An empty column storing cells of `kind`. */
    explicit TableColumn(ColumnKind kind = ColumnKind::Text) : kind_(kind) {}
    /** A column storing cells of `kind` (text by default) of `rows` cells without a value. */
    static TableColumn of_missing(qsizetype rows, ColumnKind kind = ColumnKind::Text);

    ColumnKind kind() const { return kind_; }
    qsizetype size() const { return size_; }

    CellValue value(qsizetype row) const;
    void set(qsizetype row, CellValue value);
    /**
     * Writes each text into its cell as a text, an empty one as no value; `cells` are in the order of
     * their rows. Many texts written into a text column are written in one pass over its buffer.
     */
    void set_texts(const TextWrites &cells);
    /** Whether set_texts(cells) writes them in one pass over the whole buffer (see with_texts). */
    bool rebuilds_for(const TextWrites &cells) const;
    /**
     * A text column as set_texts(cells) makes of this one in one pass, when rebuilds_for(cells), built
     * beside it: this column stays as it is, also when the texts go beyond the limit (ColumnTextTooLong).
     */
    TableColumn with_texts(const TextWrites &cells) const;

    /** Makes room for `rows` cells in all and, in a text column, `text_bytes` bytes of text. */
    void reserve(qsizetype rows, qsizetype text_bytes = 0);
    /** Appends a cell of any value. */
    void append(const CellValue &value);
    /** Appends a cell of the column's own kind; the caller makes sure of the kind. */
    void append_whole(qint64 value) { append_word(quint64(value)); }
    void append_unsigned(quint64 value) { append_word(value); }
    void append_real(double value) { append_word(std::bit_cast<quint64>(value)); }
    void append_truth(bool value);
    void append_utf8(std::string_view text);
    void append_text(QStringView text);

    // Reading without making a value, for loops over whole columns.
    /** Whether any cell holds no value, or a value of another kind than the column's. */
    bool has_irregular_cells() const { return !missing_.empty() || !others_.empty(); }
    /** Whether any of the cells of rows [first, last) holds no value, or a value of another kind. */
    bool has_irregular_cells_in(qsizetype first, qsizetype last) const;
    /** Whether the cell holds a value of the column's kind, read by the accessors below. */
    bool holds_own_kind(qsizetype row) const { return !is_missing(row) && !others_.contains(row); }
    bool is_missing(qsizetype row) const
    {
        return !missing_.empty() && (missing_[size_t(row) / 64] >> (size_t(row) % 64) & 1);
    }
    qint64 whole_at(qsizetype row) const { return qint64(words_[size_t(row)]); }
    quint64 unsigned_at(qsizetype row) const { return words_[size_t(row)]; }
    double real_at(qsizetype row) const { return std::bit_cast<double>(words_[size_t(row)]); }
    bool truth_at(qsizetype row) const { return bytes_[size_t(row)] != 0; }
    std::string_view utf8_at(qsizetype row) const
    {
        const quint32 begin = row == 0 ? 0 : ends_[size_t(row) - 1];
        return std::string_view(bytes_).substr(begin, ends_[size_t(row)] - begin);
    }
    /** A text column's texts, every cell's end to end in row order, as utf8_at reads them. */
    std::string_view utf8_buffer() const { return bytes_; }
    /** Where each cell's text ends in utf8_buffer(): row r's runs from ends[r - 1] (0 for row 0) to ends[r].
     */
    const quint32 *utf8_ends() const { return ends_.data(); }
    /**
     * Whether every text in a text column's buffer is known to be plain: printable ASCII that reads as
     * no number, or as a whole number in its own shown form, so that it is written as it stands. Saving
     * finds it out, and the column keeps it until a text is written into the buffer.
     */
    const RememberedFact &plain_texts() const { return plain_texts_; }
    /** Appends the cells of `tail`, a column of the same kind, leaving it empty. */
    void append_column(TableColumn &&tail);
    /** Inserts `count` cells without a value before `row` (size() appends). */
    void insert_rows(qsizetype row, qsizetype count);
    /** Removes the `count` cells from `row` on. */
    void remove_rows(qsizetype row, qsizetype count);

    /** The bytes the column takes in memory, roughly: its buffers and side table. */
    qsizetype memory_bytes() const;

    /** Equal when every cell holds an equal value. */
    friend bool operator==(const TableColumn &a, const TableColumn &b);

private:
    /** What an append may change, taken before it, so that a failed append can be undone. */
    struct AppendMark {
        qsizetype size;
        size_t words;
        size_t bytes;
        size_t ends;
        size_t missing_words;
        size_t side_text_bytes;
        bool plain_texts;
    };
    AppendMark mark() const
    {
        return {size_,           words_.size(),    bytes_.size(),       ends_.size(),
                missing_.size(), side_text_bytes_, plain_texts_.known()};
    }
    /** Puts the column back as it was when `mark` was taken, before the cells appended since. */
    void roll_back(const AppendMark &mark) noexcept;
    /** Runs `append`, which appends cells; when it throws, the column is put back as it was. */
    template <typename Append> void append_or_roll_back(const Append &append)
    {
        const AppendMark before = mark();
        try {
            append();
        } catch (...) {
            roll_back(before);
            throw;
        }
    }
    /** Throws ColumnTextTooLong unless `more` bytes of text fit in the column beside those it holds. */
    void check_text_room(size_t more) const;

    void append_word(quint64 word)
    {
        append_or_roll_back([&] {
            words_.push_back(word);
            grow();
        });
    }
    /** Counts an appended cell, giving the bitmap, when there is one, a bit for it. */
    void grow()
    {
        ++size_;
        if (!missing_.empty() && missing_.size() * 64 < size_t(size_))
            missing_.push_back(0);
    }
    void append_value(const CellValue &value);
    void append_cells_of(const TableColumn &tail);
    void set_missing_bit(qsizetype row, bool missing);
    /** Moves the side table's cells from `first` on by `by` rows; by < 0 drops the `-by` rows before. */
    void move_other_cells(qsizetype first, qsizetype by);
    /** Writes the side table's texts into the buffer once enough gathered there. */
    void fold_texts_if_many();
    void fold_texts() { rebuild_texts({}); }
    /** Rebuilds a text column's buffer with `cells` written and the side table's texts folded in. */
    void rebuild_texts(const TextWrites &cells);

    ColumnKind kind_;
    qsizetype size_ = 0;
    std::vector<quint64> words_;   // Int, UInt, Float: one word per cell
    std::string bytes_;            // Bool: one byte per cell; Text: the cells' UTF-8 texts end to end
    std::vector<quint32> ends_;    // Text: where each cell's text ends in bytes_
    std::vector<quint64> missing_; // one bit per cell, set for no value; empty when none is
    std::map<qsizetype, CellValue> others_; // cells of another kind, and texts written into a text column
    // Text: at least the UTF-8 bytes of the texts in others_, counting every text written there since the
    // buffer last took them in. With bytes_ it bounds the buffer's size once it takes them in.
    size_t side_text_bytes_ = 0;
    RememberedFact plain_texts_; // about the texts in bytes_
};
