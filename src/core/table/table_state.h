#pragma once

// The column width record of a grid's view state: all widths ("raw"), or ranges of equal widths
// ("compact") when a few widths repeat over many columns.

#include <nlohmann/json.hpp>

#include <QList>

#include <utility>
#include <vector>

/**
 * The record of `widths` (one per column, by position). With more than three columns whose distinct
 * widths number at most a third of the columns, the compact form; otherwise the raw form.
 */
nlohmann::ordered_json column_width_record(const QList<int> &widths);

/**
 * The (column, width) pairs a record asks for, limited to columns below `column_count`. Accepts both
 * forms and a plain list of widths; prints "Error restoring column width range: …" or
 * "Error restoring column width: …" for entries it cannot read and goes on with the next.
 */
std::vector<std::pair<int, int>> column_widths_from_record(const nlohmann::ordered_json &record,
                                                           int column_count);
