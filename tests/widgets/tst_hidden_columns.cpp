// Hidden columns: View > Hide Column hides them from view only; they are saved, named by
// conditions and target columns, kept in step in the first-row pane, and the frozen first column stays.

#include "custom_widgets/overlay_table_view.h"
#include "go_to_popup.h"
#include "window_fixture.h"

#include <QLineEdit>

using namespace Qt::StringLiterals;

namespace {

const QByteArray kTable = "id\tname\tlvl\ttype\tdmg\n"
                          "1\ta\t5\tfire\t10\n"
                          "2\tb\t12\tice\t20\n"
                          "3\tc\t15\tfire\t30\n";

} // namespace

class TestHiddenColumns : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void hidden_columns_saved_and_named_data();
    void hidden_columns_saved_and_named();
    void hide_current_column_data();
    void hide_current_column();
    void panes_follow_and_show_all_restores();
    void go_to_a_hidden_column_shows_it();

private:
    /** Hides `column` through View > Hide Column, with a cell of it current. */
    void hide(int column);
    std::unique_ptr<WindowFixture> fixture_;
    CleanTableView *view_ = nullptr;
};

void TestHiddenColumns::init()
{
    fail_on_qt_warnings();
    fixture_ = std::make_unique<WindowFixture>();
    fixture_->enter();
    fixture_->make_window();
    view_ = fixture_->open_table(u"t.txt"_s, kTable);
    QVERIFY(view_);
}

void TestHiddenColumns::cleanup()
{
    fixture_.reset();
}

void TestHiddenColumns::hide(int column)
{
    fixture_->set_current(0, column);
    fixture_->window->hide_current_column();
}

void TestHiddenColumns::hidden_columns_saved_and_named_data()
{
    QTest::addColumn<QList<int>>("hidden");
    QTest::addColumn<QString>("condition");
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("targets"); // as typed in the target columns prompt
    QTest::addColumn<QByteArray>("saved");

    QTest::newRow("condition on a hidden column")
        << QList<int>{2} << u"lvl > 10"_s << u"increment"_s << u"dmg"_s
        << QByteArray("id\tname\tlvl\ttype\tdmg\r\n1\ta\t5\tfire\t10\r\n2\tb\t12\tice\t21\r\n"
                      "3\tc\t15\tfire\t31\r\n");
    QTest::newRow("hidden target column")
        << QList<int>{2, 4} << u"type == 'fire'"_s << u"decrement"_s << u"dmg, lvl"_s
        << QByteArray("id\tname\tlvl\ttype\tdmg\r\n1\ta\t4\tfire\t9\r\n2\tb\t12\tice\t20\r\n"
                      "3\tc\t14\tfire\t29\r\n");
    QTest::newRow("every column but the first hidden")
        << QList<int>{1, 2, 3, 4} << u"id == 2"_s << u"increment"_s << u"lvl"_s
        << QByteArray("id\tname\tlvl\ttype\tdmg\r\n1\ta\t5\tfire\t10\r\n2\tb\t13\tice\t20\r\n"
                      "3\tc\t15\tfire\t30\r\n");
}

void TestHiddenColumns::hidden_columns_saved_and_named()
{
    QFETCH(QList<int>, hidden);
    QFETCH(QString, condition);
    QFETCH(QString, operation);
    QFETCH(QString, targets);
    QFETCH(QByteArray, saved);

    for (int column : hidden)
        hide(column);
    for (int column = 0; column < 5; ++column)
        QCOMPARE(view_->isColumnHidden(column), hidden.contains(column));

    // Nothing selected, so the prompt asks for the target columns by name.
    view_->selectionModel()->clear();
    for (const QString &answer : {condition, operation, targets})
        fixture_->prompter->texts.enqueue(answer);
    view_->_prompt_conditional_math();
    fixture_->window->save_file();

    QCOMPARE(fixture_->prompter->summaries(),
             (QStringList{u"ask_text: Conditional Math | Condition (e.g., primeevil == 1):"_s,
                          u"ask_item: Operation | Choose operation:"_s,
                          u"ask_text: Target Columns | Column names (comma separated):"_s}));
    QCOMPARE(read_bytes(fixture_->dir->file(u"t.txt"_s)), saved);
    for (int column = 0; column < 5; ++column)
        QCOMPARE(view_->isColumnHidden(column), hidden.contains(column));
}

void TestHiddenColumns::hide_current_column_data()
{
    QTest::addColumn<bool>("frozen");
    QTest::addColumn<QList<int>>("hide"); // the columns hidden in turn, each made current first
    QTest::addColumn<QList<int>>("hidden");
    QTest::addColumn<int>("current_column"); // in row 0, after the last one

    QTest::newRow("a column; the next one becomes current") << false << QList<int>{2} << QList<int>{2} << 3;
    QTest::newRow("the last column; the one left of it") << false << QList<int>{4} << QList<int>{4} << 3;
    QTest::newRow("over hidden columns to the next shown")
        << false << QList<int>{3, 2} << QList<int>{2, 3} << 4;
    QTest::newRow("the first column while not frozen") << false << QList<int>{0} << QList<int>{0} << 1;
    QTest::newRow("the frozen first column stays") << true << QList<int>{0} << QList<int>{} << 0;
}

void TestHiddenColumns::hide_current_column()
{
    QFETCH(bool, frozen);
    QFETCH(QList<int>, hide);
    QFETCH(QList<int>, hidden);
    QFETCH(int, current_column);

    fixture_->window->toggle_freeze_first_column(frozen);
    for (int column : hide)
        this->hide(column);
    for (int column = 0; column < 5; ++column)
        QCOMPARE(view_->isColumnHidden(column), hidden.contains(column));
    QCOMPARE(view_->currentIndex(), fixture_->cell(0, current_column));
    QCOMPARE(view_->selectionModel()->selectedIndexes(), QModelIndexList{fixture_->cell(0, current_column)});
}

void TestHiddenColumns::panes_follow_and_show_all_restores()
{
    hide(0);
    hide(3);
    QVERIFY(view_->frozen_row_view->isColumnHidden(3));
    QCOMPARE(view_->hidden_column_count(), 2);

    // Freezing the first column shows it again: the pane draws it over the grid's own.
    fixture_->window->toggle_freeze_first_column(true);
    QVERIFY(!view_->isColumnHidden(0));
    QVERIFY(!view_->frozen_row_view->isColumnHidden(0));
    QVERIFY(view_->isColumnHidden(3));

    fixture_->window->show_all_columns();
    QCOMPARE(view_->hidden_column_count(), 0);
    QVERIFY(!view_->frozen_row_view->isColumnHidden(3));
    QCOMPARE(fixture_->prompter->summaries(), QStringList());
}

void TestHiddenColumns::go_to_a_hidden_column_shows_it()
{
    hide(4);
    fixture_->set_current(1, 1);
    fixture_->window->show_go_to_column();
    QVERIFY(fixture_->window->go_to_popup);
    QTest::keyClicks(fixture_->window->go_to_popup->line_edit(), u"dmg"_s);
    QTest::keyClick(fixture_->window->go_to_popup->line_edit(), Qt::Key_Return);
    QVERIFY(!view_->isColumnHidden(4));
    QVERIFY(!view_->frozen_row_view->isColumnHidden(4));
    QCOMPARE(view_->currentIndex(), fixture_->cell(1, 4));
}

QTEST_MAIN(TestHiddenColumns)
#include "tst_hidden_columns.moc"
