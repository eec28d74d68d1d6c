#pragma once

#include "file_bindings.h"

#include <QDialog>
#include <QStringList>

#include <optional>

class QListWidget;
class QListWidgetItem;
class QPushButton;
class QTextEdit;

/**
 * The modal chooser of "Open Bound File...": lists the process-wide manager's metadata bindings, shows
 * the selected one's metadata, and is accepted only by "Open File"; the caller then reads
 * `selected_binding`.
 *
 * An entry stands for the first of the workspace panel's files whose base name equals the binding's
 * `base_name` without regard to case: its binding is a copy of the manager's one bound to that file.
 * An entry without such a file carries the manager's binding as it is, without a table file.
 */
class BoundFileDialog : public QDialog {
    Q_OBJECT
public:
    /** Builds the layout and fills the list; `workspace_files` is the panel's list, in its order. */
    explicit BoundFileDialog(const QStringList &workspace_files, QWidget *parent = nullptr);

    /** The binding of the current entry; no value while no entry is current. */
    std::optional<DataFileBinding> selected_binding;

    /** One entry per binding, sorted by key; each carries its DataFileBinding under Qt::UserRole. */
    QListWidget *file_list = nullptr;
    /** Read-only rich text describing the selected binding. */
    QTextEdit *metadata_display = nullptr;
    /** "Open File": enabled exactly while an entry is current; accepts the dialog. */
    QPushButton *open_button = nullptr;

    /** The rich text the display shows for `binding`: name, both file names, description, first columns. */
    static QString metadata_html(const DataFileBinding &binding);

private:
    void init_ui();
    void populate_files();
    void on_file_selected(QListWidgetItem *current, QListWidgetItem *previous);
    void update_metadata_display();

    /** The binding an entry stands for: bound to its workspace file when the panel lists one. */
    DataFileBinding _entry_binding(const DataFileBinding &binding) const;

    QStringList _workspace_files;
};
