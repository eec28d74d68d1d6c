#include "json_text.h"

#include "file_io.h"

using namespace Qt::StringLiterals;

namespace {

// The parser's message without its "[json.exception.parse_error.101] " tag.
QString parse_error_text(QByteArrayView bytes)
{
    static constexpr QByteArrayView bom("\xEF\xBB\xBF");
    if (bytes.startsWith(bom))
        bytes = bytes.sliced(bom.size());
    try {
        const ordered_json parsed = ordered_json::parse(bytes.begin(), bytes.end());
        (void)parsed;
    } catch (const ordered_json::exception &e) {
        QString text = QString::fromUtf8(e.what());
        const qsizetype tag_end = text.startsWith(u'[') ? text.indexOf(u"] "_s) : -1;
        return tag_end >= 0 ? text.sliced(tag_end + 2) : text;
    } catch (...) {
    }
    return u"not a valid JSON document"_s;
}

} // namespace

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

JsonFileRead read_json_document(const QString &path)
{
    JsonFileRead read;
    const FileBytes file = read_file_bytes(path);
    if (!file.bytes) {
        read.error = file.error;
        return read;
    }
    const QByteArray &bytes = *file.bytes;
    read.document = parse_json_text(bytes);
    if (!read.document)
        read.error = parse_error_text(bytes);
    return read;
}
