// Inline editing driven by real keys and clicks: every value lands in the cell its editor was opened
// on, an editor stays visible over a frozen pane, and no Qt warning is printed on the way.

#include "custom_widgets/clean_table_view.h"
#include "custom_widgets/inline_editors.h"
#include "custom_widgets/overlay_table_view.h"

#include "grid_fixture.h"
#include "test_support.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace grid_fixture;

namespace {

/** Where the cell is shown, in grid coordinates: in the pane that covers it, if one does. */
QRect shown_rect(CleanTableView *view, const QModelIndex &index)
{
    // The pane draws column 0 over the grid. Once the grid is scrolled right, its own rectangle
    // for that column lies outside the visible part, so the pane's rectangle is used and mapped
    // from the pane's viewport to the grid.
    if (!view->frozen_column_view->isHidden() && index.column() == 0) {
        QWidget *pane = view->frozen_column_view->viewport();
        return {pane->mapTo(view, view->frozen_column_view->visualRect(index).topLeft()),
                view->frozen_column_view->visualRect(index).size()};
    }
    return {view->viewport()->mapTo(view, view->visualRect(index).topLeft()), view->visualRect(index).size()};
}

QLineEdit *focused_editor()
{
    // Null when nothing has the focus or when the focused widget is not a line edit.
    return qobject_cast<QLineEdit *>(QApplication::focusWidget());
}

/** Opens the editor of `cell` with F2, as the user does. */
QLineEdit *open_editor(ProbeView *view, const QModelIndex &cell)
{
    view->setCurrentIndex(cell);
    // The editor is looked up through the application's focus widget, which needs an active
    // window. Callers therefore activate the window and focus the view first, and check the result
    // for null.
    QTest::keyClick(view, Qt::Key_F2);
    return view->editing() ? focused_editor() : nullptr;
}

} // namespace

class TestInlineEditing : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void return_writes_the_opened_cell_data();
    void return_writes_the_opened_cell();
    void escape_writes_nothing();
    void clicking_another_cell_writes_the_edited_cell();
    void debug_lines_of_a_commit();
    void editor_kinds_data();
    void editor_kinds();

private:
    ScratchDir workdir_;
};

void TestInlineEditing::initTestCase()
{
    // The scratch directory becomes the current one for the whole run; a test that needs settings
    // writes its config.json there.
    QVERIFY(QDir::setCurrent(workdir_.path()));
}

void TestInlineEditing::init()
{
    fail_on_qt_warnings();
}

void TestInlineEditing::cleanup()
{
    QFile::remove(workdir_.file(u"config.json"_s));
}

void TestInlineEditing::return_writes_the_opened_cell_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("frozen");
    QTest::addColumn<bool>("scrolled");
    // The row that is current after Return: one further down, or the same row when it is the last,
    // as with 9 of 10 rows.
    QTest::addColumn<int>("next_row");
    QTest::newRow("inner cell") << 4 << 2 << false << false << 5;
    QTest::newRow("last row") << 9 << 2 << false << false << 9;
    QTest::newRow("first column, unfrozen") << 4 << 0 << false << false << 5;
    QTest::newRow("first column under the pane") << 4 << 0 << true << false << 5;
    // Here the grid's own column 0 is scrolled out of sight, and the pane is the one place where
    // the user sees the cell.
    QTest::newRow("first column under the pane, grid scrolled right") << 4 << 0 << true << true << 5;
    QTest::newRow("column beside the pane") << 4 << 1 << true << false << 5;
}

void TestInlineEditing::return_writes_the_opened_cell()
{
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(bool, frozen);
    QFETCH(bool, scrolled);
    QFETCH(int, next_row);

    Grid grid = make_grid(10, 12, {420, 360}, false);
    ProbeView *view = grid.view.get();
    QVERIFY(show_and_wait(view));
    // Without an active window and focus on the view, open_editor() would find no focused editor
    // and return null.
    view->activateWindow();
    view->setFocus();
    view->set_first_column_frozen(frozen);
    if (scrolled)
        view->horizontalScrollBar()->setValue(view->horizontalScrollBar()->maximum());
    const QModelIndex cell = grid.at(row, column);
    // Created once the grid is filled, so it counts changes made by the edit alone.
    QSignalSpy changes(grid.model.get(), &QStandardItemModel::itemChanged);

    QLineEdit *editor = open_editor(view, cell);
    QVERIFY(editor);
    // The user sees the editor over the cell, wherever the cell is shown.
    QVERIFY(editor->isVisible());
    const QRect rect = shown_rect(view, cell);
    // isVisible() stays true for a widget that another one covers, so a pixel is checked as well.
    // It lies 3 px in from the right edge at mid height and must have the editor's background
    // colour, which shows that the editor is painted on top of the pane.
    QCOMPARE(grab_image(view).pixelColor(rect.right() - 3, rect.center().y()),
             editor->palette().color(QPalette::Base));

    QTest::keyClicks(editor, u"42"_s);
    QTest::keyClick(editor, Qt::Key_Return);

    QCOMPARE(grid.model->item(row, column)->text(), u"42"_s);
    QVERIFY(!view->editing());
    QCOMPARE(view->currentIndex(), grid.at(next_row, column));
    // The commit the editor's delegate scheduled for Return writes nothing more.
    QCoreApplication::processEvents();
    // One change in all: had both the Return key and the delegate's scheduled commit written the
    // value, there would be two.
    QCOMPARE(changes.count(), 1);
    // The cell Return moved to must still be empty, so 42 did not land there. For the last row
    // that cell is the edited one and holds 42, hence the condition.
    if (next_row != row)
        QCOMPARE(grid.model->item(next_row, column)->text(), QString());
}

void TestInlineEditing::escape_writes_nothing()
{
    Grid grid = make_grid(6, 4);
    ProbeView *view = grid.view.get();
    QVERIFY(show_and_wait(view));
    view->activateWindow();
    view->setFocus();
    QSignalSpy changes(grid.model.get(), &QStandardItemModel::itemChanged);

    QLineEdit *editor = open_editor(view, grid.at(2, 1));
    QVERIFY(editor);
    QTest::keyClicks(editor, u"gone"_s);
    QTest::keyClick(editor, Qt::Key_Escape);
    // Pending events run before the checks, so a commit that was merely postponed would still be
    // noticed.
    QCoreApplication::processEvents();

    QVERIFY(!view->editing());
    // The cell keeps the text the fixture gave it, which names its row and column.
    QCOMPARE(grid.model->item(2, 1)->text(), u"r2c1"_s);
    QCOMPARE(changes.count(), 0);
}

void TestInlineEditing::clicking_another_cell_writes_the_edited_cell()
{
    Grid grid = make_grid(8, 4, {400, 300});
    ProbeView *view = grid.view.get();
    QVERIFY(show_and_wait(view));
    view->activateWindow();
    view->setFocus();

    QLineEdit *editor = open_editor(view, grid.at(1, 1));
    QVERIFY(editor);
    // Selects the existing text, so what is typed replaces r1c1 and is not added to it.
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, u"typed"_s);
    // visualRect() is in viewport coordinates, so the click goes to the viewport and not to the
    // view itself.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                      view->visualRect(grid.at(5, 3)).center());
    QCoreApplication::processEvents();

    QCOMPARE(grid.model->item(1, 1)->text(), u"typed"_s);
    // The current cell changes during the click, so a commit that wrote to the current cell would
    // overwrite r5c3.
    QCOMPARE(grid.model->item(5, 3)->text(), u"r5c3"_s);
    QCOMPARE(view->currentIndex(), grid.at(5, 3));
    QVERIFY(!view->editing());
}

void TestInlineEditing::debug_lines_of_a_commit()
{
    // Debug output is switched on before the grid is built, so settings read during construction
    // already include it.
    workdir_.write(u"config.json"_s, R"({"settings": {"debug_mode_enabled": true}})");
    Grid grid = make_grid(6, 4);
    ProbeView *view = grid.view.get();
    // The debug lines name the view by its object name, and the texts searched for below expect
    // "grid".
    view->setObjectName(u"grid"_s);
    QVERIFY(show_and_wait(view));
    view->activateWindow();
    view->setFocus();

    // Set up before the editor opens, since the line about its creation is the first one looked
    // for.
    CapturedLines lines;
    QLineEdit *editor = open_editor(view, grid.at(2, 1));
    QVERIFY(editor);
    // The name carries the view's id and the cell, here row 2 and column 1. Only its start is
    // compared, so more may follow.
    QVERIFY(editor->objectName().startsWith(u"DefaultEditor_"_s + view->_view_id + u"_r2_c1"_s));
    QTest::keyClicks(editor, u"x"_s);
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();

    auto first = [&](const QString &start) {
        for (qsizetype i = 0; i < lines.lines().size(); ++i) {
            if (lines.lines().at(i).startsWith(start))
                return i;
        }
        // The cast gives both returns the same type, which the lambda needs to have its return
        // type deduced. -1 means that no line starts with the text.
        return qsizetype(-1);
    };
    const qsizetype created =
        first(u"[DEBUG] default createEditor -> "_s + editor->objectName() + u" for view grid"_s);
    const qsizetype called =
        first(u"[DEBUG] commitData called on view grid (view_id="_s + view->_view_id + u")"_s);
    const qsizetype committed = first(u"[DEBUG] Successfully committed editor "_s + editor->objectName() +
                                      u" on view grid (manual path)"_s);
    const qsizetype delegate =
        first(u"[DEBUG] delegate.commitData on grid: editor="_s + editor->objectName());
    const qsizetype closed = first(u"[DEBUG] closeEditor called on grid: editor="_s + editor->objectName());
    // The lines must come in the order created, called, committed, delegate. A missing line gives
    // -1 and breaks the chain, as every index after the first must exceed one that is at least 0.
    // The closing line has to follow creation, but its place among the others is left open. On
    // failure all captured lines are printed.
    QVERIFY2(created >= 0 && called > created && committed > called && delegate > committed &&
                 closed > created,
             qPrintable(lines.lines().join(u'\n')));
}

void TestInlineEditing::editor_kinds_data()
{
    // Names the widget that editor_kinds() builds, and "editor" says whether it must count as an
    // inline editor.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("editor");
    QTest::newRow("the standard delegate's line editor") << u"delegate"_s << true;
    QTest::newRow("line edit") << u"QLineEdit"_s << true;
    QTest::newRow("combo box") << u"QComboBox"_s << true;
    QTest::newRow("spin box") << u"QSpinBox"_s << true;
    QTest::newRow("double spin box") << u"QDoubleSpinBox"_s << true;
    QTest::newRow("date edit") << u"QDateEdit"_s << true;
    QTest::newRow("time edit") << u"QTimeEdit"_s << true;
    QTest::newRow("date-time edit") << u"QDateTimeEdit"_s << true;
    QTest::newRow("plain widget") << u"QWidget"_s << false;
    QTest::newRow("push button") << u"QPushButton"_s << false;
}

void TestInlineEditing::editor_kinds()
{
    QFETCH(QString, kind);
    QFETCH(bool, editor);

    std::unique_ptr<QWidget> widget;
    if (kind == u"delegate"_s) {
        // Qt's own line editor for text cells is a private subclass of QLineEdit.
        Grid grid = make_grid(2, 2);
        // Created without a parent, so the unique_ptr is its one owner and it outlives the grid,
        // which goes away at the end of this branch.
        widget.reset(QStyledItemDelegate().createEditor(nullptr, QStyleOptionViewItem(), grid.at(0, 0)));
        QVERIFY(qobject_cast<QLineEdit *>(widget.get()));
        // The cast succeeds although the class name differs, so a check that compared class names
        // would miss this editor.
        QVERIFY(QByteArray(widget->metaObject()->className()) != "QLineEdit");
    } else if (kind == u"QLineEdit"_s) {
        widget = std::make_unique<QLineEdit>();
    } else if (kind == u"QComboBox"_s) {
        widget = std::make_unique<QComboBox>();
    } else if (kind == u"QSpinBox"_s) {
        widget = std::make_unique<QSpinBox>();
    } else if (kind == u"QDoubleSpinBox"_s) {
        widget = std::make_unique<QDoubleSpinBox>();
    } else if (kind == u"QDateEdit"_s) {
        widget = std::make_unique<QDateEdit>();
    } else if (kind == u"QTimeEdit"_s) {
        widget = std::make_unique<QTimeEdit>();
    } else if (kind == u"QDateTimeEdit"_s) {
        widget = std::make_unique<QDateTimeEdit>();
    } else if (kind == u"QPushButton"_s) {
        widget = std::make_unique<QPushButton>();
    } else {
        // Any name not listed above ends here as a plain widget, so a new kind needs a branch of
        // its own as well as a data row.
        widget = std::make_unique<QWidget>();
    }
    QCOMPARE(is_inline_editor_kind(widget.get()), editor);
}

QTEST_MAIN(TestInlineEditing)
#include "tst_inline_editing.moc"
