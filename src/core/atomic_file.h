#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

/**
 * Replaces the content of the file at `path` with `bytes` through a temporary file beside it and one
 * rename, so the file holds either its old or its new content, never a part. Gives no value on
 * success, else the reason (the file then keeps its previous content and no temporary file is left).
 */
std::optional<QString> replace_file_contents(const QString &path, const QByteArray &bytes);
