// Any bytes as a table file: reading either fails cleanly or gives a table; saving that table unedited
// either refuses cleanly (a character windows-1252 cannot hold) or writes bytes that read back as the
// same cell texts, and from then on every unedited save writes the same bytes.
//
// "The same" allows one difference the cell text rule makes on purpose: a text column whose texts all
// become numbers by the first save ("5" followed by a form feed shows as "5", "1_0" as "10") is read
// back as a number column, whose cells show numbers in their shortest form ("INF" as "inf", "1.50" as
// "1.5") and, where whole numbers and reals mix, as double-precision reals: the same value, read as a
// double.

#include "file_parser.h"
#include "number_syntax.h"

#include <cstdint>
#include <cstdlib>

namespace {

// Whether two cell texts are equal, or show the same number.
bool same_text(const QString &saved, const QString &read_back)
{
    if (saved == read_back)
        return true;
    const TextNumber a = parse_text_number(saved);
    const TextNumber b = parse_text_number(read_back);
    if (a.kind == TextNumber::NotANumber || b.kind == TextNumber::NotANumber)
        return false;
    const auto as_double = [](const TextNumber &n) {
        return n.kind == TextNumber::Whole ? std::strtod(n.whole_text.c_str(), nullptr) : n.real;
    };
    return as_double(a) == as_double(b);
}

void check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const ParseResult read =
        parse_table_bytes(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    if (!read.table) {
        check(!read.error.isEmpty());
        return 0;
    }
    const TableData first = cell_text_table(read.table->table);
    const EncodeResult saved = encode_table(first);
    if (!saved.bytes) {
        check(!saved.error.isEmpty());
        return 0;
    }

    const ParseResult again = parse_table_bytes(*saved.bytes);
    check(again.table.has_value());
    check(again.table->encoding == TableEncoding::Windows1252);
    const TableData second = cell_text_table(again.table->table);
    check(second.columns() == first.columns() && second.row_count() == first.row_count());
    for (qsizetype r = 0; r < first.row_count(); ++r) {
        for (qsizetype c = 0; c < first.column_count(); ++c)
            check(same_text(std::get<QString>(first.cell(r, c)), std::get<QString>(second.cell(r, c))));
    }

    const EncodeResult resaved = encode_table(second);
    check(resaved.bytes.has_value());
    const ParseResult third = parse_table_bytes(*resaved.bytes);
    check(third.table.has_value() &&
          encode_table(cell_text_table(third.table->table)).bytes == resaved.bytes);
    return 0;
}
