/*
 * Reads numbers and truth values from text at two levels of strictness. The field functions take
 * only ASCII forms padded with plain spaces, and run one set of templates over UTF-16 units or
 * bytes through the two `unit` overloads. parse_text_number is looser: it trims any Unicode space,
 * takes digits of any script with single underscores between them, and rewrites them as ASCII
 * before judging the value. Both levels turn their characters into a double through
 * ascii_to_double, which does not depend on the process locale.
 */
#include "number_syntax.h"

#include <cerrno>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <locale.h>
#include <string>

namespace {

// The strict forms below are ASCII-only, so they read a field alike as UTF-16 units or as the bytes of
// any of the table encodings.
char16_t unit(QChar c)
{
    return c.unicode();
}

// The step through unsigned char keeps a byte such as 0xE9 at 0x00E9; where char is signed, a
// direct conversion would give 0xFFE9.
char16_t unit(char c)
{
    return char16_t(static_cast<unsigned char>(c));
}

template <typename View> bool is_ascii_digit_at(View s, qsizetype i)
{
    return unit(s[i]) >= u'0' && unit(s[i]) <= u'9';
}

template <typename View> qsizetype skip_spaces(View s, qsizetype i)
{
    while (i < qsizetype(s.size()) && unit(s[i]) == u' ')
        ++i;
    return i;
}

template <typename View> qsizetype skip_ascii_digits(View s, qsizetype i)
{
    while (i < qsizetype(s.size()) && is_ascii_digit_at(s, i))
        ++i;
    return i;
}

// Only the letters of `s` are folded, so `lower` has to be given in lower case. Text after the
// word is left for the caller to judge.
template <typename View> bool starts_with_ascii_word(View s, qsizetype i, std::string_view lower)
{
    if (qsizetype(s.size()) - i < qsizetype(lower.size()))
        return false;
    for (size_t k = 0; k < lower.size(); ++k) {
        char16_t c = unit(s[i + qsizetype(k)]);
        if (c >= u'A' && c <= u'Z')
            c = char16_t(c - u'A' + u'a');
        if (c != char16_t(lower[k]))
            return false;
    }
    return true;
}

// Matches "inf" or "infinity" in any letter case at `i`; returns the index after it, or -1.
template <typename View> qsizetype match_infinity(View s, qsizetype i)
{
    // The longer word goes first: if "inf" were tried before it, "infinity" would match three
    // letters and the leftover "inity" would make the field fail.
    if (starts_with_ascii_word(s, i, "infinity"))
        return i + 8;
    if (starts_with_ascii_word(s, i, "inf"))
        return i + 3;
    return -1;
}

// End of the real-number form starting at `i` (after spaces and sign), or -1 when there is none.
template <typename View> qsizetype match_real_body(View s, qsizetype i)
{
    if (const qsizetype after = match_infinity(s, i); after >= 0)
        return after;
    const qsizetype size = qsizetype(s.size());
    const qsizetype int_end = skip_ascii_digits(s, i);
    qsizetype end = int_end;
    // Digits on one side of the point are enough: "5." and ".5" match, a lone "." does not.
    bool any_digit = int_end > i;
    if (end < size && unit(s[end]) == u'.') {
        const qsizetype frac_end = skip_ascii_digits(s, end + 1);
        any_digit = any_digit || frac_end > end + 1;
        end = frac_end;
    }
    if (!any_digit)
        return -1;
    if (end < size && (unit(s[end]) == u'e' || unit(s[end]) == u'E')) {
        qsizetype j = end + 1;
        if (j < size && (unit(s[j]) == u'+' || unit(s[j]) == u'-'))
            ++j;
        const qsizetype exp_end = skip_ascii_digits(s, j);
        if (exp_end == j)
            return -1;
        end = exp_end;
    }
    return end;
}

template <typename View> WholeField whole_field(View field)
{
    WholeField result;
    const qsizetype size = qsizetype(field.size());
    qsizetype i = skip_spaces(field, 0);
    if (i < size && (unit(field[i]) == u'+' || unit(field[i]) == u'-')) {
        result.negative = unit(field[i]) == u'-';
        ++i;
    }
    const qsizetype digits_start = i;
    for (; i < size && is_ascii_digit_at(field, i); ++i) {
        const quint64 digit = unit(field[i]) - u'0';
        // Tests before multiplying, as the product would wrap. With magnitude 1844674407370955161,
        // a next digit 5 just fits the 64-bit maximum, while 6 has the limit 1844674407370955160
        // and sets the flag. The scan goes on so that the rest of the syntax is still checked.
        if (result.magnitude > (std::numeric_limits<quint64>::max() - digit) / 10)
            result.overflow = true;
        result.magnitude = result.magnitude * 10 + digit;
    }
    if (i == digits_start)
        return {};
    if (skip_spaces(field, i) != size)
        return {};
    // Says only that the syntax holds. An overflowing field is valid too, with a wrapped
    // magnitude, so `overflow` has to be looked at before the magnitude is used.
    result.valid = true;
    return result;
}

// The form must reach the end of the field apart from trailing spaces, so "1.5x" fails. "nan" is
// no real field here, though parse_text_number reads it.
template <typename View> bool real_field(View field)
{
    qsizetype i = skip_spaces(field, 0);
    if (i < qsizetype(field.size()) && (unit(field[i]) == u'+' || unit(field[i]) == u'-'))
        ++i;
    const qsizetype end = match_real_body(field, i);
    return end >= 0 && skip_spaces(field, end) == qsizetype(field.size());
}

// Does not check the syntax: it expects a field that real_field accepts, which is also why
// narrowing each unit to char loses nothing.
template <typename View> double real_value(View field)
{
    qsizetype begin = skip_spaces(field, 0);
    qsizetype end = qsizetype(field.size());
    while (end > begin && unit(field[end - 1]) == u' ')
        --end;
    // std::from_chars takes a leading minus but no plus, so the plus is dropped here.
    if (begin < end && unit(field[begin]) == u'+')
        ++begin;
    char small[64];
    std::string large;
    const qsizetype length = end - begin;
    char *buffer = small;
    if (length > qsizetype(sizeof small)) {
        large.resize(size_t(length));
        buffer = large.data();
    }
    for (qsizetype k = 0; k < length; ++k)
        buffer[k] = char(unit(field[begin + k]));
    return ascii_to_double(buffer, buffer + length);
}

template <typename View> std::optional<bool> truth_value(View field)
{
    const qsizetype size = qsizetype(field.size());
    // `is` indexes its word by the field's length, so the lengths have to agree before it is
    // called. Padding is not skipped: " True" is no truth value, and neither is "tRUE".
    if (size != 4 && size != 5)
        return std::nullopt;
    const auto is = [&](std::string_view word) {
        for (qsizetype k = 0; k < size; ++k) {
            if (unit(field[k]) != char16_t(word[size_t(k)]))
                return false;
        }
        return true;
    };
    if (size == 4 && (is("True") || is("TRUE") || is("true")))
        return true;
    if (size == 5 && (is("False") || is("FALSE") || is("false")))
        return false;
    return std::nullopt;
}

locale_t c_locale()
{
    // Made once, on the first call, and kept for the life of the process; C++ makes this
    // initialisation safe between threads.
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    return locale;
}

// Code point at `i` and its length in UTF-16 units.
struct CodePoint {
    char32_t value;
    qsizetype length;
};

// An unpaired surrogate comes back as itself with length 1, so a loop stepping by `length` always
// moves on.
CodePoint code_point(QStringView s, qsizetype i)
{
    const QChar c = s[i];
    if (c.isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate())
        return {QChar::surrogateToUcs4(c, s[i + 1]), 2};
    return {c.unicode(), 1};
}

// Needs `end` to be at least 1, as it reads the unit just before it.
CodePoint code_point_before(QStringView s, qsizetype end)
{
    const QChar c = s[end - 1];
    if (c.isLowSurrogate() && end >= 2 && s[end - 2].isHighSurrogate())
        return {QChar::surrogateToUcs4(s[end - 2], c), 2};
    return {c.unicode(), 1};
}

// The value 0..9 of a decimal digit of any script, or -1.
int digit_value(char32_t c)
{
    if (c >= U'0' && c <= U'9')
        return int(c - U'0');
    if (c < 0x80 || !QChar::isDigit(c))
        return -1;
    return QChar::digitValue(c);
}

// Appends a run of digits (any script, single underscores between digits) at `i` to `out` as ASCII.
// Returns the index after the run; `ok` turns false on a misplaced underscore.
qsizetype take_digit_run(QStringView s, qsizetype i, std::string &out, bool &ok)
{
    // Starting at false refuses an underscore at the head of each run, so "_1" and "1._5" both
    // fail; "1__2" and "1_" fail because no digit follows the underscore.
    bool previous_was_digit = false;
    while (i < s.size()) {
        const CodePoint cp = code_point(s, i);
        if (const int digit = digit_value(cp.value); digit >= 0) {
            out.push_back(char('0' + digit));
            previous_was_digit = true;
            i += cp.length;
            continue;
        }
        if (cp.value == U'_') {
            const bool next_is_digit = i + 1 < s.size() && digit_value(code_point(s, i + 1).value) >= 0;
            if (!previous_was_digit || !next_is_digit) {
                ok = false;
                return i;
            }
            previous_was_digit = false;
            ++i;
            continue;
        }
        break;
    }
    return i;
}

} // namespace

// std::from_chars leaves `value` untouched when the number is out of range, so its result counts
// only without an error and with all characters used. The copy gives strtod_l the terminating null
// it needs; "1e999" becomes infinity there.
double ascii_to_double(const char *begin, const char *end)
{
    double value = 0;
    const auto [ptr, ec] = std::from_chars(begin, end, value);
    if (ec == std::errc() && ptr == end)
        return value;
    // Out of range: let the C library decide between an infinity and a zero of the right sign.
    const std::string text(begin, end);
    return strtod_l(text.c_str(), nullptr, c_locale());
}

TextNumber parse_text_number(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end) {
        const CodePoint cp = code_point(text, begin);
        if (!QChar::isSpace(cp.value))
            break;
        begin += cp.length;
    }
    while (end > begin) {
        const CodePoint cp = code_point_before(text, end);
        if (!QChar::isSpace(cp.value))
            break;
        end -= cp.length;
    }
    QStringView s = text.sliced(begin, end - begin);

    bool negative = false;
    // Takes one sign at most; in "+-5" the minus is left over, no digit run starts, and the text
    // is refused.
    if (!s.isEmpty() && (s[0] == u'+' || s[0] == u'-')) {
        negative = s[0] == u'-';
        s = s.sliced(1);
    }
    if (s.isEmpty())
        return {};

    // A digit outside the basic plane starts with a surrogate, which is no letter, so it passes on
    // to the digit scan.
    if (s[0].isLetter()) { // only the spelled-out numbers start with a letter
        constexpr double kInfinity = std::numeric_limits<double>::infinity();
        if (s.compare(u"inf", Qt::CaseInsensitive) == 0 || s.compare(u"infinity", Qt::CaseInsensitive) == 0)
            return {TextNumber::Real, {}, negative ? -kInfinity : kInfinity, {}};
        if (s.compare(u"nan", Qt::CaseInsensitive) == 0)
            return {TextNumber::Real, {}, std::numeric_limits<double>::quiet_NaN(), {}};
        return {};
    }

    std::string ascii;
    ascii.reserve(size_t(s.size()) + 1);
    bool ok = true;
    qsizetype i = take_digit_run(s, 0, ascii, ok);
    const size_t integer_digits = ascii.size();
    bool whole = true;
    if (ok && i < s.size() && s[i] == u'.') {
        whole = false;
        ascii.push_back('.');
        i = take_digit_run(s, i + 1, ascii, ok);
    }
    // Leaves out the point just added, so "." counts 0 and is refused while ".5" counts 1. It has
    // to come before the exponent, which clears `whole` without adding a point.
    const size_t mantissa_digits = ascii.size() - (whole ? 0 : 1);
    if (!ok || mantissa_digits == 0)
        return {};
    if (i < s.size() && (s[i] == u'e' || s[i] == u'E')) {
        whole = false;
        ascii.push_back('e');
        ++i;
        if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) {
            ascii.push_back(char(s[i].unicode()));
            ++i;
        }
        const size_t before = ascii.size();
        i = take_digit_run(s, i, ascii, ok);
        if (!ok || ascii.size() == before)
            return {};
    }
    // Anything left over refuses the whole text, as in "1.2.3" or "12 kg".
    if (i != s.size())
        return {};

    TextNumber result;
    if (whole) {
        result.kind = TextNumber::Whole;
        // Whole numbers stay text, so their length is not bound by an integer type. For "-007" the
        // first nonzero digit is at 2 of 3, giving "-7"; "-000" has none and becomes "0" without a
        // sign.
        const size_t first_nonzero = ascii.find_first_not_of('0');
        if (first_nonzero == std::string::npos) {
            result.whole_text = "0";
        } else {
            result.whole_text.assign(negative ? "-" : "");
            result.whole_text.append(ascii, first_nonzero, integer_digits - first_nonzero);
        }
        return result;
    }
    result.kind = TextNumber::Real;
    const double magnitude = ascii_to_double(ascii.data(), ascii.data() + ascii.size());
    result.real = negative ? -magnitude : magnitude;
    // Moved only after the conversion has read it. It carries no sign or underscores: "-1_0.50"
    // gives real -10.5 and decimal text "10.50".
    result.decimal_text = std::move(ascii);
    return result;
}

WholeField parse_whole_field(QStringView field)
{
    return whole_field(field);
}

WholeField parse_whole_field(std::string_view field)
{
    return whole_field(field);
}

bool is_real_field(QStringView field)
{
    return real_field(field);
}

bool is_real_field(std::string_view field)
{
    return real_field(field);
}

double real_field_value(QStringView field)
{
    return real_value(field);
}

double real_field_value(std::string_view field)
{
    return real_value(field);
}

std::optional<bool> truth_field(QStringView field)
{
    return truth_value(field);
}

// An empty result means the field is no truth value, which differs from a field that says false,
// so callers test for a value before reading it.
std::optional<bool> truth_field(std::string_view field)
{
    return truth_value(field);
}
