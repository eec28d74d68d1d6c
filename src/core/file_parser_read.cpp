// Reading table files: decoding, splitting into lines and fields, naming the columns and inferring
// each column's kind.

#include "console.h"
#include "file_io.h"
#include "file_parser.h"
#include "number_syntax.h"
#include "windows_1252.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <new>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

struct ParseOutcome {
    std::optional<TableData> table;
    std::optional<TableData> file_texts;
    QString error;
    std::optional<qsizetype> rewritten_cells = std::nullopt;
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
                // A whole number is also a real number and never a truth value: should a later field
                // rule out whole numbers, a truth-word field must not leave the column a truth column.
                truth = false;
                return;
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
    case ColumnKind::Int:
        return parse_whole_field(field).signed_value();
    case ColumnKind::UInt:
        return parse_whole_field(field).magnitude;
    case ColumnKind::Float:
        return real_field_value(field);
    case ColumnKind::Bool:
        return *truth_field(field);
    case ColumnKind::Text:
        break;
    }
    return field.toString();
}

// Calls `on_line(line, line_number)` for every line that is not blank, in file order. Lines end at LF,
// CR or CR LF; a blank line is empty or holds only spaces. Stops early when `on_line` gives false.
template <typename OnLine> void for_each_line(QStringView text, OnLine on_line)
{
    const char16_t *data = text.utf16();
    const qsizetype length = text.size();
    qsizetype start = 0;
    qsizetype line_number = 0;
    for (qsizetype i = 0; i <= length; ++i) {
        if (i < length) {
            const char16_t c = data[i];
            if (c > u'\r' || (c != u'\n' && c != u'\r'))
                continue;
        }
        ++line_number;
        const QStringView line(data + start, i - start);
        if (i < length && data[i] == u'\r' && i + 1 < length && data[i + 1] == u'\n')
            ++i;
        start = i + 1;
        if (!is_blank(line) && !on_line(line, line_number))
            return;
    }
}

// Calls `on_field(column, field)` for the tab-separated fields of `line`; gives their number.
template <typename OnField> qsizetype for_each_field(QStringView line, OnField on_field)
{
    // A plain loop: fields are short, so a vectorised search per field costs more than it saves.
    const char16_t *data = line.utf16();
    const qsizetype length = line.size();
    qsizetype column = 0;
    qsizetype start = 0;
    for (qsizetype i = 0; i < length; ++i) {
        if (data[i] == u'\t') {
            on_field(column++, QStringView(data + start, i - start));
            start = i + 1;
        }
    }
    on_field(column++, QStringView(data + start, length - start));
    return column;
}

// How many lines are read between two looks at the cancel request.
constexpr qsizetype CANCEL_CHECK_LINES = 4096;

bool cancel_requested(const CancelFlag *cancel)
{
    return cancel && cancel->load(std::memory_order_relaxed);
}

// Splits the decoded text once into lines, then makes of their fields the cells `wanted` asks for.
ParseOutcome parse_text(const QString &text, const CancelFlag *cancel, ReadCells wanted)
{
    const bool want_values = wanted != ReadCells::FileTexts;
    const bool want_texts = wanted == ReadCells::FileTexts || wanted == ReadCells::ValuesAndFileTexts;

    // First pass: the header, the data lines, and what each column's fields allow it to be.
    std::vector<QStringView> header;
    std::vector<QStringView> lines;
    std::vector<KindEvidence> evidence;
    qsizetype inferred = 0; // the columns whose kinds are inferred: all of them, or none for texts alone
    QString error;
    for_each_line(text, [&](QStringView line, qsizetype line_number) {
        if (line_number % CANCEL_CHECK_LINES == 0 && cancel_requested(cancel)) {
            error = CANCELLED_ERROR;
            return false;
        }
        if (header.empty()) {
            for_each_field(line, [&](qsizetype, QStringView field) { header.push_back(field); });
            evidence.resize(header.size());
            inferred = want_values ? qsizetype(header.size()) : 0;
            return true;
        }
        const qsizetype width = qsizetype(header.size());
        const qsizetype count = for_each_field(line, [&](qsizetype column, QStringView field) {
            if (column < inferred && evidence[size_t(column)].undecided())
                evidence[size_t(column)].add(field);
        });
        if (count > width) {
            error =
                u"line %1 has %2 fields, but the header line has %3"_s.arg(line_number).arg(count).arg(width);
            return false;
        }
        for (qsizetype column = count; column < inferred; ++column)
            evidence[size_t(column)].add(QStringView()); // the empty fields that complete a short line
        lines.push_back(line);
        return true;
    });
    if (!error.isEmpty())
        return {std::nullopt, std::nullopt, error};
    if (header.empty())
        return {std::nullopt, std::nullopt, u"the file holds no header line"_s};

    std::vector<ColumnKind> kinds;
    kinds.reserve(evidence.size());
    for (const KindEvidence &e : evidence)
        kinds.push_back(e.kind());

    // Second pass: the cells, each of its column's kind.
    const qsizetype width = qsizetype(header.size());
    std::vector<CellValue> cells;
    if (want_values) {
        cells.reserve(lines.size() * size_t(width));
        for (size_t i = 0; i < lines.size(); ++i) {
            if (i % CANCEL_CHECK_LINES == 0 && cancel_requested(cancel))
                return {std::nullopt, std::nullopt, CANCELLED_ERROR};
            const QStringView line = lines[i];
            const qsizetype count = for_each_field(line, [&](qsizetype column, QStringView field) {
                cells.push_back(cell_of_kind(kinds[size_t(column)], field));
            });
            for (qsizetype column = count; column < width; ++column)
                cells.push_back(cell_of_kind(kinds[size_t(column)], QStringView()));
        }
    }

    // Third pass, when asked for: the fields' texts, sharing those the cells already hold as texts.
    std::vector<CellValue> texts;
    if (want_texts) {
        texts.reserve(lines.size() * size_t(width));
        for (size_t i = 0; i < lines.size(); ++i) {
            if (i % CANCEL_CHECK_LINES == 0 && cancel_requested(cancel))
                return {std::nullopt, std::nullopt, CANCELLED_ERROR};
            const qsizetype count = for_each_field(lines[i], [&](qsizetype, QStringView field) {
                const QString *shared = cells.empty() ? nullptr : std::get_if<QString>(&cells[texts.size()]);
                // Appended as a CellValue, as the cells are: with one append for both the compiler keeps
                // the cells' append inline, which a read of values alone depends on for its speed.
                texts.push_back(CellValue(shared ? *shared : field.toString()));
            });
            for (qsizetype column = count; column < width; ++column)
                texts.push_back(CellValue(QString()));
        }
    }

    // Or the fields whose cells show another text, counted without keeping the texts.
    qsizetype rewritten = 0;
    if (wanted == ReadCells::ValuesCountingRewrites) {
        // The cell text rule rewrites texts too ("2.0" in a column of texts shows as "2"): every cell is
        // looked at.
        const auto shows_other = [](const CellValue &cell, QStringView field) {
            return cell_text(cell) != field;
        };
        size_t k = 0;
        for (size_t i = 0; i < lines.size(); ++i) {
            if (i % CANCEL_CHECK_LINES == 0 && cancel_requested(cancel))
                return {std::nullopt, std::nullopt, CANCELLED_ERROR};
            const qsizetype count = for_each_field(
                lines[i], [&](qsizetype, QStringView field) { rewritten += shows_other(cells[k++], field); });
            for (qsizetype column = count; column < width; ++column)
                rewritten += shows_other(cells[k++], QStringView());
        }
    }

    const QStringList names = column_names(header);
    switch (wanted) {
    case ReadCells::Values:
        return {TableData(names, std::move(cells)), std::nullopt, {}};
    case ReadCells::ValuesCountingRewrites:
        return {TableData(names, std::move(cells)), std::nullopt, {}, rewritten};
    case ReadCells::FileTexts:
        return {TableData(names, std::move(texts)), std::nullopt, {}};
    case ReadCells::ValuesAndFileTexts:
        break;
    }
    return {TableData(names, std::move(cells)), TableData(names, std::move(texts)), {}};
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
    case TableEncoding::Windows1252:
        return u"windows-1252"_s;
    case TableEncoding::Utf8:
        return u"utf-8"_s;
    case TableEncoding::Latin1:
        break;
    }
    return u"latin-1"_s;
}

ParseResult parse_table_bytes(const QByteArray &bytes, const CancelFlag *cancel, ReadCells cells)
{
    for (TableEncoding encoding : {TableEncoding::Windows1252, TableEncoding::Utf8, TableEncoding::Latin1}) {
        if (cancel_requested(cancel))
            return {std::nullopt, CANCELLED_ERROR};
        const std::optional<QString> text = decode(bytes, encoding);
        if (!text)
            continue;
        ParseOutcome outcome = parse_text(*text, cancel, cells);
        if (!outcome.table)
            return {std::nullopt, outcome.error};
        return {ReadTable{std::move(*outcome.table), encoding, std::move(outcome.file_texts),
                          outcome.rewritten_cells},
                {}};
    }
    Q_UNREACHABLE(); // latin-1 decodes every file
    return {};
}

std::optional<ReadTable> read_txt_file(const QString &file_path, const CancelFlag *cancel, ReadCells cells,
                                       QString *failure)
{
    const auto fail = [failure](const QString &line, const QString &reason) -> std::optional<ReadTable> {
        print_line(line);
        if (failure)
            *failure = reason;
        return std::nullopt;
    };
    const QFileInfo info(file_path);
    if (!info.exists())
        return fail(u"Error: File not found at "_s + file_path, u"the file does not exist"_s);
    if (info.isDir()) {
        const QString reason = u"%1 is a directory"_s.arg(file_path);
        return fail(u"An error occurred: "_s + reason, reason);
    }
    ParseResult result;
    try {
        const FileBytes file = read_file_bytes(file_path);
        if (!file.bytes)
            return fail(u"An error occurred: "_s + file.error, file.error);
        result = parse_table_bytes(*file.bytes, cancel, cells);
    } catch (const std::bad_alloc &) {
        // A table too big for the memory the process may take: what was built so far has been freed on
        // the way out, and the read fails like any other instead of ending the program.
        const QString reason = u"there is not enough memory to read the table (%1 bytes)"_s.arg(info.size());
        return fail(u"An error occurred: "_s + reason, reason);
    }
    if (cancel_requested(cancel))
        return std::nullopt; // the reader asked for nothing more: no table and nothing to report
    if (!result.table)
        return fail(u"An error occurred: "_s + result.error, result.error);
    if (result.table->encoding != TableEncoding::Windows1252)
        print_line(
            u"Successfully loaded file using %1 encoding"_s.arg(encoding_name(result.table->encoding)));
    return std::move(result.table);
}

std::optional<TableData> open_txt_file(const QString &file_path, const CancelFlag *cancel, QString *failure)
{
    std::optional<ReadTable> read = read_txt_file(file_path, cancel, ReadCells::Values, failure);
    if (!read)
        return std::nullopt;
    return std::move(read->table);
}

QString auto_detect_encoding(const QString &file_path)
{
    constexpr qsizetype kChars = 1024;
    QFile file(file_path);
    QByteArray head;
    if (!open_for_reading(file))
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
