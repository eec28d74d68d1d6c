#include "text_search.h"

#include <QList>

#include <algorithm>
#include <utility>

namespace {

/** A text in its case folding, with the position in the original text of each folded character. */
struct FoldedText {
    QString folded;
    /** For each position of `folded` (and its end): the original position, -1 inside a character. */
    QList<qsizetype> original;
};

FoldedText fold(const QString &text)
{
    FoldedText result;
    result.folded.reserve(text.size());
    result.original.reserve(text.size() + 1);
    for (qsizetype i = 0; i < text.size();) {
        char32_t code = text.at(i).unicode();
        qsizetype length = 1;
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            code = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            length = 2;
        }
        const char32_t folded = QChar::toCaseFolded(code);
        const qsizetype before = result.folded.size();
        if (QChar::requiresSurrogates(folded)) {
            result.folded.append(QChar(QChar::highSurrogate(folded)));
            result.folded.append(QChar(QChar::lowSurrogate(folded)));
        } else {
            result.folded.append(QChar(char16_t(folded)));
        }
        result.original.append(i);
        for (qsizetype k = before + 1; k < result.folded.size(); ++k)
            result.original.append(-1);
        i += length;
    }
    result.original.append(text.size());
    return result;
}

bool has_surrogates(const QString &text)
{
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.isSurrogate(); });
}

bool is_ascii(const QString &text)
{
    bool ascii = true;
    for (const QChar c : text)
        ascii &= c.unicode() < 0x80;
    return ascii;
}

char16_t ascii_lower(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? char16_t(c + (u'a' - u'A')) : c;
}

/**
 * Where `search` occurs in `text` from `from` on, letter case aside, both ASCII: there case folding is
 * the letters' lower case. -1 when it does not.
 */
qsizetype ascii_index_of(const QString &text, const QString &search, qsizetype from)
{
    const char16_t *t = reinterpret_cast<const char16_t *>(text.utf16());
    const char16_t *s = reinterpret_cast<const char16_t *>(search.utf16());
    const qsizetype n = search.size();
    const char16_t first = ascii_lower(s[0]);
    for (qsizetype at = from; at + n <= text.size(); ++at) {
        if (ascii_lower(t[at]) != first)
            continue;
        qsizetype k = 1;
        while (k < n && ascii_lower(t[at + k]) == ascii_lower(s[k]))
            ++k;
        if (k == n)
            return at;
    }
    return -1;
}

/** The occurrences of `search` in `text` as (start, end) pairs, left to right, not overlapping. */
QList<std::pair<qsizetype, qsizetype>> occurrences(const QString &text, const QString &search,
                                                   bool case_sensitive, bool first_only)
{
    QList<std::pair<qsizetype, qsizetype>> found;
    if (search.isEmpty())
        return found;
    if (case_sensitive) {
        for (qsizetype at = text.indexOf(search); at >= 0; at = text.indexOf(search, at + search.size())) {
            found.append({at, at + search.size()});
            if (first_only)
                break;
        }
        return found;
    }
    // ASCII against ASCII, the usual case, compares lower cases, which is what folding gives them.
    if (is_ascii(search) && is_ascii(text)) {
        for (qsizetype at = ascii_index_of(text, search, 0); at >= 0;
             at = ascii_index_of(text, search, at + search.size())) {
            found.append({at, at + search.size()});
            if (first_only)
                break;
        }
        return found;
    }
    // Qt's own comparison folds each character as fold() does. Without surrogates every character is one
    // code unit before and after folding, so its matches are exactly those found through fold(), without
    // a folded copy of each text; with them it may also match across parts of a character.
    const bool single_units = !has_surrogates(text) && !has_surrogates(search);
    if (single_units) {
        for (qsizetype at = QStringView(text).indexOf(search, 0, Qt::CaseInsensitive); at >= 0;
             at = QStringView(text).indexOf(search, at + search.size(), Qt::CaseInsensitive)) {
            found.append({at, at + search.size()});
            if (first_only)
                break;
        }
        return found;
    }
    if (!QStringView(text).contains(search, Qt::CaseInsensitive))
        return found;
    const QString folded_search = search.toCaseFolded();
    const FoldedText folded = fold(text);
    qsizetype at = folded.folded.indexOf(folded_search);
    while (at >= 0) {
        const qsizetype end = at + folded_search.size();
        const qsizetype start_original = folded.original.at(at);
        const qsizetype end_original = folded.original.at(end);
        if (start_original >= 0 && end_original >= 0) {
            found.append({start_original, end_original});
            if (first_only)
                break;
            at = folded.folded.indexOf(folded_search, end);
        } else {
            at = folded.folded.indexOf(folded_search, at + 1); // not on whole characters
        }
    }
    return found;
}

} // namespace

bool text_contains(const QString &text, const QString &search, bool case_sensitive)
{
    return !occurrences(text, search, case_sensitive, true).isEmpty();
}

QList<std::pair<qsizetype, qsizetype>> occurrence_ranges(const QString &text, const QString &search,
                                                         bool case_sensitive)
{
    return occurrences(text, search, case_sensitive, false);
}

QString replace_occurrences(const QString &text, const QString &search, const QString &replacement,
                            bool case_sensitive)
{
    return replaced_if_found(text, search, replacement, case_sensitive).value_or(text);
}

std::optional<QString> replaced_if_found(const QString &text, const QString &search,
                                         const QString &replacement, bool case_sensitive)
{
    // Most cells hold no occurrence: an ASCII search over an ASCII text finds that out without a list.
    if (!case_sensitive && !search.isEmpty() && is_ascii(search) && is_ascii(text) &&
        ascii_index_of(text, search, 0) < 0)
        return std::nullopt;
    const QList<std::pair<qsizetype, qsizetype>> found = occurrences(text, search, case_sensitive, false);
    if (found.isEmpty())
        return std::nullopt;
    QString result;
    qsizetype copied = 0;
    for (const auto &[start, end] : found) {
        result += QStringView(text).mid(copied, start - copied);
        result += replacement;
        copied = end;
    }
    result += QStringView(text).mid(copied);
    return result;
}
