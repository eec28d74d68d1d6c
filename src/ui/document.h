#pragma once

// One open table: its file, its table and grid, its history, and what its file on disk holds.

#include "document_page.h"
#include "file_bindings.h"
#include "file_stamp.h"
#include "row_view.h"
#include "save_review.h"
#include "table_data.h"
#include "undo_stack.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

class CleanTableView;
class TableModel;

/**
 * Everything that belongs to one open table: its path and binding, its table and the grid that shows it,
 * its undo history and structural edits, whether it has unsaved changes, what its file held when the
 * editor last read, wrote or accepted it, and whether background work is reading it. Saving under another
 * name changes its path and nothing else.
 */
class Document : public QObject {
    Q_OBJECT
public:
    /** What the document's file holds against what the editor last read, saved or accepted there. */
    enum class DiskState {
        Same,
        /** Other bytes, written by another program: the document's bar says so until answered. */
        Changed,
        /** No file: the grid holds the only copy, and saving creates the file again. */
        Missing,
    };

    Document(QString path, std::optional<DataFileBinding> binding, std::shared_ptr<TableData> table,
             long long undo_max_size, QObject *parent = nullptr);
    ~Document() override;

    const QString &path() const { return path_; }
    /** Saving under another name: the document, its grid, history and changes go with the new path. */
    void set_path(const QString &path);

    const std::optional<DataFileBinding> &binding() const { return binding_; }
    void set_binding(std::optional<DataFileBinding> binding) { binding_ = std::move(binding); }

    /** The table the grid's model shows: one object, never a copy of it. */
    const std::shared_ptr<TableData> &table() const { return table_; }
    /** A table read anew from the file replaces the one shown; the grid is then filled from it again. */
    void set_table(std::shared_ptr<TableData> table);

    /** The document's tab page and its grid; none once the tab is gone. */
    DocumentPage *page() const { return page_; }
    void set_page(DocumentPage *page) { page_ = page; }
    CleanTableView *view() const;
    /** The grid's model, or none before the grid is filled. */
    TableModel *model() const;

    UndoStack &undo_stack() { return undo_; }
    /** The document's rows and columns against its file as last read or saved. */
    const StructuralEdits &structural_edits() const { return structural_edits_; }
    StructuralEdits &structural_edits() { return structural_edits_; }
    /** Begins the record afresh: every row and column of the grid stands at its place in the file. */
    void restart_structural_edits();
    /**
     * Takes `model`, just filled from the table, as the grid's model: the history and the record of
     * structural edits begin afresh, and from now on follow its rows and columns as they come and go,
     * and every change of its cells or shape marks the document changed.
     */
    void follow_model(TableModel *model);

    /** The rows the grid shows and their order; the file's, in file order, without a grid. */
    RowView row_view() const;
    /** How many of the grid's columns are hidden from view. */
    int hidden_column_count() const;

    /**
     * Whether the table differs from what was last read or saved, or its file is known to be gone.
     * Undoing keeps the mark.
     */
    bool is_modified() const { return modified_; }
    void set_modified(bool modified);

    DiskState disk_state() const { return disk_state_; }
    void set_disk_state(DiskState state);
    /** The state of the file the editor last read, wrote or accepted, and its content's digest then. */
    const FileStamp &known_stamp() const { return known_stamp_; }
    const std::optional<quint64> &known_digest() const { return known_digest_; }
    void set_known_content(const FileStamp &stamp, std::optional<quint64> digest);

    /**
     * Whether background work is reading the table: until it ends, nothing may change it. Work marks
     * itself with a BusyScope.
     */
    bool is_busy() const { return busy_ > 0; }

    /** Marks the document busy while it lives. */
    class BusyScope {
    public:
        explicit BusyScope(Document *document);
        ~BusyScope();
        BusyScope(const BusyScope &) = delete;
        BusyScope &operator=(const BusyScope &) = delete;

    private:
        QPointer<Document> document_;
    };

signals:
    void modified_changed(bool modified);
    void path_changed(const QString &old_path, const QString &new_path);
    void disk_state_changed(Document::DiskState state);
    void busy_changed(bool busy);

private:
    QString path_;
    std::optional<DataFileBinding> binding_;
    std::shared_ptr<TableData> table_;
    QPointer<DocumentPage> page_;
    UndoStack undo_;
    StructuralEdits structural_edits_;
    bool modified_ = false;
    DiskState disk_state_ = DiskState::Same;
    FileStamp known_stamp_;
    std::optional<quint64> known_digest_;
    int busy_ = 0;
};
