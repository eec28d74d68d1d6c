// The cell text rule: how a cell's value becomes the text the grid shows, and so the text a save writes.

#include "file_parser.h"
#include "number_syntax.h"

#include <charconv>
#include <cmath>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// The exact decimal digits of an integral double, however large.
QString integral_double_text(double value)
{
    if (std::fabs(value) < 9.2e18)
        return QString::number(static_cast<qint64>(value)); // -0.0 becomes 0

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

// Shortest round-trip form of a finite real with a fractional part: plain notation from 0.0001 up,
// otherwise mantissa, "e-" and an exponent of at least two digits.
QString fractional_double_text(double value)
{
    char buffer[64];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value),
                                         std::chars_format::scientific);
    Q_ASSERT(ec == std::errc());
    const std::string_view scientific(buffer, size_t(end - buffer));
    const size_t e_pos = scientific.find('e');
    std::string digits;
    for (char c : scientific.substr(0, e_pos)) {
        if (c != '.')
            digits.push_back(c);
    }
    int exponent = 0;
    std::from_chars(scientific.data() + e_pos + 1 + (scientific[e_pos + 1] == '+' ? 1 : 0),
                    scientific.data() + scientific.size(), exponent);

    std::string out = value < 0 ? "-" : "";
    if (exponent >= -4) { // the magnitude is at least 0.0001
        if (exponent >= 0) {
            const size_t integer_digits = size_t(exponent) + 1;
            if (digits.size() <= integer_digits) {
                out += digits + std::string(integer_digits - digits.size(), '0');
            } else {
                out += digits.substr(0, integer_digits) + '.' + digits.substr(integer_digits);
            }
        } else {
            out += "0." + std::string(size_t(-exponent - 1), '0') + digits;
        }
    } else {
        out += digits.substr(0, 1);
        if (digits.size() > 1)
            out += '.' + digits.substr(1);
        const std::string magnitude = std::to_string(-exponent);
        out += "e-" + (magnitude.size() < 2 ? "0" + magnitude : magnitude);
    }
    return QString::fromLatin1(out.data(), qsizetype(out.size()));
}

QString real_text(double value)
{
    if (std::isnan(value))
        return {};
    if (std::isinf(value))
        return value < 0 ? u"-inf"_s : u"inf"_s;
    if (std::trunc(value) == value)
        return integral_double_text(value);
    return fractional_double_text(value);
}

// A text cell shows a number in its normalised form only when it is a whole number, or a real without
// a fractional part; every other text is shown as it stands.
QString text_cell_text(const QString &text)
{
    if (text.isEmpty())
        return text;
    const QChar first = text.front();
    const bool may_be_number = first.isDigit() || first.isSpace() || first == u'+' || first == u'-'
        || first == u'.' || first == u'i' || first == u'I' || first == u'n' || first == u'N'
        || first.isHighSurrogate();
    if (!may_be_number)
        return text;

    const TextNumber number = parse_text_number(text);
    switch (number.kind) {
    case TextNumber::NotANumber:
        return text;
    case TextNumber::Whole:
        return number.whole_digits;
    case TextNumber::Real:
        break;
    }
    if (std::isfinite(number.real) && std::trunc(number.real) == number.real)
        return integral_double_text(number.real);
    return text;
}

} // namespace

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
                return QString::number(v);
        },
        value);
}
