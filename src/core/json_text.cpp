#include "json_text.h"

#include <QFile>
#include <QSaveFile>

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
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return parse_json_text(bytes);
}

bool write_json_file(const QString &path, const ordered_json &document)
{
    QByteArray bytes;
    try {
        bytes = json_text(document);
    } catch (const ordered_json::exception &) {
        return false;
    }

    // The temporary file only replaces the target on commit, so a write that fails part way
    // (disk full, size limit) never leaves a truncated file behind. QSaveFile also refuses a
    // target that is a directory or a read-only file.
    // Unbuffered, because a buffered short write (the system taking only part of the bytes)
    // is not reported by commit(), which would then put the truncated file in place; written
    // directly, the short count shows here.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}
