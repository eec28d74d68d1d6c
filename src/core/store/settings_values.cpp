/*
 * Converts JSON values of unpredictable type by switching on the stored type, so a wrong type
 * gives false or no value instead of an exception. The clamped form builds on the whole number
 * conversion and adds the fallback and the range.
 */
#include "settings_values.h"

#include <QByteArray>

#include <algorithm>
#include <cmath>

bool setting_truth(const nlohmann::ordered_json &value)
{
    switch (value.type()) {
    case nlohmann::ordered_json::value_t::boolean:
        return value.get<bool>();
    case nlohmann::ordered_json::value_t::number_integer:
        return value.get<long long>() != 0;
    case nlohmann::ordered_json::value_t::number_unsigned:
        return value.get<unsigned long long>() != 0;
    case nlohmann::ordered_json::value_t::number_float:
        return value.get<double>() != 0.0;
    case nlohmann::ordered_json::value_t::string:
    case nlohmann::ordered_json::value_t::array:
    case nlohmann::ordered_json::value_t::object:
        // The library's empty() is false for every string, even "", so text needs its own check.
        return !value.empty() && !(value.is_string() && value.get_ref<const std::string &>().empty());
    default:
        return false;
    }
}

std::optional<long long> setting_as_whole_number(const nlohmann::ordered_json &value)
{
    switch (value.type()) {
    case nlohmann::ordered_json::value_t::boolean:
        return value.get<bool>() ? 1 : 0;
    case nlohmann::ordered_json::value_t::number_integer:
        return value.get<long long>();
    case nlohmann::ordered_json::value_t::number_unsigned: {
        const auto number = value.get<unsigned long long>();
        // Values above the signed maximum would turn negative in the cast below.
        if (number > static_cast<unsigned long long>(std::numeric_limits<long long>::max()))
            return std::nullopt;
        return static_cast<long long>(number);
    }
    case nlohmann::ordered_json::value_t::number_float: {
        const double number = std::trunc(value.get<double>());
        // The bound lies just under 2^63, about 9.223e18, so the cast cannot overflow; infinities
        // and NaN are refused too.
        if (!std::isfinite(number) || std::fabs(number) >= 9.2e18)
            return std::nullopt;
        return static_cast<long long>(number);
    }
    case nlohmann::ordered_json::value_t::string: {
        const QByteArray text = QByteArray::fromStdString(value.get<std::string>()).trimmed();
        const QByteArray digits = text.startsWith('+') || text.startsWith('-') ? text.mid(1) : text;
        // One sign at most is stripped, so "-12" passes, while "+-5", "1.5" and a lone "-" do not.
        if (digits.isEmpty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return std::nullopt;
        bool ok = false;
        const long long number = text.toLongLong(&ok);
        if (!ok)
            return std::nullopt;
        return number;
    }
    default:
        return std::nullopt;
    }
}

int setting_as_clamped_int(const nlohmann::ordered_json &value, int fallback, int low, int high)
{
    const std::optional<long long> number = setting_as_whole_number(value);
    // With fallback 5 and range 1 to 10, 0, false and 0.4 give 5, and 99 gives 10. The fallback is
    // clamped as well.
    const long long chosen = number && *number != 0 ? *number : fallback;
    return int(std::clamp<long long>(chosen, low, high));
}
