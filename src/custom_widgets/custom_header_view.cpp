/*
 * Draws header sections with a column colour, a letter badge and a translucent guide band, and
 * turns Ctrl+click and Ctrl+drag into whole-column or whole-row selection on the grid that owns
 * the header. Colours, names and settings come from that grid, found by walking up the parents, so
 * a header outside a grid paints just the standard section and the band. A Ctrl+press starts a
 * drag, moves extend it from the starting section, and the release ends it. Outside a drag, moves
 * and releases go to QHeaderView.
 */
#include "custom_widgets/custom_header_view.h"

#include "column_letters.h"
#include "custom_widgets/clean_table_view.h"
#include "custom_widgets/widget_log.h"
#include "settings_values.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <exception>

namespace {

const QColor badge_fill(230, 230, 230, 255);
const QColor badge_outline(200, 200, 200, 255);
const QColor badge_text(60, 60, 60, 255);

} // namespace

CustomHeaderView::CustomHeaderView(Qt::Orientation orientation, QWidget *parent)
    : QHeaderView(orientation, parent)
{
    // A table view's own headers are clickable and highlight the current sections; a header put in
    // their place must keep that, or a plain click would no longer select a column or row.
    setSectionsClickable(true);
    setHighlightSections(true);

    // Under this policy Qt emits customContextMenuRequested, which the connection below relies on.
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, &CustomHeaderView::show_context_menu);
}

void CustomHeaderView::show_context_menu(const QPoint &position)
{
    emit rightClicked(logicalIndexAt(position));
}

void CustomHeaderView::setCrosshairGuidesEnabled(bool enabled)
{
    _show_crosshair_guides = enabled;
    // Sections are painted on the viewport, so that is the widget to update, not the header
    // itself.
    viewport()->update();
}

void CustomHeaderView::setHighlightedSection(int section_index)
{
    // Compared with logical indexes in paintSection, so -1 matches no section and hides the band.
    _highlighted_section = section_index;
    viewport()->update();
}

void CustomHeaderView::setCrosshairStyle(std::optional<QColor> fill_color, std::optional<QColor> border_color,
                                         std::optional<int> border_width)
{
    if (fill_color)
        _crosshair_color = *fill_color;
    if (border_color)
        _crosshair_border = *border_color;
    if (border_width)
        _crosshair_border_width = *border_width;
    viewport()->update();
}

CleanTableView *CustomHeaderView::_owning_grid() const
{
    // The grid's own headers are its children; the first-column pane's header is the pane's.
    QObject *object = parent();
    // Looks at the parent and at most three objects above it.
    for (int i = 0; object && i < 4; ++i, object = object->parent()) {
        if (auto *grid = qobject_cast<CleanTableView *>(object))
            return grid;
    }
    return nullptr;
}

void CustomHeaderView::_select_section(CleanTableView *grid, int section)
{
    if (orientation() == Qt::Horizontal)
        grid->select_column(section);
    else
        grid->select_row(section);
}

bool CustomHeaderView::_drag_selects_range(CleanTableView *grid) const
{
    const QString key = orientation() == Qt::Horizontal ? QStringLiteral("multi_column_selection_enabled")
                                                        : QStringLiteral("multi_row_selection_enabled");
    // Without a grid there is no setting to read. The answer is still true, so the caller must
    // test the grid itself before selecting.
    if (!grid) {
        qCDebug(lcWidgets).noquote() << QStringLiteral("Config manager not available for multi-selection: %1")
                                            .arg(QStringLiteral("the header belongs to no grid"));
        return true;
    }
    // Runs inside a mouse event handler, and Qt does not support exceptions passing through its
    // event loop. A failed read counts as the setting being on.
    try {
        return setting_truth(grid->config_manager.get_setting(key, true));
    } catch (const std::exception &e) {
        qCWarning(lcWidgets).noquote()
            << QStringLiteral("Unexpected error accessing multi-selection setting: %1")
                   .arg(QString::fromUtf8(e.what()));
        return true;
    }
}

void CustomHeaderView::mousePressEvent(QMouseEvent *event)
{
    const int section = logicalIndexAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && event->modifiers().testFlag(Qt::ControlModifier) &&
        section >= 0) {
        // The drag's fixed end: every later move selects from here to the pointer. The pressed
        // section is selected at once, whatever the multi-selection setting says.
        _start_section = section;
        _is_selecting = true;
        if (CleanTableView *grid = _owning_grid())
            _select_section(grid, section);
        event->accept();
        return;
    }
    QHeaderView::mousePressEvent(event);
}

void CustomHeaderView::mouseMoveEvent(QMouseEvent *event)
{
    // -1 stands both for no drag and for a pointer beyond the sections; either way the base class
    // gets the event.
    const int section = _is_selecting ? logicalIndexAt(event->position().toPoint()) : -1;
    if (section < 0) {
        QHeaderView::mouseMoveEvent(event);
        return;
    }
    // The drag only adds: sections passed on the way out stay selected when it comes back.
    CleanTableView *grid = _owning_grid();
    if (_drag_selects_range(grid) && grid) {
        // Orders the two ends so that dragging backwards works: from section 5 to 2 the loop runs
        // 2 to 5. minmax returns references to its arguments, so both must be variables that
        // outlive the loop, not temporaries.
        const auto [first, last] = std::minmax(_start_section, section);
        // The whole range is selected again on each move, so sections a fast pointer skipped are
        // included.
        for (int i = first; i <= last; ++i)
            _select_section(grid, i);
    }
    event->accept();
}

void CustomHeaderView::mouseReleaseEvent(QMouseEvent *event)
{
    // QHeaderView never saw the press that began a drag, so it is not given the release either.
    if (!_is_selecting) {
        QHeaderView::mouseReleaseEvent(event);
        return;
    }
    _is_selecting = false;
    _start_section = -1;
    event->accept();
}

void CustomHeaderView::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    // Keeps whatever the standard painting sets on the painter from reaching the extra steps.
    painter->save();
    QHeaderView::paintSection(painter, rect, logicalIndex);
    painter->restore();

    // The colour and the badge are extras on the standard section: a failure in either leaves it out.
    if (orientation() == Qt::Horizontal) {
        // Must come before the badge, because the colour fills the whole section and would cover
        // it.
        try {
            _paint_column_colour(painter, rect, logicalIndex);
        } catch (...) {
        }
        painter->save();
        try {
            if (_letters_shown())
                _paint_letter_badge(painter, rect, logicalIndex);
        } catch (...) {
        }
        painter->restore();
    }

    // Last, so the translucent band lies over the colour, the name and the badge.
    if (_show_crosshair_guides && logicalIndex == _highlighted_section && rect.isValid()) {
        painter->save();
        painter->fillRect(rect, _crosshair_color);
        painter->setPen(QPen(_crosshair_border, _crosshair_border_width));
        painter->setBrush(Qt::NoBrush);
        // A one-pixel outline is drawn on the far edges of its rectangle, so the rectangle is a
        // pixel smaller to stay inside the section.
        painter->drawRect(rect.adjusted(0, 0, -1, -1));
        painter->restore();
    }
}

bool CustomHeaderView::_letters_shown() const
{
    // Read at every painted section: the store re-reads the file only when it changed. Absent, the
    // setting is on, as the View menu shows it.
    CleanTableView *grid = _owning_grid();
    return grid && setting_truth(
                       grid->config_manager.get_setting(QStringLiteral("show_column_letters_enabled"), true));
}

void CustomHeaderView::_paint_column_colour(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    CleanTableView *grid = _owning_grid();
    if (!grid)
        return;
    // An invalid colour means the column has none, and the section stays as the standard painting
    // left it.
    const QColor background = grid->_column_color_map.value(logicalIndex);
    if (!background.isValid())
        return;
    painter->save();
    // This also covers the name already drawn by the standard painting, which is why the name is
    // drawn again below.
    painter->fillRect(rect, background);

    const std::optional<QString> name = grid->_get_header_text_for_column(logicalIndex);
    if (name && !name->isEmpty()) {
        // Falls back from the column's own text colour to the grid's button text, then to black.
        QColor text = grid->_column_text_color(logicalIndex).value_or(QColor());
        if (!text.isValid())
            text = grid->palette().color(QPalette::ButtonText);
        if (!text.isValid())
            text = Qt::black;

        // A coloured column's name starts after the place of the letter badge.
        int left = 6;
        // With letters 10 pixels wide, left is 4 + (10 + 8) + 4 = 26, instead of 6 without a
        // badge.
        if (_letters_shown())
            left =
                4 + (painter->fontMetrics().horizontalAdvance(index_to_column_letters(logicalIndex)) + 8) + 4;
        const QRect text_rect = rect.adjusted(left, 0, -6, 0);
        // A narrow section can leave a negative width: 20 pixels with left at 26 gives 20 - 26 - 6
        // = -12, raised to 0 here.
        const QString shown =
            painter->fontMetrics().elidedText(*name, Qt::ElideRight, std::max(0, text_rect.width()));
        painter->setPen(text);
        painter->drawText(text_rect, Qt::AlignLeft | Qt::AlignVCenter, shown);
    }
    painter->restore();
}

void CustomHeaderView::_paint_letter_badge(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    const QString letters = index_to_column_letters(logicalIndex);

    QFont font = painter->font();
    font.setBold(true);
    // pointSize() is -1 for a font sized in pixels, which takes the fixed size instead. A 12 point
    // font becomes 11; an 8 point one stays 8.
    if (font.pointSize() > 0)
        font.setPointSize(std::max(8, font.pointSize() - 1));
    else
        font.setPointSize(10);
    const QFontMetrics metrics(font);
    const int text_width = metrics.horizontalAdvance(letters);

    const int width = text_width + 8;
    // A section 20 high gives a badge of 16; one 30 high is held to 18, and one 15 high is raised
    // to 14.
    const int height = std::clamp(rect.height() - 4, 14, 18);
    const QRect badge(rect.left() + 4, rect.top() + 3, width, height);

    QPainterPath shape;
    shape.addRoundedRect(badge, 3, 3);
    painter->fillPath(shape, badge_fill);
    painter->strokePath(shape, QPen(badge_outline, 1));

    painter->setFont(font);
    painter->setPen(badge_text);
    const int x = badge.left() + (width - text_width) / 2;
    // drawText takes the baseline, not the top. With height 16, ascent 12 and descent 3 it lies 25
    // / 2 - 1 = 11 below the badge's top.
    const int y = badge.top() + (height + metrics.ascent() - metrics.descent()) / 2 - 1;
    painter->drawText(QPoint(x, y), letters);
}
