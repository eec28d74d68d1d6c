// Reading table files: decoding, splitting into lines and fields, naming the columns and inferring
// each column's kind.

#include "console.h"
#include "file_parser.h"
#include "number_syntax.h"
#include "windows_1252.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <vector>

using namespace Qt::StringLiterals;

namespace {

struct ParseOutcome {
    std::optional<TableData> table;
    QString error;
};

bool is_blank(QStringView line)
{
    for (QChar c : line) {
        if (c != u' ')
            return false;
    }
    return true;
}

// Empty names become "Unnamed: {i}"; a repeated name gets the next free ".1", ".2", … suffix, skipping
// suffixed names that stand elsewhere in the header line.
QStringList column_names(const std::vector<QStringView> &fields)
{
    QStringList names;
    names.reserve(qsizetype(fields.size()));
    for (size_t i = 0; i < fields.size(); ++i)
        names.append(fields[i].isEmpty() ? u"Unnamed: %1"_s.arg(i) : fields[i].toString());

    const QSet<QString> header_names(names.cbegin(), names.cend());
    QSet<QString> taken;
    QHash<QString, int> next_suffix;
    for (QString &name : names) {
        if (!taken.contains(name)) {
            taken.insert(name);
            continue;
        }
        int &suffix = next_suffix[name];
        QString candidate;
        do {
            candidate = name + u'.' + QString::number(++suffix);
        } while (header_names.contains(candidate) || taken.contains(candidate));
        taken.insert(candidate);
        name = candidate;
    }
    return names;
}

// What the fields of one column seen so far allow it to be.
struct KindEvidence {
    bool whole = true;
    bool real = true;
    bool truth = true;
    bool fits_signed = true;
    bool fits_unsigned = true; // every field non-negative and at most 2^64 - 1

    void add(QStringView field)
    {
        if (whole) {
            const WholeField parsed = parse_whole_field(field);
            if (!parsed.valid) {
                whole = false;
            } else {
                fits_signed = fits_signed && parsed.fits_signed();
                fits_unsigned = fits_unsigned && parsed.fits_unsigned();
                return; // a whole number is also a real number and never a truth value
            }
        }
        if (real)
            real = is_real_field(field);
        if (truth)
            truth = truth_field(field).has_value();
    }

    bool undecided() const { return whole || real || truth; }

    ColumnKind kind() const
    {
        if (whole)
            return fits_signed ? ColumnKind::Int : fits_unsigned ? ColumnKind::UInt : ColumnKind::Text;
        if (real)
            return ColumnKind::Float;
        if (truth)
            return ColumnKind::Bool;
        return ColumnKind::Text;
    }
};

CellValue cell_of_kind(ColumnKind kind, QStringView field)
{
    switch (kind) {
    case ColumnKind::Int: return parse_whole_field(field).signed_value();
    case ColumnKind::UInt: return parse_whole_field(field).magnitude;
    case ColumnKind::Float: return real_field_value(field);
    case ColumnKind::Bool: return *truth_field(field);
    case ColumnKind::Text: break;
    }
    return field.toString();
}

ParseOutcome parse_text(const QString &text)
{
    const qsizetype length = text.size();
    const QChar *data = text.constData();

    std::vector<QStringView> header;
    std::vector<QStringView> fields; // row-major, padded to the header's width
    qsizetype width = 0;
    qsizetype rows = 0;

    qsizetype pos = 0;
    qsizetype line_number = 0;
    while (pos < length) {
        qsizetype end = pos;
        while (end < length && data[end] != u'\n' && data[end] != u'\r')
            ++end;
        const QStringView line(data + pos, end - pos);
        ++line_number;
        pos = end;
        if (pos < length) {
            pos += (data[pos] == u'\r' && pos + 1 < length && data[pos + 1] == u'\n') ? 2 : 1;
        }
        if (is_blank(line))
            continue;

        const qsizetype row_start = qsizetype(fields.size());
        const bool is_header = header.empty();
        std::vector<QStringView> &target = is_header ? header : fields;
        qsizetype field_start = 0;
        for (qsizetype i = 0; i <= line.size(); ++i) {
            if (i == line.size() || line[i] == u'\t') {
                target.push_back(line.sliced(field_start, i - field_start));
                field_start = i + 1;
            }
        }
        if (is_header) {
            width = qsizetype(header.size());
            continue;
        }
        const qsizetype count = qsizetype(fields.size()) - row_start;
        if (count > width) {
            return {std::nullopt, u"line %1 has %2 fields, but the header line has %3"_s.arg(line_number)
                                      .arg(count)
                                      .arg(width)};
        }
        fields.resize(size_t(row_start + width), QStringView());
        ++rows;
    }

    if (width == 0)
        return {std::nullopt, u"the file holds no header line"_s};

    std::vector<KindEvidence> evidence(static_cast<size_t>(width));
    for (qsizetype r = 0; r < rows; ++r) {
        const QStringView *row = fields.data() + r * width;
        for (qsizetype c = 0; c < width; ++c) {
            KindEvidence &e = evidence[size_t(c)];
            if (e.undecided())
                e.add(row[c]);
        }
    }
    std::vector<ColumnKind> kinds;
    kinds.reserve(size_t(width));
    for (const KindEvidence &e : evidence)
        kinds.push_back(e.kind());

    std::vector<CellValue> cells;
    cells.reserve(fields.size());
    for (qsizetype r = 0; r < rows; ++r) {
        const QStringView *row = fields.data() + r * width;
        for (qsizetype c = 0; c < width; ++c)
            cells.push_back(cell_of_kind(kinds[size_t(c)], row[c]));
    }
    return {TableData(column_names(header), std::move(cells)), {}};
}

std::optional<QString> decode(const QByteArray &bytes, TableEncoding encoding)
{
    switch (encoding) {
    case TableEncoding::Windows1252:
        return decode_windows_1252(bytes);
    case TableEncoding::Utf8: {
        if (!is_strict_utf8(bytes))
            return std::nullopt;
        const bool bom = bytes.startsWith("\xEF\xBB\xBF");
        return QString::fromUtf8(QByteArrayView(bytes).sliced(bom ? 3 : 0));
    }
    case TableEncoding::Latin1:
        break;
    }
    return QString::fromLatin1(bytes);
}

} // namespace

QString encoding_name(TableEncoding encoding)
{
    switch (encoding) {
    case TableEncoding::Windows1252: return u"windows-1252"_s;
    case TableEncoding::Utf8: return u"utf-8"_s;
    case TableEncoding::Latin1: break;
    }
    return u"latin-1"_s;
}

ParseResult parse_table_bytes(const QByteArray &bytes)
{
    for (TableEncoding encoding : {TableEncoding::Windows1252, TableEncoding::Utf8, TableEncoding::Latin1}) {
        const std::optional<QString> text = decode(bytes, encoding);
        if (!text)
            continue;
        ParseOutcome outcome = parse_text(*text);
        if (!outcome.table)
            return {std::nullopt, outcome.error};
        return {ReadTable{std::move(*outcome.table), encoding}, {}};
    }
    Q_UNREACHABLE(); // latin-1 decodes every file
    return {};
}

std::optional<ReadTable> read_txt_file(const QString &file_path)
{
    const QFileInfo info(file_path);
    if (!info.exists()) {
        print_line(u"Error: File not found at "_s + file_path);
        return std::nullopt;
    }
    if (info.isDir()) {
        print_line(u"An error occurred: %1 is a directory"_s.arg(file_path));
        return std::nullopt;
    }
    QFile file(file_path);
    if (!file.open(QIODevice::ReadOnly)) {
        print_line(u"An error occurred: cannot open %1: %2"_s.arg(file_path, file.errorString()));
        return std::nullopt;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        print_line(u"An error occurred: cannot read %1: %2"_s.arg(file_path, file.errorString()));
        return std::nullopt;
    }
    file.close();

    ParseResult result = parse_table_bytes(bytes);
    if (!result.table) {
        print_line(u"An error occurred: "_s + result.error);
        return std::nullopt;
    }
    if (result.table->encoding != TableEncoding::Windows1252)
        print_line(u"Successfully loaded file using %1 encoding"_s.arg(encoding_name(result.table->encoding)));
    return std::move(result.table);
}

std::optional<TableData> open_txt_file(const QString &file_path)
{
    std::optional<ReadTable> read = read_txt_file(file_path);
    if (!read)
        return std::nullopt;
    return std::move(read->table);
}

QString auto_detect_encoding(const QString &file_path)
{
    constexpr qsizetype kChars = 1024;
    QFile file(file_path);
    QByteArray head;
    if (file.open(QIODevice::ReadOnly))
        head = file.read(kChars * 4); // 1024 characters take at most 4096 bytes in any of the three
    if (head.isEmpty())
        return encoding_name(TableEncoding::Windows1252);

    if (decode_windows_1252(QByteArrayView(head).first(qMin(kChars, head.size()))))
        return encoding_name(TableEncoding::Windows1252);
    if (strict_utf8_prefix_chars(head, kChars).value_or(0) > 0)
        return encoding_name(TableEncoding::Utf8);
    return encoding_name(TableEncoding::Latin1);
}

std::optional<ColumnKind> column_kind(const TableData &table, qsizetype column)
{
    if (table.row_count() == 0)
        return std::nullopt;
    return std::visit(
        [](const auto &value) -> ColumnKind {
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, qint64>)
                return ColumnKind::Int;
            else if constexpr (std::is_same_v<T, quint64>)
                return ColumnKind::UInt;
            else if constexpr (std::is_same_v<T, double>)
                return ColumnKind::Float;
            else if constexpr (std::is_same_v<T, bool>)
                return ColumnKind::Bool;
            else
                return ColumnKind::Text;
        },
        table.cell(0, column));
}
