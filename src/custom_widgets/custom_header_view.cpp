#include "custom_widgets/custom_header_view.h"

CustomHeaderView::CustomHeaderView(Qt::Orientation orientation, QWidget *parent)
    : QHeaderView(orientation, parent)
{
    // A table view's own headers are clickable and highlight the current sections; a header put in
    // their place must keep that, or a plain click would no longer select a column or row.
    setSectionsClickable(true);
    setHighlightSections(true);

    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, &CustomHeaderView::show_context_menu);
}

void CustomHeaderView::show_context_menu(const QPoint &position)
{
    emit rightClicked(logicalIndexAt(position));
}
