/*
 * Lists how a table about to be saved differs from the file it is compared with, along with the
 * data needed to put deleted rows and columns back. The structural edits keep, for rows and for
 * columns, a list of the file place each one stands on, with -1 for an inserted one. Each edit's
 * positions refer to the state the previous edits left, so they must be recorded in the order they
 * happen. The comparison first matches columns, then marks differing rows in parallel, and finally
 * walks the rows in order to merge deletions, insertions and changed cells into one list.
 */
#include "save_review.h"
#include "parallel_parts.h"

#include <numeric>

using namespace Qt::StringLiterals;

StructuralEdits::StructuralEdits(qsizetype rows, qsizetype columns)
{
    rows_.count = rows;
    columns_.count = columns;
}

// Builds the list on the first edit that needs it; four rows give 0, 1, 2, 3. Until then an unset
// list stands for every place being its own.
void StructuralEdits::Places::spell_out()
{
    if (places)
        return;
    places.emplace(size_t(count));
    std::iota(places->begin(), places->end(), qsizetype(0));
}

// Inserting 2 at 1 into 0, 1, 2 gives 0, -1, -1, 1, 2. `at` may equal the count, which appends; a
// position outside that range is ignored.
void StructuralEdits::Places::insert(qsizetype at, qsizetype n)
{
    if (n <= 0 || at < 0 || at > count)
        return;
    spell_out();
    places->insert(places->begin() + at, size_t(n), qsizetype(-1));
    count += n;
}

void StructuralEdits::Places::remove(qsizetype at, qsizetype n)
{
    // Cuts the run at the end: removing 5 at 2 from four places removes 2. An `at` beyond the end
    // makes `n` negative, and the call then does nothing.
    n = std::min(n, count - at);
    if (n <= 0 || at < 0)
        return;
    spell_out();
    places->erase(places->begin() + at, places->begin() + at + n);
    count -= n;
}

// Gives an existing entry its file place and leaves the count alone, so a row put back must be
// inserted first: 0, -1, 2 with place 1 restored at 1 becomes 0, 1, 2.
void StructuralEdits::Places::restore(qsizetype at, qsizetype place)
{
    if (at < 0 || at >= count)
        return;
    spell_out();
    (*places)[size_t(at)] = place;
}

void StructuralEdits::restore_row(qsizetype row, qsizetype file_row)
{
    rows_.restore(row, file_row);
}

void StructuralEdits::restore_column(qsizetype column, qsizetype file_column)
{
    columns_.restore(column, file_column);
}

void StructuralEdits::insert_rows(qsizetype at, qsizetype count)
{
    rows_.insert(at, count);
}

void StructuralEdits::remove_rows(qsizetype at, qsizetype count)
{
    rows_.remove(at, count);
}

void StructuralEdits::insert_columns(qsizetype at, qsizetype count)
{
    columns_.insert(at, count);
}

void StructuralEdits::remove_columns(qsizetype at, qsizetype count)
{
    columns_.remove(at, count);
}

QString save_change_kind_name(SaveChange::Kind kind)
{
    switch (kind) {
    case SaveChange::Edited:
        return u"edited"_s;
    case SaveChange::Rule:
        return u"cell text rule"_s;
    case SaveChange::RowInserted:
        return u"row inserted"_s;
    case SaveChange::RowDeleted:
        return u"row deleted"_s;
    case SaveChange::ColumnInserted:
        return u"column inserted"_s;
    case SaveChange::ColumnDeleted:
        return u"column deleted"_s;
    }
    return {};
}

namespace {

QString text_of(const CellValue &value)
{
    if (const QString *text = std::get_if<QString>(&value))
        return *text;
    return cell_text(value);
}

QString file_line(const TableData &file_texts, qsizetype row)
{
    QStringList fields;
    fields.reserve(file_texts.column_count());
    for (qsizetype c = 0; c < file_texts.column_count(); ++c)
        fields.append(text_of(file_texts.cell(row, c)));
    return fields.join(u'\t');
}

QString saved_line(const SavedTexts &saved, qsizetype row)
{
    QStringList fields;
    fields.reserve(saved.columns.size());
    // Scratch space lent to text_at() for each cell; the list takes its own copy before the next
    // call reuses it.
    QString storage;
    for (qsizetype c = 0; c < saved.columns.size(); ++c)
        fields.append(saved.text_at(row, c, storage));
    return fields.join(u'\t');
}

// Whether a saved cell without a shown text of its own has the file's text, told from the bytes when
// they tell it.
bool same_as_file(const SavedTexts &saved, qsizetype r, qsizetype c, const TableColumn &file_column,
                  qsizetype f)
{
    // False here means only that the bytes cannot tell; the caller then compares the texts the
    // general way.
    if (file_column.kind() != ColumnKind::Text || !file_column.holds_own_kind(f))
        return false;
    // The quick text may be a view into this buffer, so it must live until the comparison is done.
    char buffer[kRealChars];
    const std::optional<std::string_view> text = quick_cell_text(saved.table->column_cells(c), r, buffer);
    return text && same_short_text(*text, file_column.utf8_at(f));
}

} // namespace

std::vector<SaveChange> save_changes(const TableData &file_values, const TableData &file_texts,
                                     const SavedTexts &saved, const StructuralEdits &edits)
{
    // Both tables are read with the same row and column numbers, one for the file's values and one
    // for its texts.
    Q_ASSERT(file_values.row_count() == file_texts.row_count() &&
             file_values.column_count() == file_texts.column_count());
    const qsizetype file_rows = file_texts.row_count();
    const qsizetype file_columns = file_texts.column_count();
    std::vector<SaveChange> changes;

    // The saved columns that stand on a column the file has, by the file column.
    std::vector<qsizetype> file_column_of(size_t(saved.columns.size()), -1);
    std::vector<bool> file_column_kept(size_t(file_columns), false);
    for (qsizetype c = 0; c < saved.columns.size(); ++c) {
        const qsizetype f = edits.file_column(c);
        if (f >= 0 && f < file_columns) {
            file_column_of[size_t(c)] = f;
            file_column_kept[size_t(f)] = true;
        }
    }
    for (qsizetype f = 0; f < file_columns; ++f) {
        if (file_column_kept[size_t(f)])
            continue;
        // Put back, it stands before the first saved column that comes after it in the file.
        qsizetype at = 0;
        // Inserted columns are skipped too. With file columns A, B, C and saved columns A, X, C,
        // where X is inserted, the deleted B gets position 2, right before C.
        while (at < saved.columns.size() &&
               (file_column_of[size_t(at)] < 0 || file_column_of[size_t(at)] < f))
            ++at;
        QStringList texts;
        texts.reserve(saved.rows);
        for (qsizetype r = 0; r < saved.rows; ++r) {
            const qsizetype file_row = edits.file_row(r);
            // One text per saved row, so the column fits the table as it is now; rows that are not
            // from the file get an empty one.
            texts.append(file_row >= 0 && file_row < file_rows ? text_of(file_texts.cell(file_row, f))
                                                               : QString());
        }
        SaveChange change{SaveChange::ColumnDeleted, -1, file_texts.column_name(f), {}, {}};
        change.file_column = f;
        change.restore_at = at;
        change.restored_texts = std::move(texts);
        changes.push_back(std::move(change));
    }
    for (qsizetype c = 0; c < saved.columns.size(); ++c) {
        if (file_column_of[size_t(c)] < 0) {
            SaveChange change{SaveChange::ColumnInserted, -1, saved.columns[c], {}, {}};
            change.saved_column = c;
            changes.push_back(std::move(change));
        }
    }

    // Whether a cell's saved text is its file cell's; `shown` tells whether the grid shows a text of
    // its own there, compared by the general path.
    const auto same_text = [&](qsizetype r, qsizetype c, qsizetype f, qsizetype fc, bool shown,
                               QString &storage) {
        if (saved.table && !shown && same_as_file(saved, r, c, file_texts.column_cells(fc), f))
            return true;
        const QString &text = saved.text_at(r, c, storage);
        const CellValue file_cell = file_texts.cell(f, fc);
        // A table of file texts holds texts only: compared in place, not copied for every cell.
        const QString *file_text = std::get_if<QString>(&file_cell);
        return file_text ? *file_text == text : text_of(file_cell) == text;
    };
    // The saved rows with a cell that differs from the file row they stand on, told for all rows at
    // once in parts on every core: the walk below, which must go in order, then looks only at those.
    std::vector<char> differs(size_t(saved.rows), 0);
    const size_t parts = parallel_part_count(size_t(saved.rows * saved.columns.size()), size_t(1) << 18);
    for_each_part(parts, [&](size_t part) {
        // Each part has its own scratch text, because parts may run at the same time.
        QString storage;
        // Both bounds use the same formula, so the parts meet without gap or overlap: 10 rows in 3
        // parts give 0 to 3, 3 to 6 and 6 to 10, each end excluded.
        const qsizetype first = saved.rows * qsizetype(part) / qsizetype(parts);
        const qsizetype last = saved.rows * qsizetype(part + 1) / qsizetype(parts);
        // The shown texts are walked alongside the rows rather than looked up for every cell.
        const ShownText *next_shown = saved.shown.from_row(first);
        for (qsizetype r = first; r < last; ++r) {
            // Drops entries left over from earlier rows, which were either skipped as inserted or
            // left at their first difference. This relies on the shown texts being ordered by row,
            // then column.
            while (next_shown != saved.shown.end() && next_shown->row < r)
                ++next_shown;
            const qsizetype f = edits.file_row(r);
            if (f < 0 || f >= file_rows)
                continue;
            for (qsizetype c = 0; c < saved.columns.size() && !differs[size_t(r)]; ++c) {
                const bool shown =
                    next_shown != saved.shown.end() && next_shown->row == r && next_shown->column == c;
                // Stepped for an inserted column as well; otherwise the cursor would stay on that
                // entry and miss the later ones in the row.
                next_shown += shown;
                const qsizetype fc = file_column_of[size_t(c)];
                // A part writes only the bytes of its own rows. The elements are chars because a
                // vector of bool packs its bits, and neighbouring parts would then write to the
                // same memory.
                differs[size_t(r)] = fc >= 0 && !same_text(r, c, f, fc, shown, storage);
            }
        }
    });

    // The first file row not yet matched or reported as deleted; it only grows, so no file row is
    // listed as deleted twice.
    qsizetype next_file_row = 0;
    // Deleted file rows stand before saved row `at` once put back.
    const auto deleted_rows_until = [&](qsizetype end, qsizetype at) {
        for (; next_file_row < end; ++next_file_row) {
            SaveChange change{
                SaveChange::RowDeleted, next_file_row, {}, file_line(file_texts, next_file_row), {}};
            change.restore_at = at;
            change.restored_texts.reserve(saved.columns.size());
            for (qsizetype c = 0; c < saved.columns.size(); ++c) {
                const qsizetype fc = file_column_of[size_t(c)];
                change.restored_texts.append(fc >= 0 ? text_of(file_texts.cell(next_file_row, fc))
                                                     : QString());
            }
            changes.push_back(std::move(change));
        }
    };
    const auto from_file = [&](qsizetype r) {
        const qsizetype f = edits.file_row(r);
        // A saved row whose file row lies behind the walk, repeated or out of order, counts as
        // inserted.
        return f >= next_file_row && f < file_rows ? f : -1;
    };
    // A run of inserted rows follows the deleted rows before the next row from the file: in the file,
    // the deleted ones came first.
    qsizetype run_end = -1;
    QString storage;
    for (qsizetype r = 0; r < saved.rows; ++r) {
        const qsizetype f = from_file(r);
        if (f < 0) {
            if (r > run_end) {
                for (run_end = r; run_end < saved.rows && from_file(run_end) < 0;)
                    ++run_end;
                // With file rows 0 to 3 and saved rows 0, new, 3, the run starts at saved row 1
                // and ends at 2. File rows 1 and 2 are reported first, to be put back at 1, and
                // then the inserted row.
                deleted_rows_until(run_end < saved.rows ? from_file(run_end) : file_rows, r);
            }
            changes.push_back({SaveChange::RowInserted, r, {}, {}, saved_line(saved, r)});
            continue;
        }
        deleted_rows_until(f, r);
        next_file_row = f + 1;
        if (!differs[size_t(r)])
            continue;
        for (qsizetype c = 0; c < saved.columns.size(); ++c) {
            const qsizetype fc = file_column_of[size_t(c)];
            // Looked up cell by cell here, since this walk visits only the differing rows and
            // keeps no cursor over the shown texts.
            if (fc < 0 || same_text(r, c, f, fc, saved.shown.find(r, c) != nullptr, storage))
                continue;
            const QString &text = saved.text_at(r, c, storage);
            const CellValue file_cell = file_texts.cell(f, fc);
            const QString *file_text = std::get_if<QString>(&file_cell);
            // The saved text is just how the file's own value is written, so nobody changed the
            // value. If the file text "007" was read as 7 and is written "7", a saved "7" is a
            // rule change and a saved "8" an edit.
            const bool by_rule = cell_text(file_values.cell(f, fc)) == text;
            changes.push_back({by_rule ? SaveChange::Rule : SaveChange::Edited, f, saved.columns[c],
                               file_text ? *file_text : text_of(file_cell), text, r, c});
        }
    }
    // File rows after the last matched one were deleted from the end, so they go back behind the
    // last saved row.
    deleted_rows_until(file_rows, saved.rows);
    return changes;
}
