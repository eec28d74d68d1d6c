/*
 * Finds and removes the characters that would break a one-line cell: whatever to_single_line
 * returns makes holds_line_structure false, so "a", CR, LF, tab, "b" becomes "a", two spaces, "b".
 */
#include "line_text.h"

bool holds_line_structure(QStringView text)
{
    for (const QChar c : text) {
        if (c == u'\t' || c == u'\n' || c == u'\r')
            return true;
    }
    return false;
}

QString to_single_line(QStringView text)
{
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            continue; // the LF that follows stands for the whole line break
        result.append(c == u'\t' || c == u'\n' || c == u'\r' ? QChar(u' ') : c);
    }
    return result;
}
