/*
 * Paints a caller's extra step over a table view's cells and offers the view's mouse events to the
 * grid before handling them itself. The grid is looked for as the direct parent alone; without
 * one, or when it declines an event, the ordinary table view behaviour applies. Commits are let
 * through for editors inside this view and dropped for others.
 */
#include "custom_widgets/overlay_table_view.h"

#include "console.h"
#include "custom_widgets/clean_table_view.h"
#include "custom_widgets/inline_editors.h"
#include "custom_widgets/widget_log.h"

#include <QMouseEvent>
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
        // Created after the base paintEvent has returned, since a widget can have just one active
        // painter at a time.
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

void OverlayTableView::commitData(QWidget *editor)
{
    // The search covers the editor and up to seven ancestors. A null editor skips this check and
    // goes to the base class.
    if (editor && !within(editor, 8, this, viewport())) {
        auto *grid = qobject_cast<CleanTableView *>(parentWidget());
        if (grid && grid->_is_debug_enabled())
            print_line(
                QStringLiteral("[DEBUG] overlay.commitData ignored on %1: editor=%2 not owned by this view")
                    .arg(object_label(this), editor_label(editor)));
        return;
    }
    QTableView::commitData(editor);
}

bool OverlayTableView::_to_grid(QMouseEvent *event)
{
    auto *grid = qobject_cast<CleanTableView *>(parentWidget());
    return grid && grid->_pane_mouse_event(this, event);
}

void OverlayTableView::mousePressEvent(QMouseEvent *event)
{
    // An event the grid took must not reach the base class too, or the pane would act on the same
    // click a second time.
    if (!_to_grid(event))
        QTableView::mousePressEvent(event);
}

void OverlayTableView::mouseMoveEvent(QMouseEvent *event)
{
    if (!_to_grid(event))
        QTableView::mouseMoveEvent(event);
}

void OverlayTableView::mouseReleaseEvent(QMouseEvent *event)
{
    if (!_to_grid(event))
        QTableView::mouseReleaseEvent(event);
}

void OverlayTableView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (!_to_grid(event))
        QTableView::mouseDoubleClickEvent(event);
}
