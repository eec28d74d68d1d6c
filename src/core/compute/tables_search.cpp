// Finding text in the cells of one table as the grid shows them, and the changes a replace makes.
//
// Most cells' shown texts are their stored UTF-8 bytes or a number's digits, so a cell is compared in
// UTF-8 where that gives what comparing its text would: byte for byte for an exact letter case, ASCII
// letters' lower cases for an ASCII text. Every other cell is made into its text and compared by
// text_contains' own rule.

#include "tables_search.h"

#include "file_parser_shown.h"
#include "shown_cells.h"
#include "table_problems.h"
#include "text_search.h"
#include "utf8_text.h"

#include <algorithm>
#include <string>

using namespace Qt::StringLiterals;

namespace {

char ascii_lower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c + ('a' - 'A')) : c;
}

// Whether `lower` (ASCII, lower case) occurs in the ASCII `text`, letter case aside.
bool ascii_contains_folded(std::string_view text, std::string_view lower)
{
    const size_t n = lower.size();
    if (n > text.size())
        return false;
    const char first = lower[0];
    const char *t = text.data();
    for (size_t at = 0, last = text.size() - n; at <= last; ++at) {
        if (ascii_lower(t[at]) != first)
            continue;
        size_t k = 1;
        while (k < n && ascii_lower(t[at + k]) == lower[k])
            ++k;
        if (k == n)
            return true;
    }
    return false;
}

bool ascii_equal_folded(std::string_view text, std::string_view lower)
{
    if (text.size() != lower.size())
        return false;
    for (size_t i = 0; i < text.size(); ++i) {
        if (ascii_lower(text[i]) != lower[i])
            return false;
    }
    return true;
}

bool is_ascii(std::string_view bytes)
{
    bool ascii = true;
    for (const char c : bytes)
        ascii &= static_cast<unsigned char>(c) < 0x80;
    return ascii;
}

// The code points of `text`, a lone surrogate as itself.
template <typename Visit> void for_each_code_point(QStringView text, const Visit &visit)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t cp = text[i].unicode();
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            cp = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        }
        visit(cp);
    }
}

// Whether two texts are equal letter case aside: each character compared by its simple case folding,
// as text_contains folds them.
bool equal_folded(QStringView a, QStringView b)
{
    std::u32string folded;
    for_each_code_point(a, [&](char32_t cp) { folded.push_back(QChar::toCaseFolded(cp)); });
    size_t i = 0;
    bool equal = true;
    for_each_code_point(b, [&](char32_t cp) {
        equal = equal && i < folded.size() && folded[i++] == QChar::toCaseFolded(cp);
    });
    return equal && i == folded.size();
}

bool has_lone_surrogate(QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        else if (text[i].isSurrogate())
            return true;
    }
    return false;
}

// The search prepared for comparing cells in UTF-8 where that gives the same answer.
class Matcher {
public:
    explicit Matcher(const TableSearch &search) : search_(search)
    {
        const QByteArray utf8 = search.text.toUtf8();
        utf8_.assign(utf8.constData(), size_t(utf8.size()));
        utf8_exact_ = !has_lone_surrogate(search.text); // UTF-8 holds no lone surrogate
        // An ASCII text folds to ASCII: it can only match a search whose folding is ASCII too.
        folded_ascii_ = true;
        may_match_numbers_ = !search.text.isEmpty();
        for_each_code_point(search.text, [&](char32_t cp) {
            const char32_t folded = search.case_sensitive ? cp : QChar::toCaseFolded(cp);
            if (folded >= 0x80)
                folded_ascii_ = false;
            else
                folded_.push_back(search.case_sensitive ? char(folded) : ascii_lower(char(folded)));
            // The cell texts of numbers and truth values: digits, "-", ".", "e" and "inf".
            may_match_numbers_ = may_match_numbers_ && folded < 0x80 &&
                                 ((folded >= '0' && folded <= '9') ||
                                  std::string_view("-.einf").find(char(folded)) != std::string_view::npos);
        });
        // Without letters an ASCII search's case is no matter: an ASCII text is compared byte for byte.
        without_letters_ = folded_ascii_ && std::none_of(folded_.begin(), folded_.end(), [](char c) {
                               return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
                           });
    }

    bool empty() const { return search_.text.isEmpty(); }
    bool may_match_numbers() const { return may_match_numbers_; }

    bool matches(const QString &text) const
    {
        if (search_.text.isEmpty())
            return false;
        if (!search_.whole_cell)
            return text_contains(text, search_.text, search_.case_sensitive);
        return search_.case_sensitive ? text == search_.text : equal_folded(text, search_.text);
    }

    /** `utf8` is a cell's valid UTF-8 text; `ascii` when it is known to be ASCII. */
    bool matches_utf8(std::string_view utf8, bool ascii) const
    {
        if (search_.text.isEmpty())
            return false;
        if (search_.case_sensitive && utf8_exact_)
            return search_.whole_cell ? utf8 == utf8_ : utf8.find(utf8_) != std::string_view::npos;
        if (!search_.case_sensitive && (ascii || is_ascii(utf8))) {
            if (!folded_ascii_)
                return false;
            if (without_letters_)
                return search_.whole_cell ? utf8 == folded_ : utf8.find(folded_) != std::string_view::npos;
            return search_.whole_cell ? ascii_equal_folded(utf8, folded_)
                                      : ascii_contains_folded(utf8, folded_);
        }
        return matches(text_from_utf8(utf8));
    }

private:
    const TableSearch &search_;
    std::string utf8_;
    bool utf8_exact_ = true;
    std::string folded_; // the search's folding, when folded_ascii_
    bool folded_ascii_ = true;
    bool without_letters_ = false;
    bool may_match_numbers_ = true;
};

} // namespace

bool cell_matches(const QString &shown, const TableSearch &search)
{
    return Matcher(search).matches(shown);
}

QList<std::pair<qsizetype, qsizetype>> match_ranges(const QString &shown, const TableSearch &search)
{
    if (search.whole_cell)
        return cell_matches(shown, search) ? QList<std::pair<qsizetype, qsizetype>>{{0, shown.size()}}
                                           : QList<std::pair<qsizetype, qsizetype>>{};
    return occurrence_ranges(shown, search.text, search.case_sensitive);
}

std::vector<CellMatch> find_in_table(const TableData &table, const TableSearch &search,
                                     const ShownTexts &shown, const CancelFlag *cancel)
{
    std::vector<CellMatch> found;
    const Matcher matcher(search);
    if (matcher.empty())
        return found;
    const std::vector<std::vector<ShownText>> overrides = shown_texts_by_column(table, shown);
    bool column_order = true; // whether `found` is still in row order alone
    for (qsizetype c = 0; c < table.column_count(); ++c) {
        if (cancel && cancel->load(std::memory_order_relaxed))
            break;
        const TableColumn &column = table.column_cells(c);
        const bool text_column = column.kind() == ColumnKind::Text;
        // A column of numbers or truth values as read shows digits only where a search could match.
        if (!text_column && !matcher.may_match_numbers() && !column.has_irregular_cells() &&
            overrides[size_t(c)].empty())
            continue;
        const bool ascii = !text_column || is_ascii(column.utf8_buffer());
        const size_t before = found.size();
        for_each_shown_cell(column, 0, table.row_count(), overrides[size_t(c)],
                            [&](qsizetype row, const ShownCell &cell) {
                                if (cell.text) {
                                    if (matcher.matches(*cell.text))
                                        found.push_back({row, c, *cell.text});
                                } else if (matcher.matches_utf8(cell.utf8, ascii)) {
                                    found.push_back({row, c, text_from_utf8(cell.utf8)});
                                }
                            });
        column_order = column_order && (before == 0 || found.size() == before);
    }
    if (!column_order)
        std::sort(found.begin(), found.end(), [](const CellMatch &a, const CellMatch &b) {
            return a.row != b.row ? a.row < b.row : a.column < b.column;
        });
    return found;
}

std::optional<FileMatches> find_in_table_bytes(const QByteArray &bytes, const TableSearch &search,
                                               QString *error, const CancelFlag *cancel)
{
    const Matcher matcher(search);
    std::vector<CellMatch> found;
    // Number and truth-value cells show digits only where a search could match.
    const ShownFieldsRead read = read_shown_fields(
        bytes, cancel,
        [&](ColumnKind kind) {
            return !matcher.empty() && (kind == ColumnKind::Text || matcher.may_match_numbers());
        },
        [&](qsizetype row, qsizetype column, std::string_view utf8) {
            if (matcher.matches_utf8(utf8, false))
                found.push_back({row, column, text_from_utf8(utf8)});
        });
    if (!read.read) {
        if (error)
            *error = read.error;
        return std::nullopt;
    }
    return FileMatches{{}, read.columns, std::move(found)};
}

QString replaced_text(const QString &text, const TableSearch &search, const QString &replacement)
{
    if (search.whole_cell)
        return replacement;
    return replace_occurrences(text, search.text, replacement, search.case_sensitive);
}

FileReplacement plan_replacement(const FileMatches &found, const TableSearch &search,
                                 const QString &replacement)
{
    FileReplacement plan{found.path, found.columns, {}, std::nullopt};
    for (const CellMatch &match : found.matches) {
        QString text = replaced_text(match.text, search, replacement);
        if (text == match.text)
            continue;
        if (!plan.refusal) {
            const QString column =
                match.column < found.columns.size() ? found.columns[match.column] : QString();
            if (QString reason = unwritable_text_reason(text, match.row, column); !reason.isEmpty())
                plan.refusal = std::move(reason);
        }
        plan.changes.push_back({match.row, match.column, match.text, std::move(text)});
    }
    return plan;
}

ShownTexts shown_texts_of(const std::vector<CellChange> &changes)
{
    std::vector<ShownText> texts;
    texts.reserve(changes.size());
    for (const CellChange &change : changes)
        texts.push_back({change.row, change.column, &change.new_text});
    return ShownTexts(std::move(texts));
}
