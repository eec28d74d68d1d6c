#pragma once

#include "conditional_math_request.h"
#include "config_manager.h"

#include <QAbstractItemDelegate>
#include <QColor>
#include <QHash>
#include <QKeyEvent>
#include <QPointer>
#include <QTableView>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class NoHoverDelegate;
class Prompter;
class QMenu;
class OverlayTableView;
class QPainter;

/**
 * The grid that shows one open document: a table view with a frozen first column (and first row) as
 * overlay panes sharing its model and selection, crosshair guides, and request signals through which
 * its menu and keys ask the window for editing operations.
 */
class CleanTableView : public QTableView {
    Q_OBJECT
public:
    explicit CleanTableView(QWidget *parent = nullptr);
    ~CleanTableView() override;

    /** Installs the document's model in the grid and in both panes, which share the grid's selection. */
    void setModel(QAbstractItemModel *model) override;
    /** Installs a selection model; the guides follow its current cell from then on. */
    void setSelectionModel(QItemSelectionModel *selectionModel) override;

    /** Pins the first column over the scrolling cells, or releases it. Without columns it stays released. */
    void set_first_column_frozen(bool frozen);
    /** Pins the first row over the scrolling cells, or releases it. Without rows it stays released. */
    void set_first_row_frozen(bool frozen);

    // Hidden columns (clean_table_view_columns.cpp). Only the grid and its panes leave them out: the
    // model, the table, saving and every operation that names columns keep them.
    /** Whether column `column` may be hidden: a column of the model, and not the frozen first column. */
    bool can_hide_column(int column) const;
    /** Hides column `column` in the grid and the first-row pane; false, hiding nothing, when it may not be.
     */
    bool hide_column_in_view(int column);
    /** Shows column `column` again in the grid and the first-row pane when it is hidden. */
    void show_column_in_view(int column);
    /** Shows every hidden column again. */
    void show_all_columns();
    /** How many of the model's columns are hidden in the grid. */
    int hidden_column_count() const;

    /** Places the shown panes over the grid's first column strip and first row strip. */
    void _update_geometries();
    /** Schedules a repaint of the three viewports and the three column headers. */
    void _update_all_viewports();
    /** The setting `debug_mode_enabled` by the settings truth rule; false when absent or unreadable. */
    bool _is_debug_enabled();

    /** Brings the scroll ranges up to date at once, after sections were resized, instead of later. */
    void update_scroll_ranges() { updateGeometries(); }

    /** Whether an inline editor is open in the grid. */
    bool is_editing() const { return state() == QAbstractItemView::EditingState; }

    /** Holds editing off for `ms` milliseconds; a hold under way is neither extended nor restarted. */
    void temporarily_disable_editing(int ms = 350);
    /**
     * Holds editing off from now until called with false (background work reads the table), keeping the
     * keys typed meanwhile for its end as temporarily_disable_editing does.
     */
    void hold_editing(bool held);
    /** Closes the inline editor that has the keyboard focus, without writing, if this grid owns it. */
    void _close_current_inline_editor();
    /** Writes the focused inline editor's value into its cell if the grid has it open, then closes it. */
    void _finish_current_inline_editor();
    /** Writes every open inline editor's value into the cell it was opened on, then closes it. */
    void commit_open_editors();
    /** The inline editors open in the grid, wherever they are shown. */
    QList<QWidget *> _open_editors() const;
    /**
     * Where an editor of the cell is shown: the viewport of the pane that covers the cell, else the
     * grid's viewport. Either way the grid owns the editor.
     */
    QWidget *_editor_surface(const QModelIndex &index) const;

    /**
     * Where the grid's questions (counts, conditions, colours) go: the window's prompter. Without a source
     * the grid asks through the real dialogs.
     */
    void set_prompter_source(std::function<Prompter &()> source);
    Prompter &_prompter();

    /**
     * The context menu for the cell `cell` (invalid: no cell under the pointer), each entry enabled for
     * the grid's selection and clipboard as they are now. The caller owns the menu.
     */
    std::unique_ptr<QMenu> _build_context_menu(const QModelIndex &cell);
    /** Asks for a row count and raises insert_rows_above_requested (true) or insert_rows_below_requested. */
    void _prompt_insert_rows(bool above);
    /** Asks for a column count and raises insert_columns_left_requested (true) or the right one. */
    void _prompt_insert_columns(bool left);
    /** Asks for a condition, an operation, an operand and target columns; raises conditional_math_requested.
     */
    void _prompt_conditional_math();

    /** Switches the crosshair guides on or off and repaints the three viewports. */
    void setCrosshairGuidesEnabled(bool enabled);
    bool crosshairGuidesEnabled() const { return _show_crosshair_guides; }
    /** The colour of the guide lines in the grid and both panes. */
    void setCrosshairColor(const QColor &color);
    /** The width of the guide lines, at least 1 pixel. */
    void setCrosshairWidth(int width);
    /** Whether the guides follow the mouse; switching it off puts them back on the current cell. */
    void setCrosshairHoverEnabled(bool enabled);

    bool eventFilter(QObject *watched, QEvent *event) override;

    // Column colours. They are stored in the settings by column key, so every column of that name, in
    // every table, shows them; the maps below turn them into colours by column index for this model.

    /** Rebuilds both colour maps and the contrast flag from the settings, then repaints. */
    void rebuild_column_color_map_from_config();
    /** The column key of a name: surrounding white space removed, lower-cased. */
    static QString _normalize_col_name(const QString &name);
    /** The column's header text; no value without a model or when the model gives none. */
    std::optional<QString> _get_header_text_for_column(int col) const;
    /** Stores a background colour for the name of column `col`; nothing for an unnamed column. */
    void set_column_color_for_index(int col, const QString &hex_color);
    /** Stores a text colour for the name of column `col`; nothing for an unnamed column. */
    void set_column_text_color_for_index(int col, const QString &hex_color);
    /** Removes the whole colour entry (background and text colour) of the name of column `col`. */
    void clear_column_color_for_index(int col);
    /** Removes only the text colour of the name of column `col`. */
    void clear_column_text_color_for_index(int col);
    /**
     * Puts `hex_color` at the front of the custom palette, dropping entries equal to it when letter
     * case is ignored, and keeps the first `max_size`. False, changing nothing, when the stored palette
     * holds an entry that is not a text.
     */
    bool _add_custom_color_to_palette(const QString &hex_color, int max_size = 12);
    /**
     * A colour picked in the colour dialog for column `col`: its name goes to the front of the custom
     * palette, then becomes the column's background. Nothing for an invalid colour, or when the palette
     * cannot take it.
     */
    void apply_custom_column_color(int col, const QColor &color);
    /**
     * The colours the column colour menu offers, as stored: the custom palette, then the default
     * colours, each colour once (compared trimmed and lower-cased, the first place kept).
     */
    QStringList column_color_choices();
    /** The colour a column's text is drawn in: its own text colour, else the contrast colour of its
     * background when the contrast rule is on; no value otherwise. */
    std::optional<QColor> _column_text_color(int col) const;

    // Members in the order the constructor sets them up.

    /** The grid's own settings store instance. */
    ConfigManager config_manager;
    /** Background colour per column index. */
    QHash<int, QColor> _column_color_map;
    /** Text colour per column index. */
    QHash<int, QColor> _column_text_color_map;
    bool _high_contrast_column_text = true;
    /** Distinguishes this grid in the names of its editors. */
    QString _view_id;
    /** The grid's item delegate, owned by the grid. */
    NoHoverDelegate *_base_delegate = nullptr;
    /** The edit triggers put aside while editing is held off; no value when no hold is under way. */
    std::optional<QAbstractItemView::EditTriggers> _saved_edit_triggers;
    /**
     * Keys typed on the grid while editing is held off, in order: handed to the grid when the hold ends,
     * so typing into a table that has only just opened loses nothing.
     */
    std::vector<std::unique_ptr<QKeyEvent>> _held_keys;
    /** Set while hold_editing holds editing off: a timed hold ending meanwhile does not end it. */
    bool _editing_held = false;

    bool _show_crosshair_guides = true;
    QColor _crosshair_color{0, 120, 215, 180};
    int _crosshair_width = 1;
    /** The current cell as last reported, -1 when none. */
    int _current_row = -1;
    int _current_col = -1;
    /** The cell under the mouse, -1 when none. */
    int _hover_row = -1;
    int _hover_col = -1;
    bool _hover_enabled = true;

    /** The first-column pane: shown only while the first column is frozen. */
    OverlayTableView *frozen_column_view = nullptr;
    /** The first-row pane: shown only while the first row is frozen. */
    OverlayTableView *frozen_row_view = nullptr;
    /** The first-column pane's width while the first column is frozen, else 0. */
    int _frozen_column_width = 0;
    /** The first-row pane's height while the first row is frozen, else 0. */
    int _frozen_row_height = 0;
    /** Whether current-cell tracking has been connected to a selection model. */
    bool _selection_conn_made = false;

public:
    // Public, unlike the item view's, so the window can close an editor of a grid it is about to hide.
    /** Writes the editor's value into the cell recorded on it (else the current cell). */
    void commitData(QWidget *editor) override;
    /** Closes an editor the grid still has open; one already closed is left alone. */
    void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override;
    using QTableView::edit;

public slots:
    /** Adds the whole column to the selection; the current cell stays. Nothing without rows. */
    void select_column(int column);
    /** Adds the whole row to the selection; the current cell stays. Nothing without columns. */
    void select_row(int row);
    /** The grid's context menu at `position` (viewport coordinates). */
    void show_context_menu(const QPoint &position);

    /** Follows a column resize of the grid in the shown panes. */
    void _update_frozen_views_column_width(int logicalIndex, int oldSize, int newSize);
    /** Follows a row resize of the grid in the shown panes. */
    void _update_frozen_column_row_height(int logicalIndex, int oldSize, int newSize);
    /** Fixes both panes' column headers to the grid's column header height, then places the panes. */
    void _sync_header_heights();

    /** Records the current cell for the guides and repaints. */
    void _on_current_changed(const QModelIndex &current, const QModelIndex &previous);
    /** Ends a hold on editing started by temporarily_disable_editing, then hands over the keys it held. */
    void _restore_edit_triggers();
    /** Keeps a key typed during a hold on editing for its end; whether it was kept. */
    bool _hold_typed_key(QKeyEvent *event);

    void _on_delegate_commit(QWidget *editor);
    void _on_delegate_close(QWidget *editor, QAbstractItemDelegate::EndEditHint hint);

signals:
    void copy_requested();
    void cut_requested();
    void paste_requested();
    void clear_requested();
    void select_all_requested();
    void insert_row_above_requested();
    void insert_row_below_requested();
    void insert_rows_above_requested(int count);
    void insert_rows_below_requested(int count);
    void delete_row_requested();
    void insert_column_left_requested();
    void insert_column_right_requested();
    void insert_columns_left_requested(int count);
    void insert_columns_right_requested(int count);
    void delete_column_requested();
    /** `operation` is one of "multiply", "divide", "add", "subtract", "increment", "decrement". */
    void math_action_requested(const QString &operation);
    void conditional_math_requested(const ConditionalMathRequest &request);
    void select_column_requested(int column);
    void select_row_requested(int row);

public:
    // Selection and movement (clean_table_view_selection.cpp).
    /**
     * Makes `to` the current cell: alone selected and the new anchor, or, with `extend`, selecting the
     * rectangle from the anchor to it. Scrolls it into view, or, without `scroll` (a cell already in
     * sight, as a frozen pane's), keeps the grid where it is.
     */
    void _move_to(const QModelIndex &to, bool extend, bool scroll = true);
    /** Selects the rectangle between two cells, and nothing else. */
    void _select_block(const QModelIndex &from, const QModelIndex &to);
    /** A mouse event of a frozen pane, handled as the grid's own; whether it was taken. */
    bool _pane_mouse_event(OverlayTableView *pane, QMouseEvent *event);
    /** Where Shift+moves and Shift+clicks extend from, in the grid and its panes alike. */
    QPersistentModelIndex _anchor;

protected:
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override;
    void updateEditorGeometries() override;
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyboardSearch(const QString &search) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    /** The move an arrow, Home, End or page key asks for; no value for any other key. */
    static std::optional<CursorAction> _navigation_action(int key);
    /** Moves as a navigation key asks (arrows, Home, End, pages, Tab, Return); false for other keys. */
    bool _handle_navigation_key(QKeyEvent *event);
    /** Whether the cell shows any text. */
    bool _cell_filled(int row, int column) const;
    /**
     * Where Ctrl and an arrow lead from `from` by steps of (row_step, column_step): the last filled cell
     * of the block it stands in, else the next filled cell, else the table's edge.
     */
    QModelIndex _block_edge(const QModelIndex &from, int row_step, int column_step) const;
    /**
     * The cell under a point on screen, in a pane or the grid; the nearest one past the viewport's edge.
     * `in_pane` tells whether a shown pane holds the point.
     */
    QModelIndex _cell_at_global(const QPoint &global, bool *in_pane = nullptr) const;
    void _start_pointer_selection();
    void _end_pointer_selection();
    /** Extends a drag's selection from the anchor to the cell under `global`. */
    void _drag_selection_to(const QPoint &global);
    /** Follows the current cell with the anchor, unless a Shift move or a drag holds it. */
    void _remember_anchor(const QModelIndex &current);
    bool _holding_anchor = false;
    /** Set from a left press until its release: moves extend the selection from the anchor. */
    bool _pointer_selecting = false;

    void _configure_pane(OverlayTableView *pane, bool custom_header);
    /** Stores `hex_color` as member "bg" or "fg" of the colour entry of column `col`'s name. */
    void _set_column_color_member(int col, const char *member, const QString &hex_color);
    /**
     * Lets `edit` change a copy of the stored colour entries under the key of column `col`'s name,
     * writes the copy when it reports a change, then rebuilds the maps; nothing for an unnamed column.
     */
    void _edit_column_color_entry(
        int col, const std::function<bool(ordered_json &overrides, const std::string &key)> &edit);
    void _link_scroll_bars();
    void _keep_panes_to_first_sections();
    void _draw_row_guide(QPainter &painter);
    void _draw_column_guide(QPainter &painter);
    int _guide_row() const { return _hover_row >= 0 ? _hover_row : _current_row; }
    int _guide_col() const { return _hover_col >= 0 ? _hover_col : _current_col; }
    void _repaint_guides();
    /** Marks the guide column and row on the headers that paint a band. */
    void _highlight_guide_sections();
    /** The inline editor with the keyboard focus and the view (grid or pane) it lives in; none if neither. */
    QWidget *_focused_inline_editor(QAbstractItemView **owner) const;
    /** Whether `editor` is one the grid has open (and not yet closed). */
    bool _is_open_editor(const QWidget *editor) const;
    /** The pane that covers the cell, or none. */
    OverlayTableView *_pane_covering(const QModelIndex &index) const;
    /** Shows an open editor over its cell, in the pane that covers the cell if one does. */
    void _place_editor(QWidget *editor, const QModelIndex &index);
    /** The view's name for diagnostic lines. */
    QString _debug_name() const;
    void _debug(const QString &line);
    /** Opens the context menu for `cell` at the global position `global`, and runs the chosen entry. */
    void _exec_context_menu(const QModelIndex &cell, const QPoint &global);
    /** Adds the "Column Color" and "Text Color" submenus for column `column` to `menu`. */
    void _add_colour_menus(QMenu &menu, int column);
    /** Whether every selected cell passes the number test; false without a selection. */
    bool _selection_holds_numbers() const;
    /** The target columns the user names in the conditional prompt; no value when cancelled or unknown. */
    std::optional<QList<int>> _ask_target_columns();

    std::function<Prompter &()> _prompter_source;
    std::unique_ptr<Prompter> _own_prompter;

    /** The selection model whose current cell the guides follow. */
    QPointer<QItemSelectionModel> _tracked_selection_model;
};
