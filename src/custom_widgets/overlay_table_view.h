#pragma once

#include <QTableView>

#include <functional>

class QPainter;

/**
 * A frozen pane of the grid: an ordinary table view that runs an extra painting step after its normal
 * painting, so that guide lines lie on top of its cells.
 */
class OverlayTableView : public QTableView {
    Q_OBJECT
public:
    /** A painting step run on the pane's viewport after the cells are painted. */
    using OverlayCallback = std::function<void(QPainter &painter)>;

    explicit OverlayTableView(QWidget *parent);

    /** Sets or replaces the painting step; an empty callback removes it. */
    void setOverlayCallback(OverlayCallback callback);

    /** The painting step run after the cells, or empty. */
    OverlayCallback _overlay_callback;

public:
    /** Commits only editors that live inside the pane; the grid writes all others. */
    void commitData(QWidget *editor) override;

protected:
    void paintEvent(QPaintEvent *event) override;
    // Clicks, drags and double-clicks select and edit through the grid, which keeps one anchor and one
    // current cell for itself and its panes.
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    /** Hands the event to the owning grid; false when there is none or it did not take it. */
    bool _to_grid(QMouseEvent *event);
};
