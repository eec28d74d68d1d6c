#pragma once

// The one written form of the program's JSON files (config.json, workspaces.json), and the
// tolerant reading that goes with it: a file that is missing or malformed is simply "no document".

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

using ordered_json = nlohmann::ordered_json;

/**
 * The written form of `document`: 4 spaces of indentation per level, one member or element per line,
 * ": " after a member's name, `{}` and `[]` for empty containers, members in their in-memory order,
 * only ASCII (other characters as \uXXXX, beyond U+FFFF as a surrogate pair), no final newline.
 * Throws ordered_json::type_error when a text in `document` is not valid UTF-8.
 */
QByteArray json_text(const ordered_json &document);

/**
 * The JSON value held by `bytes`, read as UTF-8 with an optional byte order mark.
 * nullopt when the bytes are not valid UTF-8 or not exactly one JSON value. Never throws.
 */
std::optional<ordered_json> parse_json_text(QByteArrayView bytes);

/** A JSON document read from a file, or the description of why it could not be read. */
struct JsonFileRead {
    std::optional<ordered_json> document;
    QString error;
};

/** Reads the file at `path` as JSON in UTF-8 (a byte order mark allowed). Never throws. */
JsonFileRead read_json_document(const QString &path);

/** The JSON value in the file at `path`; nullopt when it is missing, unreadable or malformed. */
std::optional<ordered_json> read_json_file(const QString &path);

/**
 * Replaces the file at `path` with json_text(document) through a temporary file beside it and one
 * rename. false when that cannot be done; the file then keeps its previous content. Never throws.
 */
bool write_json_file(const QString &path, const ordered_json &document);
