// What a save would change: the list of the cells, rows and columns saving a document rewrites in its
// file, read afresh since another program may have changed it.

#include "editor_window.h"

#include "custom_widgets/clean_table_view.h"
#include "file_parser.h"
#include "table_model.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;

void EditorWindow::review_changes()
{
    if (current_file_path && grid_model())
        _review_document(*current_file_path);
}

void EditorWindow::_review_document(const QString &path)
{
    const Document *document = documents_.document(path);
    CleanTableView *view = document ? document->view() : nullptr;
    const auto *model = view ? qobject_cast<const TableModel *>(view->model()) : nullptr;
    if (!model)
        return;
    // A text still being typed is saved with the rest.
    view->commit_open_editors();
    const QString name = QFileInfo(path).fileName();

    std::optional<ReadTable> file;
    QString failure;
    const bool finished = _run_long_task(
        u"Review Changes"_s, u"Reading %1…"_s.arg(name), true,
        [&](const std::atomic<bool> &cancel) {
            file = read_txt_file(path, &cancel, ReadCells::ValuesAndFileTexts, &failure);
        },
        &failure);
    if (!finished)
        return;
    if (!file || !file->file_texts) {
        prompter_->warn(u"Review Changes"_s, u"Failed to read %1!"_s.arg(name),
                        u"%1\n\n%2"_s.arg(path, failure));
        return;
    }
    const StructuralEdits &edits = document->structural_edits();
    const SavedTexts saved{model->table()->columns(), model->file_row_count(),
                           [model](qsizetype r, qsizetype c, QString &storage) -> const QString & {
                               storage = model->shown_text(int(r), int(c));
                               return storage;
                           },
                           model->table().get(), model->shown_text_overrides()};
    std::vector<SaveChange> changes = save_changes(file->table, *file->file_texts, saved, edits);
    // The file's tables can be large; they go before the list is shown.
    file.reset();
    prompter_->show_save_changes(name, changes);
}
