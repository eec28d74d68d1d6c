#pragma once

#include "backups.h"
#include "conditional_math_request.h"
#include "config_manager.h"
#include "custom_widgets/prompter.h"
#include "document_manager.h"
#include "file_bindings.h"
#include "file_parser.h"
#include "row_view.h"
#include "save_review.h"
#include "table_data.h"
#include "table_model.h"
#include "ui_main_window.h"
#include "workspace_manager.h"

#include <QAbstractItemModel>
#include <QHash>
#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

class CleanTableView;
class DiskChangeBar;
struct FileMatches;
class GoToPopup;
class ProblemsPane;
class QAction;
class QDockWidget;
class QMenu;
class StartPage;
class TablesSearchPane;
class QLabel;
class QTreeWidgetItem;
class SearchReplaceDialog;
struct MathOutcome;
class TableModel;
struct BulkChange;
struct CellBlock;
struct ClipboardFields;

/** The widget classes that count as an open inline cell editor, in the order they are searched for. */
extern const QStringList EDITOR_WIDGET_TYPES;

/** A row of the current document's table, counted in the file, where the grid's rows are counted on screen.
 */
struct FileRow {
    int index = -1;
};

/** Holds the window's change tracking off while it lives, and turns it back on however it ends. */
class TrackingPause {
public:
    explicit TrackingPause(bool &tracking) : tracking_(tracking) { tracking_ = false; }
    ~TrackingPause() { tracking_ = true; }
    TrackingPause(const TrackingPause &) = delete;
    TrackingPause &operator=(const TrackingPause &) = delete;

private:
    bool &tracking_;
};

/**
 * The main window: the workspace panel, the document tabs and their grids, and every operation of the
 * menus. It owns what all documents share; the current document's table, path, binding and grid are
 * `data_frame`, `current_file_path`, `current_binding` and `tableView`.
 */
class EditorWindow : public QMainWindow, public Ui_MainWindow {
    Q_OBJECT
public:
    explicit EditorWindow(QWidget *parent = nullptr);
    ~EditorWindow() override;

    /** Replaces the dialogs the window asks its questions with (tests script their answers). */
    void set_prompter(std::unique_ptr<Prompter> prompter);
    Prompter &prompter() { return *prompter_; }

    /** The absolute, cleaned form of `path` that identifies a document. */
    static QString document_path(const QString &path) { return DocumentManager::document_path(path); }
    /**
     * The path of the open document whose file `path` names, however it is written (a symbolic or hard
     * link, `..`, a linked directory); document_path(path) when no open document stands for that file.
     */
    QString _open_document_path(const QString &path) const { return documents_.open_document_path(path); }

    /** The open documents, the tables of closed ones, and the watch on their files. */
    DocumentManager &documents() { return documents_; }
    const DocumentManager &documents() const { return documents_; }
    /** The document shown in the current tab; none without one. */
    Document *current_document() const { return current_; }

    // The current document: what current_document() holds, kept in these for every operation to read.
    /**
     * The current document's table: while the document is open, the very object of its cache entry and
     * of its grid's model. Its cells are written through store_cell_text only: the grid shows the table
     * through the model, which must see every write to keep what a cell shows.
     */
    std::shared_ptr<TableData> data_frame;
    std::optional<QString> current_file_path;
    std::optional<DataFileBinding> current_binding;
    QPointer<CleanTableView> tableView;

    /**
     * The current document's history (an empty spare one while no document is current). Each document
     * keeps its own, so that an entry is only ever applied where it was recorded.
     */
    UndoStack &undo_stack();

    /** The clock backups are named by; the local time when empty. */
    BackupClock backup_clock;
    /**
     * How long opening, saving or an operation on many cells may take before a busy dialog shows it (tests
     * set it lower).
     */
    int progress_delay_ms = 500;

    bool _tracking_changes = true;
    ConfigManager config_manager;
    QStringList workspace_files;

    // The documents by path, read from the document manager.
    /** The binding each file was last opened with. Records are never removed. */
    const QHash<QString, DataFileBinding> &open_files() const { return documents_.bindings(); }
    /** Each open document's table itself, and the table each closed one's grid showed at closing. */
    QHash<QString, std::shared_ptr<TableData>> _file_data_cache() const { return documents_.tables(); }
    /** Each open document's grid. */
    QHash<QString, CleanTableView *> _tabs() const;
    /** The value lists, by the name of their file in `specs` without ".json"; read once at construction. */
    QMap<QString, ordered_json> unique_column_values;
    QList<QPointer<CleanTableView>> _all_views_cache;

    QAction *freeze_col_action = nullptr;
    QAction *show_letters_action = nullptr;
    /** The find and replace dialog, created on first use and kept, with its texts, for the window's life. */
    SearchReplaceDialog *search_dialog = nullptr;

    // Open flow and display.
    /** Opens each file through the open flow, in order (files named on the command line). */
    void open_paths(const QStringList &paths);
    void _load_file_path(const QString &file_path);
    void _open_in_tab(const QString &file_path, std::optional<DataFileBinding> binding,
                      std::shared_ptr<TableData> df);
    void display_data_in_table();
    void apply_initial_settings();
    /**
     * Gives every column of the current grid whose name has a value list for the document's base name
     * the drop-down editor with that list, by the columns' present positions; other columns get none.
     */
    void _apply_value_list_delegates();
    void update_window_title();
    /** Prints "[DEBUG]" and the values when the setting debug_mode_enabled is on. */
    void debug_print(const QStringList &values);

    // Tabs.
    int _get_tab_index_for_path(const QString &path) const;
    /** The grid of the tab at `index`; none outside the tabs. */
    CleanTableView *_view_at(int index) const;
    /** The index of the tab whose page holds `view`; -1 when none does. */
    int _tab_index_of(const CleanTableView *view) const;
    /** Makes the tab whose page holds `view` current. */
    void _show_tab_of(CleanTableView *view);
    /**
     * Writes the text of every open inline editor of every grid into the cell it was opened on, then
     * closes it; run before a grid is hidden, closed or replaced, so typed text is never dropped.
     */
    void _close_all_active_editors();
    void _update_all_views_cache();
    // The current grid's cells. Every operation reads and writes grid cells through these, so none of
    // them depends on how the model keeps its cells. An int row is the grid's row, the one the user sees
    // there; while a filter or sort applies it shows another file row, which these look up.
    /** The current grid's model, or none without a grid. */
    TableModel *grid_model() const;
    /** The file row the current grid's row `row` shows; -1 without a grid or outside it. */
    FileRow file_row(int row) const;
    /**
     * Whether the current grid shows column `col`: a column hidden from view is out of reach, as rows a
     * filter hides are, and no operation writes, finds or copies its cells. False without a grid.
     */
    bool grid_column_shown(int col) const;
    /** The text the current grid's cell shows; no value without a grid or outside it. */
    std::optional<QString> grid_text(int row, int col) const;
    /**
     * Makes the current grid's cell show `text`. A changed text raises the model's change notification,
     * which reaches change tracking unless `_tracking_changes` is off. False without a grid or outside it.
     */
    bool set_grid_text(int row, int col, const QString &text);
    /** set_grid_text for the cell of a file row, which the grid may not show. */
    bool set_grid_text(FileRow row, int col, const QString &text);
    /**
     * Writes `text` into the current document's table cell as entered (TableModel::entered_value),
     * keeping the text the grid shows. False without a grid or outside it.
     */
    bool store_cell_text(int row, int col, const QString &text);
    bool store_cell_text(FileRow row, int col, const QString &text);
    /**
     * Writes `cells` (by file row) into the current grid and table at once, each storing its value and
     * showing its text, untracked and recorded nowhere. Cells outside the grid are left as they are.
     */
    void set_grid_cells(const std::vector<CellWrite> &cells);
    /**
     * Empties the current grid's cells in `blocks`, grid and table together, recording one undo entry per
     * emptied cell as far as the history keeps them.
     */
    void clear_grid_blocks(const QList<CellBlock> &blocks);
    /**
     * The clipboard text of the current grid's cells in `blocks` (TableModel::blocks_clipboard_text), made
     * off the window's thread with the busy dialog, and Cancel, once it takes long; cancelled, no cells.
     */
    QString grid_clipboard_text(const QList<CellBlock> &blocks, qsizetype *cells);
    /**
     * Writes `rows` of texts into the current grid and table from (top, left) on, as a paste does, recording
     * one undo entry per changed cell as far as the history keeps them. Gives the number of cells changed,
     * -1 when the user cancelled it (nothing changed). A long one is worked out under the busy dialog,
     * with Cancel.
     */
    qsizetype paste_grid_texts(int top, int left, const ClipboardFields &rows);
    /**
     * Gives every cell of the current grid in sight (in a shown row and column) the text `rewrite` makes of
     * its text (none: left alone), grid and table together, recorded like a paste. Gives the number of
     * cells changed, -1 when the user cancelled it, as for paste_grid_texts. `rewrite` may be called from
     * several threads at once.
     */
    qsizetype rewrite_grid_texts(const std::function<std::optional<QString>(const QString &)> &rewrite);

    /** A table of the current grid's texts and header names, or no value without a grid. */
    std::optional<TableData> get_data_from_table() const;
    /** What saving writes for the current grid: the bytes of get_data_from_table(); no value without a grid.
     */
    std::optional<EncodeResult> _encode_grid() const;
    /** Writes the cells (by file row) an arithmetic operation changed into the grid and the table, untracked.
     */
    void _apply_math_outcome(const MathOutcome &outcome);
    /** What writing the current grid to a file came to. */
    struct GridWrite {
        bool written = false;
        /** Why it was not written: the cell or name that cannot be stored, or the file system's reason. */
        QString failure;
        /** Why no backup could be made before writing; empty when one was made or none was needed. */
        QString backup_failure;
    };
    /**
     * Writes the current grid's bytes to `path`, each part as soon as it is encoded, and, once all are
     * written and before the file's content is replaced, backs up the file there (when `back_up`); off
     * the window's thread with a busy dialog once it takes long. A grid that cannot be written leaves the
     * file and its backups as they were.
     */
    GridWrite _write_grid(const QString &path, bool back_up);
    /** Shows what went wrong in writing `path`: the failed save, or the backup that could not be made. */
    void _report_grid_write(const QString &path, const GridWrite &write);
    /** What reading a table file to open came to. */
    struct TableRead {
        /** None when the user cancelled or reading failed. */
        std::optional<TableData> table;
        bool cancelled = false;
        /** Why reading failed. */
        QString failure;
        /** How many cells saving will write otherwise than the file holds them. */
        qsizetype rewritten = 0;
    };
    /**
     * Reads the table file at `path` off the window's thread, with the busy dialog of opening once it takes
     * long. Every way a table is opened or read again reads it through here.
     */
    TableRead _read_table_file(const QString &path);
    /** Tells in the status bar how many cells of the table just opened saving will rewrite, if any. */
    void _note_rewrites(qsizetype rewritten);
    /**
     * Runs `work` as a LongTask titled `title` (see long_task.h) while the current document is busy; false
     * when the user cancelled it. Work that fails (it threw) leaves its results unused: its reason goes to
     * `failure` when given, the work counting as finished; otherwise a box named `title` tells it, and the
     * result is false. When `done_permille` is given, the dialog shows a bar that follows it.
     */
    bool _run_long_task(const QString &title, const QString &label, bool can_cancel,
                        const std::function<void(const std::atomic<bool> &)> &work,
                        QString *failure = nullptr, const std::atomic<int> *done_permille = nullptr);
    /** The box that tells that the operation `operation` failed, why, and that the table is as it was. */
    void _report_failure(const QString &operation, std::exception_ptr failure);
    /**
     * Runs `operation` on the window's thread; what it throws is told in the box of _report_failure
     * instead of ending the program. Whether it ended without throwing.
     */
    bool _guarded(const QString &operation, const std::function<void()> &work);
    /** Called with the operation's name as _guarded starts it (tests make operations fail with it). */
    static inline std::function<void(const QString &operation)> operation_started_hook;
    static std::optional<TableData> table_from_grid(const CleanTableView *view);
    /** The current grid's view state: column widths, scroll positions and current cell; {} without a grid. */
    ordered_json _capture_table_state() const;
    /** The view state of the grid `view`, current or not; {} without a grid. */
    static ordered_json _capture_table_state(const CleanTableView *view);
    /** Applies a view state record to the current grid, as far as the grid allows. */
    void _restore_table_state(const ordered_json &state);

    /** Connects the current grid's request signals to the window's operations, once per grid. */
    void connect_context_menu_signals();

    // Row and column insertion.
    /** Inserts one empty row at `position` into the grid and the table. */
    void _insert_row_at_position(int position);
    /** Inserts `count` rows from row 0 on into a grid without rows, and makes its first cell current. */
    void _insert_first_row(int count = 1);
    /** Asks for a name, then inserts one empty column of that name at `position`. */
    void _insert_column_at_position(int position);
    /** Inserts `count` empty columns from `position` on, named "NewColumn" and their position. */
    void _insert_n_columns(int position, int count);

    // Saving.
    /** Backs the file up before it is overwritten; the backup's path when one was made. */
    std::optional<QString> create_backup(const QString &file_path);

    // The workspace panel's list.
    void populate_workspace_tree();
    void _persist_workspace_files();

    // Named workspaces.
    /** The store of named workspaces, created with the window and kept for its life. */
    std::unique_ptr<WorkspaceManager> workspace_manager;
    /**
     * A snapshot of the window, the current file, its grid's view state, four view settings, and the
     * open tabs with their view states.
     */
    ordered_json _build_workspace_snapshot();
    /**
     * Restores a snapshot: geometry, window state, view settings, the open tabs, the active file and the
     * view states.
     */
    void _apply_workspace_snapshot(const ordered_json &snapshot);
    /** The open tabs in tab order, each its document's path and its grid's view state. */
    ordered_json _open_tabs_record();
    /** Opens every tab of an _open_tabs_record whose file exists, in order, restoring its view state. */
    void _reopen_tabs(const ordered_json &tabs);

    bool eventFilter(QObject *watched, QEvent *event) override;

    // The status bar.
    /** The current cell ("C12 · MonLvl"); empty without one. */
    QLabel *cell_status = nullptr;
    /** The selection's count, and the sum and average of its numbers, for two or more cells. */
    QLabel *selection_status = nullptr;
    /** Selections larger than this are counted without reading their cells. */
    qsizetype selection_summary_limit = 1'000'000;
    /** "Unsaved changes" while the current document has them. */
    QLabel *modified_status = nullptr;
    /** Brings the status bar up to date with the current grid, now. */
    void _update_status_bar();

    /** "Filtered: {shown} of {all} rows" while a filter applies to the current grid. */
    QLabel *filter_status = nullptr;
    /** "Sorted by {column} ↑" (↓ descending) while the current grid is sorted. */
    QLabel *sort_status = nullptr;

    // Filtered and sorted views (editor_window_view.cpp).
    /** The bar above the grids that shows the current grid's filter, with a button that clears it. */
    QWidget *filter_bar = nullptr;
    QLabel *filter_bar_text = nullptr;
    /**
     * Shows the rows `view` gives in the current grid, keeping the current cell when its row stays in
     * view. A filter that fails shows its warning and leaves the grid as it was; false then.
     */
    bool _apply_row_view(const RowView &view);
    /** Brings the filter bar and the view's status texts up to date with the current grid. */
    void _update_view_status();

    /** The Go to Column or Go to Row popup while it is open. */
    QPointer<GoToPopup> go_to_popup;

    // Unsaved changes.
    /**
     * Whether the document at `path` differs from what was last read or saved, or its file is known to be
     * gone. Undoing keeps the mark.
     */
    bool is_modified(const QString &path) const;
    /** Marks the document at `path` as changed or not, on its tab and in the status bar. */
    void _set_modified(const QString &path, bool modified);
    /**
     * Asks what to do with the unsaved changes of the document at `path` before its tab closes, and saves
     * it when asked to. False when it must stay open (cancelled, or the save failed).
     */
    bool _confirm_close_document(const QString &path);
    /** Marks the open document at `path` as changed when its file no longer exists. */
    void _mark_if_file_missing(const QString &path);
    /** Saves the document at `path` in its tab; whether it then has no unsaved changes. */
    bool _save_document(const QString &path);

    // What a save would change.
    /**
     * Lists what saving the document at `path` would change in its file, read afresh; warns when the
     * file cannot be read.
     */
    void _review_document(const QString &path);
    /**
     * Lists how the grid of the document at `path` differs from the table of `source_path`: its file,
     * read afresh, or the backup named `backup_name`. Puts back in the grid what the user chooses to
     * revert there, as unsaved edits.
     */
    void _review_against(const QString &path, const QString &source_path, const QString &backup_name);
    /**
     * Puts back in the current grid the version of `source` (the file or backup compared, read as values
     * and file texts) of each of `chosen` among `changes`: cells through change tracking, rows and
     * columns through the model, so that each can be undone as such an edit is.
     */
    void _revert_changes(const std::vector<SaveChange> &changes, const std::vector<qsizetype> &chosen,
                         const ReadTable &source, bool by_position);
    /**
     * The changes between `source` and the grid of `document`; `by_position` for a table other than the
     * document's file, whose rows are then related by position and its columns by name.
     */
    std::vector<SaveChange> _changes_from(const Document &document, const ReadTable &source,
                                          bool by_position) const;
    /** Puts the table of the backup at `backup_path` into the document at `path`, unsaved. */
    void _restore_backup(const QString &path, const QString &backup_path);
    /** Makes the Find in Tables and Problems panes, docked at the window's bottom, once. */
    void _ensure_tables_panes();
    /** Runs the Find in Tables pane's search and lists its results. */
    void _find_in_tables_now();
    /** Lists the changes replacing the pane's search makes, and applies the ones the user keeps. */
    void _replace_in_tables();
    /** Asks for the folder Find in Tables searches. */
    void _choose_search_folder();
    /** Lists the problems of the current table, or of every open one. */
    void _check_problems(bool all_open);
    /** Remembers a table or folder just opened, for File > Open Recent and the start page. */
    void _remember_recent(const QString &path, bool folder);
    /** Lists the recent tables and folders in File > Open Recent and on the start page. */
    void _show_recent_places();

    // Changes made to open files by other programs.
    using DiskState = Document::DiskState;
    /** What the file of the open document at `path` holds against what the editor last read or saved. */
    DiskState disk_state(const QString &path) const;
    /** Takes the present state of the document's file as the editor's own, and hides its bar. */
    void _watch_document(const QString &path);
    /**
     * Makes `table` the table of `document`, shown in its tab (which becomes the current one) through a
     * new model; its history and structural edits start afresh. The caller sets the unsaved mark.
     */
    void _replace_document_table(Document *document, TableData table);
    /** Reads the document at `path` again from its file, into its tab, dropping its edits and history. */
    bool _reload_document(const QString &path);
    /** The bar's Reload: reads the file again, asking first when that drops unsaved changes. */
    void reload_from_disk(const QString &path);
    /** The bar's Keep Mine: the table stays as it is, unsaved, and the bar goes. */
    void keep_mine(const QString &path);
    /**
     * Whether saving may overwrite the document's file: asks once when another program changed it and
     * the change is still unanswered; true when there is nothing to ask.
     */
    bool _confirm_overwriting_outside_change(const QString &path);

public slots:
    void open_file();
    void open_bound_file();
    void save_file();
    void save_file_as();
    /** Lists what saving the current document would change in its file. */
    void review_changes();
    /** Saves every document with unsaved changes, asking before overwriting a file changed on disk. */
    void save_all();
    /** Lists the current document's backups, to compare one with the grid or restore it. */
    void compare_with_backup();
    /** Opens a recent table, or searches a recent folder; offers to forget one that is gone. */
    void open_recent(const QString &path, bool folder);
    /** Shows the Find in Tables pane, its search field ready. */
    void find_in_tables();
    /** Shows the Problems pane for the current table. */
    void show_problems();
    /**
     * Opens (or switches to) the table at `path` and makes the cell at file row `row` and column `column`
     * current, asking first to clear a filter or show a hidden column that hides it. False when it could
     * not be shown.
     */
    bool go_to_table_cell(const QString &path, int row, int column);
    /** Closes the current tab as its close button does, asking about unsaved changes. */
    void close_current_tab();
    /** Closes the window as its close button does, asking about unsaved changes. */
    void quit();
    void undo();
    void redo();
    void show_search_replace();
    void copy_selection();
    void cut_selection();
    void paste_selection();
    void clear_selection();
    void select_all();
    void select_column(int column);
    void handle_math_action(const QString &action);
    void handle_conditional_math(const ConditionalMathRequest &request);
    void insert_row_above();
    void insert_row_below();
    void insert_rows_above(int count);
    void insert_rows_below(int count);
    void delete_row();
    void insert_column_left();
    void insert_column_right();
    void insert_columns_left(int count);
    void insert_columns_right(int count);
    void delete_column();
    void toggle_freeze_first_column(bool frozen);
    void toggle_show_column_letters(bool enabled);
    void show_settings();
    void action_save_workspace();
    void action_load_workspace();
    void action_delete_workspace();
    void add_file_to_workspace_panel();
    void remove_selected_from_workspace_panel();
    void load_workspace_item(QTreeWidgetItem *item, int column);

    void on_tab_changed(int index);
    void on_tab_bar_clicked(int index);
    void on_tab_close(int index);
    /** Change tracking: the model's change notification for the cells from `top_left` to `bottom_right`. */
    void on_item_changed(const QModelIndex &top_left, const QModelIndex &bottom_right);
    void on_header_clicked(int logical_index);
    /** Hides the current cell's column from view (never the frozen first column); it stays in the file. */
    void hide_current_column();
    /** Shows every column of the current grid that was hidden. */
    void show_all_columns();
    /** Opens the Go to Column popup over the current grid; nothing without a grid. */
    void show_go_to_column();
    /** Opens the Go to Row popup over the current grid; nothing without a grid. */
    void show_go_to_row();
    /** Shows column `column` of the current grid, selects it and makes its cell in the current row current.
     */
    void go_to_column(int column);
    /** Makes the cell of the zero-based file row `row` in the current column current, and shows it. */
    void go_to_row(int row);
    /** Asks for a condition and shows only the rows of the current grid where it holds. */
    void filter_rows();
    /** Shows every row again, keeping the sort. */
    void clear_filter();
    /** Sorts the current grid's rows by the current cell's column, smallest first. */
    void sort_ascending();
    /** Sorts the current grid's rows by the current cell's column, largest first. */
    void sort_descending();
    /** Shows the rows in file order again, keeping the filter. */
    void clear_sort();

signals:
    /** The files reported changed have been looked at, whatever was found. */
    void outside_changes_checked();

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void create_menus();
    /** The filter bar above the document tabs, hidden until a grid is filtered. */
    void _create_filter_bar();
    /**
     * Whether `document` is busy: background work reads it, and nothing may change it until the work has
     * ended. Says so in the status bar when it is.
     */
    bool _refuse_while_busy(const Document *document);
    /** _refuse_while_busy for the current document. */
    bool _refuse_while_busy() { return _refuse_while_busy(current_document()); }
    /** Tracks one changed cell of the grid of `document`. */
    void _track_cell_change(TableModel &model, Document &document, int row, int col);
    void _apply_history_entry(const std::optional<UndoCommand> &entry, bool forward);
    /** Makes `document` the current one: its grid, path, binding and table become the window's. */
    void _set_current(Document *document);
    /** Gives a new document its tab page's signals: its tab's icon and text, and its disk change bar. */
    void _connect_document(Document *document);
    /** Sorts the current grid by the current cell's column, keeping the filter. */
    void _sort_current_column(bool descending);
    /**
     * Runs a bulk write of the current grid's model with tracking off and records the entries it kept,
     * under the busy dialog titled `title` when it is expected to take long (_expect_long).
     */
    qsizetype _write_grid_cells(const QString &title, const QString &label, bool long_expected,
                                const std::function<BulkChange(TableModel &, long long keep)> &write);
    /**
     * A bulk write of the current grid's model worked out first (`plan`) and then written with tracking off,
     * recording the entries it kept. When expected to take long (_expect_long) it is worked out off the
     * window's thread, which keeps painting, under the busy dialog titled `title` with Cancel. Gives the
     * number of cells changed; none when the user cancelled it, and nothing changed.
     */
    std::optional<qsizetype> _write_planned_cells(
        const QString &title, const QString &label, bool long_expected,
        const std::function<BulkPlan(const TableModel &, long long keep, const std::atomic<bool> *cancel)>
            &plan);
    /**
     * Whether work on the window's thread over `cells` cells, at about `ns_per_cell` each, is expected to
     * outlast progress_delay_ms.
     */
    bool _expect_long(qsizetype cells, double ns_per_cell) const;
    /**
     * Runs `work`, which writes cells, on the window's thread under the LongTask dialog titled `title`
     * when `long_expected`; a failure shows the operation's box (_guarded).
     */
    void _hold_window_for(const QString &title, const QString &label, bool long_expected,
                          const std::function<void()> &work);
    /**
     * Records `entries` of a bulk write in `history` and commits the write's `rollback`; when the history
     * cannot take them, it stays as it was and the rollback puts the cells back.
     */
    static void _record_history(UndoStack &history, QList<UndoCommand> entries,
                                TableModel::WriteRollback &rollback);
    /** The warning box for a workspaces file that could not be written, naming it and `reason`. */
    void _report_workspace_write_failure(const QString &reason);
    void _append_to_workspace_files(const QStringList &paths, bool refresh_panel);
    /** _apply_value_list_delegates for the grid of the document at `path`. */
    void _assign_value_list_delegates(CleanTableView *view, const QString &path);
    bool _is_debug_enabled();
    void _repaint_column_headers();
    /** The current grid's current cell; invalid without a grid or a current cell. */
    QModelIndex _current_cell() const;
    /** The current grid's selected cells in the order its selection model gives them, none hidden. */
    QModelIndexList _selected_cells() const;
    /** The current grid's selection as the rectangles its selection model keeps, split around hidden columns.
     */
    QList<CellBlock> _selected_blocks() const;
    /** Copy: puts the selection's text on the clipboard; whether there was a cell to copy. */
    bool _copy_selection_to_clipboard();
    /** How many of the current grid's columns are hidden from view. */
    int _hidden_column_count() const;
    /**
     * `block` as pasted from grid row `top` and column `left` on with every hidden column given its own
     * cell's text, so that its fields reach only the columns in sight.
     */
    ClipboardFields _spread_over_shown_columns(const ClipboardFields &block, int top, int left);

    /** Follows the grid's current cell and selection in the status bar. */
    void _watch_selection(CleanTableView *view);

    std::unique_ptr<Prompter> prompter_;
    DocumentManager documents_;
    QPointer<Document> current_;
    void _show_disk_state(Document *document);
    void _connect_disk_change_bar(DiskChangeBar *bar, Document *document);
    /** Set while long work runs off the window's thread: outside changes wait until it has ended. */
    bool long_task_running_ = false;
    /** Coalesces the status bar updates of one event loop pass into one. */
    QTimer status_timer_;
    /** What the tab area shows while no table is open. */
    StartPage *start_page_ = nullptr;
    QMenu *recent_menu_ = nullptr;
    /** The panes over every table: search results, and the problems of the current table. */
    QDockWidget *tables_search_dock_ = nullptr;
    TablesSearchPane *tables_search_pane_ = nullptr;
    /** Every match the last Find in Tables found, listed or not; what Replace in Tables changes. */
    std::vector<FileMatches> last_tables_found_;
    QDockWidget *problems_dock_ = nullptr;
    ProblemsPane *problems_pane_ = nullptr;
    UndoStack spare_undo_stack_;
};
