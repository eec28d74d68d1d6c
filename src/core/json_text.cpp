#include "json_text.h"

#include "file_io.h"

#include <QFile>

QByteArray json_text(const ordered_json &document)
{
    // ensure_ascii escapes by code point, so characters beyond the BMP come out as surrogate pairs.
    const std::string text = document.dump(4, ' ', true, ordered_json::error_handler_t::strict);
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

std::optional<ordered_json> parse_json_text(QByteArrayView bytes)
{
    // Hand-edited files saved by some editors start with a byte order mark.
    static constexpr QByteArrayView bom("\xEF\xBB\xBF");
    if (bytes.startsWith(bom))
        bytes = bytes.sliced(bom.size());

    // The parser checks every string for well-formed UTF-8 (overlong forms, encoded surrogates and
    // unpaired \u surrogates included), and any byte above 0x7F outside a string is a syntax error,
    // so a document it accepts is valid UTF-8 throughout.
    ordered_json value = ordered_json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (value.is_discarded())
        return std::nullopt;
    return value;
}

std::optional<ordered_json> read_json_file(const QString &path)
{
    const FileBytes read = read_file_bytes(path);
    if (!read.bytes)
        return std::nullopt;
    return parse_json_text(*read.bytes);
}

bool write_json_file(const QString &path, const ordered_json &document)
{
    QByteArray bytes;
    try {
        bytes = json_text(document);
    } catch (const ordered_json::exception &) {
        return false;
    }

    return !replace_file_contents(path, bytes).has_value();
}
