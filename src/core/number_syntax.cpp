/*
 * Reads numbers and truth values from text by two sets of rules. The field functions take ASCII
 * digits and plain spaces only: parse_whole_field yields sign and magnitude, while is_real_field
 * checks a form that real_field_value then converts. parse_text_number is wider: it trims Unicode
 * white space and takes digits of other scripts, single underscores and the words inf, infinity
 * and nan. Both real-number paths end in ascii_to_double, whose result does not depend on the
 * process locale. The helpers pass an index along the text and return where they stopped.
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

// QChar::isDigit would also accept digits of other scripts, which the field forms do not allow.
bool is_ascii_digit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

qsizetype skip_spaces(QStringView s, qsizetype i)
{
    // U+0020 alone is skipped, so a tab or a no-break space makes a field invalid.
    while (i < s.size() && s[i] == u' ')
        ++i;
    return i;
}

qsizetype skip_ascii_digits(QStringView s, qsizetype i)
{
    while (i < s.size() && is_ascii_digit(s[i]))
        ++i;
    return i;
}

// Matches "inf" or "infinity" in any letter case at `i`; returns the index after it, or -1.
qsizetype match_infinity(QStringView s, qsizetype i)
{
    if (i >= s.size() || (s[i] != u'i' && s[i] != u'I'))
        return -1;
    const QStringView rest = s.sliced(i);
    // The longer word comes first: "infinity" also starts with "inf", and matching that would
    // leave "inity" behind as trailing text.
    if (rest.startsWith(u"infinity", Qt::CaseInsensitive))
        return i + 8;
    if (rest.startsWith(u"inf", Qt::CaseInsensitive))
        return i + 3;
    return -1;
}

// End of the real-number form starting at `i` (after spaces and sign), or -1 when there is none.
qsizetype match_real_body(QStringView s, qsizetype i)
{
    if (const qsizetype after = match_infinity(s, i); after >= 0)
        return after;
    const qsizetype int_end = skip_ascii_digits(s, i);
    qsizetype end = int_end;
    // Digits may stand on either side of the point, so "5." and ".5" both pass, while a lone "."
    // has none and fails.
    bool any_digit = int_end > i;
    if (end < s.size() && s[end] == u'.') {
        const qsizetype frac_end = skip_ascii_digits(s, end + 1);
        any_digit = any_digit || frac_end > end + 1;
        end = frac_end;
    }
    if (!any_digit)
        return -1;
    if (end < s.size() && (s[end] == u'e' || s[end] == u'E')) {
        qsizetype j = end + 1;
        if (j < s.size() && (s[j] == u'+' || s[j] == u'-'))
            ++j;
        // An exponent mark must be followed by digits. "1e5" ends after the 5, but "1e" and "1e+"
        // fail as a whole instead of falling back to the "1".
        const qsizetype exp_end = skip_ascii_digits(s, j);
        if (exp_end == j)
            return -1;
        end = exp_end;
    }
    return end;
}

locale_t c_locale()
{
    // Created once, on the first call, and kept for the run. It gives strtod_l a "." as decimal
    // point whatever locale the process has set.
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    return locale;
}

// Code point at `i` and its length in UTF-16 units.
struct CodePoint {
    char32_t value;
    qsizetype length;
};

// `i` must lie inside the text. A surrogate without its partner comes back as its own value with
// length 1, so a caller that adds the length still moves forward.
CodePoint code_point(QStringView s, qsizetype i)
{
    const QChar c = s[i];
    if (c.isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate())
        return {QChar::surrogateToUcs4(c, s[i + 1]), 2};
    return {c.unicode(), 1};
}

// The backward twin of code_point, reading the character that ends just before `end`, which must
// be at least 1.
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
    // ASCII digits have already returned, so anything else below 0x80 is turned away without a
    // Unicode lookup.
    if (c < 0x80 || !QChar::isDigit(c))
        return -1;
    return QChar::digitValue(c);
}

// Appends a run of digits (any script, single underscores between digits) at `i` to `out` as ASCII.
// Returns the index after the run; `ok` turns false on a misplaced underscore.
qsizetype take_digit_run(QStringView s, qsizetype i, std::string &out, bool &ok)
{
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
            // An underscore needs a digit on both sides: "1_000" gives "1000", whereas "_1", "1_"
            // and "1__0" turn `ok` false.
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

// Accepts spaces, one optional sign, ASCII digits and spaces. The sign is kept apart from the
// magnitude, so the full unsigned 64-bit range is available for either sign.
WholeField parse_whole_field(QStringView field)
{
    WholeField result;
    qsizetype i = skip_spaces(field, 0);
    if (i < field.size() && (field[i] == u'+' || field[i] == u'-')) {
        result.negative = field[i] == u'-';
        ++i;
    }
    const qsizetype digits_start = i;
    for (; i < field.size() && is_ascii_digit(field[i]); ++i) {
        const quint64 digit = field[i].unicode() - u'0';
        // The test comes before the multiplication because unsigned arithmetic wraps silently.
        // With the maximum 18446744073709551615, a magnitude of 1844674407370955161 may take a 5
        // but not a 6. After an overflow the scan goes on, so the rest of the field is still
        // checked, but the magnitude is no longer the written number.
        if (result.magnitude > (std::numeric_limits<quint64>::max() - digit) / 10)
            result.overflow = true;
        result.magnitude = result.magnitude * 10 + digit;
    }
    // A fresh result is returned here and below so that a sign or digits already gathered do not
    // leak out of an invalid field.
    if (i == digits_start)
        return {};
    if (skip_spaces(field, i) != field.size())
        return {};
    result.valid = true;
    return result;
}

bool is_real_field(QStringView field)
{
    qsizetype i = skip_spaces(field, 0);
    if (i < field.size() && (field[i] == u'+' || field[i] == u'-'))
        ++i;
    const qsizetype end = match_real_body(field, i);
    return end >= 0 && skip_spaces(field, end) == field.size();
}

// Expects a field that is_real_field accepts; the form is not checked again here.
double real_field_value(QStringView field)
{
    qsizetype begin = skip_spaces(field, 0);
    qsizetype end = field.size();
    while (end > begin && field[end - 1] == u' ')
        --end;
    // std::from_chars takes a leading minus but no plus, so the plus is dropped: "  +1.5 " is
    // converted as "1.5".
    if (begin < end && field[begin] == u'+')
        ++begin;
    char small[64];
    std::string large;
    const qsizetype length = end - begin;
    char *buffer = small;
    // Up to 64 characters fit the stack buffer; only longer fields cost an allocation.
    if (length > qsizetype(sizeof small)) {
        large.resize(size_t(length));
        buffer = large.data();
    }
    // Narrowing to one byte keeps the character only for ASCII, which the accepted forms consist
    // of.
    for (qsizetype k = 0; k < length; ++k)
        buffer[k] = char(field[begin + k].unicode());
    return ascii_to_double(buffer, buffer + length);
}

std::optional<bool> truth_field(QStringView field)
{
    // A cheap length test before the comparisons. Spaces are not trimmed, and mixed spellings such
    // as "tRUE" have no value.
    if (field.size() != 4 && field.size() != 5)
        return std::nullopt;
    if (field == u"True" || field == u"TRUE" || field == u"true")
        return true;
    if (field == u"False" || field == u"FALSE" || field == u"false")
        return false;
    return std::nullopt;
}

double ascii_to_double(const char *begin, const char *end)
{
    double value = 0;
    const auto [ptr, ec] = std::from_chars(begin, end, value);
    // Both conditions matter: from_chars reports success even when it stops early, so the end
    // pointer shows whether the whole text was used.
    if (ec == std::errc() && ptr == end)
        return value;
    // Out of range: let the C library decide between an infinity and a zero of the right sign.
    const std::string text(begin, end);
    return strtod_l(text.c_str(), nullptr, c_locale());
}

// Works in three steps: trim, rewrite the digits as plain ASCII, then decide between whole and
// real. A whole number stays text, so its length is not bound by an integer type; a point or an
// exponent makes it real.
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
    // Trimming goes by code points from both ends, so a surrogate pair is not cut in half.
    while (end > begin) {
        const CodePoint cp = code_point_before(text, end);
        if (!QChar::isSpace(cp.value))
            break;
        end -= cp.length;
    }
    QStringView s = text.sliced(begin, end - begin);

    bool negative = false;
    if (!s.isEmpty() && (s[0] == u'+' || s[0] == u'-')) {
        negative = s[0] == u'-';
        s = s.sliced(1);
    }
    if (s.isEmpty())
        return {};

    if (s[0].isLetter()) { // only the spelled-out numbers start with a letter
        constexpr double kInfinity = std::numeric_limits<double>::infinity();
        if (s.compare(u"inf", Qt::CaseInsensitive) == 0 || s.compare(u"infinity", Qt::CaseInsensitive) == 0)
            return {TextNumber::Real, {}, negative ? -kInfinity : kInfinity};
        if (s.compare(u"nan", Qt::CaseInsensitive) == 0)
            return {TextNumber::Real, {}, std::numeric_limits<double>::quiet_NaN()};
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
    // The point is not a digit and is taken off the count, so "." has zero digits and is refused
    // while "5." has one.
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
    if (i != s.size())
        return {};

    TextNumber result;
    if (whole) {
        result.kind = TextNumber::Whole;
        // Leading zeros go and the sign is put back: "-007" becomes "-7". When only zeros are
        // found the sign is dropped too, so "-0" becomes "0".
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
    return result;
}
