// Any bytes as a table file: reading either fails cleanly or gives a table; saving that table unedited
// either refuses cleanly (a character windows-1252 cannot hold) or writes bytes that read back as the
// same cell texts, and saving those again writes the same bytes.

#include "file_parser.h"

#include <cstdint>
#include <cstdlib>

namespace {

// The table the grid would show and a save would write: every cell as its cell text.
TableData shown(const TableData &table)
{
    QList<QStringList> rows;
    for (qsizetype r = 0; r < table.row_count(); ++r) {
        QStringList row;
        for (qsizetype c = 0; c < table.column_count(); ++c)
            row.append(cell_text(table.cell(r, c)));
        rows.append(row);
    }
    return TableData::from_texts(table.columns(), rows);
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
    const TableData first = shown(read.table->table);
    const EncodeResult saved = encode_table(first);
    if (!saved.bytes) {
        check(!saved.error.isEmpty());
        return 0;
    }

    const ParseResult again = parse_table_bytes(*saved.bytes);
    check(again.table.has_value());
    check(again.table->encoding == TableEncoding::Windows1252);
    const TableData second = shown(again.table->table);
    check(second == first);
    check(encode_table(second).bytes == saved.bytes);
    return 0;
}
