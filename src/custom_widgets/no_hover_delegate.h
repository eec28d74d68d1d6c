#pragma once

#include <QStyledItemDelegate>

/** The cell painter and default inline-editor factory of the grid and of its frozen panes. */
class NoHoverDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit NoHoverDelegate(QObject *parent = nullptr);

    /** Paints the cell as the standard delegate does, but never with the style's hover highlight. */
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;

    /**
     * The standard editor of the cell, placed in the owning grid's viewport, carrying the cell it
     * edits as the property `_vork_index` and named "DefaultEditor_{view_id}_r{row}_c{col}".
     */
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;

private:
    /** The column colour step of cell painting: fills the cell with its column's background colour and
     * gives the option its column's text colour. */
    void _apply_column_colour(QPainter *painter, QStyleOptionViewItem &option,
                              const QModelIndex &index) const;
};
