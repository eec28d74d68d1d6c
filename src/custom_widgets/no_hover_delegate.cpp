#include "custom_widgets/no_hover_delegate.h"

#include "console.h"
#include "custom_widgets/clean_table_view.h"
#include "custom_widgets/inline_editors.h"
#include "custom_widgets/single_line_validator.h"
#include "custom_widgets/widget_log.h"

#include <QLineEdit>
#include <QPainter>
#include <QPersistentModelIndex>

#include <exception>

NoHoverDelegate::NoHoverDelegate(QObject *parent) : QStyledItemDelegate(parent) {}

void NoHoverDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                            const QModelIndex &index) const
{
    QStyleOptionViewItem plain(option);
    plain.state &= ~QStyle::State_MouseOver;
    try {
        _apply_column_colour(painter, plain, index);
    } catch (...) {
        // The cell is painted without its column's colour.
    }
    QStyledItemDelegate::paint(painter, plain, index);
}

void NoHoverDelegate::_apply_column_colour(QPainter *painter, QStyleOptionViewItem &option,
                                           const QModelIndex &index) const
{
    // The delegates of the grid and of its panes all belong to the grid, whose maps apply.
    const CleanTableView *grid = nullptr;
    QObject *object = parent();
    for (int i = 0; object && i < 5 && !grid; ++i, object = object->parent())
        grid = qobject_cast<const CleanTableView *>(object);
    if (!grid)
        return;
    const int col = index.column();
    if (const QColor background = grid->_column_color_map.value(col); background.isValid())
        painter->fillRect(option.rect, background);
    if (const std::optional<QColor> text = grid->_column_text_color(col)) {
        // Selected cells keep the column's text colour too.
        for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
            option.palette.setColor(group, QPalette::Text, *text);
            option.palette.setColor(group, QPalette::HighlightedText, *text);
        }
    }
}

QWidget *NoHoverDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                       const QModelIndex &index) const
{
    // The delegates of the grid and of its panes all belong to the grid; every editor lives where the
    // grid shows it (its viewport, or a pane's over a cell the pane covers), so that the grid alone
    // writes and closes editors.
    auto *owner = qobject_cast<QAbstractItemView *>(this->parent());
    auto *grid = qobject_cast<CleanTableView *>(owner);
    QWidget *surface = grid ? grid->_editor_surface(index) : owner ? owner->viewport() : parent;
    QWidget *editor = QStyledItemDelegate::createEditor(surface, option, index);
    if (!editor)
        return nullptr;
    editor->setProperty(vork_index_property, QVariant::fromValue(QPersistentModelIndex(index)));
    keep_single_line(qobject_cast<QLineEdit *>(editor));

    try {
        const QString view_id = !owner                              ? QStringLiteral("noview")
                                : grid && !grid->_view_id.isEmpty() ? grid->_view_id
                                                                    : QStringLiteral("unknown");
        editor->setObjectName(
            QStringLiteral("DefaultEditor_%1_r%2_c%3").arg(view_id).arg(index.row()).arg(index.column()));
        if (grid && grid->_is_debug_enabled()) {
            print_line(QStringLiteral("[DEBUG] default createEditor -> %1 for view %2; parent_chain=%3")
                           .arg(editor->objectName(), object_label(grid), parent_chain(editor, 6)));
        }
    } catch (const std::exception &e) {
        qCWarning(lcWidgets).noquote() << QStringLiteral("Unexpected error in createEditor debug setup: %1")
                                              .arg(QString::fromUtf8(e.what()));
    }
    return editor;
}
