/*
 * Converts between bytes and UTF-16 text in code page 1252 and checks bytes for strict UTF-8.
 * Decoding looks each byte up in a 256-entry table built at compile time from kHighControls, and
 * encoding searches the same 32 entries, so the two directions cannot disagree. The UTF-8
 * functions walk their input with one shared sequence checker, which holds the range rules.
 * Nothing here keeps state; failure is told by the result alone: false, no value, -1 from a byte
 * lookup, or the index where encoding stopped.
 */
#include "windows_1252.h"

#include <algorithm>
#include <cstring>

#include <array>

namespace {

constexpr char16_t kUndefined = 0xFFFF; // a non-character, never produced by the mapping

// Bytes 0x80 to 0x9F; every other byte is the character of the same number.
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC,     kUndefined, 0x201A, 0x0192, 0x201E, 0x2026,     0x2020, 0x2021,     // 0x80
    0x02C6,     0x2030,     0x0160, 0x2039, 0x0152, kUndefined, 0x017D, kUndefined, // 0x88
    kUndefined, 0x2018,     0x2019, 0x201C, 0x201D, 0x2022,     0x2013, 0x2014,     // 0x90
    0x02DC,     0x2122,     0x0161, 0x203A, 0x0153, kUndefined, 0x017E, 0x0178,     // 0x98
};

constexpr std::array<char16_t, 256> make_decode_table()
{
    std::array<char16_t, 256> table{};
    // Byte 0x80 takes entry 0 (U+20AC) and 0x9F entry 31 (U+0178), while 0xE9 lies outside the
    // block and stays U+00E9.
    for (unsigned i = 0; i < 256; ++i)
        table[i] = (i >= 0x80 && i < 0xA0) ? kHighControls[i - 0x80] : char16_t(i);
    return table;
}

constexpr std::array<char16_t, 256> kDecode = make_decode_table();

// Length of the UTF-8 sequence starting at `p` (before `end`), or 0 when it is not strict UTF-8.
qsizetype utf8_sequence_length(const unsigned char *p, const unsigned char *end)
{
    // Read without a bounds check, so callers must make sure that `p` is before `end`.
    const unsigned char b0 = p[0];
    if (b0 < 0x80)
        return 1;
    // The bound is tested before the byte is read, so a sequence cut off by `end` counts as
    // invalid and is not read past.
    auto continuation = [&](qsizetype i) { return p + i < end && (p[i] & 0xC0) == 0x80; };
    // Starts at 0xC2 because 0xC0 and 0xC1 could only begin overlong forms; they and stray
    // continuation bytes fall through to the final 0.
    if (b0 >= 0xC2 && b0 <= 0xDF)
        return continuation(1) ? 2 : 0;
    if (b0 >= 0xE0 && b0 <= 0xEF) {
        if (!continuation(1) || !continuation(2))
            return 0;
        // For example, E0 9F BF would be U+07FF, which already fits in two bytes.
        if (b0 == 0xE0 && p[1] < 0xA0)
            return 0; // overlong
        // ED A0 80 would be U+D800, the first surrogate.
        if (b0 == 0xED && p[1] >= 0xA0)
            return 0; // a surrogate
        return 3;
    }
    if (b0 >= 0xF0 && b0 <= 0xF4) {
        if (!continuation(1) || !continuation(2) || !continuation(3))
            return 0;
        if (b0 == 0xF0 && p[1] < 0x90)
            return 0; // overlong
        // F4 90 80 80 would be 0x110000, one past the last code point.
        if (b0 == 0xF4 && p[1] >= 0x90)
            return 0; // beyond U+10FFFF
        return 4;
    }
    return 0;
}

} // namespace

bool is_windows_1252(QByteArrayView bytes)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const qsizetype size = bytes.size();
    bool defined = true;
    qsizetype i = 0;
    // Most bytes of most files are ASCII: eight of them at a time are passed over with one test.
    constexpr quint64 kHighBits = 0x8080808080808080ULL;
    while (defined && i < size) {
        if (size - i >= 8) {
            quint64 word;
            // Copied because `p + i` need not be aligned for a 64-bit read. The mask treats all
            // eight bytes alike, so byte order does not matter.
            std::memcpy(&word, p + i, sizeof word);
            if ((word & kHighBits) == 0) {
                i += 8;
                continue;
            }
        }
        // Reached with a block that holds a byte above 0x7F, or with the last one to seven bytes.
        // The flag gathers the whole block and is tested by the outer loop, so a bad byte ends the
        // scan after at most eight bytes.
        const qsizetype end = std::min(size, i + 8);
        for (; i < end; ++i) {
            const unsigned char b = p[i];
            // These five values must stay the positions of kUndefined in kHighControls, or this
            // test and decode_windows_1252 would disagree.
            defined &= b != 0x81 && b != 0x8D && b != 0x8F && b != 0x90 && b != 0x9D;
        }
    }
    return defined;
}

std::optional<char16_t> windows_1252_char(unsigned char byte)
{
    const char16_t c = kDecode[byte];
    if (c == kUndefined)
        return std::nullopt;
    return c;
}

int windows_1252_special_byte(char16_t c)
{
    for (unsigned i = 0; i < kHighControls.size(); ++i) {
        // Without the second test U+FFFF would match the first undefined slot and be encoded as
        // 0x81.
        if (kHighControls[i] == c && c != kUndefined)
            return int(0x80 + i);
    }
    return -1;
}

std::optional<QString> decode_windows_1252(QByteArrayView bytes)
{
    // The uninitialised buffer is sound because one byte gives exactly one UTF-16 unit and the
    // loop writes them all, kUndefined included, before the text can be returned.
    QString text(bytes.size(), Qt::Uninitialized);
    char16_t *out = reinterpret_cast<char16_t *>(text.data());
    const auto *in = reinterpret_cast<const unsigned char *>(bytes.data());
    char16_t seen_undefined = 0;
    for (qsizetype i = 0, n = bytes.size(); i < n; ++i) {
        const char16_t c = kDecode[in[i]];
        seen_undefined |= char16_t(c == kUndefined);
        out[i] = c;
    }
    if (seen_undefined)
        return std::nullopt;
    return text;
}

qsizetype append_windows_1252(QStringView text, QByteArray &out)
{
    out.reserve(out.size() + text.size());
    for (qsizetype i = 0, n = text.size(); i < n; ++i) {
        // Surrogates are not in the table, so a character above U+FFFF stops at its first half.
        // For "ab" followed by U+1F600 the result is 2, `out` has already gained "ab", and
        // code_point_at at index 2 gives the whole character.
        const int byte = windows_1252_byte(text[i].unicode());
        if (byte < 0)
            return i;
        out.append(char(byte));
    }
    return -1;
}

char32_t code_point_at(QStringView text, qsizetype index)
{
    const QChar c = text.at(index);
    // A surrogate without its partner is returned as its own value; `index` itself must lie inside
    // `text`.
    if (c.isHighSurrogate() && index + 1 < text.size() && text.at(index + 1).isLowSurrogate())
        return QChar::surrogateToUcs4(c, text.at(index + 1));
    return c.unicode();
}

bool is_strict_utf8(QByteArrayView bytes)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const auto *end = p + bytes.size();
    while (p < end) {
        if (*p < 0x80) {
            ++p;
            continue;
        }
        const qsizetype length = utf8_sequence_length(p, end);
        if (length == 0)
            return false;
        p += length;
    }
    return true;
}

std::optional<qsizetype> strict_utf8_prefix_chars(QByteArrayView bytes, qsizetype max_chars)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const auto *end = p + bytes.size();
    qsizetype chars = 0;
    // The limit is tested before the next sequence is looked at, so invalid bytes after the first
    // `max_chars` characters do not matter. Characters are code points: a four-byte sequence
    // counts once. Shorter input gives a count below the limit.
    while (p < end && chars < max_chars) {
        const qsizetype length = utf8_sequence_length(p, end);
        if (length == 0)
            return std::nullopt;
        p += length;
        ++chars;
    }
    return chars;
}
