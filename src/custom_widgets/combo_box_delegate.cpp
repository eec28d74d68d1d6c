/*
 * Edits a cell through an editable combo box that is filled from the item list and read back as
 * plain text. The view asks for an editor, has it loaded from the model's edit value and placed
 * over the cell, and later has its text stored back. The delegate's parent decides where the
 * editor lives: a CleanTableView picks the surface itself, another view lends its viewport. The
 * editor carries its cell as a property, so code holding only the widget can find the cell.
 */
#include "custom_widgets/combo_box_delegate.h"

#include "console.h"
#include "custom_widgets/clean_table_view.h"
#include "custom_widgets/inline_editors.h"
#include "custom_widgets/single_line_validator.h"
#include "custom_widgets/widget_log.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPersistentModelIndex>

#include <exception>

using namespace Qt::StringLiterals;

ComboBoxDelegate::ComboBoxDelegate(QObject *parent, QStringList items_)
    : QStyledItemDelegate(parent), items(std::move(items_))
{
}

QWidget *ComboBoxDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &,
                                        const QModelIndex &index) const
{
    // Both casts give null when the parent is missing or no view; the widget passed in then stays
    // the editor's parent.
    auto *view = qobject_cast<QAbstractItemView *>(this->parent());
    auto *grid = qobject_cast<CleanTableView *>(view);
    QWidget *parent_to_use = parent;
    try {
        // Where the grid shows editors of this cell (its viewport, or a pane's over a cell the pane
        // covers), so that the grid alone writes and closes them.
        if (grid)
            parent_to_use = grid->_editor_surface(index);
        else if (view)
            parent_to_use = view->viewport();
    } catch (const std::exception &e) {
        qCCritical(lcWidgets).noquote()
            << u"Failed to set parent_to_use in ComboBoxDelegate.createEditor: %1"_s.arg(
                   QString::fromUtf8(e.what()));
        parent_to_use = parent;
    }

    auto *editor = new QComboBox(parent_to_use);
    editor->addItems(items);
    editor->setEditable(true);
    // Typed texts are stored, not added to the drop-down.
    editor->setInsertPolicy(QComboBox::NoInsert);
    // The line edit exists only once the box is editable, so this must follow setEditable.
    keep_single_line(editor->lineEdit());

    try {
        // A persistent index follows its cell when rows or columns are inserted or removed while
        // the editor is open; a plain one would go stale.
        editor->setProperty(vork_index_property, QVariant::fromValue(QPersistentModelIndex(index)));
    } catch (const std::exception &e) {
        qCCritical(lcWidgets).noquote()
            << u"Failed to set _vork_index property on editor in ComboBoxDelegate.createEditor: %1"_s.arg(
                   QString::fromUtf8(e.what()));
    }

    try {
        // "unknown" stands for a parent that is not the grid or a grid with an empty id, as in
        // "ComboEditor_unknown_r3_c1".
        const QString view_id = !this->parent()                     ? u"noview"_s
                                : grid && !grid->_view_id.isEmpty() ? grid->_view_id
                                                                    : u"unknown"_s;
        editor->setObjectName(u"ComboEditor_%1_r%2_c%3"_s.arg(view_id).arg(index.row()).arg(index.column()));
        if (grid && grid->_is_debug_enabled()) {
            print_line(u"[DEBUG] createEditor -> %1 for view %2 (parent widget=%3); parent_chain=%4"_s.arg(
                editor->objectName(), object_label(grid),
                QString::fromLatin1(parent_to_use ? parent_to_use->metaObject()->className() : "None"),
                parent_chain(editor, 6)));
        }
    } catch (...) {
        // The editor works without its name and its debug line.
    }
    return editor;
}

void ComboBoxDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    auto *combo = qobject_cast<QComboBox *>(editor);
    if (!combo) {
        QStyledItemDelegate::setEditorData(editor, index);
        return;
    }
    // Editable, so a text that is not one of the items still shows in the field.
    const QString text = index.data(Qt::EditRole).toString();
    // findText gives -1 for a text outside the list, which deselects all items. Selecting changes
    // the field too, so the cell's text is set afterwards.
    combo->setCurrentIndex(combo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive));
    combo->setEditText(text);
}

void ComboBoxDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                            const QModelIndex &) const
{
    editor->setGeometry(option.rect);
}

void ComboBoxDelegate::setModelData(QWidget *editor, QAbstractItemModel *model,
                                    const QModelIndex &index) const
{
    auto *combo = qobject_cast<QComboBox *>(editor);
    // An editor of another kind is left to the standard delegate, as in setEditorData.
    if (!combo) {
        QStyledItemDelegate::setModelData(editor, model, index);
        return;
    }
    // For an editable box currentText() is the field's content, so a typed text is stored without
    // being looked up in the items.
    model->setData(index, combo->currentText(), Qt::EditRole);
}
