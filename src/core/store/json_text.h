#pragma once

// The one written form of the program's JSON files (config.json, workspaces.json), and the
// tolerant reading that goes with it: a file that is missing or malformed is simply "no document".

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

using ordered_json = nlohmann::ordered_json;

/**
 * The written form of `document`: `indent` spaces of indentation per level, one member or element per
 * line, ": " after a member's name, `{}` and `[]` for empty containers, members in their in-memory
 * order, only ASCII (other characters as \uXXXX in lower-case hexadecimal, beyond U+FFFF as a
 * surrogate pair), no final newline. Whole numbers kept as digits (see WholeNumbers) are written as
 * they were read. Throws ordered_json::type_error when a text in `document` is not valid UTF-8.
 */
QByteArray json_text(const ordered_json &document, int indent = 4);

/**
 * Appends the text whose UTF-8 bytes are `utf8` (valid UTF-8) to `out` as a JSON string, exactly as
 * ordered_json's compact dump() writes it: quoted, the quotation mark, the backslash and the control
 * characters escaped, every other character as it stands. For documents too large to build as a whole,
 * which are written a piece at a time.
 */
void append_json_string(std::string &out, std::string_view utf8);

/** How whole numbers too large for 64 bits are read. */
enum class WholeNumbers {
    /** As the nearest real number, as any JSON reader would. */
    AsReals,
    /**
     * As their digits, so that writing the document back keeps every digit. Such a number is held as a
     * binary value (is_kept_whole_number) that only json_text understands; a store that reads values
     * of its own turns them back into reals with kept_whole_numbers_as_reals.
     */
    KeepDigits,
};

/**
 * The JSON value held by `bytes`, read as UTF-8 with an optional byte order mark.
 * nullopt when the bytes are not valid UTF-8 or not exactly one JSON value. Never throws.
 */
std::optional<ordered_json> parse_json_text(QByteArrayView bytes,
                                            WholeNumbers whole_numbers = WholeNumbers::AsReals);

/** Whether `value` is a whole number kept as its digits by WholeNumbers::KeepDigits. */
bool is_kept_whole_number(const ordered_json &value);

/** Replaces every whole number kept as digits inside `value` by the real number it stands for. */
void kept_whole_numbers_as_reals(ordered_json &value);

/** A JSON document read from a file, or the description of why it could not be read. */
struct JsonFileRead {
    std::optional<ordered_json> document;
    QString error;
};

/** Reads the file at `path` as JSON in UTF-8 (a byte order mark allowed). Never throws. */
JsonFileRead read_json_document(const QString &path, WholeNumbers whole_numbers = WholeNumbers::AsReals);

/** The JSON value in the file at `path`; nullopt when it is missing, unreadable or malformed. */
std::optional<ordered_json> read_json_file(const QString &path);

/**
 * Replaces the file at `path` with json_text(document) through a temporary file beside it and one
 * rename. false when that cannot be done; the file then keeps its previous content. Never throws.
 */
bool write_json_file(const QString &path, const ordered_json &document);

/**
 * Before a store replaces a file it could not use: when the file at `path` exists, is not empty and
 * `usable` is false, copies its bytes to "{path}.unreadable" (replacing an older copy) and prints a
 * line naming the copy. Gives the reason when the copy cannot be made, in which case the file must
 * not be replaced. Never throws.
 */
std::optional<QString> keep_unreadable_file(const QString &path, bool usable);
