// What a save would change, and how the grid differs from a backup: the list of the cells, rows and
// columns that differ, read afresh since another program may have changed the file, and putting back
// the file's or the backup's version of the ones the user chooses.

#include "editor_window.h"

#include "console.h"
#include "custom_widgets/clean_table_view.h"
#include "file_io.h"
#include "file_parser.h"
#include "file_parser_chunk.h"
#include "table_model.h"

#include <QFileInfo>
#include <QStatusBar>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

/**
 * How the saved table's columns stand on a compared table's: each of `saved` on the first column of
 * `compared` of the same name after the one the column before it stood on, the others inserted. A
 * backup has no record of the edits since it was made, so rows are related by position.
 */
StructuralEdits edits_by_column_name(const QStringList &compared, const QStringList &saved, qsizetype rows)
{
    std::vector<qsizetype> place(size_t(saved.size()), -1);
    qsizetype next = 0;
    for (qsizetype c = 0; c < saved.size(); ++c) {
        for (qsizetype f = next; f < compared.size(); ++f) {
            if (compared[f] == saved[c]) {
                place[size_t(c)] = f;
                next = f + 1;
                break;
            }
        }
    }
    // From the compared table's columns: those no saved column stands on go, from the last; then the
    // inserted ones come in where they stand.
    StructuralEdits edits(rows, compared.size());
    std::vector<bool> kept(size_t(compared.size()), false);
    for (const qsizetype f : place) {
        if (f >= 0)
            kept[size_t(f)] = true;
    }
    for (qsizetype f = compared.size() - 1; f >= 0; --f) {
        if (!kept[size_t(f)])
            edits.remove_columns(f, 1);
    }
    for (qsizetype c = 0; c < saved.size(); ++c) {
        if (place[size_t(c)] < 0)
            edits.insert_columns(c, 1);
    }
    return edits;
}

/** The rows of the table file at `path`, told from its lines that are not blank; no value when unreadable. */
std::optional<qsizetype> count_table_rows(const QString &path)
{
    const FileBytes read = read_file_bytes(path);
    if (!read.bytes)
        return std::nullopt;
    const std::string_view text(read.bytes->constData(), size_t(read.bytes->size()));
    qsizetype lines = 0;
    for_each_line(text, [&](std::string_view, qsizetype) {
        ++lines;
        return true;
    });
    return std::max<qsizetype>(0, lines - 1); // the first is the header
}

bool is_cell(const SaveChange &change)
{
    return change.kind == SaveChange::Edited || change.kind == SaveChange::Rule;
}

} // namespace

void EditorWindow::review_changes()
{
    if (current_file_path && grid_model())
        _review_document(*current_file_path);
}

void EditorWindow::_review_document(const QString &path)
{
    _review_against(path, path, {});
}

std::vector<SaveChange> EditorWindow::_changes_from(const Document &document, const ReadTable &source,
                                                    bool by_position) const
{
    const auto *model =
        document.view() ? qobject_cast<const TableModel *>(document.view()->model()) : nullptr;
    if (!model || !source.file_texts)
        return {};
    const QStringList columns = model->table()->columns();
    const SavedTexts saved{columns, model->file_row_count(),
                           [model](qsizetype r, qsizetype c, QString &storage) -> const QString & {
                               storage = model->shown_text(int(r), int(c));
                               return storage;
                           },
                           model->table().get(), model->shown_text_overrides()};
    if (by_position)
        return save_changes(
            source.table, *source.file_texts, saved,
            edits_by_column_name(source.file_texts->columns(), columns, model->file_row_count()));
    return save_changes(source.table, *source.file_texts, saved, document.structural_edits());
}

void EditorWindow::_review_against(const QString &path, const QString &source_path,
                                   const QString &backup_name)
{
    Document *document = documents_.document(path);
    CleanTableView *view = document ? document->view() : nullptr;
    if (!view || !qobject_cast<const TableModel *>(view->model()))
        return;
    // A text still being typed is saved with the rest.
    view->commit_open_editors();
    const QString name = QFileInfo(path).fileName();
    const QString title = backup_name.isEmpty() ? u"Review Changes"_s : u"Compare with Backup"_s;
    const QString source_name = backup_name.isEmpty() ? name : backup_name;

    std::optional<ReadTable> file;
    QString failure;
    const bool finished = _run_long_task(
        title, u"Reading %1…"_s.arg(source_name), true,
        [&](const std::atomic<bool> &cancel) {
            file = read_txt_file(source_path, &cancel, ReadCells::ValuesAndFileTexts, &failure);
        },
        &failure);
    if (!finished)
        return;
    if (!file || !file->file_texts) {
        prompter_->warn(title, u"Failed to read %1!"_s.arg(source_name),
                        u"%1\n\n%2"_s.arg(source_path, failure));
        return;
    }
    const bool by_position = !backup_name.isEmpty();
    const std::vector<SaveChange> changes = _changes_from(*document, *file, by_position);
    const std::vector<qsizetype> chosen = prompter_->show_save_changes(name, changes, backup_name);
    if (chosen.empty() || _refuse_while_busy(document))
        return;
    // Put back in the document's own grid, which becomes the current one for it.
    _show_tab_of(view);
    if (current_document() == document)
        _revert_changes(changes, chosen, *file, by_position);
}

void EditorWindow::_revert_changes(const std::vector<SaveChange> &changes,
                                   const std::vector<qsizetype> &chosen, const ReadTable &source,
                                   bool by_position)
{
    TableModel *model = grid_model();
    if (!model)
        return;
    _close_all_active_editors();
    qsizetype reverted = 0;
    qsizetype hidden = 0;

    // Cells first, where they stand now; each through change tracking, as typing it would.
    std::vector<const SaveChange *> columns;
    std::vector<const SaveChange *> rows;
    for (const qsizetype at : chosen) {
        if (at < 0 || size_t(at) >= changes.size())
            continue;
        const SaveChange &change = changes[size_t(at)];
        if (is_cell(change)) {
            if (set_grid_text(FileRow{int(change.saved_row)}, int(change.saved_column), change.disk_text))
                ++reverted;
        } else if (change.kind == SaveChange::ColumnInserted || change.kind == SaveChange::ColumnDeleted) {
            columns.push_back(&change);
        } else {
            rows.push_back(&change);
        }
    }

    // Rows and columns from the last place up, so that each place still stands where it was listed;
    // at one place a column (or row) inserted there goes before one deleted there comes back.
    const auto place_of = [](const SaveChange *change) {
        return change->kind == SaveChange::ColumnInserted ? change->saved_column
               : change->kind == SaveChange::RowInserted  ? change->row
                                                          : change->restore_at;
    };
    const auto later_first = [&](const SaveChange *a, const SaveChange *b) {
        if (place_of(a) != place_of(b))
            return place_of(a) > place_of(b);
        const bool a_inserted = a->kind == SaveChange::ColumnInserted || a->kind == SaveChange::RowInserted;
        const bool b_inserted = b->kind == SaveChange::ColumnInserted || b->kind == SaveChange::RowInserted;
        if (a_inserted != b_inserted)
            return a_inserted;
        // Deleted ones of one place come back from the last, each then before the one after it.
        const auto file_place = [](const SaveChange *change) {
            return change->kind == SaveChange::ColumnDeleted ? change->file_column : change->row;
        };
        return file_place(a) > file_place(b);
    };
    std::stable_sort(columns.begin(), columns.end(), later_first);
    for (const SaveChange *change : columns) {
        if (change->kind == SaveChange::ColumnInserted) {
            reverted += model->removeColumns(int(change->saved_column), 1);
            continue;
        }
        const int at = int(change->restore_at);
        if (!model->insert_named_column(at, change->column))
            continue;
        ++reverted;
        // Back on its file column: against the file, the column is as it was, not a new one.
        if (!by_position)
            current_document()->structural_edits().restore_column(at, change->file_column);
        for (qsizetype r = 0; r < change->restored_texts.size() && r < model->file_row_count(); ++r) {
            if (!change->restored_texts[r].isEmpty())
                set_grid_text(FileRow{int(r)}, at, change->restored_texts[r]);
        }
    }

    // A deleted row comes back with its texts under the columns the grid has now: listed before the
    // columns above changed, they are worked out again.
    std::vector<SaveChange> relisted;
    if (!columns.empty() && !rows.empty()) {
        relisted = _changes_from(*current_document(), source, by_position);
        for (const SaveChange *&change : rows) {
            if (change->kind != SaveChange::RowDeleted)
                continue;
            const auto again = std::find_if(relisted.begin(), relisted.end(), [&](const SaveChange &listed) {
                return listed.kind == SaveChange::RowDeleted && listed.row == change->row;
            });
            if (again != relisted.end())
                change = &*again;
        }
    }
    std::stable_sort(rows.begin(), rows.end(), later_first);
    for (const SaveChange *change : rows) {
        if (change->kind == SaveChange::RowInserted) {
            const int shown = model->grid_row(int(change->row));
            if (shown < 0) {
                ++hidden; // a filter hides it: the grid removes only rows it shows
                continue;
            }
            reverted += model->removeRows(shown, 1);
            continue;
        }
        const int at = int(change->restore_at);
        const int shown_at = at < model->file_row_count() ? model->grid_row(at) : model->rowCount();
        if (!model->insert_file_rows(shown_at < 0 ? model->rowCount() : shown_at, at, 1))
            continue;
        ++reverted;
        if (!by_position)
            current_document()->structural_edits().restore_row(at, change->row);
        for (qsizetype c = 0; c < change->restored_texts.size() && c < model->columnCount(); ++c) {
            if (!change->restored_texts[c].isEmpty())
                set_grid_text(FileRow{at}, int(c), change->restored_texts[c]);
        }
    }

    QString note = u"Reverted %1 of %2 chosen change(s)."_s.arg(reverted).arg(chosen.size());
    if (hidden > 0)
        note +=
            u" %1 inserted row(s) hidden by the filter stay; clear the filter to revert them."_s.arg(hidden);
    print_line(note);
    statusBar()->showMessage(note);
}

void EditorWindow::compare_with_backup()
{
    if (!current_file_path || !grid_model() || _refuse_while_busy())
        return;
    const QString path = *current_file_path;
    const QString name = QFileInfo(path).fileName();
    QString failure;
    const std::vector<BackupFile> backups = list_backups(path, &failure);
    if (!failure.isEmpty()) {
        prompter_->warn(u"Compare with Backup"_s, u"The backups of %1 cannot be listed."_s.arg(name),
                        failure);
        return;
    }
    // Each backup's rows, counted from its line breaks without reading it as a table.
    std::vector<Prompter::ListedBackup> listed;
    const bool finished =
        _run_long_task(u"Compare with Backup"_s, u"Counting the rows of the backups of %1…"_s.arg(name), true,
                       [&](const std::atomic<bool> &cancel) {
                           for (const BackupFile &backup : backups) {
                               if (cancel.load())
                                   return;
                               listed.push_back({backup, count_table_rows(backup.path)});
                           }
                       });
    if (!finished)
        return;
    const std::optional<Prompter::BackupChoice> choice = prompter_->choose_backup(name, listed);
    if (!choice || choice->index < 0 || size_t(choice->index) >= backups.size())
        return;
    const BackupFile &backup = backups[size_t(choice->index)];
    if (choice->action == Prompter::BackupAction::Restore)
        _restore_backup(path, backup.path);
    else
        _review_against(path, backup.path, backup.name);
}

void EditorWindow::_restore_backup(const QString &path, const QString &backup_path)
{
    Document *document = documents_.document(path);
    CleanTableView *view = document ? document->view() : nullptr;
    if (!view || _refuse_while_busy(document))
        return;
    const QString backup_name = QFileInfo(backup_path).fileName();
    // The history holds cells of the table being replaced: it cannot take them back afterwards.
    if (!prompter_->ask_yes_no(u"Restore Backup"_s,
                               u"Put the table of “%1” into the grid of %2?\n\nThe grid's present table and "
                               u"its undo history are "
                               u"replaced; the file changes only when you save."_s.arg(
                                   backup_name, u"“%1”"_s.arg(QFileInfo(path).fileName()))))
        return;
    TableRead read = _read_table_file(backup_path);
    if (read.cancelled)
        return;
    if (!read.table) {
        prompter_->warn(u"Restore Backup"_s, u"Failed to read %1!"_s.arg(backup_name),
                        u"%1\n\n%2"_s.arg(backup_path, read.failure));
        return;
    }
    _replace_document_table(document, std::move(*read.table));
    document->set_modified(true);
    const QString note =
        u"Restored %1 into %2; save to write it to the file."_s.arg(backup_name, QFileInfo(path).fileName());
    print_line(note);
    statusBar()->showMessage(note);
}
