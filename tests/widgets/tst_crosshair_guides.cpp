// The grid's crosshair guides and its headers' painting: lines, bands and letter badges, by pixels.

#include "custom_widgets/clean_table_view.h"
#include "custom_widgets/custom_header_view.h"
#include "custom_widgets/overlay_table_view.h"

#include "fault_injector.h"
#include "grid_fixture.h"
#include "test_support.h"

#include <QDir>
#include <QMouseEvent>
#include <QPainter>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace grid_fixture;

namespace {

// Strong colours, far from those of an ordinary grid, let a test find a guide or band by exact
// pixel comparison.
const QColor guide_colour(255, 0, 255);
const QColor band_fill(0, 255, 0);
const QColor band_outline(255, 0, 0);
// The badge colours are not handed to the header by the tests: they have to equal what the header
// itself paints, and change along with it.
const QColor badge_fill(230, 230, 230);
const QColor badge_outline(200, 200, 200);

/** Guides in opaque colours, so that pixels show them exactly. */
void paint_guides_opaque(CleanTableView *view)
{
    view->setCrosshairColor(guide_colour);
    // Both headers must be CustomHeaderView objects, as the result of the cast is used unchecked.
    for (QHeaderView *header : {view->horizontalHeader(), view->verticalHeader()})
        qobject_cast<CustomHeaderView *>(header)->setCrosshairStyle(band_fill, band_outline);
}

// Sends the event straight to the viewport, so it is handled before the call returns and the real
// mouse pointer plays no part.
void move_mouse(QWidget *viewport, const QPoint &position)
{
    QMouseEvent move(QEvent::MouseMove, position, viewport->mapToGlobal(position), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &move);
}

// The counterpart of move_mouse(): tells the viewport that the pointer has gone.
void leave(QWidget *viewport)
{
    QEvent event(QEvent::Leave);
    QCoreApplication::sendEvent(viewport, &event);
}

/** A header that counts the sections it paints. */
class CountingHeader : public CustomHeaderView {
public:
    using CustomHeaderView::CustomHeaderView;
    // Mutable because paintSection() is const; a test resets it before the painting it wants to
    // count.
    mutable int painted = 0;

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override
    {
        // Counts, then paints as usual, so the same picture can also be checked for its badges.
        ++painted;
        CustomHeaderView::paintSection(painter, rect, logicalIndex);
    }
};

/** A header whose section painting a test can call. */
class ExposedHeader : public CustomHeaderView {
public:
    using CustomHeaderView::CustomHeaderView;
    void paint_section(QPainter *painter, const QRect &rect, int logicalIndex) const
    {
        // paintSection() is protected in the base class. The forwarding call lets a test paint one
        // section into an image of its own, with a rectangle of its choice.
        paintSection(painter, rect, logicalIndex);
    }
};

/** The run of badge pixels (fill or outline) down the column `x` of `image`, from `top`. */
int badge_run_down(const QImage &image, int x, int top)
{
    int run = 0;
    for (int y = top; y < image.height(); ++y, ++run) {
        const QRgb pixel = image.pixel(x, y);
        if (pixel != badge_fill.rgb() && pixel != badge_outline.rgb())
            break;
    }
    return run;
}

} // namespace

// Each test builds a grid or header, grabs or paints it into an image and compares single pixels
// with known colours. Settings come from a config.json in a scratch directory, which is the
// working directory for the whole run; a test that needs the file writes it before making its
// grid, and cleanup() removes it again. The expected positions are computed from the view's own
// geometry, so they follow the style's header and cell sizes.
class TestCrosshairGuides : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void guides_follow_current_and_hovered_cells_data();
    void guides_follow_current_and_hovered_cells();
    void line_width_data();
    void line_width();
    void letter_badge_data();
    void letter_badge();
    void badge_height_data();
    void badge_height();
    void painting_does_not_parse_settings_per_section();

private:
    // Shared by all tests of the class; only the config.json in it changes from test to test.
    ScratchDir workdir_;
};

void TestCrosshairGuides::initTestCase()
{
    // Every grid reads config.json from the working directory.
    QVERIFY(QDir::setCurrent(workdir_.path()));
}

void TestCrosshairGuides::init()
{
    fail_on_qt_warnings();
}

void TestCrosshairGuides::cleanup()
{
    // Without this, the letter setting of one row would still apply to the next test that makes a
    // grid.
    QFile::remove(workdir_.file(u"config.json"_s));
}

void TestCrosshairGuides::guides_follow_current_and_hovered_cells_data()
{
    // Steps are carried out in order by the test. Row and column say where the guides must stand
    // at the end, with -1 for no guide at all.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::newRow("fresh grid") << QStringList{} << -1 << -1;
    QTest::newRow("current cell") << QStringList{u"current"_s} << 3 << 2;
    // The current cell is (3, 2) and the hovered one (7, 4). Only one pair of guides may show, so
    // hovering moves it and does not add a second.
    QTest::newRow("hover wins over the current cell") << QStringList{u"current"_s, u"hover"_s} << 7 << 4;
    QTest::newRow("leaving moves back to the current cell")
        << QStringList{u"current"_s, u"hover"_s, u"leave"_s} << 3 << 2;
    QTest::newRow("guides off") << QStringList{u"current"_s, u"off"_s} << -1 << -1;
    QTest::newRow("guides back on") << QStringList{u"current"_s, u"off"_s, u"on"_s} << 3 << 2;
    // Hovering is switched off before the mouse moves, so the guides must stay at the current
    // cell.
    QTest::newRow("hover off") << QStringList{u"current"_s, u"hover off"_s, u"hover"_s} << 3 << 2;
    // A new model brings a new selection model with it; the guides must follow the current cell of
    // that one too.
    QTest::newRow("second model") << QStringList{u"second model"_s, u"current"_s} << 3 << 2;
}

void TestCrosshairGuides::guides_follow_current_and_hovered_cells()
{
    QFETCH(QStringList, steps);
    QFETCH(int, row);
    QFETCH(int, column);

    Grid grid = make_grid(12, 6, {600, 400}, false);
    ProbeView *view = grid.view.get();
    paint_guides_opaque(view);
    // Taking the focus would make the first cell current.
    view->setFocusPolicy(Qt::NoFocus);
    QVERIFY(show_and_wait(view));
    QVERIFY(!view->currentIndex().isValid());
    const std::unique_ptr<QStandardItemModel> second = make_model(12, 6, false);
    // Asks the view for its model at each call, since a step may have replaced it; an index of the
    // old model would give no usable rectangle.
    auto at = [view](int r, int c) { return view->model()->index(r, c); };

    for (const QString &step : steps) {
        if (step == u"current"_s)
            view->setCurrentIndex(view->model()->index(3, 2));
        else if (step == u"hover"_s)
            move_mouse(view->viewport(), view->visualRect(at(7, 4)).center());
        else if (step == u"leave"_s)
            leave(view->viewport());
        else if (step == u"off"_s)
            view->setCrosshairGuidesEnabled(false);
        else if (step == u"on"_s)
            view->setCrosshairGuidesEnabled(true);
        else if (step == u"hover off"_s)
            view->setCrosshairHoverEnabled(false);
        else if (step == u"second model"_s)
            view->setModel(second.get());
    }
    // Only the guides and bands are in their colours: keep the selection highlight out of the picture.
    view->selectionModel()->clearSelection();

    // Clearing the selection just before leaves the current cell in place, so the guides still
    // have a cell to follow. The image covers the whole view with its headers, which is why
    // viewport positions are mapped to the view first.
    const QImage image = grab_image(view);
    QWidget *cells = view->viewport();
    // Looks for the upright guide at the left edge of each column, on row 1, away from the level
    // guides at rows 3 and 7. Comparing both ways also fails a guide that shows in a wrong column.
    for (int c = 0; c < 6; ++c) {
        const QRect rect = view->visualRect(at(1, c));
        const QPoint left_edge = cells->mapTo(view, QPoint(rect.left(), rect.center().y()));
        QVERIFY2((image.pixel(left_edge) == guide_colour.rgb()) == (c == column),
                 qPrintable(u"column %1"_s.arg(c)));
        QHeaderView *header = view->horizontalHeader();
        // The middle of the section, clear of the band's outline.
        const QPoint band(header->sectionViewportPosition(c) + header->sectionSize(c) / 2,
                          header->height() / 2);
        QVERIFY2((image.pixel(header->viewport()->mapTo(view, band)) == band_fill.rgb()) == (c == column),
                 qPrintable(u"column section %1"_s.arg(c)));
    }
    // The same for the level guide, at the top edge of each row. It is sampled in the middle of
    // column 0, where no upright guide passes.
    for (int r = 0; r < 12; ++r) {
        const QRect rect = view->visualRect(at(r, 0));
        // Rows that do not fit completely into the viewport are not checked, as their pixels may
        // lie outside it.
        if (rect.bottom() >= cells->height())
            break;
        const QPoint top_edge = cells->mapTo(view, QPoint(rect.center().x(), rect.top()));
        QVERIFY2((image.pixel(top_edge) == guide_colour.rgb()) == (r == row), qPrintable(u"row %1"_s.arg(r)));
        QHeaderView *header = view->verticalHeader();
        const QPoint band(header->width() / 2,
                          header->sectionViewportPosition(r) + header->sectionSize(r) / 2);
        QVERIFY2((image.pixel(header->viewport()->mapTo(view, band)) == band_fill.rgb()) == (r == row),
                 qPrintable(u"row section %1"_s.arg(r)));
    }
}

void TestCrosshairGuides::line_width_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("pixels");
    // Width 0 must not make the guide vanish: it is drawn like width 1.
    QTest::newRow("0 draws 1 pixel") << 0 << 1;
    QTest::newRow("1") << 1 << 1;
    QTest::newRow("3") << 3 << 3;
}

void TestCrosshairGuides::line_width()
{
    QFETCH(int, width);
    QFETCH(int, pixels);

    Grid grid = make_grid(8, 5, {500, 300}, false);
    ProbeView *view = grid.view.get();
    paint_guides_opaque(view);
    view->setCrosshairWidth(width);
    QVERIFY(show_and_wait(view));
    view->setCurrentIndex(grid.at(3, 2));
    view->selectionModel()->clearSelection();

    const QImage image = grab_image(view);
    const QRect rect = view->visualRect(grid.at(1, 2));
    int run = 0;
    // Counts guide pixels in a strip of nine around the column's left edge, four to each side. It
    // finds the full width whether the line is centred on the edge or lies to one side of it.
    for (int x = rect.left() - 4; x <= rect.left() + 4; ++x)
        run += image.pixel(view->viewport()->mapTo(view, QPoint(x, rect.center().y()))) == guide_colour.rgb();
    QCOMPARE(run, pixels);
}

void TestCrosshairGuides::letter_badge_data()
{
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<bool>("shown");
    QTest::newRow("on") << QByteArray(R"({"settings": {"show_column_letters_enabled": true}})") << true;
    // A missing key counts as switched on, so only an explicit false hides the letters.
    QTest::newRow("key absent") << QByteArray(R"({"settings": {}})") << true; // as the View menu shows
    QTest::newRow("off") << QByteArray(R"({"settings": {"show_column_letters_enabled": false}})") << false;
}

void TestCrosshairGuides::letter_badge()
{
    QFETCH(QByteArray, settings);
    QFETCH(bool, shown);

    // Has to be in place before the grid is made, which reads it.
    workdir_.write(u"config.json"_s, settings);
    Grid grid = make_grid(3, 30, {700, 200}, false);
    ProbeView *view = grid.view.get();
    view->horizontalHeader()->setFixedHeight(30); // an 18-pixel badge, its letters on rows 4 to 16
    QVERIFY(show_and_wait(view));
    // Column 27 is the first choice with two different letters: 0 to 25 are A to Z, 26 is AA and
    // 27 is AB. It lies beyond the 700 pixels of the view, so it is scrolled in, and its position
    // is asked for afterwards.
    view->scrollTo(grid.at(0, 27));
    QHeaderView *header = view->horizontalHeader();
    const int left = header->sectionViewportPosition(27);
    QVERIFY(left >= 0);

    const QImage image = grab_image(header->viewport());
    // The badge stands 4 pixels right of the section's left edge and 3 below its top.
    QCOMPARE(image.pixel(left + 4 + 3, 3 + 5) == badge_fill.rgb(), shown);
    if (!shown)
        return;

    // As wide as the letters "AB" in the bold badge font, and 8 pixels more, with dark letters inside.
    QFont font = header->font();
    font.setBold(true);
    font.setPointSize(font.pointSize() > 0 ? qMax(8, font.pointSize() - 1) : 10);
    const int expected_width = QFontMetrics(font).horizontalAdvance(u"AB"_s) + 8;
    // The outline's right column lies at left + width, so a row below the letters spans width + 1.
    int span = 0;
    // Walks right from the badge's left edge until another colour appears. If the letters took 16
    // pixels, the width would be 24 and the run 25, hence the 1 taken off below.
    for (int x = left + 4; x < image.width(); ++x, ++span) {
        const QColor pixel = image.pixelColor(x, 3 + 15);
        if (pixel != badge_fill && pixel != badge_outline)
            break;
    }
    QCOMPARE(span - 1, expected_width);
    // Proves that letters were drawn and not just an empty box: the fill and outline have grey
    // values of 230 and 200, so neither counts as dark.
    int dark = 0;
    for (int x = left + 4; x < left + 4 + expected_width; ++x) {
        for (int y = 3; y < 3 + 18; ++y)
            dark += qGray(image.pixel(x, y)) < 128;
    }
    QVERIFY(dark > 0);
}

void TestCrosshairGuides::badge_height_data()
{
    QTest::addColumn<int>("section_height");
    QTest::addColumn<int>("badge_height");
    // The badge grows with the section only up to a point: 14 pixels at 16 and 16 at 20, but 18 at
    // both 30 and 40.
    QTest::newRow("16 pixels high") << 16 << 14;
    QTest::newRow("30 pixels high") << 30 << 18;
    QTest::newRow("20 pixels high") << 20 << 16;
    QTest::newRow("40 pixels high") << 40 << 18;
}

void TestCrosshairGuides::badge_height()
{
    QFETCH(int, section_height);
    QFETCH(int, badge_height);

    // Painted into a picture taller than the section: a header as low as the badge's place and height
    // would cut off the badge's lower edge.
    workdir_.write(u"config.json"_s, R"({"settings": {"show_column_letters_enabled": true}})");
    Grid grid = make_grid(3, 3, {400, 200}, false);
    auto *header = new ExposedHeader(Qt::Horizontal, grid.view.get());
    // A replaced header has to be set on the view before painting, so that it has the grid's model
    // and its sections.
    grid.view->setHorizontalHeader(header);
    QImage image(120, 60, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        // The inner block ends the painter before the image is read.
        QPainter painter(&image);
        // A painter on an image does not start with the header's font. It is set by hand because
        // the section is painted outside the header's own paint event.
        painter.setFont(header->font());
        header->paint_section(&painter, QRect(0, 0, 100, section_height), 1);
    }
    // Down the badge's left part, clear of the rounded corners and of the letters; the outline's
    // lower row lies at top + height.
    QCOMPARE(badge_run_down(image, 4 + 3, 3) - 1, badge_height);
}

void TestCrosshairGuides::painting_does_not_parse_settings_per_section()
{
    workdir_.write(u"config.json"_s, R"({"settings": {"show_column_letters_enabled": true}})");
    const std::unique_ptr<QStandardItemModel> model = make_model(5, 300, false);
    CleanTableView view;
    auto *header = new CountingHeader(Qt::Horizontal, &view);
    view.setHorizontalHeader(header);
    view.setModel(model.get());
    header->setMinimumSectionSize(10);
    header->setDefaultSectionSize(24);
    // Wide enough for all 300 sections of 24 pixels, with 80 more for what stands beside them, so
    // that one grab paints every section.
    view.resize(300 * 24 + 80, 150);
    QVERIFY(show_and_wait(&view));

    int opens = 0;
    // Set up only after the view is shown, so reading the settings while the grid is built does
    // not count.
    FaultInjector counter;
    const QByteArray config = QFile::encodeName(workdir_.file(u"config.json"_s));
    counter.rule = [&](FileOps::Op op, const QByteArray &path) {
        // The path may come in relative to the working directory, so it is made absolute before
        // the comparison; "config.json" and its full path both count as the settings file.
        opens += op == FileOps::Op::Open &&
                 QFile::encodeName(QDir::current().absoluteFilePath(QFile::decodeName(path))) == config;
        return false;
    };
    // Showing the view has already painted sections; only those of the grab below are wanted.
    header->painted = 0;
    const QImage image = grab_image(header->viewport());

    // Guards the next check: without it, no opened file could simply mean that hardly anything was
    // painted. More than 300 is allowed, as a section may be painted more than once.
    QVERIFY2(header->painted >= 300, qPrintable(QString::number(header->painted)));
    QCOMPARE(opens, 0);
    // The letters are still there, read from the file the store parsed before.
    QCOMPARE(image.pixel(header->sectionViewportPosition(299) + 4 + 3, 3 + 5), badge_fill.rgb());
}

QTEST_MAIN(TestCrosshairGuides)
#include "tst_crosshair_guides.moc"
