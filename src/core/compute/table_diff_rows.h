#pragma once

// Comparing two tables read row by row (RowTexts), as compare_differences compares TableData: for
// tables of few rows and very many columns.

#include "row_texts.h"
#include "table_diff.h"

/**
 * Compares the texts of two files read with read_txt_file_rows exactly as compare_differences compares
 * the same files read with ReadCells::FileTexts, handing on the same differences in the same order.
 */
std::optional<QString> compare_differences(const RowTexts &old_texts, const RowTexts &new_texts,
                                           const std::optional<QString> &key_column,
                                           const DifferenceVisitor &visit);
