#pragma once

#include <QString>
#include <QStringView>

#include <nlohmann/json.hpp>

#include <array>
#include <optional>

// Which of the game's tables a file is: by its name, by its base name, by the column fingerprints of
// file_type_fingerprints.json, and last by a few column-name patterns. Detection never changes the
// file, never shows anything and never fails; its only output is printed lines.

using ordered_json = nlohmann::ordered_json;

/** The answer of detection: a file type, a confidence and the key metadata bindings are looked up by. */
struct DetectionResult {
    QString file_type;
    /** "high", "medium", "low" or "none". */
    QString confidence;
    /** No value for header-pattern results and for the no-match result. */
    std::optional<QString> binding_key;

    friend bool operator==(const DetectionResult &, const DetectionResult &) = default;
};

/** ("unknown", "none", no value): nothing recognised the file. */
DetectionResult no_match_result();

/** One row of the built-in table of the game's table file names. */
struct KnownFile {
    QStringView file_name; // lower case, with ".txt"
    QStringView file_type;
    QStringView binding_key;
};

/** The game's table files by lower-cased name, in the order the base-name match walks them. */
extern const std::array<KnownFile, 69> known_files;

/** One row of the column-name patterns; `pattern` is looked for inside a lower-cased column name. */
struct HeaderPattern {
    QStringView pattern;
    QStringView file_type;
};

/** The column-name patterns, in the order each header field tries them. */
extern const std::array<HeaderPattern, 10> common_patterns;

/**
 * The last path component without its last extension, letter case kept: "levels.txt.bak" gives
 * "levels.txt". A leading dot does not start an extension and neither does a trailing one.
 */
QString file_base_name(const QString &file_path);

/**
 * Which table the file at `file_path` is: by name ("high"), by base name ("medium"), by column
 * fingerprints, then by header patterns ("low"); the no-match result when nothing answers.
 */
DetectionResult detect_file_type(const QString &file_path);

/** The column-fingerprint way alone: the best-scoring fingerprint's triple, or the no-match result. */
DetectionResult detect_by_column_fingerprint(const QString &file_path);

/**
 * The fingerprint database, an object of fingerprints by table type. Loaded on the first call of the run
 * and kept; empty when the file is missing or cannot be loaded, which is printed once.
 */
const ordered_json &load_fingerprint_database();

/**
 * Forgets the loaded database, so that the next call of load_fingerprint_database reads
 * `fingerprint_file` (a relative path against the working directory at that time).
 */
void reset_fingerprint_database(
    const QString &fingerprint_file = QStringLiteral("file_type_fingerprints.json"));
