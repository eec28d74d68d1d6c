#include "clipboard_text.h"

#include "line_text.h"
#include "memory_release.h"
#include "parallel_parts.h"

#include <algorithm>
#include <climits>
#include <stdexcept>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

bool ends_field(QChar c)
{
    return c == u'\t' || c == u'\r' || c == u'\n';
}

/** Whether the reading would not give `text` back from the field as it stands. */
bool needs_quotes(QStringView text)
{
    return text.startsWith(u'"') || holds_line_structure(text);
}

/**
 * The field starting at `text[at]` in the quoted form Copy writes: its text and the position after the
 * closing quote. None when the field does not start with a quote, no closing quote ends the field there,
 * or nothing between the quotes needed them: no tab, line break or doubled quote, which Copy's quoted
 * form always holds (a field it quotes for its leading quote has that quote doubled). The field is then
 * read as it stands, so that quotes around a plain text, as a table file may hold them, are kept.
 */
std::optional<std::pair<QString, qsizetype>> quoted_field(QStringView text, qsizetype at)
{
    if (at >= text.size() || text[at] != u'"')
        return std::nullopt;
    QString field;
    bool needed_quotes = false;
    for (qsizetype i = at + 1; i < text.size(); ++i) {
        if (text[i] != u'"') {
            needed_quotes = needed_quotes || ends_field(text[i]);
            field.append(text[i]);
            continue;
        }
        if (i + 1 < text.size() && text[i + 1] == u'"') {
            needed_quotes = true;
            field.append(u'"');
            ++i;
            continue;
        }
        if (!needed_quotes || (i + 1 < text.size() && !ends_field(text[i + 1])))
            return std::nullopt;
        return std::pair(field, i + 1);
    }
    return std::nullopt;
}

} // namespace

qsizetype ClipboardBlock::width() const
{
    qsizetype widest = 0;
    for (const QStringList &row : rows)
        widest = std::max(widest, row.size());
    return widest;
}

void append_clipboard_field(QString &text, QStringView field)
{
    if (!needs_quotes(field)) {
        text.append(field);
        return;
    }
    text.append(u'"');
    for (const QChar c : field) {
        if (c == u'"')
            text.append(u'"');
        text.append(c);
    }
    text.append(u'"');
}

QString clipboard_text_of(const QList<QStringList> &rows)
{
    QString text;
    for (const QStringList &row : rows) {
        for (qsizetype c = 0; c < row.size(); ++c) {
            if (c > 0)
                text.append(u'\t');
            append_clipboard_field(text, row.at(c));
        }
        text.append(u'\n');
    }
    return text;
}

namespace {

/** A field's end counted from its row's start; a row of over 4 Gi characters cannot be read. */
quint32 end_in_row(qsizetype end)
{
    if (end > qsizetype(UINT32_MAX))
        throw std::length_error("a clipboard line is longer than 4 Gi characters");
    return quint32(end);
}

} // namespace

void ClipboardFields::add_field(QStringView field)
{
    if (row_texts.size() == row_ends.size())
        row_texts.push_back(copy.size());
    copy.append(field);
    ends.push_back(end_in_row(copy.size() - row_texts.back()));
    copy.append(u'\t');
}

void ClipboardFields::end_row()
{
    if (row_texts.size() == row_ends.size())
        row_texts.push_back(copied ? copy.size() : read_text.size());
    row_ends.push_back(qsizetype(ends.size()));
}

qsizetype ClipboardFields::width() const
{
    qsizetype widest = 0;
    for (qsizetype r = 0; r < row_count(); ++r)
        widest = std::max(widest, row_end(r) - row_start(r));
    return widest;
}

namespace {

// A clipboard text of fewer characters is read on one thread.
constexpr qsizetype kCharactersPerPart = qsizetype(1) << 20;

/** The position after the line break that ends the row holding `text[at]`; the text's end without one. */
qsizetype next_row_start(QStringView text, qsizetype at)
{
    for (; at < text.size(); ++at) {
        if (text[at] == u'\n')
            return at + 1;
        if (text[at] == u'\r')
            return at + 1 < text.size() && text[at + 1] == u'\n' ? at + 2 : at + 1;
    }
    return text.size();
}

/**
 * Reads a text that holds no double quote, so no field is quoted and every line break ends a row: the
 * text is cut at row starts into parts read on as many threads, each into its own place in the lists.
 */
ClipboardFields read_unquoted_fields(QStringView text, size_t parts)
{
    std::vector<qsizetype> starts(parts + 1, text.size());
    starts[0] = 0;
    for (size_t p = 1; p < parts; ++p)
        starts[p] =
            next_row_start(text, std::max(starts[p - 1], text.size() * qsizetype(p) / qsizetype(parts)));
    // Each part's rows and fields: a row per line break, and for the last one the row after its last
    // line break unless the text ends there; a field per tab besides one per row.
    std::vector<qsizetype> rows(parts, 0);
    std::vector<qsizetype> fields(parts, 0);
    for_each_part(parts, [&](size_t p) {
        qsizetype tabs = 0;
        qsizetype line_breaks = 0;
        for (qsizetype at = starts[p]; at < starts[p + 1]; ++at) {
            const char16_t c = text[at].unicode();
            tabs += c == u'\t';
            line_breaks += c == u'\n' || (c == u'\r' && (at + 1 == text.size() || text[at + 1] != u'\n'));
        }
        const bool holds_end = starts[p] < starts[p + 1] && starts[p + 1] == text.size();
        const bool ends_row = text.back() == u'\n' || text.back() == u'\r';
        rows[p] = line_breaks + (holds_end && !ends_row ? 1 : 0);
        fields[p] = tabs + rows[p];
    });
    ClipboardFields read;
    read.read_text = text;
    qsizetype all_rows = 0;
    qsizetype all_fields = 0;
    std::vector<qsizetype> first_row(parts);
    std::vector<qsizetype> first_field(parts);
    for (size_t p = 0; p < parts; ++p) {
        first_row[p] = all_rows;
        first_field[p] = all_fields;
        all_rows += rows[p];
        all_fields += fields[p];
    }
    read.ends.reserve(size_t(all_fields));
    prepare_to_fill(read.ends.data(), read.ends.capacity() * sizeof(quint32));
    read.ends.resize(size_t(all_fields));
    read.row_ends.resize(size_t(all_rows));
    read.row_texts.resize(size_t(all_rows));
    for_each_part(parts, [&](size_t p) {
        qsizetype at = starts[p];
        qsizetype field = first_field[p];
        qsizetype row = first_row[p];
        for (qsizetype r = 0; r < rows[p]; ++r) {
            const qsizetype row_text = at;
            read.row_texts[size_t(row)] = row_text;
            while (true) {
                while (at < text.size() && !ends_field(text[at]))
                    ++at;
                read.ends[size_t(field++)] = end_in_row(at - row_text);
                if (at < text.size() && text[at] == u'\t') {
                    ++at;
                    continue;
                }
                break;
            }
            read.row_ends[size_t(row++)] = field;
            if (at < text.size())
                at += text[at] == u'\r' && at + 1 < text.size() && text[at + 1] == u'\n' ? 2 : 1;
        }
    });
    return read;
}

} // namespace

ClipboardFields read_clipboard_fields(QStringView text, size_t parts)
{
    if (text.isEmpty())
        return {};
    if (parts == 0)
        parts = parallel_part_count(size_t(text.size()), size_t(kCharactersPerPart));
    if (parts > 1 && !text.contains(u'"'))
        return read_unquoted_fields(text, parts);
    ClipboardFields read;
    read.read_text = text;
    // Room for as many fields and rows as the text has separators, so that a big paste fills its lists
    // once instead of copying them into ever larger ones.
    qsizetype tabs = 0;
    qsizetype line_breaks = 0;
    for (const QChar c : text) {
        tabs += c == u'\t';
        line_breaks += c == u'\n' || c == u'\r';
    }
    read.ends.reserve(size_t(tabs + line_breaks + 1));
    read.row_ends.reserve(size_t(line_breaks + 1));
    read.row_texts.reserve(size_t(line_breaks + 1));
    prepare_to_fill(read.ends.data(), read.ends.capacity() * sizeof(quint32));
    qsizetype at = 0;
    while (true) {
        if (read.row_texts.size() == read.row_ends.size() && !read.copied)
            read.row_texts.push_back(at);
        if (auto quoted = quoted_field(text, at)) {
            if (!read.unstorable && holds_line_structure(quoted->first))
                read.unstorable = UnstorableField{int(read.row_count()),
                                                  int(read.field_count() - read.row_start(read.row_count())),
                                                  quoted->first};
            // From the first field read from its quoted form on, the fields are views of a copy, which
            // holds the text before it as it stands.
            if (!read.copied) {
                read.copy.reserve(text.size());
                read.copy.append(text.first(at));
                read.copied = true;
            }
            read.add_field(quoted->first);
            at = quoted->second;
        } else {
            const qsizetype start = at;
            while (at < text.size() && !ends_field(text[at]))
                ++at;
            if (read.copied)
                read.add_field(text.sliced(start, at - start));
            else
                read.ends.push_back(end_in_row(at - read.row_texts.back()));
        }
        if (at < text.size() && text[at] == u'\t') {
            ++at;
            continue;
        }
        read.end_row();
        if (at == text.size())
            break;
        // A line break: CR LF, a lone CR or LF.
        at += text[at] == u'\r' && at + 1 < text.size() && text[at + 1] == u'\n' ? 2 : 1;
        if (at == text.size())
            break; // the one final line break adds no row
    }
    return read;
}

ClipboardBlock read_clipboard_text(QStringView text)
{
    const ClipboardFields read = read_clipboard_fields(text);
    ClipboardBlock block;
    block.unstorable = read.unstorable;
    block.rows.reserve(read.row_count());
    for (qsizetype r = 0; r < read.row_count(); ++r) {
        QStringList row;
        row.reserve(read.row_end(r) - read.row_start(r));
        for (qsizetype f = read.row_start(r); f < read.row_end(r); ++f)
            row.append(read.field(r, f).toString());
        block.rows.append(row);
    }
    return block;
}

QString unstorable_content(QStringView text)
{
    const bool tab = text.contains(u'\t');
    const bool line_break = text.contains(u'\r') || text.contains(u'\n');
    if (tab && line_break)
        return u"a tab and a line break"_s;
    return tab ? u"a tab"_s : line_break ? u"a line break"_s : QString();
}

QString visible_control_characters(QStringView text)
{
    QString shown;
    shown.reserve(text.size());
    for (const QChar c : text) {
        if (c == u'\t')
            shown.append(u"\\t"_s);
        else if (c == u'\r')
            shown.append(u"\\r"_s);
        else if (c == u'\n')
            shown.append(u"\\n"_s);
        else
            shown.append(c);
    }
    return shown;
}
