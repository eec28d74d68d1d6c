#pragma once

// Decoding the UTF-8 texts of cells and column names. QString::fromUtf8 drops a byte order mark at the
// start of whatever it decodes, but a field's leading U+FEFF is a character of the field: only the file's
// first three bytes can be a byte order mark, and the reader leaves those out before splitting the file.

#include <QString>

#include <string_view>

/** The UTF-8 form of U+FEFF, which a byte order mark is. */
inline constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

/** The text of the UTF-8 bytes `utf8`, every leading U+FEFF kept as the character it is. */
inline QString text_from_utf8(std::string_view utf8)
{
    if (!utf8.starts_with(kUtf8ByteOrderMark)) [[likely]]
        return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
    // The marks are taken off and put back as characters; what is left starts with none, so fromUtf8
    // drops nothing of it.
    qsizetype marks = 0;
    while (utf8.starts_with(kUtf8ByteOrderMark)) {
        utf8.remove_prefix(kUtf8ByteOrderMark.size());
        ++marks;
    }
    QString text(marks, QChar(0xFEFF));
    text += QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
    return text;
}
