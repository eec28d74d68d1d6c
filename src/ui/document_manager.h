#pragma once

// The open documents, found by the file they stand for, the tables of closed ones, and the watch on
// their files for changes other programs make.

#include "document.h"

#include <QFileSystemWatcher>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QTimer>

#include <memory>
#include <vector>

class QAbstractItemModel;

/**
 * Holds the open documents in tab order, indexed by path, so that any name of an open table's file (a
 * symbolic or hard link, `..`, a linked directory) finds its document. It keeps the tables of closed
 * documents, the bindings files were opened with, and watches the documents' files: a file changed or
 * deleted by another program sets its document's disk state.
 */
class DocumentManager : public QObject {
    Q_OBJECT
public:
    explicit DocumentManager(QObject *parent = nullptr);
    ~DocumentManager() override;

    /** The absolute, cleaned form of `path` that identifies a document. */
    static QString document_path(const QString &path);

    /** The open documents, in the order of their tabs. */
    const QList<Document *> &documents() const { return documents_; }
    /** The open document whose path is `path` as given; none when there is none. */
    Document *document(const QString &path) const;
    /** The open document whose file `path` names, however it is written; none when there is none. */
    Document *find(const QString &path) const;
    /** The path of the open document find(path) gives, or document_path(path) when there is none. */
    QString open_document_path(const QString &path) const;
    /** The open document whose grid shows `model`, or whose grid is `view`; none when there is none. */
    Document *document_for_model(const QAbstractItemModel *model) const;
    Document *document_for_view(const QObject *view) const;

    /**
     * Opens a document for `table` at `path` as the last tab, and starts watching its file. Any table kept
     * for a closed document at that path goes: the document's table replaces it.
     */
    Document *add(const QString &path, std::optional<DataFileBinding> binding,
                  std::shared_ptr<TableData> table);
    /** Closes the document: stops watching its file and deletes it once control returns to the loop. */
    void remove(Document *document);
    /** Follows a tab moved from `from` to `to`. */
    void move(int from, int to);
    /** Saving under another name: the document takes `path`, and its file is watched instead of the old one.
     */
    void rename(Document *document, const QString &path);

    /** The capacity of the undo histories of documents opened from now on. */
    long long undo_max_size = 10;

    // The tables of closed documents: what their grids showed at closing, unsaved edits included.
    std::shared_ptr<TableData> closed_table(const QString &path) const { return closed_tables_.value(path); }
    void keep_closed_table(const QString &path, std::shared_ptr<TableData> table);
    /** Drops the kept table of `path`; whether there was one. */
    bool forget_closed_table(const QString &path) { return closed_tables_.remove(path) > 0; }
    void forget_closed_tables() { closed_tables_.clear(); }
    /** Every document's table by path: the open ones' tables and the kept tables of closed ones. */
    QHash<QString, std::shared_ptr<TableData>> tables() const;

    /** The binding each file was last opened with, by path. Records are never removed. */
    const QHash<QString, DataFileBinding> &bindings() const { return bindings_; }
    void record_binding(const QString &path, const DataFileBinding &binding)
    {
        bindings_.insert(path, binding);
    }

    // Files changed by other programs.
    /** Takes the present state of the document's file as the editor's own, and shows no change. */
    void watch(Document *document);
    /**
     * Takes the present state of the document's file as the editor's own, keeping its disk state; gives
     * the content's digest, none when there is no file or it changed again while being read.
     */
    std::optional<quint64> remember_disk_content(Document *document);
    /** While paused (background work runs), reports wait; they are looked at once the pause ends. */
    void set_checks_paused(bool paused);
    /** Looks at the files reported changed since the last look, and sets the disk state of each changed one.
     */
    void check_outside_changes();

signals:
    /** The files reported changed have been looked at, whatever was found. */
    void outside_changes_checked();

private:
    void _unwatch(const QString &path);
    std::optional<quint64> _remember(Document *document, const FileStamp &stamp);

    QList<Document *> documents_;
    QHash<QString, std::shared_ptr<TableData>> closed_tables_;
    QHash<QString, DataFileBinding> bindings_;
    QFileSystemWatcher watcher_;
    /** Paths reported changed and not looked at yet. */
    QSet<QString> changed_;
    /** Gathers the several reports one outside write gives into one look. */
    QTimer change_timer_;
    bool checks_paused_ = false;
};
