#pragma once

// What saving a document would change in its file: the cells whose text differs, and the rows and
// columns inserted or deleted since the file was read or saved.

#include "file_parser.h"
#include "table_data.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

/**
 * Where each row and column of a document stood in its file when it was last read or saved: their
 * place then, or none for one inserted since. Rows and columns keep their order, so the places of the
 * ones from the file increase.
 */
class StructuralEdits {
public:
    /** Every one of `rows` and `columns` stands at its own place in the file. */
    explicit StructuralEdits(qsizetype rows = 0, qsizetype columns = 0);

    void insert_rows(qsizetype at, qsizetype count);
    void remove_rows(qsizetype at, qsizetype count);
    void insert_columns(qsizetype at, qsizetype count);
    void remove_columns(qsizetype at, qsizetype count);
    /** Row `row`, inserted, stands on file row `file_row` again: it was put back where it was deleted. */
    void restore_row(qsizetype row, qsizetype file_row);
    /** Column `column`, inserted, stands on file column `file_column` again. */
    void restore_column(qsizetype column, qsizetype file_column);

    /** The file row (zero-based) row `row` came from, or -1 for an inserted one. */
    qsizetype file_row(qsizetype row) const { return rows_.file_place(row); }
    /** The file column (zero-based) column `column` came from, or -1 for an inserted one. */
    qsizetype file_column(qsizetype column) const { return columns_.file_place(column); }

private:
    // The places of one dimension; kept as a count alone until the first insertion or removal, so a
    // document that is only edited costs nothing.
    struct Places {
        qsizetype count = 0;
        std::optional<std::vector<qsizetype>> places;

        qsizetype file_place(qsizetype at) const { return places ? (*places)[size_t(at)] : at; }
        void insert(qsizetype at, qsizetype n);
        void remove(qsizetype at, qsizetype n);
        void restore(qsizetype at, qsizetype place);
        void spell_out();
    };
    Places rows_;
    Places columns_;
};

/** One difference between a document's file and what saving the document writes. */
struct SaveChange {
    enum Kind { Edited, Rule, RowInserted, RowDeleted, ColumnInserted, ColumnDeleted } kind = Edited;
    /**
     * Zero-based: the file's row for a cell or a deleted row, the saved table's row for an inserted row;
     * -1 for a column.
     */
    qsizetype row = -1;
    /** The column's name; empty for a row. */
    QString column;
    /** The cell's text in the file; a deleted row's fields joined by tabs. */
    QString disk_text;
    /** The cell's text as saved; an inserted row's fields joined by tabs. */
    QString saved_text;
    /**
     * Zero-based, for a cell: its row in the saved table, the number the grid's row header shows less
     * one, which rows inserted or deleted above it set apart from `row`; -1 for anything else.
     */
    qsizetype saved_row = -1;
    /** Zero-based, for a cell and an inserted column: its column in the saved table; -1 for anything else. */
    qsizetype saved_column = -1;
    /** Zero-based, for a deleted column: its column in the file; -1 for anything else. */
    qsizetype file_column = -1;
    /**
     * Zero-based, for a deleted row or column: the row or column of the saved table it would stand before
     * if it were put back (the saved table's count when it came last); -1 for anything else.
     */
    qsizetype restore_at = -1;
    /**
     * What putting back a deleted row or column puts in its cells: a deleted row's file texts by the saved
     * table's columns (empty under a column the file does not have), a deleted column's file texts by the
     * saved table's rows (empty in an inserted row); empty for anything else.
     */
    QStringList restored_texts = {};

    friend bool operator==(const SaveChange &, const SaveChange &) = default;
};

/** The printed name of a change's kind: "edited", "cell text rule", "row inserted", "column deleted" and so
 * on. */
QString save_change_kind_name(SaveChange::Kind kind);

/**
 * Gives the text saved for the cell at a row and column. It may return a reference to a text it keeps
 * or to `storage`, which it may fill for the call.
 */
using CellTextSource = std::function<const QString &(qsizetype row, qsizetype column, QString &storage)>;

/** What a document would save: its column names, its row count and the text of each cell. */
struct SavedTexts {
    QStringList columns;
    qsizetype rows = 0;
    CellTextSource text_at;
    /**
     * When set, the cell texts of this table are saved wherever `shown` gives no text (or is empty), as
     * `text_at` gives them too; cells whose texts follow from the stored bytes are then compared without
     * making a text.
     */
    const TableData *table = nullptr;
    ShownTexts shown = {};
};

/**
 * Every change saving `saved` would make to a file read as `file_values` and `file_texts` (one read, the
 * two tables of ReadCells::ValuesAndFileTexts), in file order: deleted columns, inserted columns, then
 * row by row the changed cells, with deleted rows where they stood and inserted ones where they will
 * stand. A cell changed by the cell text rule alone (its saved text is the rule's text of its value as
 * read) is a Rule change, any other an Edited one. `edits` relates `saved` to the file as last read; rows
 * and columns the file no longer has count as inserted, those it has gained as deleted.
 */
std::vector<SaveChange> save_changes(const TableData &file_values, const TableData &file_texts,
                                     const SavedTexts &saved, const StructuralEdits &edits);
