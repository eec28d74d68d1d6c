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
     * "Count: 5 · Sum: 12 · Average: 2.4"; the sum and average are over the cells that read as numbers
     * and are left out when none does, or when some cells were counted without being read.
     */
    QString text() const;

private:
    qsizetype count_ = 0;
    qsizetype unread_ = 0;
    qsizetype numbers_ = 0;
    // Whole numbers add up exactly while they fit; any other number, or an overflow, moves to `real_sum_`.
    bool exact_ = true;
    qint64 whole_sum_ = 0;
    double real_sum_ = 0;
};
