#pragma once

// Walking a column's cells by the texts a grid shows for them, without making a text for each: most
// cells' shown texts follow from the stored bytes, and only the others are made. Used by the search and
// problems check over whole tables.

#include "file_parser.h"
#include "table_data.h"

#include <QString>

#include <string_view>
#include <vector>

/** A cell's shown text: `utf8` when it follows from the stored bytes, else `text`. */
struct ShownCell {
    std::string_view utf8;
    const QString *text = nullptr;

    bool empty() const { return text ? text->isEmpty() : utf8.empty(); }
};

/** The texts `shown` gives for each column of `table`, in row order; those outside the table left out. */
inline std::vector<std::vector<ShownText>> shown_texts_by_column(const TableData &table,
                                                                 const ShownTexts &shown)
{
    std::vector<std::vector<ShownText>> columns(size_t(table.column_count()));
    for (const ShownText *text = shown.from_row(0); text != shown.end(); ++text) {
        if (text->row < table.row_count() && text->column >= 0 && text->column < table.column_count())
            columns[size_t(text->column)].push_back(*text);
    }
    return columns;
}

/**
 * Calls `visit(row, cell)` for the rows [first, last) of `column`, each with the text a grid shows for
 * it: the text `overrides` (that column's shown texts, in row order) gives, or the cell text.
 */
template <typename Visit>
void for_each_shown_cell(const TableColumn &column, qsizetype first, qsizetype last,
                         const std::vector<ShownText> &overrides, const Visit &visit)
{
    auto next_override = overrides.begin();
    while (next_override != overrides.end() && next_override->row < first)
        ++next_override;
    char buffer[kRealChars];
    for (qsizetype row = first; row < last; ++row) {
        if (next_override != overrides.end() && next_override->row == row) {
            visit(row, ShownCell{{}, next_override++->text});
            continue;
        }
        if (const std::optional<std::string_view> text = quick_cell_text(column, row, buffer)) {
            visit(row, ShownCell{*text, nullptr});
            continue;
        }
        const QString text = cell_text(column.value(row));
        visit(row, ShownCell{{}, &text});
    }
}

/** Whether every byte of `utf8` is printable ASCII or DEL, so that the text needs no closer look. */
inline bool plain_ascii(std::string_view utf8)
{
    bool plain = true;
    for (const char c : utf8)
        plain &= static_cast<unsigned char>(c - 0x20) < 0x60;
    return plain;
}
