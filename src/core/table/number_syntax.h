#pragma once

// The number forms of table fields: the strict ASCII forms that decide a column's kind when a file is
// read, and the looser form by which a text cell is shown as a number.

#include <QString>
#include <QStringView>

#include <optional>
#include <string>
#include <string_view>

/** A field of the whole-number form: optional spaces, an optional sign, ASCII digits, optional spaces. */
struct WholeField {
    bool valid = false;
    bool negative = false;
    bool overflow = false; // the magnitude exceeds 2^64 - 1
    quint64 magnitude = 0;

    bool fits_signed() const
    {
        constexpr quint64 kMaxPositive = quint64(std::numeric_limits<qint64>::max());
        return !overflow && magnitude <= (negative ? kMaxPositive + 1 : kMaxPositive);
    }
    /** "-0" counts as non-negative. */
    bool fits_unsigned() const { return !overflow && (!negative || magnitude == 0); }
    qint64 signed_value() const { return negative ? qint64(0 - magnitude) : qint64(magnitude); }
};

WholeField parse_whole_field(QStringView field);
/** As above, for a field's bytes in any of the table encodings. */
WholeField parse_whole_field(std::string_view field);

/** Whether a field has the real-number form: spaces, sign, decimal number or infinity, spaces. */
bool is_real_field(QStringView field);
bool is_real_field(std::string_view field);

/** The value of a field of the real-number form (NaN-free; huge values give infinities). */
double real_field_value(QStringView field);
double real_field_value(std::string_view field);

/** The truth value of "True", "TRUE", "true", "False", "FALSE" or "false"; no value for anything else. */
std::optional<bool> truth_field(QStringView field);
std::optional<bool> truth_field(std::string_view field);

/** A text read as a number for display: a whole number keeps every digit, anything else is a real. */
struct TextNumber {
    enum Kind { NotANumber, Whole, Real } kind = NotANumber;
    std::string whole_text; // Whole: the exact value in ASCII digits, "-" first when negative and non-zero
    double real = 0;        // Real: the value
    // Real: the number as written, in ASCII digits whatever their script, without its sign (which `real`
    // has), spaces or underscores: "12.50", ".5", "1e+3"; empty for infinity and not-a-number.
    std::string decimal_text;
};

/**
 * Reads `text` by the display number syntax: white space of any kind at both ends, an optional sign,
 * then digits of any script (single underscores between digits allowed) with an optional fraction and
 * exponent, or "inf", "infinity", "nan" in any letter case.
 */
TextNumber parse_text_number(QStringView text);

/** Parses an ASCII decimal number (no "+" sign, no spaces) as a double, huge values giving infinities. */
double ascii_to_double(const char *begin, const char *end);
