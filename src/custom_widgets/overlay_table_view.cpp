#include "custom_widgets/overlay_table_view.h"

#include "custom_widgets/widget_log.h"

#include <QPainter>

#include <exception>
#include <utility>

OverlayTableView::OverlayTableView(QWidget *parent) : QTableView(parent) {}

void OverlayTableView::setOverlayCallback(OverlayCallback callback)
{
    _overlay_callback = std::move(callback);
}

void OverlayTableView::paintEvent(QPaintEvent *event)
{
    QTableView::paintEvent(event);
    if (!_overlay_callback)
        return;

    // The overlay is an extra on top of the cells: whatever goes wrong in it, the pane's own painting
    // above has happened and must not be undone or interrupted.
    try {
        QPainter painter(viewport());
        if (!painter.isActive()) {
            qCDebug(lcWidgets).noquote() << QStringLiteral("Error in overlay painting: %1")
                                                .arg(QStringLiteral("painter is not active"));
            return;
        }
        _overlay_callback(painter);
        painter.end();
    } catch (const std::exception &e) {
        qCWarning(lcWidgets).noquote()
            << QStringLiteral("Unexpected error in paintEvent overlay: %1").arg(QString::fromUtf8(e.what()));
    } catch (...) {
        qCWarning(lcWidgets).noquote() << QStringLiteral("Unexpected error in paintEvent overlay: %1")
                                              .arg(QStringLiteral("unknown failure"));
    }
}
