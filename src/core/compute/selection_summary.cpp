/*
 * Produces the status bar's label for the current cell and a running count, sum and average over
 * cell texts. SelectionSummary::add parses each text and, while the sum is exact, turns a number
 * into digits and an exponent with decimal_of and hands them to add_exact, which keeps one integer
 * scaled by a power of ten. The first number that does not fit goes through leave_exact, which
 * switches the sum to a double with no way back. text() only reads this state: plain_decimal and
 * average_text format the exact sum, format_real the double.
 */
#include "selection_summary.h"

#include "column_letters.h"
#include "number_syntax.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

using Scaled = __int128;
using Magnitude = unsigned __int128;

// The most decimals a number may have to be added exactly: with a whole part of up to 2^63, the sum
// scaled by 10^18 stays far below 2^127.
constexpr int kMaxScale = 18;
// The largest power of ten below 2^127.
constexpr int kMaxPower = 38;

// `n` may be at most kMaxPower, since 10^39 overflows Scaled. add_exact checks the one power that
// could exceed it.
Scaled power_of_ten(int n)
{
    Scaled power = 1;
    for (int i = 0; i < n; ++i)
        power *= 10;
    return power;
}

Magnitude magnitude_of(Scaled value)
{
    // Negating in the unsigned type also gives the right magnitude for the lowest Scaled, whose
    // negation a Scaled cannot hold.
    return value < 0 ? Magnitude(0) - Magnitude(value) : Magnitude(value);
}

// The decimal digits of `value`; "0" for zero.
std::string digits_of(Magnitude value)
{
    std::string digits;
    do {
        digits.insert(digits.begin(), char('0' + int(value % 10)));
        value /= 10;
    } while (value != 0);
    return digits;
}

// `scaled` / 10^scale in plain notation with every decimal it has: "-12.5", "0.003", "7".
std::string plain_decimal(Scaled scaled, int scale)
{
    std::string digits = digits_of(magnitude_of(scaled));
    // Zeros in front leave one digit before the point: 3 at scale 3 becomes "0003", split into "0"
    // and "003".
    if (digits.size() <= size_t(scale))
        digits.insert(0, size_t(scale) + 1 - digits.size(), '0');
    std::string text = scaled < 0 ? "-" : "";
    text += digits.substr(0, digits.size() - size_t(scale));
    std::string_view fraction = std::string_view(digits).substr(digits.size() - size_t(scale));
    // The scale is that of the number with the most decimals so far, so the sum can end in zeros:
    // 0.5 + 0.5 is kept as 10 at scale 1 and shown as "1".
    while (!fraction.empty() && fraction.back() == '0')
        fraction.remove_suffix(1);
    if (!fraction.empty())
        (text += '.') += fraction;
    return text;
}

// The number of a decimal text as read ("12.50", ".5", "1e+3"; no sign) as digits × 10^exponent; no value
// when its digits or exponent are beyond what an exact sum can hold.
std::optional<std::pair<Scaled, int>> decimal_of(std::string_view ascii)
{
    Scaled digits = 0;
    int fraction_digits = 0;
    bool in_fraction = false;
    size_t i = 0;
    for (; i < ascii.size() && ascii[i] != 'e'; ++i) {
        if (ascii[i] == '.') {
            in_fraction = true;
            continue;
        }
        fraction_digits += in_fraction;
        if (__builtin_mul_overflow(digits, Scaled(10), &digits) ||
            __builtin_add_overflow(digits, Scaled(ascii[i] - '0'), &digits))
            return std::nullopt;
    }
    int exponent = 0;
    if (i < ascii.size()) {
        const bool negative = ++i < ascii.size() && ascii[i] == '-';
        i += i < ascii.size() && (ascii[i] == '-' || ascii[i] == '+');
        for (; i < ascii.size(); ++i) {
            exponent = exponent * 10 + (ascii[i] - '0');
            // Stopping here keeps a long run of exponent digits from overflowing the int.
            if (exponent > 1000)
                return std::nullopt;
        }
        exponent = negative ? -exponent : exponent;
    }
    // "12.50" gives 1250 and -2, ".5" gives 5 and -1, "1e+3" gives 1 and 3.
    return std::pair(digits, exponent - fraction_digits);
}

QString latin1(const std::string &text)
{
    return QString::fromLatin1(text.data(), qsizetype(text.size()));
}

QString format_real(double value)
{
    if (std::isnan(value))
        return u"nan"_s;
    if (std::isinf(value))
        return value > 0 ? u"inf"_s : u"-inf"_s;
    // Fifteen digits hide the binary rounding of a double: 0.1 + 0.2 shows as 0.3.
    return QString::number(value, 'g', 15);
}

// (`scaled` / 10^scale) / count to 15 significant digits, a half rounded away from zero, written the
// way format_real writes a real: plain notation from 10^-5 to below 10^15, scientific notation beyond.
QString average_text(Scaled scaled, int scale, qsizetype count)
{
    constexpr size_t kDigits = 15;
    if (scaled == 0)
        return u"0"_s;
    // `count` must not be zero; text() returns before the average when no cell was a number.
    const Magnitude divisor = Magnitude(count);
    const Magnitude numerator = magnitude_of(scaled);
    // The quotient's digits from its first significant one, one more than are shown; `point` is the
    // number of them before the decimal point of numerator / count (negative for leading zeros).
    std::string digits;
    // Long division. For a sum of 12.3 over 5 cells, 123 / 5 gives the digits "24" with `point` 2
    // and rest 3, then 30 / 5 appends 6; the scale of 1 makes the exponent 0 and the text "2.46".
    Magnitude rest = numerator % divisor;
    if (const Magnitude whole = numerator / divisor; whole != 0)
        digits = digits_of(whole);
    int point = int(digits.size());
    while (digits.size() <= kDigits) {
        rest *= 10; // below 10 * 2^63
        const int digit = int(rest / divisor);
        rest %= divisor;
        if (digits.empty() && digit == 0) {
            --point;
            continue;
        }
        digits.push_back(char('0' + digit));
    }
    // A large whole part can bring more than 16 digits. Only the sixteenth decides the rounding,
    // and `point` still counts those cut off.
    const bool round_up = digits[kDigits] >= '5';
    digits.resize(kDigits);
    if (round_up) {
        size_t i = kDigits;
        while (i > 0 && digits[i - 1] == '9')
            digits[--i] = '0';
        // Every digit was a 9, so the carry makes a new leading 1 and moves the point one place to
        // the right.
        if (i == 0) {
            digits.insert(digits.begin(), '1');
            digits.pop_back();
            ++point;
        } else {
            ++digits[i - 1];
        }
    }
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();

    const int exponent = point - scale - 1; // of the first digit
    std::string text = scaled < 0 ? "-" : "";
    // 0.0001 is still written plainly, while one place smaller becomes "1e-05"; at the other end
    // 10^15 becomes "1e+15".
    if (exponent < -4 || exponent >= int(kDigits)) {
        text += digits[0];
        if (digits.size() > 1)
            (text += '.') += digits.substr(1);
        const int shown = std::abs(exponent);
        ((text += 'e') += exponent < 0 ? '-' : '+') += (shown < 10 ? "0" : "") + std::to_string(shown);
    } else if (exponent >= 0) {
        const size_t whole_digits = size_t(exponent) + 1;
        // Trailing zeros were dropped above, so 1200 arrives as "12" with exponent 3 and gets its
        // two zeros back.
        if (digits.size() <= whole_digits) {
            text += digits + std::string(whole_digits - digits.size(), '0');
        } else {
            text += digits.substr(0, whole_digits);
            (text += '.') += digits.substr(whole_digits);
        }
    } else {
        text += "0." + std::string(size_t(-exponent - 1), '0') + digits;
    }
    return latin1(text);
}

} // namespace

QString current_cell_label(int row, int column, const QString &column_name)
{
    // `row` and `column` are zero-based. The name is filled in last, so a "%1" inside it is not
    // taken for a placeholder.
    return u"%1%2 · %3"_s.arg(index_to_column_letters(column)).arg(row + 1).arg(column_name);
}

void SelectionSummary::add(QStringView text)
{
    ++count_;
    const TextNumber number = parse_text_number(text);
    if (number.kind == TextNumber::NotANumber)
        return;
    ++numbers_;
    if (number.kind == TextNumber::Whole) {
        const bool negative = number.whole_text.starts_with('-');
        const std::string_view digits = std::string_view(number.whole_text).substr(negative ? 1 : 0);
        if (exact_) {
            if (const auto decimal = decimal_of(digits); decimal && add_exact(decimal->first, 0, negative))
                return;
        }
        const double value =
            ascii_to_double(number.whole_text.data(), number.whole_text.data() + number.whole_text.size());
        // leave_exact adds `value` itself, so it must not be added a second time here.
        if (exact_)
            leave_exact(value);
        else
            real_sum_ += value;
        return;
    }
    if (exact_) {
        // decimal_of reads an empty text as 0 × 10^0, which add_exact would accept as zero; the
        // emptiness check sends such a number on with its real value instead. The sign comes from
        // `real`, as decimal_of takes none.
        if (const auto decimal = decimal_of(number.decimal_text);
            decimal && !number.decimal_text.empty() &&
            add_exact(decimal->first, decimal->second, std::signbit(number.real)))
            return;
        leave_exact(number.real);
        return;
    }
    real_sum_ += number.real;
}

bool SelectionSummary::add_exact(Scaled digits, int exponent, bool negative)
{
    // Zero is accepted whatever its exponent, which could otherwise fail the power check below.
    if (digits == 0)
        return true;
    // Trailing zeros are not decimals worth keeping: 1.50 needs scale 1 only, and a text padded
    // beyond 18 decimals can still be added.
    while (exponent < 0 && digits % 10 == 0) {
        digits /= 10;
        ++exponent;
    }
    if (exponent < -kMaxScale)
        return false;
    // The work is done on copies, so each early return leaves the members as they were. Adding
    // 0.25 to 12.5 turns 125 at scale 1 into 1250 at scale 2, then adds 25 to give 1275.
    Scaled sum = scaled_sum_;
    int scale = scale_;
    if (-exponent > scale) {
        // The sum takes on the number's decimals.
        if (__builtin_mul_overflow(sum, power_of_ten(-exponent - scale), &sum))
            return false;
        scale = -exponent;
    }
    if (exponent + scale > kMaxPower ||
        __builtin_mul_overflow(digits, power_of_ten(exponent + scale), &digits))
        return false;
    if (__builtin_add_overflow(sum, negative ? -digits : digits, &sum))
        return false;
    // The whole part stays within the 64 bits whole numbers have.
    const Scaled whole = sum / power_of_ten(scale);
    // The division drops the decimals, so a sum of 9223372036854775807.5 still fits.
    if (whole > std::numeric_limits<qint64>::max() || whole < std::numeric_limits<qint64>::min())
        return false;
    scaled_sum_ = sum;
    scale_ = scale;
    return true;
}

void SelectionSummary::leave_exact(double value)
{
    const std::string sum = plain_decimal(scaled_sum_, scale_);
    exact_ = false;
    real_sum_ = ascii_to_double(sum.data(), sum.data() + sum.size()) + value;
}

QString SelectionSummary::text() const
{
    QString line = u"Count: %1"_s.arg(count_);
    // With unread cells a sum would cover only part of the selection, so the count stands alone.
    if (numbers_ == 0 || unread_ > 0)
        return line;
    if (!exact_) {
        line += u" · Sum: "_s + format_real(real_sum_);
        line += u" · Average: "_s + format_real(real_sum_ / double(numbers_));
        return line;
    }
    line += u" · Sum: "_s + latin1(plain_decimal(scaled_sum_, scale_));
    line += u" · Average: "_s + average_text(scaled_sum_, scale_, numbers_);
    return line;
}
