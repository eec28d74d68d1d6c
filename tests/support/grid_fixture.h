#pragma once

// Grids over plain item models for the widget tests of the grid, its headers and its editing.

#include "custom_widgets/clean_table_view.h"

#include <QImage>
#include <QStandardItemModel>
#include <QtTest>

#include <memory>

namespace grid_fixture {

/** A background colour per column, distinct for the first ten columns and far from magenta. */
inline QColor column_colour(int column)
{
    return QColor::fromHsv((column * 47) % 360, 220, 235);
}

/** A `rows` x `columns` model, each item in its column's colour; texts "r{row}c{col}" when asked. */
inline std::unique_ptr<QStandardItemModel> make_model(int rows, int columns, bool with_texts = true)
{
    auto model = std::make_unique<QStandardItemModel>(rows, columns);
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            auto *item =
                new QStandardItem(with_texts ? QStringLiteral("r%1c%2").arg(row).arg(column) : QString());
            item->setBackground(column_colour(column));
            model->setItem(row, column, item);
        }
    }
    return model;
}

/** The grid with its editing state readable. */
class ProbeView : public CleanTableView {
public:
    bool editing() const { return state() == QAbstractItemView::EditingState; }
};

/** A grid with its model, the model outliving the grid. */
struct Grid {
    std::unique_ptr<QStandardItemModel> model;
    std::unique_ptr<ProbeView> view;

    QModelIndex at(int row, int column) const { return model->index(row, column); }
};

inline Grid make_grid(int rows, int columns, QSize size = {400, 300}, bool with_texts = true)
{
    Grid grid{make_model(rows, columns, with_texts), std::make_unique<ProbeView>()};
    grid.view->setModel(grid.model.get());
    grid.view->resize(size);
    return grid;
}

inline bool show_and_wait(CleanTableView *view)
{
    view->show();
    return QTest::qWaitForWindowExposed(view);
}

inline QImage grab_image(QWidget *widget)
{
    return widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

} // namespace grid_fixture
