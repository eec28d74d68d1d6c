#pragma once

// What the status bar says about the current cell and the selected cells.

#include <QString>
#include <QStringView>

/** "C12 · MonLvl": the cell's column letters and 1-based row, then its column's name. */
QString current_cell_label(int row, int column, const QString &column_name);

/** Counts selected cells and adds up those whose text reads as a number. */
class SelectionSummary {
public:
    /** Counts one selected cell showing `text`. */
    void add(QStringView text);
    /** Counts `count` cells without reading them (their numbers are not added). */
    void add_unread(qsizetype count)
    {
        count_ += count;
        unread_ += count;
    }

    qsizetype count() const { return count_; }
    qsizetype numbers() const { return numbers_; }

    /**
     * "Count: 5 · Sum: 12.3 · Average: 2.46"; the sum and average are over the cells that read as numbers
     * and are left out when none does, or when some cells were counted without being read. An exact sum
     * shows all its decimals; the average shows at most 15 significant digits.
     */
    QString text() const;

private:
    /** The integer an exact sum is kept as, scaled by a power of ten. */
    using Scaled = __int128;

    /** Adds ±digits × 10^exponent to the exact sum; false, changing nothing, if it cannot stay exact. */
    bool add_exact(Scaled digits, int exponent, bool negative);
    /** Turns the sum into a real number, from then on adding `value` and every further number as reals. */
    void leave_exact(double value);

    qsizetype count_ = 0;
    qsizetype unread_ = 0;
    qsizetype numbers_ = 0;
    // The numbers' decimal texts add up exactly, as `scaled_sum_` / 10^scale_, while each has at most 18
    // decimals and the sum's whole part fits in 64 bits. Any other number (one with more decimals, an
    // infinity, not-a-number) or a larger sum moves the sum to `real_sum_` for good.
    bool exact_ = true;
    Scaled scaled_sum_ = 0;
    int scale_ = 0;
    double real_sum_ = 0;
};
