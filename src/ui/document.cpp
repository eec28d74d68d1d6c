/*
 * Keeps the state of one open table: its path, binding, data, undo history, structural edits,
 * modified flag and relation to the file on disk. After follow_model the model's notifications
 * drive it: a change marks the document modified, and inserted or removed rows and columns move
 * the positions held by the undo history and the structural edits together. Setters with a signal
 * emit it only on a real change. Grid and model are reached through the page, and their accessors
 * cope with its absence.
 */
#include "document.h"

#include "custom_widgets/clean_table_view.h"
#include "document_page.h"
#include "table_model.h"

Document::Document(QString path, std::optional<DataFileBinding> binding, std::shared_ptr<TableData> table,
                   long long undo_max_size, QObject *parent)
    : QObject(parent), path_(std::move(path)), binding_(std::move(binding)), table_(std::move(table)),
      undo_(undo_max_size)
{
}

Document::~Document() = default;

void Document::set_path(const QString &path)
{
    if (path == path_)
        return;
    // The path is replaced before the signal goes out, so a listener that asks the document
    // already gets the new one, while the old one is still at hand.
    const QString old_path = std::exchange(path_, path);
    emit path_changed(old_path, path_);
}

void Document::set_table(std::shared_ptr<TableData> table)
{
    // The table may not be swapped while a BusyScope is open. Builds without assertions don't
    // check this.
    Q_ASSERT(!is_busy());
    table_ = std::move(table);
}

CleanTableView *Document::view() const
{
    return page_ ? page_->view() : nullptr;
}

TableModel *Document::model() const
{
    CleanTableView *grid = view();
    // The result is null without a page, without a model or with a model of another class.
    return grid ? qobject_cast<TableModel *>(grid->model()) : nullptr;
}

void Document::restart_structural_edits()
{
    const TableModel *shown = model();
    // The starting size counts the file's rows, not just those in view. Without a model the table
    // gives the size, and without a table it is 0 by 0.
    structural_edits_ =
        shown ? StructuralEdits(shown->file_row_count(), shown->columnCount())
              : StructuralEdits(table_ ? table_->row_count() : 0, table_ ? table_->column_count() : 0);
}

void Document::follow_model(TableModel *model)
{
    // Old undo steps and edits hold positions that mean nothing in the new model, so both start
    // afresh before its changes are followed.
    undo_.clear();
    restart_structural_edits();
    // Every way cells, rows and columns change passes through the model, so the document follows its
    // notifications, rows by their place in the file, rather than each operation.
    auto mark = [this] { set_modified(true); };
    connect(model, &QAbstractItemModel::dataChanged, this, mark);
    connect(model, &TableModel::cells_changed_out_of_view, this, mark);
    connect(model, &QAbstractItemModel::rowsInserted, this, mark);
    connect(model, &QAbstractItemModel::rowsRemoved, this, mark);
    connect(model, &QAbstractItemModel::columnsInserted, this, mark);
    connect(model, &QAbstractItemModel::columnsRemoved, this, mark);
    connect(model, &TableModel::file_rows_inserted, this, [this](int first, int count) {
        structural_edits_.insert_rows(first, count);
        undo_.shift_rows(first, count);
    });
    // Removal is a negative shift: taking 2 rows out at 5 calls shift_rows(5, -2).
    connect(model, &TableModel::file_rows_removed, this, [this](int first, int count) {
        structural_edits_.remove_rows(first, count);
        undo_.shift_rows(first, -count);
    });
    connect(model, &QAbstractItemModel::columnsInserted, this,
            [this](const QModelIndex &, int first, int last) {
                // Qt gives an inclusive range, so columns 3 to 5 make 5 - 3 + 1 = 3.
                structural_edits_.insert_columns(first, last - first + 1);
                undo_.shift_columns(first, last - first + 1);
            });
    connect(model, &QAbstractItemModel::columnsRemoved, this,
            [this](const QModelIndex &, int first, int last) {
                structural_edits_.remove_columns(first, last - first + 1);
                undo_.shift_columns(first, -(last - first + 1));
            });
}

RowView Document::row_view() const
{
    const TableModel *shown = model();
    return shown ? shown->row_view() : RowView{};
}

int Document::hidden_column_count() const
{
    const CleanTableView *grid = view();
    return grid ? grid->hidden_column_count() : 0;
}

void Document::set_modified(bool modified)
{
    if (modified == modified_)
        return;
    modified_ = modified;
    emit modified_changed(modified_);
}

void Document::set_disk_state(DiskState state)
{
    if (state == disk_state_)
        return;
    disk_state_ = state;
    emit disk_state_changed(state);
}

void Document::set_known_content(const FileStamp &stamp, std::optional<quint64> digest)
{
    // Both are replaced together; passing no digest drops the old one, which belonged to other
    // content.
    known_stamp_ = stamp;
    known_digest_ = digest;
}

Document::BusyScope::BusyScope(Document *document) : document_(document)
{
    // Scopes nest through a counter and only the outermost one signals: 0 to 1 emits, 1 to 2
    // doesn't. A null document makes the scope do nothing.
    if (document_ && document_->busy_++ == 0)
        emit document_->busy_changed(true);
}

Document::BusyScope::~BusyScope()
{
    // Mirrors the constructor: leaving an inner scope takes 2 to 1 silently, and the last one, 1
    // to 0, reports the end.
    if (document_ && --document_->busy_ == 0)
        emit document_->busy_changed(false);
}
