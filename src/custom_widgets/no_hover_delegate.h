#pragma once

#include <QStyledItemDelegate>

/** The cell painter and default inline-editor factory of the grid and of its frozen panes. */
class NoHoverDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit NoHoverDelegate(QObject *parent = nullptr);
};
