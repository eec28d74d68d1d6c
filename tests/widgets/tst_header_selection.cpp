// Whole columns and rows added to the grid's selection by Ctrl+click and Ctrl+drag over its headers.

#include "custom_widgets/clean_table_view.h"
#include "custom_widgets/custom_header_view.h"
#include "custom_widgets/overlay_table_view.h"

#include "grid_fixture.h"
#include "test_support.h"

#include <QDir>
#include <QMouseEvent>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace grid_fixture;

namespace {

// The point is in viewport coordinates, which the mouse events sent to header->viewport() use.
// sectionViewportPosition() already takes scrolling into account. A vertical header swaps the
// axes, so the offset along it becomes y.
QPoint section_centre(QHeaderView *header, int section)
{
    const int along = header->sectionViewportPosition(section) + header->sectionSize(section) / 2;
    return header->orientation() == Qt::Horizontal ? QPoint(along, header->height() / 2)
                                                   : QPoint(header->width() / 2, along);
}

void drag_to(QHeaderView *header, int section)
{
    const QPoint position = section_centre(header, section);
    // A move has no button of its own, so NoButton is passed as the cause and LeftButton as the
    // one still held. The event is built by hand because QTest::mouseMove() takes no modifiers,
    // and the drag needs Ctrl throughout. sendEvent() delivers it synchronously, so the header has
    // handled it on return.
    QMouseEvent move(QEvent::MouseMove, position, header->viewport()->mapToGlobal(position), Qt::NoButton,
                     Qt::LeftButton, Qt::ControlModifier);
    QCoreApplication::sendEvent(header->viewport(), &move);
}

/** The whole columns (or rows) of the grid that are selected. */
QList<int> whole_sections(CleanTableView *view, Qt::Orientation orientation)
{
    QList<int> sections;
    QItemSelectionModel *selection = view->selectionModel();
    const int count =
        orientation == Qt::Horizontal ? view->model()->columnCount() : view->model()->rowCount();
    for (int i = 0; i < count; ++i) {
        // A section counts when all its cells are selected, so the lone cell (7, 7) does not put
        // column 7 or row 7 in the list. The scan runs upwards, which is why expected lists are
        // ascending even for a leftward drag.
        if (orientation == Qt::Horizontal ? selection->isColumnSelected(i, QModelIndex())
                                          : selection->isRowSelected(i, QModelIndex()))
            sections.append(i);
    }
    return sections;
}

} // namespace

class TestHeaderSelection : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void ctrl_drag_adds_sections_data();
    void ctrl_drag_adds_sections();

private:
    ScratchDir workdir_;
};

void TestHeaderSelection::initTestCase()
{
    // Each data row writes its config.json to this scratch directory, so the process has to run
    // from there.
    QVERIFY(QDir::setCurrent(workdir_.path()));
}

void TestHeaderSelection::init()
{
    fail_on_qt_warnings();
}

void TestHeaderSelection::cleanup()
{
    // QTest calls this after each data row, so one row's settings do not carry over to the next.
    QFile::remove(workdir_.file(u"config.json"_s));
}

void TestHeaderSelection::ctrl_drag_adds_sections_data()
{
    QTest::addColumn<QString>("header");
    QTest::addColumn<QByteArray>("settings");
    // The first entry is the section pressed, the last the one where the button is released, and
    // those between are passed on the way. A single entry is a plain click.
    QTest::addColumn<QList<int>>("drag");
    QTest::addColumn<QList<int>>("expected");

    // With no settings given the defaults apply: the rows below expect column drags to be off and
    // row drags to be on.
    const QByteArray none = R"({"settings": {}})";
    const QByteArray columns_on = R"({"settings": {"multi_column_selection_enabled": true}})";
    const QByteArray rows_off = R"({"settings": {"multi_row_selection_enabled": false}})";
    QTest::newRow("ctrl+click on a column") << u"columns"_s << none << QList<int>{3} << QList<int>{3};
    QTest::newRow("column drag, setting on")
        << u"columns"_s << columns_on << QList<int>{3, 6} << QList<int>{3, 4, 5, 6};
    // The pointer reaches 6 and returns to 5, yet 6 stays selected: a drag adds sections and does
    // not take them away again.
    QTest::newRow("column drag back keeps what was added")
        << u"columns"_s << columns_on << QList<int>{3, 6, 5} << QList<int>{3, 4, 5, 6};
    QTest::newRow("column drag leftwards")
        << u"columns"_s << columns_on << QList<int>{5, 2} << QList<int>{2, 3, 4, 5};
    QTest::newRow("column drag, setting off by default")
        << u"columns"_s << none << QList<int>{3, 6} << QList<int>{3};
    QTest::newRow("ctrl+click on a row") << u"rows"_s << none << QList<int>{4} << QList<int>{4};
    QTest::newRow("row drag, setting on by default")
        << u"rows"_s << none << QList<int>{2, 5} << QList<int>{2, 3, 4, 5};
    QTest::newRow("row drag back keeps what was added")
        << u"rows"_s << none << QList<int>{2, 5, 3} << QList<int>{2, 3, 4, 5};
    QTest::newRow("row drag, setting off") << u"rows"_s << rows_off << QList<int>{2, 5} << QList<int>{2};
    // The click goes to the frozen pane's own header, while the result is read from the grid's
    // selection model.
    QTest::newRow("ctrl+click on the pane's header") << u"pane"_s << none << QList<int>{0} << QList<int>{0};
}

void TestHeaderSelection::ctrl_drag_adds_sections()
{
    QFETCH(QString, header);
    QFETCH(QByteArray, settings);
    QFETCH(QList<int>, drag);
    QFETCH(QList<int>, expected);

    // The file is in place before the grid is built, so settings read during construction are this
    // row's.
    workdir_.write(u"config.json"_s, settings);
    Grid grid = make_grid(8, 8, {700, 400});
    ProbeView *view = grid.view.get();
    QVERIFY(show_and_wait(view));
    view->set_first_column_frozen(header == u"pane"_s);
    QHeaderView *target = header == u"rows"_s   ? view->verticalHeader()
                          : header == u"pane"_s ? view->frozen_column_view->horizontalHeader()
                                                : view->horizontalHeader();
    const Qt::Orientation orientation = target->orientation();

    // A selection made before stays: a cell outside every section the drag reaches.
    view->setCurrentIndex(grid.at(7, 7));
    const QModelIndex before = grid.at(7, 7);
    QVERIFY(view->selectionModel()->isSelected(before));

    QTest::mousePress(target->viewport(), Qt::LeftButton, Qt::ControlModifier,
                      section_centre(target, drag.first()));
    // The press has already covered entry 0, so moves start at 1, and a one-entry list sends none.
    for (qsizetype i = 1; i < drag.size(); ++i)
        drag_to(target, drag.at(i));
    QTest::mouseRelease(target->viewport(), Qt::LeftButton, Qt::ControlModifier,
                        section_centre(target, drag.last()));

    QCOMPARE(whole_sections(view, orientation), expected);
    QVERIFY(view->selectionModel()->isSelected(before));
    // Adding sections extends the selection but leaves the current cell where it was.
    QCOMPARE(view->currentIndex(), before);
    auto *custom = qobject_cast<CustomHeaderView *>(target);
    // The release must end the drag: with a start section left over, later pointer moves could be
    // taken for part of it.
    QVERIFY(!custom->_is_selecting);
    QCOMPARE(custom->_start_section, -1);
}

// The test class is declared in this .cpp, so its moc output is included below; without it the
// Q_OBJECT functions would be undefined at link time.
QTEST_MAIN(TestHeaderSelection)
#include "tst_header_selection.moc"
