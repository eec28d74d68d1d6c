#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <optional>

// Code page 1252 by the Unicode mapping table. The bytes 0x81, 0x8D, 0x8F, 0x90 and 0x9D have no
// character: decoding refuses them, and encoding refuses every character the code page lacks.

/** The character byte `byte` stands for, or no value for the five undefined bytes. */
std::optional<char16_t> windows_1252_char(unsigned char byte);

/** Whether `bytes` hold none of the five undefined bytes, so that they decode. */
bool is_windows_1252(QByteArrayView bytes);

/** Decodes `bytes`, or gives no value when they hold an undefined byte. */
std::optional<QString> decode_windows_1252(QByteArrayView bytes);

/** The byte of a character outside ASCII and Latin-1's one-to-one range, or -1 when the code page lacks it.
 */
int windows_1252_special_byte(char16_t c);

/** The byte that stands for `c`, or -1 when the code page lacks it. */
inline int windows_1252_byte(char16_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return c;
    return windows_1252_special_byte(c);
}

/**
 * Appends the windows-1252 form of `text` to `out`. On a character the code page cannot hold it stops
 * and returns the index of that character in `text`; otherwise it returns -1.
 */
qsizetype append_windows_1252(QStringView text, QByteArray &out);

/** The character at `index` of `text` as a code point, joining a surrogate pair. */
char32_t code_point_at(QStringView text, qsizetype index);

/** Whether `bytes` are strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF. */
bool is_strict_utf8(QByteArrayView bytes);

/**
 * The number of characters the first `max_chars` characters of strict UTF-8 `bytes` hold, or no value
 * when an invalid or cut-off sequence comes before that many characters were read.
 */
std::optional<qsizetype> strict_utf8_prefix_chars(QByteArrayView bytes, qsizetype max_chars);
