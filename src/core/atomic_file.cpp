#include "atomic_file.h"

#include <QSaveFile>

std::optional<QString> replace_file_contents(const QString &path, const QByteArray &bytes)
{
    // Unbuffered, because a buffered short write (the system taking only part of the bytes, as on a
    // full disk or at a size limit) is not reported by commit(), which would then put the truncated
    // file in place; written directly, the short count shows here.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return file.errorString();
    if (file.write(bytes) != bytes.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return reason;
    }
    if (!file.commit())
        return file.errorString();
    return std::nullopt;
}
