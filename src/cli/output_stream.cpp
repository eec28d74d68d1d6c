/*
 * Gathers output in a buffer passed to stdout in chunks; callers must end with finish(), since
 * destruction writes nothing.
 */
#include "output_stream.h"

#include "json_text.h"

#include <cstdio>

void OutputStream::put_json_string(std::string_view utf8)
{
    append_json_string(buffer_, utf8);
    flush_if_full();
}

void OutputStream::put_json_string(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    put_json_string(std::string_view(utf8.constData(), size_t(utf8.size())));
}

void OutputStream::flush()
{
    if (!buffer_.empty() && std::fwrite(buffer_.data(), 1, buffer_.size(), stdout) != buffer_.size())
        failed_ = true;
    // Emptied even after a short write, which failed_ remembers for finish().
    buffer_.clear();
}

bool OutputStream::finish()
{
    flush();
    return std::fflush(stdout) == 0 && !failed_;
}
