#pragma once

#include <QStringList>
#include <QStyledItemDelegate>

/**
 * The cell editor of a column with a list of known values: an editable drop-down offering the list,
 * in which any other text can be typed too. Cells of its column are painted by the standard delegate.
 */
class ComboBoxDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    /** A delegate of the grid `parent` offering `items`, in their order. */
    explicit ComboBoxDelegate(QObject *parent, QStringList items = {});

    /** The texts the drop-down offers. */
    QStringList items;

    /**
     * An editable combo box over the grid's viewport holding `items`, carrying the cell it edits as the
     * property `_vork_index` and named "ComboEditor_{view_id}_r{row}_c{col}".
     */
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    /** Shows the cell's text in the editor's field, also when it is not one of the items. */
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    /** Gives the editor exactly the cell's rectangle. */
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;
    /** Stores the editor's text into the cell, whether it is one of the items or typed. */
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
};
