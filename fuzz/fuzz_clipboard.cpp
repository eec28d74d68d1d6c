// Any text as a clipboard text: read in one part and in several it gives the same rows and fields, and
// the rows read are written back by Copy's form into a text that reads as the same rows.

#include "clipboard_text.h"

#include <cstdint>
#include <cstdlib>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const ClipboardFields whole = read_clipboard_fields(text, 1);
    for (const size_t parts : {2, 3, 7}) {
        const ClipboardFields cut = read_clipboard_fields(text, parts);
        check(cut.row_ends == whole.row_ends);
        check(cut.unstorable.has_value() == whole.unstorable.has_value());
        for (qsizetype r = 0; r < whole.row_count(); ++r) {
            for (qsizetype f = whole.row_start(r); f < whole.row_end(r); ++f)
                check(cut.field(r, f) == whole.field(r, f));
        }
    }
    const ClipboardBlock block = read_clipboard_text(text);
    check(block.rows.size() == whole.row_count());
    check(read_clipboard_text(clipboard_text_of(block.rows)).rows == block.rows);
    return 0;
}
