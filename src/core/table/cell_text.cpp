// The cell text rule: how a cell's value becomes the text the grid shows, and so the text a save writes.

#include "file_parser.h"
#include "number_syntax.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

QString latin1(const char *begin, const char *end)
{
    return QString::fromLatin1(begin, end - begin);
}

template <typename Integer> QString integer_text(Integer value)
{
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return latin1(buffer, result.ptr);
}

// The exact decimal digits of an integral double, however large.
QString integral_double_text(double value)
{
    if (std::fabs(value) < 9.2e18)
        return integer_text(static_cast<qint64>(value)); // -0.0 becomes 0

    int exponent = 0;
    const double fraction = std::frexp(std::fabs(value), &exponent);
    auto mantissa = static_cast<quint64>(std::ldexp(fraction, 53));
    int shift = exponent - 53; // |value| == mantissa * 2^shift, shift > 0 here

    // Little-endian limbs of base 10^9.
    constexpr quint64 kBase = 1000000000;
    std::vector<quint64> limbs;
    while (mantissa > 0) {
        limbs.push_back(mantissa % kBase);
        mantissa /= kBase;
    }
    while (shift > 0) {
        const int step = std::min(shift, 30);
        quint64 carry = 0;
        for (quint64 &limb : limbs) {
            const quint64 v = (limb << step) + carry;
            limb = v % kBase;
            carry = v / kBase;
        }
        while (carry > 0) {
            limbs.push_back(carry % kBase);
            carry /= kBase;
        }
        shift -= step;
    }
    QString text = value < 0 ? u"-"_s : QString();
    text += QString::number(limbs.back());
    for (auto it = limbs.rbegin() + 1; it != limbs.rend(); ++it)
        text += u"%1"_s.arg(*it, 9, 10, QChar(u'0'));
    return text;
}

// The whole number nearest `x`, ties to even, for 0 <= x < 2^52: adding 2^52 leaves no bits below the
// units, which the default rounding rounds so, and taking it away again is exact. The library's
// nearbyint is a call per cell on processors without a rounding instruction of their own.
inline double nearest_whole(double x)
{
    constexpr double kTwoTo52 = 4503599627370496.0;
    return (x + kTwoTo52) - kTwoTo52;
}

// Writes at `out` the decimal `digits` / 10^k of a real with a fractional part, k >= 1, in plain
// notation; `magnitude` is the real's magnitude.
inline char *scaled_decimal_chars(double value, double magnitude, quint64 digits, int k, char *out)
{
    static constexpr auto kScales = [] {
        std::array<quint64, 16> scales{};
        quint64 scale = 1;
        for (quint64 &entry : scales) {
            entry = scale;
            scale *= 10;
        }
        return scales;
    }();
    // The decimal reads back as the real, so no whole number lies between them: it has the real's
    // integral part.
    const auto integral = static_cast<quint64>(magnitude);
    quint64 fraction = digits - integral * kScales[size_t(k)];
    char *o = out;
    *o = '-';
    o += value < 0;
    o = std::to_chars(o, o + 20, integral).ptr;
    *o++ = '.';
    for (int i = k - 1; i >= 0; --i) {
        o[i] = char('0' + fraction % 10);
        fraction /= 10;
    }
    return o + k;
}

// Writes at `out` the shortest round-trip form of a real with a fractional part from 0.0001 up, found by
// scaling it to a whole number of at most 15 digits: the form of most reals in tables, made without the
// general formatting. Gives null where that cannot be made sure of.
char *few_digit_fraction_chars(double value, char *out)
{
    static constexpr double kPowers[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                         1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    const double magnitude = std::fabs(value);
    if (!(magnitude >= 1e-4 && magnitude < 1e14))
        return nullptr;
    // A whole number and a power of ten below 2^53 are exact, and their quotient is rounded like the
    // reading of the decimal n / 10^k: equal to the value, that decimal reads back as it.
    if (magnitude < 1e11) {
        // The usual one to three decimals at once, as thousandths. Below 10^11 a decimal of at most
        // three places that reads back as the real is far less than half a thousandth from it, so the
        // nearest whole number of thousandths is that decimal; its zeros at the end are left out.
        const double thousandths = nearest_whole(magnitude * 1e3);
        if (thousandths / 1e3 == magnitude) {
            const auto digits = static_cast<quint64>(thousandths);
            const auto fraction = unsigned(digits % 1000);
            if (fraction == 0)
                return nullptr; // not a real with a fractional part
            char *o = out;
            *o = '-';
            o += value < 0;
            o = std::to_chars(o, o + 20, digits / 1000).ptr;
            o[0] = '.';
            o[1] = char('0' + fraction / 100);
            o[2] = char('0' + fraction / 10 % 10);
            o[3] = char('0' + fraction % 10);
            return o + (fraction % 100 == 0 ? 2 : fraction % 10 == 0 ? 3 : 4);
        }
    }
    double whole = 0;
    int k = 0;
    for (int scale = magnitude < 1e11 ? 4 : 1; k == 0 && scale < 16; ++scale) {
        const double scaled = magnitude * kPowers[scale];
        if (scaled >= 1e15)
            return nullptr; // so would be the whole number nearest it
        const double nearest = nearest_whole(scaled);
        if (nearest >= 1e15)
            return nullptr;
        if (nearest / kPowers[scale] == magnitude) {
            whole = nearest;
            k = scale;
        }
    }
    const auto digits = static_cast<quint64>(whole);
    // Decimals of at most 15 digits that read back as one real are equal, so no shorter one does,
    // unless this one ends in a zero: a shorter scale missed through rounding, left to the general
    // formatting.
    if (k == 0 || digits % 10 == 0)
        return nullptr;
    return scaled_decimal_chars(value, magnitude, digits, k, out);
}

// Writes at `out` (room for kRealChars) the shortest round-trip form of a finite real with a fractional part:
// plain notation from 0.0001 up, otherwise mantissa, "e-" and an exponent of at least two digits.
char *fractional_double_chars(double value, char *out)
{
    if (char *end = few_digit_fraction_chars(value, out))
        return end;
    char scientific[32]; // shortest digits as d.ddde±xx
    const auto result =
        std::to_chars(scientific, scientific + sizeof scientific, value, std::chars_format::scientific);
    Q_ASSERT(result.ec == std::errc());
    const char *e = std::find(scientific, result.ptr, 'e');
    int exponent = 0;
    std::from_chars(e + (e[1] == '+' ? 2 : 1), result.ptr, exponent);

    char digits[24];
    int digit_count = 0;
    for (const char *p = scientific; p < e; ++p) {
        if (*p >= '0' && *p <= '9')
            digits[digit_count++] = *p;
    }

    char *o = out;
    if (value < 0)
        *o++ = '-';
    if (exponent >= -4) { // the magnitude is at least 0.0001
        if (exponent >= 0) {
            const int integer_digits = exponent + 1; // a fractional part means fewer than 17 of them
            for (int i = 0; i < integer_digits; ++i)
                *o++ = i < digit_count ? digits[i] : '0';
            *o++ = '.';
            o = std::copy(digits + integer_digits, digits + digit_count, o);
        } else {
            *o++ = '0';
            *o++ = '.';
            o = std::fill_n(o, -exponent - 1, '0');
            o = std::copy(digits, digits + digit_count, o);
        }
    } else {
        *o++ = digits[0];
        if (digit_count > 1) {
            *o++ = '.';
            o = std::copy(digits + 1, digits + digit_count, o);
        }
        *o++ = 'e';
        *o++ = '-';
        if (-exponent < 10)
            *o++ = '0';
        o = std::to_chars(o, o + 8, -exponent).ptr;
    }
    return o;
}

QString real_text(double value)
{
    if (std::isnan(value))
        return {};
    if (std::isinf(value))
        return value < 0 ? u"-inf"_s : u"inf"_s;
    if (std::trunc(value) == value)
        return integral_double_text(value);
    char out[kRealChars];
    return latin1(out, fractional_double_chars(value, out));
}

// A text cell shows a number in its normalised form only when it is a whole number, or a real without
// a fractional part; every other text is shown as it stands.
QString text_cell_text(const QString &text)
{
    if (text.isEmpty())
        return text;
    // Most texts are identifiers: only a digit, white space, a sign, a point, or the start of "inf",
    // "infinity" or "nan" can begin a number.
    const QChar first = text.front();
    const QChar second = text.size() > 1 ? text[1] : QChar();
    const bool may_be_number = first.isDigit() || first.isSpace() || first == u'+' || first == u'-' ||
                               first == u'.' || first.isHighSurrogate() ||
                               ((first == u'i' || first == u'I') && (second == u'n' || second == u'N')) ||
                               ((first == u'n' || first == u'N') && (second == u'a' || second == u'A'));
    if (!may_be_number)
        return text;

    const TextNumber number = parse_text_number(text);
    switch (number.kind) {
    case TextNumber::NotANumber:
        return text;
    case TextNumber::Whole:
        if (text.size() == qsizetype(number.whole_text.size()) &&
            text == QLatin1StringView(number.whole_text))
            return text; // already in its shown form: share it
        return latin1(number.whole_text.data(), number.whole_text.data() + number.whole_text.size());
    case TextNumber::Real:
        break;
    }
    if (std::isfinite(number.real) && std::trunc(number.real) == number.real)
        return integral_double_text(number.real);
    return text;
}

} // namespace

char *real_text_chars(double value, char *out)
{
    if (std::isnan(value))
        return out;
    if (std::isinf(value)) {
        const std::string_view text = value < 0 ? "-inf" : "inf";
        return std::copy(text.begin(), text.end(), out);
    }
    if (std::trunc(value) == value) {
        if (std::fabs(value) >= 9.2e18)
            return nullptr;
        return std::to_chars(out, out + kRealChars, static_cast<qint64>(value)).ptr;
    }
    return fractional_double_chars(value, out);
}

bool real_field_shown_as_is(std::string_view field)
{
    // At most 15 significant digits make the one shortest text that reads back as the same real, and
    // the rule writes that text, in plain notation from 0.0001 up.
    const char *p = field.data();
    const char *end = p + field.size();
    const bool negative = p < end && *p == '-';
    p += negative;
    const char *integer = p;
    while (p < end && *p >= '0' && *p <= '9')
        ++p;
    const qsizetype integer_digits = p - integer;
    if (integer_digits == 0 || (integer_digits > 1 && *integer == '0'))
        return false;
    const bool zero_integer = *integer == '0';
    if (p == end) // integral: -0 shows as 0
        return integer_digits <= 15 && !(negative && zero_integer);
    if (*p != '.')
        return false;
    const char *fraction = ++p;
    while (p < end && *p >= '0' && *p <= '9')
        ++p;
    const qsizetype fraction_digits = p - fraction;
    if (p != end || fraction_digits == 0 || end[-1] == '0')
        return false;
    if (!zero_integer)
        return integer_digits + fraction_digits <= 15;
    qsizetype leading_zeros = 0;
    while (fraction[leading_zeros] == '0')
        ++leading_zeros;
    return leading_zeros <= 3 && fraction_digits - leading_zeros <= 15;
}

bool text_surely_shown_as_is(std::string_view utf8)
{
    if (utf8.empty())
        return true;
    // Outside ASCII a text may begin with white space or a digit of another script.
    const auto first = static_cast<unsigned char>(utf8[0]);
    if (first <= 0x20 || first >= 0x80)
        return false;
    if (first >= '0' && first <= '9') {
        // Plain digits without a leading zero are a whole number already in its shown form.
        if (first == '0' && utf8.size() > 1)
            return false;
        return std::all_of(utf8.begin(), utf8.end(), [](char c) { return c >= '0' && c <= '9'; });
    }
    const char second = utf8.size() > 1 ? utf8[1] : '\0';
    return first != '+' && first != '-' && first != '.' &&
           !((first == 'i' || first == 'I') && (second == 'n' || second == 'N')) &&
           !((first == 'n' || first == 'N') && (second == 'a' || second == 'A'));
}

std::optional<std::string_view> quick_cell_text(const TableColumn &column, qsizetype row,
                                                char (&buffer)[kRealChars])
{
    if (column.has_irregular_cells() && !column.holds_own_kind(row))
        return std::nullopt;
    const auto made = [&buffer](const char *end) { return std::string_view(buffer, size_t(end - buffer)); };
    switch (column.kind()) {
    case ColumnKind::Int:
        return made(std::to_chars(buffer, buffer + kRealChars, column.whole_at(row)).ptr);
    case ColumnKind::UInt:
        return made(std::to_chars(buffer, buffer + kRealChars, column.unsigned_at(row)).ptr);
    case ColumnKind::Float:
        if (const char *end = real_text_chars(column.real_at(row), buffer))
            return made(end);
        return std::nullopt;
    case ColumnKind::Bool:
        return column.truth_at(row) ? "1" : "0";
    case ColumnKind::Text:
        break;
    }
    const std::string_view text = column.utf8_at(row);
    if (text_surely_shown_as_is(text))
        return text;
    return std::nullopt;
}

QString cell_text(const CellValue &value)
{
    return std::visit(
        [](const auto &v) -> QString {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, Missing>)
                return {};
            else if constexpr (std::is_same_v<T, QString>)
                return text_cell_text(v);
            else if constexpr (std::is_same_v<T, bool>)
                return v ? u"1"_s : u"0"_s;
            else if constexpr (std::is_same_v<T, double>)
                return real_text(v);
            else
                return integer_text(v);
        },
        value);
}

TableData cell_text_table(const TableData &table)
{
    const qsizetype rows = table.row_count();
    std::vector<TableColumn> columns;
    columns.reserve(size_t(table.column_count()));
    for (qsizetype c = 0; c < table.column_count(); ++c) {
        const TableColumn &cells = table.column_cells(c);
        TableColumn texts(ColumnKind::Text);
        texts.reserve(rows);
        for (qsizetype r = 0; r < rows; ++r) {
            if (cells.kind() == ColumnKind::Text && cells.holds_own_kind(r)) {
                const std::string_view text = cells.utf8_at(r);
                if (text_surely_shown_as_is(text)) {
                    texts.append_utf8(text);
                    continue;
                }
            }
            texts.append_text(cell_text(cells.value(r)));
        }
        columns.push_back(std::move(texts));
    }
    return TableData(table.columns(), std::move(columns), rows);
}
