#pragma once

#include <QHeaderView>

/** The header of the grid's columns and rows, and of the first-column pane's column. */
class CustomHeaderView : public QHeaderView {
    Q_OBJECT
public:
    explicit CustomHeaderView(Qt::Orientation orientation, QWidget *parent = nullptr);

public slots:
    /** Reports a right-click at `position` (header coordinates) as `rightClicked`. */
    void show_context_menu(const QPoint &position);

signals:
    /** A right-click over the header: the logical index of the section under the pointer, or -1. */
    void rightClicked(int logicalIndex);
};
