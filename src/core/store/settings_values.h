#pragma once

// How the program reads setting values, which a hand-edited config.json can hold in any JSON type.

#include <nlohmann/json.hpp>

#include <optional>

/**
 * The truth value of a setting: a boolean as it is; no value (null), 0, an empty text, list or object
 * are false; anything else is true.
 */
bool setting_truth(const nlohmann::ordered_json &value);

/**
 * A setting read as a whole number: an integer as it is, a real cut towards zero, a boolean as 1 or 0,
 * a text of decimal digits (with an optional sign and surrounding spaces) as its number. No value for
 * anything else, including null and numbers beyond 64 bits.
 */
std::optional<long long> setting_as_whole_number(const nlohmann::ordered_json &value);

/** setting_as_whole_number, where 0 or no number gives `fallback`, then clamped to [low, high]. */
int setting_as_clamped_int(const nlohmann::ordered_json &value, int fallback, int low, int high);
