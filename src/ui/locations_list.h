#pragma once

// A list of places in tables, grouped by file: search results and problems. Activating a place asks
// for its cell to be shown.

#include <QTreeWidget>

/**
 * Top-level items are files, their children places in them: a row (counted from 1 as the grid shows
 * it), a column's name and a text, of which a part may be marked (a match). Each place keeps its file's
 * path, its file row (from 0) and its column, which location_activated gives.
 */
class LocationsList : public QTreeWidget {
    Q_OBJECT
public:
    explicit LocationsList(const QString &text_header, QWidget *parent = nullptr);

    /** Adds the group of `path`, named by `label`; the item to add its places to. */
    QTreeWidgetItem *add_file(const QString &path, const QString &label);
    /**
     * Adds a place in `file`: file row `row`, column `column` named `column_name`, `text` with the part of
     * `mark_length` characters from `mark_from` marked (none when the length is 0).
     */
    QTreeWidgetItem *add_place(QTreeWidgetItem *file, qsizetype row, qsizetype column,
                               const QString &column_name, const QString &text, qsizetype mark_from = 0,
                               qsizetype mark_length = 0);

    /** Adds a line to `file` that is no place: `text` alone, in the text column. */
    QTreeWidgetItem *add_note(QTreeWidgetItem *file, const QString &text);

    /** The data roles a place keeps. */
    enum Role { PathRole = Qt::UserRole + 1, RowRole, ColumnRole, MarkFromRole, MarkLengthRole };

signals:
    void location_activated(const QString &path, int row, int column);
};
