#pragma once

// A table file's texts kept row by row, as the file holds them: for comparing tables of few rows and
// very many columns, which a TableData keeps at a cost of hundreds of bytes per column.

#include "file_parser.h"

#include <QString>

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

/**
 * The column names and every field's text of a table file, each as UTF-8, in one buffer: what a read
 * with ReadCells::FileTexts gives, at a few bytes per field beyond the texts. A row shorter than the
 * header has empty texts in the columns it lacks.
 */
class RowTexts {
public:
    qsizetype row_count() const { return qsizetype(rows_.size()); }
    qsizetype column_count() const { return names_.fields; }
    /** The column's name as the reader gives it (repeated names made unique, empty ones named). */
    std::string_view column_name(qsizetype column) const { return field(names_, column); }
    std::string_view text(qsizetype row, qsizetype column) const { return field(rows_[size_t(row)], column); }

    /** Starts the next row; the fields added before the first are the column names. */
    void start_row() { rows_.push_back({qsizetype(bytes_.size()), qsizetype(ends_.size()), 0}); }
    /** Appends a field to the row started last: its text in UTF-8 is what `append` appends to a string. */
    template <typename Append> void add_field(const Append &append)
    {
        Line &line = rows_.empty() ? names_ : rows_.back();
        append(bytes_);
        const size_t end = bytes_.size() - size_t(line.start);
        if (end > 0xFFFFFFFFu)
            throw std::length_error("a line's text cannot exceed 4 GiB");
        ends_.push_back(quint32(end));
        ++line.fields;
    }

private:
    struct Line {
        qsizetype start = 0;     // where its texts start in bytes_
        qsizetype first_end = 0; // where its fields' ends start in ends_
        qsizetype fields = 0;
    };
    std::string_view field(const Line &line, qsizetype column) const
    {
        if (column >= line.fields)
            return {};
        const size_t at = size_t(line.first_end + column);
        const quint32 begin = column == 0 ? 0 : ends_[at - 1];
        return std::string_view(bytes_).substr(size_t(line.start) + begin, ends_[at] - begin);
    }

    std::string bytes_;
    std::vector<quint32> ends_; // each field's end, from the start of its line's texts
    Line names_;
    std::vector<Line> rows_;
};

/**
 * Reads a table file as read_txt_file with ReadCells::FileTexts does, with the same printed lines and
 * failures, keeping its texts row by row.
 */
std::optional<RowTexts> read_txt_file_rows(const QString &file_path, QString *failure = nullptr);
