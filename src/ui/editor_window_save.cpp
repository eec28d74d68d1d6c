// Saving the current document, under its own name or a new one, with backups beside the file.

#include "editor_window.h"

#include "console.h"
#include "custom_widgets/clean_table_view.h"
#include "file_parser.h"
#include "table_model.h"

#include <QFileInfo>
#include <QPointer>
#include <QStatusBar>
#include <QTabWidget>

using namespace Qt::StringLiterals;

std::optional<QString> EditorWindow::create_backup(const QString &file_path)
{
    return ::create_backup(file_path, backup_clock);
}

std::optional<EncodeResult> EditorWindow::_encode_grid() const
{
    // The bytes of get_data_from_table(), made straight from the grid: a large table is not built
    // again as texts only to be written.
    const TableModel *model = grid_model();
    if (!model)
        return std::nullopt;
    return model->encode_shown();
}

EditorWindow::GridWrite EditorWindow::_write_grid(const QString &path, bool back_up)
{
    GridWrite result;
    const TableModel *model = grid_model();
    if (!model)
        return result;
    // The backup is made once every byte is written beside the file: a table that cannot be written
    // must not cost one, which would push an older version out of the five kept. A backup that already
    // holds the file's content (left by a save that failed after it) serves again for the same reason.
    // The worker only reads the grid's texts; the window takes no input until it has written them.
    _run_long_task(
        u"Saving"_s, u"Saving %1…"_s.arg(QFileInfo(path).fileName()), false,
        [&](const std::atomic<bool> &) {
            const auto make_backup = [&]() -> QString {
                if (!back_up)
                    return {};
                std::optional<QString> backup = backup_holding_current_content(path);
                if (!backup)
                    backup = ::create_backup(path, backup_clock, &result.backup_failure);
                return backup.value_or(QString());
            };
            result.written = model->save_shown(path, make_backup, &result.failure);
        },
        &result.failure);
    return result;
}

void EditorWindow::_report_grid_write(const QString &path, const GridWrite &write)
{
    const QString name = QFileInfo(path).fileName();
    if (!write.written) {
        QString details = u"%1\n\n%2"_s.arg(path, write.failure);
        if (!write.backup_failure.isEmpty())
            details += u"\n\nNo backup could be made before saving: "_s + write.backup_failure;
        prompter_->warn(u"Save Error"_s, u"Failed to save file!"_s, details);
        return;
    }
    if (!write.backup_failure.isEmpty())
        prompter_->warn(u"Backup Error"_s,
                        u"“%1” was saved, but no backup of its previous content could be made."_s.arg(name),
                        u"%1\n\n%2"_s.arg(path, write.backup_failure));
}

void EditorWindow::save_file()
{
    // The file must hold what the user sees: a value still in an open editor goes into its cell first.
    if (CleanTableView *view = tableView)
        view->commit_open_editors();
    if (!current_file_path) {
        save_file_as();
        return;
    }
    const QString path = *current_file_path;
    if (!grid_model() || !_confirm_overwriting_outside_change(path))
        return;
    const GridWrite write = _write_grid(path, true);
    if (write.written) {
        print_line(u"File saved: "_s + path);
        if (Document *document = current_document()) {
            document->set_modified(false);
            document->restart_structural_edits();
            documents_.watch(document);
        }
    }
    _report_grid_write(path, write);
}

void EditorWindow::save_file_as()
{
    if (CleanTableView *view = tableView)
        view->commit_open_editors();
    const QString chosen = prompter_->save_file_name(u"Save .txt file"_s, u"Text Files (*.txt)"_s);
    if (chosen.isEmpty())
        return;
    const QString path = _open_document_path(chosen);

    // Two tabs must never stand for one file: the other tab's edits would be overwritten on its next save.
    if (const Document *other = documents_.document(path); other && other != current_document()) {
        prompter_->warn(u"Save Error"_s,
                        u"%1 is open in another tab. Close that tab first or choose another name."_s.arg(
                            QFileInfo(path).fileName()));
        return;
    }
    // Nothing to write, so nothing to back up either.
    Document *document = current_document();
    if (!grid_model() || !document)
        return;
    if (path == *current_file_path && !_confirm_overwriting_outside_change(path))
        return;

    // The document keeps its grid, history and changes under its new name until they are written there.
    documents_.rename(document, path);
    document->set_binding(std::nullopt);
    current_binding.reset();
    update_window_title();

    const GridWrite write = _write_grid(path, QFileInfo::exists(path));
    if (write.written) {
        print_line(u"File saved as: "_s + path);
        _remember_recent(path, false);
        document->set_modified(false);
        document->restart_structural_edits();
        documents_.watch(document);
    }
    _report_grid_write(path, write);
}

void EditorWindow::save_all()
{
    _close_all_active_editors();
    const QPointer<Document> was_current = current_document();
    QStringList modified;
    for (int index = 0; index < editorTabs->count(); ++index) {
        const Document *document = documents_.document_for_view(_view_at(index));
        if (!document)
            continue;
        _mark_if_file_missing(document->path());
        if (is_modified(document->path()))
            modified.append(document->path());
    }
    if (modified.isEmpty()) {
        statusBar()->showMessage(u"No table has unsaved changes."_s);
        return;
    }
    // Each in its tab, as Save there: a file another program changed is only overwritten when the user
    // agrees, and one that is not saved leaves the others to be saved all the same.
    qsizetype saved = 0;
    for (const QString &path : std::as_const(modified))
        saved += _save_document(path);
    if (was_current && was_current->view())
        _show_tab_of(was_current->view());
    statusBar()->showMessage(
        saved == modified.size()
            ? u"Saved %1 %2."_s.arg(saved).arg(saved == 1 ? u"table"_s : u"tables"_s)
            : u"Saved %1 of %2 tables with unsaved changes."_s.arg(saved).arg(modified.size()));
}
