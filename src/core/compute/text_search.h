#pragma once

// Finding and replacing text in cell texts.

#include <QList>
#include <QString>

#include <optional>
#include <utility>

/**
 * Whether `search` occurs in `text`: exactly when `case_sensitive`, else when both texts are compared
 * by their Unicode (simple) case folding. An empty search text occurs nowhere.
 */
bool text_contains(const QString &text, const QString &search, bool case_sensitive);

/**
 * Where `search` occurs in `text`, found as text_contains finds it: (start, end) positions in `text`,
 * left to right, not overlapping; for marking the matches of a found text.
 */
QList<std::pair<qsizetype, qsizetype>> occurrence_ranges(const QString &text, const QString &search,
                                                         bool case_sensitive);

/**
 * `text` with the occurrences of `search` (found as text_contains finds them, from left to right, not
 * overlapping) replaced by `replacement`, character for character: no pattern, group reference or
 * escape in it has any meaning. An empty search text leaves `text` as it is.
 */
QString replace_occurrences(const QString &text, const QString &search, const QString &replacement,
                            bool case_sensitive);

/**
 * replace_occurrences(text, search, replacement, case_sensitive) when `search` occurs in `text`, else
 * no value: one search for both, as Replace All asks it of every cell.
 */
std::optional<QString> replaced_if_found(const QString &text, const QString &search,
                                         const QString &replacement, bool case_sensitive);
