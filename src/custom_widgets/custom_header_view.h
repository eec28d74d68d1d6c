#pragma once

#include <QColor>
#include <QHeaderView>

#include <optional>

class CleanTableView;

/**
 * The header of the grid's columns and rows, and of the first-column pane's column: letter badges on
 * column sections, a highlighted band on the guide section, Ctrl+click and Ctrl+drag adding whole
 * columns or rows to the grid's selection, and right-clicks reported as `rightClicked`.
 */
class CustomHeaderView : public QHeaderView {
    Q_OBJECT
public:
    explicit CustomHeaderView(Qt::Orientation orientation, QWidget *parent = nullptr);

    /** Paints the band on the highlighted section or not, and repaints. */
    void setCrosshairGuidesEnabled(bool enabled);
    /** The section painted with the band, -1 for none; repaints. */
    void setHighlightedSection(int section_index = -1);
    /** Replaces the band's fill, outline colour or outline width, each only when given; repaints. */
    void setCrosshairStyle(std::optional<QColor> fill_color = std::nullopt,
                           std::optional<QColor> border_color = std::nullopt,
                           std::optional<int> border_width = std::nullopt);

    /** A Ctrl+drag selection over the sections is under way. */
    bool _is_selecting = false;
    /** The section where that drag started, -1 when none. */
    int _start_section = -1;
    int _highlighted_section = -1;
    bool _show_crosshair_guides = true;
    QColor _crosshair_color{0, 120, 215, 60};
    QColor _crosshair_border{0, 120, 215, 180};
    int _crosshair_border_width = 1;

public slots:
    /** Reports a right-click at `position` (header coordinates) as `rightClicked`. */
    void show_context_menu(const QPoint &position);

signals:
    /** A right-click over the header: the logical index of the section under the pointer, or -1. */
    void rightClicked(int logicalIndex);

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    /** The grid this header serves: its parent, or the grid that owns its pane; none outside a grid. */
    CleanTableView *_owning_grid() const;
    /** Adds the whole column (column header) or row (row header) `section` to the grid's selection. */
    void _select_section(CleanTableView *grid, int section);
    /** Whether a drag adds every section it passes, from the multi-selection setting of its kind. */
    bool _drag_selects_range(CleanTableView *grid) const;
    bool _letters_shown() const;
    /** The column colour step: fills a coloured column's section and draws its name left-aligned over it. */
    void _paint_column_colour(QPainter *painter, const QRect &rect, int logicalIndex) const;
    void _paint_letter_badge(QPainter *painter, const QRect &rect, int logicalIndex) const;
};
