#pragma once

// Standard output written a buffer at a time, for results too large to be made whole before they are
// written: a table's cells, a long list of differences.

#include <QString>

#include <string>
#include <string_view>

class OutputStream {
public:
    OutputStream() { buffer_.reserve(kFlushAt + 4096); }
    OutputStream(const OutputStream &) = delete;
    OutputStream &operator=(const OutputStream &) = delete;

    void put(std::string_view bytes)
    {
        buffer_.append(bytes);
        flush_if_full();
    }
    void put(char byte) { buffer_ += byte; }
    /** Writes the text (valid UTF-8) as a JSON string, as ordered_json's dump() writes it. */
    void put_json_string(std::string_view utf8);
    void put_json_string(const QString &text);

    /** Hands what the buffer holds to standard output once it holds enough. */
    void flush_if_full()
    {
        if (buffer_.size() >= kFlushAt)
            flush();
    }
    /** Hands everything on and flushes standard output; false when any write failed. */
    bool finish();

private:
    static constexpr size_t kFlushAt = size_t(1) << 16;
    void flush();

    std::string buffer_;
    bool failed_ = false;
};
