/*
 * Finds the differences between two tables, and the cells whose text in the file differs from the
 * text their value is saved as. compare_with holds the comparison for two sources, DataTexts over
 * a TableData and FileRowTexts over a RowTexts, which offer the same members. It pairs columns by
 * name, and rows by key or by position, with match_in_order doing the pairing by text; it then
 * gives the visitor column changes, changed cells, removed rows and added rows, in that order.
 * compare_tables gathers these into lists. rewritten_cells and rewritten_cell_count share
 * for_each_rewritten, which needs two tables of the same shape and pairs cells by place alone.
 */
#include "table_diff.h"

#include "file_parser.h"
#include "row_texts.h"
#include "table_diff_rows.h"

#include <QHash>

#include <algorithm>
#include <span>

using namespace Qt::StringLiterals;

namespace {

// A string is returned as it is; a value of any other type goes through cell_text, so the
// comparison is about what is written, not about types.
QString text_of(const CellValue &value)
{
    if (const QString *text = std::get_if<QString>(&value))
        return *text;
    return cell_text(value);
}

bool same_text(const CellValue &a, const CellValue &b)
{
    // Two strings are compared in place, without copying either. In a mixed pair, a string equals
    // a number when the number's cell text is that string.
    const QString *text_a = std::get_if<QString>(&a);
    const QString *text_b = std::get_if<QString>(&b);
    if (text_a && text_b)
        return *text_a == *text_b;
    return text_of(a) == text_of(b);
}

// How a list's texts are looked at while matching: QStrings as views of them, UTF-8 texts as they are.
template <typename Text> struct TextView {
    using type = Text;
};
// Views keep the hashing and grouping from copying strings, so the lists of texts must stay alive
// and unchanged while they are matched.
template <> struct TextView<QString> {
    using type = QStringView;
};

// The hash only brings candidates together; match_run compares the texts themselves before it
// pairs them.
inline size_t text_hash(QStringView text)
{
    return qHash(text);
}
inline size_t text_hash(std::string_view utf8)
{
    return qHash(QByteArrayView(utf8.data(), qsizetype(utf8.size())));
}

// Where a text stands in its list, and its hash.
struct HashedText {
    size_t hash;
    qsizetype index;
};

// Ties are broken by index because std::sort does not keep equal elements in order, and match_run
// relies on each run being in list order.
template <typename Text> std::vector<HashedText> by_hash(std::span<const Text> texts)
{
    using View = typename TextView<Text>::type;
    std::vector<HashedText> list;
    list.reserve(texts.size());
    for (size_t i = 0; i < texts.size(); ++i)
        list.push_back({text_hash(View(texts[i])), qsizetype(i)});
    std::sort(list.begin(), list.end(), [](const HashedText &a, const HashedText &b) {
        return a.hash != b.hash ? a.hash < b.hash : a.index < b.index;
    });
    return list;
}

// Pairs the texts of two runs of one hash, each in list order, the first of a text with the first.
template <typename Text>
void match_run(std::span<const HashedText> left, std::span<const HashedText> right,
               std::span<const Text> left_texts, std::span<const Text> right_texts,
               std::vector<qsizetype> &matches)
{
    using View = typename TextView<Text>::type;
    const auto left_text = [&](const HashedText &entry) { return View(left_texts[size_t(entry.index)]); };
    const auto right_text = [&](const HashedText &entry) { return View(right_texts[size_t(entry.index)]); };
    // One entry on each side is paired without building groups. The texts must still be compared,
    // since different texts can share a hash.
    if (left.size() == 1 && right.size() == 1) {
        if (left_text(left[0]) == right_text(right[0]))
            matches[size_t(right[0].index)] = left[0].index;
        return;
    }
    // The run's distinct texts, nearly always one, since different texts rarely share a hash; each with
    // its indices in `left` in order, and how many of them are taken.
    struct Group {
        View text;
        std::vector<qsizetype> lefts;
        size_t taken = 0;
    };
    std::vector<Group> groups;
    const auto group_of = [&](View text) {
        return std::find_if(groups.begin(), groups.end(), [&](const Group &g) { return g.text == text; });
    };
    for (const HashedText &entry : left) {
        auto group = group_of(left_text(entry));
        // The insertion may move the vector's storage, so the iterator is taken anew from its
        // result.
        if (group == groups.end())
            group = groups.insert(groups.end(), Group{left_text(entry), {}, 0});
        group->lefts.push_back(entry.index);
    }
    for (const HashedText &entry : right) {
        const auto group = group_of(right_text(entry));
        // With "a" at 0 and 3 on the left and at 1, 2 and 5 on the right, 1 gets 0, 2 gets 3, and
        // 5 keeps its -1 because no left index remains. No left index is given out twice.
        if (group != groups.end() && group->taken < group->lefts.size())
            matches[size_t(entry.index)] = group->lefts[group->taken++];
    }
}

// Matches the texts of `right` with equal texts of `left` in order of occurrence. Gives, for each
// index of `right`, the index of its match in `left`, or -1. Sorting both lists by hash and walking
// them side by side costs a long key column less than a hash table insertion and lookup per row.
template <typename Text>
std::vector<qsizetype> match_in_order(std::span<const Text> left_texts, std::span<const Text> right_texts)
{
    const std::vector<HashedText> left = by_hash(left_texts);
    const std::vector<HashedText> right = by_hash(right_texts);
    std::vector<qsizetype> matches(right.size(), -1);
    // `from` must be inside the list, which the loop below checks before each use.
    const auto run_end = [](const std::vector<HashedText> &list, size_t from) {
        size_t to = from;
        while (to < list.size() && list[to].hash == list[from].hash)
            ++to;
        return to;
    };
    size_t l = 0;
    size_t r = 0;
    // Once either list is used up, the hashes remaining in the other have no partner, and their
    // right-hand entries keep the -1 set above.
    while (l < left.size() && r < right.size()) {
        if (left[l].hash < right[r].hash) {
            l = run_end(left, l);
        } else if (right[r].hash < left[l].hash) {
            r = run_end(right, r);
        } else {
            // Both runs are taken whole, as one hash may cover repeated texts as well as different
            // ones.
            const size_t l_end = run_end(left, l);
            const size_t r_end = run_end(right, r);
            match_run(std::span(left).subspan(l, l_end - l), std::span(right).subspan(r, r_end - r),
                      left_texts, right_texts, matches);
            l = l_end;
            r = r_end;
        }
    }
    return matches;
}

std::vector<QString> column_texts(const TableData &table, qsizetype column)
{
    std::vector<QString> texts;
    texts.reserve(size_t(table.row_count()));
    for (qsizetype r = 0; r < table.row_count(); ++r)
        texts.push_back(text_of(table.cell(r, column)));
    return texts;
}

// The shared columns that keep their order, given as (old place, new place) in the old order: the
// longest run of them whose new places increase. Among runs of that length the one keeping the most
// columns at their very place wins: a column under the same letter in both tables is not called moved
// when another column can be instead.
std::vector<bool> kept_in_order(const std::vector<std::pair<qsizetype, qsizetype>> &shared,
                                qsizetype new_count)
{
    struct Best {
        qsizetype score = 0;
        qsizetype at = -1; // index into `shared` of the run's last column
    };
    // A column adds more than all same-place bonuses together, so the longest runs always win.
    const qsizetype column_score = qsizetype(shared.size()) + 1;
    // Slot q stands for new place q - 1; slot 0 is unused, because the walks below step by the
    // lowest set bit and would not move from 0.
    std::vector<Best> prefix_best(size_t(new_count) + 1); // a Fenwick tree of maxima over new places
    std::vector<qsizetype> previous(shared.size(), -1);
    Best best;
    for (size_t i = 0; i < shared.size(); ++i) {
        const auto [old_place, new_place] = shared[i];
        Best before;
        // Looks up the best run ending at a new place below this one. For new place 6 it reads
        // slot 6, covering places 4 and 5, then slot 4, covering places 0 to 3. The column's own
        // slot, 7, is left out.
        for (qsizetype q = new_place; q > 0; q -= q & -q) {
            if (prefix_best[size_t(q)].score > before.score)
                before = prefix_best[size_t(q)];
        }
        // With three shared columns each adds 4, so a run of two scores at least 8, while a single
        // column at its own place scores 5.
        const Best here{before.score + column_score + (old_place == new_place ? 1 : 0), qsizetype(i)};
        previous[i] = before.at;
        // Enters the run in each slot whose range includes this new place, so that later columns
        // further right can extend it.
        for (qsizetype q = new_place + 1; q <= new_count; q += q & -q) {
            if (here.score > prefix_best[size_t(q)].score)
                prefix_best[size_t(q)] = here;
        }
        // The strict comparison keeps the run found first when two score the same.
        if (here.score > best.score)
            best = here;
    }
    std::vector<bool> kept(shared.size(), false);
    // Walks back from the last column of the best run to its first, whose `previous` is -1. With
    // no shared columns `best.at` is -1 and nothing is marked.
    for (qsizetype i = best.at; i >= 0; i = previous[size_t(i)])
        kept[size_t(i)] = true;
    return kept;
}

// The column changes between tables of `old_count` and `new_count` columns, the new ones matched with
// old ones as `old_of_new` says; `old_name` and `new_name` give a column's name.
template <typename OldName, typename NewName>
std::vector<ColumnChange> column_changes(qsizetype old_count, qsizetype new_count,
                                         const std::vector<qsizetype> &old_of_new, const OldName &old_name,
                                         const NewName &new_name)
{
    // The inverse of `old_of_new`; an old column left at -1 has no partner and is reported as
    // removed.
    std::vector<qsizetype> new_of_old(size_t(old_count), -1);
    for (size_t n = 0; n < old_of_new.size(); ++n) {
        if (old_of_new[n] >= 0)
            new_of_old[size_t(old_of_new[n])] = qsizetype(n);
    }

    std::vector<ColumnChange> changes;
    std::vector<std::pair<qsizetype, qsizetype>> shared;
    for (qsizetype o = 0; o < old_count; ++o) {
        if (new_of_old[size_t(o)] < 0)
            changes.push_back({ColumnChange::Removed, old_name(o), o, -1});
        else
            shared.emplace_back(o, new_of_old[size_t(o)]);
    }
    // For old columns A, B, C and new columns C, A, B the pairs are (0, 1), (1, 2), (2, 0). A and
    // B form the longest increasing run, so C alone counts as moved.
    const std::vector<bool> kept = kept_in_order(shared, new_count);
    std::vector<bool> moved(size_t(new_count), false);
    for (size_t i = 0; i < shared.size(); ++i)
        moved[size_t(shared[i].second)] = !kept[i];

    // Removed columns are already listed in old order; added and moved ones follow together in new
    // order.
    for (qsizetype n = 0; n < new_count; ++n) {
        const qsizetype o = old_of_new[size_t(n)];
        if (o < 0)
            changes.push_back({ColumnChange::Added, new_name(n), -1, n});
        else if (moved[size_t(n)])
            changes.push_back({ColumnChange::Moved, new_name(n), o, n});
    }
    return changes;
}

template <typename OnRewritten>
void for_each_rewritten(const TableData &file_texts, const TableData &values, OnRewritten on_rewritten)
{
    Q_ASSERT(file_texts.row_count() == values.row_count() &&
             file_texts.column_count() == values.column_count());
    // The assertion is gone in release builds, and there the smaller size keeps the loops inside
    // both tables.
    const qsizetype rows = std::min(file_texts.row_count(), values.row_count());
    const qsizetype columns = std::min(file_texts.column_count(), values.column_count());
    for (qsizetype r = 0; r < rows; ++r) {
        for (qsizetype c = 0; c < columns; ++c) {
            QString saved = cell_text(values.cell(r, c));
            const CellValue &file = file_texts.cell(r, c);
            const QString *file_text = std::get_if<QString>(&file);
            // A string from the file is compared where it is; text_of would copy it for each cell.
            if (file_text ? *file_text != saved : text_of(file) != saved)
                on_rewritten(r, c, std::move(saved));
        }
    }
}

} // namespace

namespace {

// The texts of a TableData, as compare_with reads them: a cell without a value is the empty text, any
// other value its cell text.
class DataTexts {
public:
    using Name = QString;
    using Cell = CellValue;

    // Keeps a reference, so the table must outlive this object.
    explicit DataTexts(const TableData &table) : table_(table) {}
    qsizetype rows() const { return table_.row_count(); }
    qsizetype columns() const { return table_.column_count(); }
    std::span<const QString> names() const { return table_.columns(); }
    QString name(qsizetype column) const { return table_.column_name(column); }
    // The first column of that name, or -1. match_in_order also pairs first with first, so a
    // repeated key name leads to the same pair of columns.
    qsizetype find_column(const QString &name) const { return table_.columns().indexOf(name); }
    CellValue cell(qsizetype row, qsizetype column) const { return table_.cell(row, column); }
    static bool same(const CellValue &a, const CellValue &b) { return same_text(a, b); }
    static QString text(const CellValue &cell) { return text_of(cell); }
    std::vector<QString> column_keys(qsizetype column) const { return column_texts(table_, column); }

private:
    const TableData &table_;
};

// The texts of a RowTexts, compared as UTF-8 and made texts only for the differences.
class FileRowTexts {
public:
    using Name = std::string_view;
    using Cell = std::string_view;

    // The names are kept as views and the rows by reference, so `rows` must outlive this object
    // and whatever views it hands out.
    explicit FileRowTexts(const RowTexts &rows) : rows_(rows)
    {
        names_.reserve(size_t(rows.column_count()));
        for (qsizetype c = 0; c < rows.column_count(); ++c)
            names_.push_back(rows.column_name(c));
    }
    qsizetype rows() const { return rows_.row_count(); }
    qsizetype columns() const { return rows_.column_count(); }
    std::span<const std::string_view> names() const { return names_; }
    QString name(qsizetype column) const { return text(names_[size_t(column)]); }
    qsizetype find_column(const QString &name) const
    {
        // The name is converted once, so each comparison is between UTF-8 bytes, as it is for the
        // cells.
        const QByteArray utf8 = name.toUtf8();
        const auto found =
            std::find(names_.begin(), names_.end(), std::string_view(utf8.constData(), size_t(utf8.size())));
        return found == names_.end() ? -1 : qsizetype(found - names_.begin());
    }
    std::string_view cell(qsizetype row, qsizetype column) const { return rows_.text(row, column); }
    static bool same(std::string_view a, std::string_view b) { return a == b; }
    static QString text(std::string_view utf8)
    {
        return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
    }
    // The keys stay views of the rows' texts, where DataTexts has to make a string for each.
    std::vector<std::string_view> column_keys(qsizetype column) const
    {
        std::vector<std::string_view> keys;
        keys.reserve(size_t(rows_.row_count()));
        for (qsizetype r = 0; r < rows_.row_count(); ++r)
            keys.push_back(rows_.text(r, column));
        return keys;
    }

private:
    const RowTexts &rows_;
    std::vector<std::string_view> names_;
};

template <typename Texts>
std::optional<QString> compare_with(const Texts &old_texts, const Texts &new_texts,
                                    const std::optional<QString> &key_column, const DifferenceVisitor &visit)
{
    qsizetype old_key = -1;
    qsizetype new_key = -1;
    if (key_column) {
        old_key = old_texts.find_column(*key_column);
        new_key = new_texts.find_column(*key_column);
        // Checked before the first visit, so a caller that gets an error has received no
        // differences. When both tables lack the column, the message names the old one.
        if (old_key < 0 || new_key < 0) {
            return u"the %1 table has no column \"%2\""_s.arg(old_key < 0 ? u"old"_s : u"new"_s, *key_column);
        }
    }

    // Columns of the same name are paired by occurrence, the first with the first. A renamed
    // column therefore shows up as one removed and one added.
    const std::vector<qsizetype> old_column_of = match_in_order(old_texts.names(), new_texts.names());
    for (const ColumnChange &change : column_changes(
             old_texts.columns(), new_texts.columns(), old_column_of,
             [&](qsizetype c) { return old_texts.name(c); }, [&](qsizetype c) { return new_texts.name(c); }))
        visit.column(change);

    const qsizetype old_rows = old_texts.rows();
    const qsizetype new_rows = new_texts.rows();
    std::vector<qsizetype> old_row_of;
    if (key_column) {
        const auto old_keys = old_texts.column_keys(old_key);
        const auto new_keys = new_texts.column_keys(new_key);
        using Key = typename decltype(old_keys)::value_type;
        // Rows with a repeated key are paired in order too: with two old rows and three new rows
        // of one key, the third new row counts as added.
        old_row_of = match_in_order(std::span<const Key>(old_keys), std::span<const Key>(new_keys));
    } else {
        old_row_of.assign(size_t(new_rows), -1);
        // Without a key, rows are paired by position. With 5 old and 3 new rows, old rows 3 and 4
        // have no partner and are reported as removed; a row inserted near the top makes the rows
        // below it compare against their former neighbours.
        for (qsizetype r = 0; r < std::min(old_rows, new_rows); ++r)
            old_row_of[size_t(r)] = r;
    }
    // Without a key column `column` is -1, and the cell is then not read.
    const auto key_of = [&](const Texts &texts, qsizetype row, qsizetype column) {
        return key_column ? std::optional(Texts::text(texts.cell(row, column))) : std::nullopt;
    };

    std::vector<bool> old_row_matched(size_t(old_rows), false);
    for (qsizetype n = 0; n < new_rows; ++n) {
        const qsizetype o = old_row_of[size_t(n)];
        if (o < 0)
            continue;
        old_row_matched[size_t(o)] = true;
        for (qsizetype c = 0; c < new_texts.columns(); ++c) {
            const qsizetype old_c = old_column_of[size_t(c)];
            // A column found in the new table alone was reported as added, so its cells are not
            // listed one by one.
            if (old_c < 0)
                continue;
            const typename Texts::Cell old_cell = old_texts.cell(o, old_c);
            const typename Texts::Cell new_cell = new_texts.cell(n, c);
            // The cells are compared in the source's own form; texts are made only for a pair that
            // differs.
            if (!Texts::same(old_cell, new_cell)) {
                visit.cell({o, n, new_texts.name(c), Texts::text(old_cell), Texts::text(new_cell),
                            key_of(new_texts, n, new_key)});
            }
        }
    }
    // Removed rows follow the old table's order and carry the key from there, as they have no row
    // in the new one.
    for (qsizetype o = 0; o < old_rows; ++o) {
        if (!old_row_matched[size_t(o)])
            visit.row({RowChange::Removed, o, key_of(old_texts, o, old_key)});
    }
    for (qsizetype n = 0; n < new_rows; ++n) {
        if (old_row_of[size_t(n)] < 0)
            visit.row({RowChange::Added, n, key_of(new_texts, n, new_key)});
    }
    return std::nullopt;
}

} // namespace

std::optional<QString> compare_differences(const TableData &old_texts, const TableData &new_texts,
                                           const std::optional<QString> &key_column,
                                           const DifferenceVisitor &visit)
{
    // The two wrappers are temporaries that last until compare_with returns, which is as long as
    // their references are needed.
    return compare_with(DataTexts(old_texts), DataTexts(new_texts), key_column, visit);
}

std::optional<QString> compare_differences(const RowTexts &old_texts, const RowTexts &new_texts,
                                           const std::optional<QString> &key_column,
                                           const DifferenceVisitor &visit)
{
    return compare_with(FileRowTexts(old_texts), FileRowTexts(new_texts), key_column, visit);
}

DiffResult compare_tables(const TableData &old_texts, const TableData &new_texts,
                          const std::optional<QString> &key_column)
{
    // The visitor's lambdas append to this local by reference, so it has to be complete before it
    // is moved into the result.
    TableDifferences differences;
    const DifferenceVisitor keep{
        [&](const ColumnChange &change) { differences.columns.push_back(change); },
        [&](const CellDifference &change) { differences.cells.push_back(change); },
        [&](const RowChange &change) { differences.rows.push_back(change); },
    };
    if (std::optional<QString> error = compare_differences(old_texts, new_texts, key_column, keep))
        return {std::nullopt, std::move(*error)};
    return {std::move(differences), {}};
}

std::vector<CellDifference> rewritten_cells(const TableData &file_texts, const TableData &values)
{
    std::vector<CellDifference> changes;
    for_each_rewritten(file_texts, values, [&](qsizetype row, qsizetype column, QString saved) {
        // The same row goes in as old and new row, because both tables hold the same rows; there
        // is no key to give.
        changes.push_back({row, row, values.column_name(column), text_of(file_texts.cell(row, column)),
                           std::move(saved), std::nullopt});
    });
    return changes;
}

qsizetype rewritten_cell_count(const TableData &file_texts, const TableData &values)
{
    qsizetype count = 0;
    // Counts without storing the texts, though a text is still made for each cell to compare it.
    for_each_rewritten(file_texts, values, [&](qsizetype, qsizetype, const QString &) { ++count; });
    return count;
}

QString thousands_separated(qsizetype count)
{
    // Negating as unsigned also handles the lowest qsizetype, whose positive counterpart does not
    // fit in the type.
    const QString digits = QString::number(count < 0 ? -quint64(count) : quint64(count));
    QString text = count < 0 ? u"-"_s : QString();
    for (qsizetype i = 0; i < digits.size(); ++i) {
        // A comma goes before a digit when a multiple of three digits remains: 1234567 gets one
        // with 6 left and one with 3 left, giving "1,234,567". The check on `i` prevents a leading
        // comma in "123".
        if (i > 0 && (digits.size() - i) % 3 == 0)
            text += u',';
        text += digits[i];
    }
    return text;
}

QString rewrite_notice(qsizetype count)
{
    // An empty string means there is nothing to announce.
    if (count == 0)
        return {};
    return u"Saving will rewrite %1 %2 (numbers in their plain form) — File > Review Changes"_s.arg(
        thousands_separated(count), count == 1 ? u"cell"_s : u"cells"_s);
}
