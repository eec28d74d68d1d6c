#pragma once

// The grid's model: a view over the document's TableData that holds no object per cell.

#include "clipboard_text.h"
#include "file_parser.h"
#include "row_view.h"
#include "table_data.h"
#include "undo_stack.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QStringList>

#include <atomic>
#include <climits>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

/** A rectangle of cells, both corners included. */
struct CellBlock {
    int top = 0;
    int left = 0;
    int bottom = -1;
    int right = -1;
};

/** What an operation on many cells changed. */
struct BulkChange {
    /** The undo entries of the last cells it changed, as many as were asked for, in the order written. */
    QList<UndoCommand> kept;
    /** The number of cells whose text changed. */
    qsizetype changed = 0;
};

/**
 * A paste or Replace All worked out beside the table, nothing written yet: each column it changes as it
 * is to be, made from the table as it is. Working it out only reads the table, so it may run off the
 * window's thread while the grid paints; TableModel::apply_plan then writes it at once.
 */
struct BulkPlan {
    /** A text a cell shows apart from its value once written; none: its value's own text. */
    struct ShownText {
        int row; // file row
        int column;
        std::optional<QString> text;
    };
    /** Each column with a cell to change, as it is to be. */
    std::vector<std::pair<int, TableColumn>> columns;
    std::vector<ShownText> shown;
    /** The grid's cells that change, as one block. */
    CellBlock written{INT_MAX, INT_MAX, -1, -1};
    BulkChange change;
    /** False when it was cancelled before it was worked out whole; it must not be applied. */
    bool complete = true;
};

/**
 * A table model over a document's `TableData`, which stays the one source of the cells. A cell shows
 * the text last written into it, or, when nothing was written or what was written equals it, the cell
 * text rule of its value; only the cells whose shown text differs from that rule are kept apart.
 *
 * Writing a shown text (setData, set_shown_text) leaves the stored value alone and raises dataChanged
 * once, only when the text changes; change tracking then compares it with the stored value and stores
 * it (store_value). Storing a value never changes what a cell shows. Row and column insertion and
 * removal change the table and the shown texts together.
 *
 * Rows: the grid shows the table's rows through a row map, all of them in file order until a filter or
 * sort is applied (apply_view), then those the view gives, in its order. The model's item interface
 * (index, data, setData, insertRows, removeRows, the row header) counts grid rows; the functions that
 * name a cell by (row, column) take file rows, so that a cell keeps its name whatever the grid shows.
 */
class TableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TableModel(std::shared_ptr<TableData> table, QObject *parent = nullptr);

    /**
     * While one lives, the model keeps each column as it was before a bulk write (clear_blocks,
     * apply_plan, write_cells) first changes it, and the texts shown apart from their
     * cells. Unless committed, it puts them back when it goes. So a write that fails halfway, or a
     * caller's work after the write that fails before it commits (recording the undo entries), leaves
     * every cell as it was; the grid hears of the cells put back only if it heard of them changing. Each
     * bulk write makes its own when none lives; inside another's, that one decides.
     */
    class WriteRollback {
    public:
        explicit WriteRollback(TableModel &model);
        ~WriteRollback();
        WriteRollback(const WriteRollback &) = delete;
        WriteRollback &operator=(const WriteRollback &) = delete;
        /** Keeps what was written since it was made. */
        void commit() noexcept { committed_ = true; }

    private:
        friend class TableModel;
        TableModel &model_;
        bool owner_;
        bool committed_ = false;
        /** Whether the grid was told of cells written meanwhile. */
        bool notified_ = false;
        std::vector<bool> kept_;
        std::vector<std::pair<int, TableColumn>> columns_;
        QHash<quint64, QString> shown_texts_;
    };
    /** Called before a bulk write first changes a column (tests fail a write halfway with it). */
    static std::function<void(int column)> column_write_hook;

    /** The table the cells are stored in; structural changes go through the model, not the table. */
    const std::shared_ptr<TableData> &table() const { return table_; }

    /** The text the cell at file row `row` shows; the cell must exist. */
    QString shown_text(int row, int column) const;
    /**
     * Makes the cell at file row `row` show `text`, raising dataChanged if that changes what it shows
     * (cells_changed_out_of_view for a row the grid does not show); false outside the table.
     */
    bool set_shown_text(int row, int column, const QString &text);
    /** Stores `value` into the table's cell without changing the text the cell shows; raises nothing. */
    void store_value(int row, int column, CellValue value);
    /**
     * What a cell of `column` holds once `text` was entered there: no value for "", a number when the
     * column was read as numbers and the text has that number form (so conditions keep reading the
     * column as numbers), otherwise the text itself. The cell keeps showing the text as typed.
     */
    CellValue entered_value(int column, const QString &text) const;
    CellValue entered_value(int column, QStringView text) const;
    /**
     * Empties every cell of `blocks` (grid rows) that shows a text, in the grid and the table, raising one
     * dataChanged per block instead of one per cell. Gives the undo entries (file rows) of the last `keep`
     * cells it emptied, in the grid's reading order (block by block, row by row): a history of that
     * capacity keeps no more, so the texts of the other cells are never made.
     */
    QList<UndoCommand> clear_blocks(const QList<CellBlock> &blocks, long long keep);
    /**
     * The clipboard text of the cells of `blocks` (grid rows; clipboard_text_of): a line for each row holding
     * one of them, top to bottom, of those cells' shown texts left to right, a cell in several blocks once.
     * Blocks reaching outside the table are left out; `cells` gets the number of cells written. Stops
     * once `cancel` is set, what it gives then being of no use.
     */
    QString blocks_clipboard_text(const QList<CellBlock> &blocks, qsizetype *cells,
                                  const std::atomic<bool> *cancel = nullptr) const;
    /**
     * Works out writing `rows` of texts into the grid's cells from (top, left) on, one grid row after the
     * other, as entered (entered_value); the undo entries name file rows. What lies beyond the last row or
     * column is left out, and a cell already showing its text is left alone. Keeps the undo entries of the
     * last `keep` cells changed. Stops, the plan incomplete, once `cancel` is set.
     */
    BulkPlan plan_paste(int top, int left, const ClipboardFields &rows, long long keep,
                        const std::atomic<bool> *cancel = nullptr) const;
    /**
     * Works out giving every cell the grid shows, in its reading order, the text `rewrite` makes of its
     * shown text (none: left alone), as entered; keeps the entries of the last `keep`. Columns whose entry
     * in `skipped` is set (hidden from view) are neither read nor written. `rewrite` is called from as many
     * threads as the work is split over. Stops, the plan incomplete, once `cancel` is set.
     */
    BulkPlan plan_rewrite(const std::function<std::optional<QString>(const QString &)> &rewrite,
                          long long keep, const std::vector<bool> &skipped = {},
                          const std::atomic<bool> *cancel = nullptr) const;
    /**
     * Writes a complete plan worked out from the table as it is now, raising one dataChanged over the
     * cells it changes; its columns are moved out of it.
     */
    void apply_plan(BulkPlan &plan);
    /**
     * Writes `cells` (file rows; those outside the table are left out): each stores its value and shows
     * its text. Raises one dataChanged per column over the grid rows whose text changed, and
     * cells_changed_out_of_view once when some of them are not shown.
     */
    void write_cells(const std::vector<CellWrite> &cells);
    /** Whether the cell shows the empty text; made without the cell's text. */
    bool shows_empty(int row, int column) const;
    /** A table of the column names and the texts the cells show, every cell a text: what saving writes. */
    TableData shown_table() const;
    /**
     * Writes every shown text that differs from its cell's value into the table as a text, so that the
     * table alone gives what the grid shows, and gives the table. For a grid about to close: its table
     * outlives it without a copy.
     */
    const std::shared_ptr<TableData> &fold_shown_texts();
    /**
     * The texts cells show apart from the cell texts of their values, by file row and column; empty
     * when there are none. Valid while the model is unchanged.
     */
    ShownTexts shown_text_overrides() const;
    /** The bytes of shown_table() as a table file, made without building that table. */
    EncodeResult encode_shown() const;
    /** Saves shown_table() to `path` as save_shown_table does, writing while it encodes. */
    bool save_shown(const QString &path, const std::function<QString()> &back_up, QString *failure) const;

    /** Inserts one column of empty cells named `name` before `column`. */
    bool insert_named_column(int column, const QString &name);

    // The row map (table_model_rows.cpp).
    /**
     * Shows the rows `view` gives for the table as it is now, in its order; a view without a filter and
     * sort keys shows every row in file order. On a failure the grid stays as it was and the result
     * holds the warning. Edits made later never re-apply it: a row shown stays shown until the next call.
     */
    RowViewResult apply_view(const RowView &view);
    /** The filter and sort keys last applied; sort keys name columns by index and follow their columns. */
    const RowView &row_view() const { return view_; }
    /** Whether the grid shows a filtered or sorted view rather than every row in file order. */
    bool has_view() const { return mapped_; }
    /** The file row grid row `row` shows; -1 outside the grid. */
    int file_row(int row) const;
    /** The grid row that shows file row `row`; -1 when the grid does not show it. */
    int grid_row(int row) const;
    /** The number of rows in the table, shown or not. */
    int file_row_count() const { return int(table_->row_count()); }
    /** Inserts `count` rows of empty cells before file row `row`, shown from grid row `at` on. */
    bool insert_file_rows(int at, int row, int count);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    /** The shown text for the display and edit roles; nothing for other roles. */
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    /** Writes a shown text for the display and edit roles, as set_shown_text. */
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    /** Column names and their tooltips across the top; down the side, each row's number in the file. */
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    /** Sets a column's tooltip; the names are the table's and change only with its columns. */
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant &value,
                       int role = Qt::EditRole) override;

    /**
     * Inserts `count` rows of empty cells before grid row `row`: in the file before the row it shows, or
     * after the last row shown when `row` is the grid's row count.
     */
    bool insertRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;
    /** Removes the file rows that grid rows `row` to `row + count - 1` show. */
    bool removeRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;
    /** Inserts `count` columns of empty cells before `column`, named "NewColumn" and their position. */
    bool insertColumns(int column, int count, const QModelIndex &parent = QModelIndex()) override;
    bool removeColumns(int column, int count, const QModelIndex &parent = QModelIndex()) override;

signals:
    /** `count` rows were inserted into the table before file row `first`. */
    void file_rows_inserted(int first, int count);
    /** File rows `first` to `first + count - 1` were removed from the table. */
    void file_rows_removed(int first, int count);
    /** Cells of rows the grid does not show changed what they show; no dataChanged names them. */
    void cells_changed_out_of_view();

private:
    static quint64 key(int row, int column) { return quint64(quint32(row)) << 32 | quint32(column); }
    /** Moves the kept texts of rows (or columns) from `first` on by `count`; those of removed ones go. */
    void shift_shown_texts(bool rows, int first, int count);
    bool insert_columns(int column, const QStringList &names);
    /** Moves the sort keys' columns from `first` on by `count`; a key whose column is removed goes. */
    void shift_sort_columns(int first, int count);
    /** Makes grid_rows_ the inverse of rows_. */
    void index_grid_rows();
    /** One dataChanged over the cells a bulk write changed (grid rows); nothing for an empty block. */
    void notify_written(const CellBlock &block);
    /** Keeps the column as it is, in the rollback that lives, before a bulk write first changes it. */
    void keep_column(int column);
    /**
     * Whether the rollback that lives keeps `column` as it was in place of replacing it: before a bulk
     * write first changes a column, a replacement made beside it can take its place instead, the
     * column itself kept (no copy).
     */
    bool can_replace(int column) const { return rollback_ && !rollback_->kept_[size_t(column)]; }
    /** Puts `replacement` in place of `column`, keeping the column in the rollback; see can_replace. */
    void keep_replaced(int column, TableColumn &&replacement);
    /** Whether every text entered into `column` is stored as a text: it was not read as numbers. */
    bool enters_as_text(int column) const;
    /** Whether the cell shows `text` already, so that entering it changes nothing; makes no cell text. */
    bool shows_entered_already(int row, int column, QStringView text) const;
    /** The same, the value `text` is entered as given by `entered()`, called only for a cell holding a real.
     */
    template <typename Entered>
    bool shows_already(int row, int column, QStringView text, const Entered &entered) const;
    /** Makes the cell show `text` apart from its value's text; with none, the text of its value. */
    void keep_shown_text(int row, int column, std::optional<QString> text);
    /** One thread's share of a plan: the groups of columns it took, visited one at a time. */
    struct PlanPart;
    /**
     * Works out entering `text` into the cell unless it shows it already, and says whether it does. A
     * column read as numbers gets the value in its copy in `part`; a text for another column is added to
     * the part's texts, for plan_group_done.
     */
    bool plan_entry(int row, int column, QStringView text, PlanPart &part) const;
    /** Makes the columns `first` to `last` of `part` as they are to be, from what it gathered. */
    void plan_group_done(int first, int last, PlanPart &part) const;
    /**
     * Works out a plan over `rows` grid rows from `top` on and the columns from `first_column` up to
     * `end_column`, split over threads by columns: `visit_row(part, r, first, last)` visits row `top + r`
     * of the columns `first` to `last`.
     */
    template <typename VisitRow>
    void plan_in_parts(BulkPlan &plan, int top, qsizetype rows, int first_column, int end_column,
                       long long keep, const std::atomic<bool> *cancel, const VisitRow &visit_row) const;

    std::shared_ptr<TableData> table_;
    /** Shown texts that differ from the cell text rule of their cell's value, by key(row, column). */
    QHash<quint64, QString> shown_texts_;
    /** Column tooltips, by position; empty for a column without one. */
    QStringList tooltips_;
    /** The kind each column was read as, by position; none for a column read without rows or inserted. */
    QList<std::optional<ColumnKind>> column_kinds_;
    /** Whether rows_ maps grid rows to file rows; without it grid rows are file rows. */
    bool mapped_ = false;
    /** The file row of each grid row, while mapped_. */
    std::vector<int> rows_;
    /** The grid row of each file row, -1 for one not shown, while mapped_. */
    std::vector<int> grid_rows_;
    RowView view_;
    /** The rollback bulk writes keep their columns in, while one lives. */
    WriteRollback *rollback_ = nullptr;
};
