#include "file_io.h"

#include <QFileInfo>
#include <QSaveFile>

using namespace Qt::StringLiterals;

std::optional<QString> open_for_reading(QFile &file)
{
    // A directory opens on some systems and then reads as nothing; it is never a file to read.
    if (QFileInfo(file.fileName()).isDir())
        return u"cannot open %1: it is a directory"_s.arg(file.fileName());
    if (!file.open(QIODevice::ReadOnly))
        return u"cannot open %1: %2"_s.arg(file.fileName(), file.errorString());
    return std::nullopt;
}

FileBytes read_file_bytes(const QString &path)
{
    QFile file(path);
    if (std::optional<QString> error = open_for_reading(file))
        return {std::nullopt, *error};
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return {std::nullopt, u"cannot read %1: %2"_s.arg(path, file.errorString())};
    return {std::move(bytes), {}};
}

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
