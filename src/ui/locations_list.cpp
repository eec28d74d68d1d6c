/*
 * Lists places in table files as a two-level tree: files at the top, with places and notes below
 * them. add_file creates the parent item that add_place and add_note need, and its path is copied
 * into each place. Item data roles tie the parts together: activating a place reads path, row and
 * column back from them and emits location_activated, while the delegate reads the mark's start
 * and length to highlight part of the text. Files and notes carry neither, so they paint normally
 * and activate nothing.
 */
#include "locations_list.h"

#include "line_text.h"

#include <QApplication>
#include <QHeaderView>
#include <QPainter>
#include <QStyledItemDelegate>

using namespace Qt::StringLiterals;

namespace {

// These are the tree's column numbers, 0 to 2, and must stay in the order of the header labels set
// in the constructor.
enum Field { RowField, ColumnField, TextField };

/** Paints a place's text with its marked part on the highlight colour. */
class MarkedTextDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const qsizetype length = index.data(LocationsList::MarkLengthRole).toLongLong();
        // An item without the role yields 0 here, so notes and unmarked places get the standard
        // painting.
        if (length <= 0) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        QStyleOptionViewItem item = option;
        initStyleOption(&item, index);
        const QString text = item.text;
        // With its text emptied, the style draws just the background, selection and other
        // decoration; the text follows in three pieces below.
        item.text.clear();
        const QWidget *widget = option.widget;
        QStyle *style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &item, painter, widget);

        const QRect area =
            style->subElementRect(QStyle::SE_ItemViewItemText, &item, widget).adjusted(2, 0, -2, 0);
        // The mark is cut to the text, so offsets beyond its end cannot break the split. For
        // "fireball" with start 4 and length 10, from is 4 and to is min(8, 14) = 8: "fire" stays
        // plain and "ball" is marked.
        const qsizetype from =
            std::clamp<qsizetype>(index.data(LocationsList::MarkFromRole).toLongLong(), 0, text.size());
        const qsizetype to = std::min<qsizetype>(text.size(), from + length);
        const QString before = text.left(from);
        const QString marked = text.mid(from, to - from);
        const QString after = text.mid(to);
        const bool selected = option.state & QStyle::State_Selected;
        const QPalette &palette = option.palette;
        painter->save();
        painter->setFont(item.font);
        int x = area.left();
        // Measures with the painter's current font, so the bold part gets its true width. The box
        // is cut at the cell's right edge but x moves on by the full width, which lets the checks
        // below skip pieces that would start outside. A selected row gets no mark colour, as it
        // already has the selection's background.
        const auto draw = [&](const QString &part, bool mark) {
            const int width = QFontMetrics(painter->font()).horizontalAdvance(part);
            const QRect box(x, area.top(), std::max(0, std::min(width, area.right() - x)), area.height());
            if (mark && !selected)
                painter->fillRect(box, palette.color(QPalette::Highlight).lighter(160));
            painter->setPen(selected ? palette.color(QPalette::HighlightedText)
                                     : palette.color(QPalette::Text));
            painter->drawText(box, int(Qt::AlignLeft | Qt::AlignVCenter), part);
            x += width;
        };
        draw(before, false);
        if (x < area.right()) {
            QFont bold = item.font;
            bold.setBold(true);
            painter->setFont(bold);
            draw(marked, true);
            painter->setFont(item.font);
        }
        if (x < area.right())
            draw(after, false);
        painter->restore();
    }
};

} // namespace

LocationsList::LocationsList(const QString &text_header, QWidget *parent) : QTreeWidget(parent)
{
    setColumnCount(3);
    setHeaderLabels({u"Row"_s, u"Column"_s, text_header});
    setRootIsDecorated(true);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The view does not take ownership of a delegate, so the list is made its parent to have it
    // deleted along.
    setItemDelegateForColumn(TextField, new MarkedTextDelegate(this));
    header()->setStretchLastSection(true);
    connect(this, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem *item) {
        // Files fail this test by having no parent, notes by having no ColumnRole.
        if (!item || !item->parent() || !item->data(0, ColumnRole).isValid())
            return; // a file or a note
        emit location_activated(item->data(0, PathRole).toString(), item->data(0, RowRole).toInt(),
                                item->data(0, ColumnRole).toInt());
    });
}

QTreeWidgetItem *LocationsList::add_file(const QString &path, const QString &label)
{
    auto *item = new QTreeWidgetItem(this);
    item->setText(0, label);
    item->setToolTip(0, path);
    item->setData(0, PathRole, path);
    // Spanning and expanding act through the tree, so the item must already belong to it, as the
    // constructor above ensures.
    item->setFirstColumnSpanned(true);
    QFont font = item->font(0);
    font.setBold(true);
    item->setFont(0, font);
    item->setExpanded(true);
    return item;
}

// The shown row is 1-based and the stored one zero-based: row 4 reads "5" but is reported as 4. A
// negative row stands for the header and is stored as it is. The mark's offsets count in the
// single-line text, since that is what the delegate splits; the tooltip keeps the original.
QTreeWidgetItem *LocationsList::add_place(QTreeWidgetItem *file, qsizetype row, qsizetype column,
                                          const QString &column_name, const QString &text,
                                          qsizetype mark_from, qsizetype mark_length)
{
    auto *item = new QTreeWidgetItem(file);
    item->setText(RowField, row < 0 ? u"header"_s : QString::number(row + 1));
    item->setTextAlignment(RowField, Qt::AlignRight | Qt::AlignVCenter);
    item->setText(ColumnField, column_name);
    item->setText(TextField, to_single_line(text));
    item->setToolTip(TextField, text);
    item->setData(0, PathRole, file->data(0, PathRole));
    item->setData(0, RowRole, qlonglong(row));
    item->setData(0, ColumnRole, qlonglong(column));
    item->setData(TextField, MarkFromRole, qlonglong(mark_from));
    item->setData(TextField, MarkLengthRole, qlonglong(mark_length));
    return item;
}

// Sets no roles, which is what keeps a note from being activated or marked. Its full text, line
// breaks included, stays readable in the tooltip.
QTreeWidgetItem *LocationsList::add_note(QTreeWidgetItem *file, const QString &text)
{
    auto *item = new QTreeWidgetItem(file);
    item->setText(TextField, to_single_line(text));
    item->setToolTip(TextField, text);
    return item;
}
