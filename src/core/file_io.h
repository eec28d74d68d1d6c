#pragma once

// Reading whole files with a reason on failure, and replacing a file's content all at once.

#include <QByteArray>
#include <QString>

#include <optional>

class QFile;

/**
 * Opens `file` for reading. Gives no value on success, else the reason: "cannot open {path}: it is a
 * directory" or "cannot open {path}: {system reason}".
 */
std::optional<QString> open_for_reading(QFile &file);

/** The whole content of a file, or the reason it could not be read (as open_for_reading, or "cannot read …"). */
struct FileBytes {
    std::optional<QByteArray> bytes;
    QString error;
};
FileBytes read_file_bytes(const QString &path);

/**
 * Replaces the content of the file at `path` with `bytes` through a temporary file beside it and one
 * rename, so the file holds either its old or its new content, never a part. Gives no value on
 * success, else the reason (the file then keeps its previous content and no temporary file is left).
 */
std::optional<QString> replace_file_contents(const QString &path, const QByteArray &bytes);
