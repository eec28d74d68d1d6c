/*
 * Turns column widths into a JSON record and reads such a record back into (column, width) pairs.
 * Writing groups column positions by width first, because the number of groups decides which form
 * is used. Reading tells the forms apart by their shape and sends each number through one checked
 * conversion that throws. Each entry is caught on its own, so a bad one costs only itself.
 */
#include "table_state.h"

#include "console.h"
#include "settings_values.h"

#include <QString>

using namespace Qt::StringLiterals;
using nlohmann::ordered_json;

namespace {

// A member read as a whole number, `fallback` when it is missing; throws when it is not a number.
int whole_member(const ordered_json &object, const char *name, int fallback)
{
    if (!object.contains(name))
        return fallback;
    const std::optional<long long> number = setting_as_whole_number(object.at(name));
    // The range is checked while the number is still a long long, since the cast to int below
    // could change a larger value.
    if (!number || *number < std::numeric_limits<int>::min() || *number > std::numeric_limits<int>::max())
        throw std::invalid_argument(std::string(name) + " is not a whole number: " + object.at(name).dump());
    return int(*number);
}

// Wraps the bare value in a one-member object to share the checks and message of whole_member; the
// member is always there, so the fallback 0 is never used.
int whole_value(const ordered_json &value)
{
    return whole_member(ordered_json{{"value", value}}, "value", 0);
}

QString what(const std::exception &e)
{
    return QString::fromUtf8(e.what());
}

} // namespace

ordered_json column_width_record(const QList<int> &widths)
{
    const qsizetype columns = widths.size();
    // Groups of positions by width, in the order each width first occurs from the left.
    QList<int> group_widths;
    // Runs parallel to group_widths: groups[g] holds the positions, in ascending order, whose
    // width is group_widths[g].
    QList<QList<int>> groups;
    for (int position = 0; position < columns; ++position) {
        const qsizetype group = group_widths.indexOf(widths[position]);
        if (group < 0) {
            group_widths.append(widths[position]);
            groups.append(QList<int>{position});
        } else {
            groups[group].append(position);
        }
    }

    // Integer division: 9 columns allow up to 3 distinct widths, while 4 columns allow just 1.
    if (columns > 3 && groups.size() <= columns / 3) {
        ordered_json ranges = ordered_json::array();
        for (qsizetype g = 0; g < groups.size(); ++g) {
            const QList<int> &positions = groups[g];
            qsizetype start = 0;
            for (qsizetype i = 1; i <= positions.size(); ++i) {
                // The step past the last position closes the final run, and the size test must
                // come first to keep positions[i] in bounds. Positions 0, 1, 4 give the ranges 0-1
                // and 4-4.
                if (i == positions.size() || positions[i] != positions[i - 1] + 1) {
                    ranges.push_back(
                        {{"width", group_widths[g]}, {"start", positions[start]}, {"end", positions[i - 1]}});
                    start = i;
                }
            }
        }
        return {{"format", "compact"}, {"ranges", ranges}};
    }
    ordered_json values = ordered_json::array();
    for (int width : widths)
        values.push_back(width);
    return {{"format", "raw"}, {"values", values}};
}

std::vector<std::pair<int, int>> column_widths_from_record(const ordered_json &record, int column_count)
{
    std::vector<std::pair<int, int>> widths;
    auto add = [&](int column, int width) {
        if (column >= 0 && column < column_count)
            widths.emplace_back(column, width);
    };
    if (record.is_array()) {
        for (size_t i = 0; i < record.size(); ++i) {
            try {
                add(int(i), whole_value(record[i]));
            } catch (const std::exception &) {
                // a plain list skips what it cannot read without a word
            }
        }
        return widths;
    }
    if (!record.is_object())
        return widths;

    // A missing or different format falls through to the raw form.
    if (record.value("format", ordered_json()) == "compact") {
        const ordered_json ranges = record.value("ranges", ordered_json::array());
        for (const ordered_json &range : ranges.is_array() ? ranges : ordered_json::array()) {
            try {
                if (!range.is_object())
                    throw std::invalid_argument("a range is not an object: " + range.dump());
                // All three numbers are read before any column is added, so a range that throws
                // adds nothing. Without an end it covers its start column alone.
                const int width = whole_member(range, "width", 100);
                const int start = whole_member(range, "start", 0);
                const int end = whole_member(range, "end", start);
                // Clamping both ends keeps a huge range from looping beyond the grid. Overlapping
                // ranges yield a column more than once, in record order.
                for (int column = std::max(start, 0); column <= end && column < column_count; ++column)
                    add(column, width);
            } catch (const std::exception &e) {
                print_line(u"Error restoring column width range: "_s + what(e));
            }
        }
        return widths;
    }
    const ordered_json values = record.value("values", ordered_json::array());
    if (!values.is_array())
        return widths;
    for (size_t i = 0; i < values.size(); ++i) {
        try {
            add(int(i), whole_value(values[i]));
        } catch (const std::exception &e) {
            print_line(u"Error restoring column width: "_s + what(e));
        }
    }
    return widths;
}
