// The bound file dialog over metadata files in a scratch working directory: its layout, the entries and
// the workspace files they stand for, the metadata display, and which buttons end the dialog how.

#include "bound_file_dialog.h"
#include "file_bindings.h"
#include "test_support.h"

#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QSplitter>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Builds a BoundFileDialog from JSON files written into a scratch "specs" directory and checks
// what it shows and returns. A test first writes its files with write_spec, then calls
// make_dialog, which makes the process-wide binding manager read them again before the dialog is
// constructed; a file written later would not be seen. Workspace files are passed in as plain
// paths, to be matched to bindings by name. Expected metadata is compared twice, as the exact HTML
// and as the text box renders it.
const QByteArray levels_json = R"({"overview": "Area levels of the game.",
  "data_fields": [{"name": "Name", "description": "Level name."}, {"name": "Act", "description": "Act number."}]})";

// A metadata document describing `count` columns "c1".."c{count}".
QByteArray described_columns(int count)
{
    // The replace fills both "%1" places of an entry, so column 3 becomes name "c3" with
    // description "d3". A comma goes before every entry but the first, which keeps the JSON valid;
    // a count of 0 gives an empty list.
    QByteArray fields;
    for (int i = 1; i <= count; ++i)
        fields += (i > 1 ? "," : "") +
                  QByteArray(R"({"name": "c%1", "description": "d%1"})").replace("%1", QByteArray::number(i));
    return R"({"data_fields": [)" + fields + "]}";
}

// The display's text for a binding "t" without a table file, up to its description paragraph.
QString t_heading()
{
    return u"<h3>t</h3><p><strong>Data File:</strong> </p><p><strong>Metadata File:</strong> t.json</p>"_s;
}

// Both ends are included: from 1 to 2 gives the bullets for c1 and c2. It matches the names and
// descriptions that described_columns writes.
QString column_items(int from, int to)
{
    QString items;
    for (int i = from; i <= to; ++i)
        items += u"<li><strong>c%1:</strong> d%1</li>"_s.arg(i);
    return items;
}

QStringList entry_texts(const QListWidget &list)
{
    QStringList texts;
    for (int row = 0; row < list.count(); ++row)
        texts.append(list.item(row)->text());
    return texts;
}

// What a rich-text box shows after being given `html`, to compare a display with the text it was given.
QString rendered(const QString &html)
{
    // QTextEdit rewrites the HTML it is given, so toHtml() does not return the original text.
    // Sending the expected HTML through a second box puts both sides through the same rewriting.
    QTextEdit reference;
    reference.setHtml(html);
    return reference.toHtml();
}

// The widgets of a splitter pane's layout, top to bottom.
QList<QWidget *> pane_widgets(const QWidget *pane)
{
    QList<QWidget *> widgets;
    // A pane without a layout gives an empty list. A spacer or nested layout comes back as a null
    // pointer, so an unexpected one makes the comparison fail and is not skipped.
    for (int i = 0; pane->layout() && i < pane->layout()->count(); ++i)
        widgets.append(pane->layout()->itemAt(i)->widget());
    return widgets;
}

QLabel *label(const QWidget *pane)
{
    return pane->findChild<QLabel *>();
}

// The text must match exactly, and no match gives null, so layout() checks the result before it
// compares positions.
QPushButton *button(const QDialog &dialog, const QString &text)
{
    for (QPushButton *candidate : dialog.findChildren<QPushButton *>()) {
        if (candidate->text() == text)
            return candidate;
    }
    return nullptr;
}

} // namespace

class TestBoundFileDialog : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void layout();
    void entries_data();
    void entries();
    void selecting_shows_the_binding();
    void display_data();
    void display();
    void no_current_entry_disables_open();
    void buttons_data();
    void buttons();
    void double_click_only_selects();
    void no_bindings_data();
    void no_bindings();

private:
    void write_spec(const QString &name, const QByteArray &json) const;
    BoundFileDialog &make_dialog(const QStringList &workspace_files = {});

    // Declared so that the dialog, the last member, is destroyed first even without cleanup().
    std::unique_ptr<ScratchDir> dir_;
    std::unique_ptr<CapturedLines> lines_;
    QString previous_dir_;
    std::unique_ptr<BoundFileDialog> dialog_;
};

void TestBoundFileDialog::init()
{
    fail_on_qt_warnings();
    dir_ = std::make_unique<ScratchDir>();
    lines_ = std::make_unique<CapturedLines>();
    // Has to be read before the directory changes, since cleanup() returns to it.
    previous_dir_ = QDir::currentPath();
    // Before the first get_binding_manager(): the process-wide manager reads "specs" relative to here.
    QDir::setCurrent(dir_->path());
    QVERIFY(QDir(dir_->path()).mkdir(u"specs"_s));
}

void TestBoundFileDialog::cleanup()
{
    // The order matters: the dialog goes while its files still exist, and the process leaves the
    // scratch directory before that is removed, as some systems refuse to delete a current
    // directory.
    dialog_.reset();
    QDir::setCurrent(previous_dir_);
    lines_.reset();
    dir_.reset();
}

void TestBoundFileDialog::write_spec(const QString &name, const QByteArray &json) const
{
    dir_->write(u"specs/"_s + name, json);
}

BoundFileDialog &TestBoundFileDialog::make_dialog(const QStringList &workspace_files)
{
    // The manager lives for the process; it must see this test's files.
    get_binding_manager().refresh_bindings();
    // Drops what the refresh logged, so that later checks for an empty log concern the dialog
    // alone.
    lines_->clear();
    dialog_ = std::make_unique<BoundFileDialog>(workspace_files);
    return *dialog_;
}

void TestBoundFileDialog::layout()
{
    write_spec(u"levels.json"_s, levels_json);
    BoundFileDialog &dialog = make_dialog();

    QCOMPARE(dialog.windowTitle(), u"Select Morvane Data File"_s);
    // Read before show(), so this is the geometry the constructor asked for and not what a window
    // manager made of it.
    QCOMPARE(dialog.geometry(), QRect(200, 200, 800, 600));
    auto *splitter = dialog.findChild<QSplitter *>();
    QVERIFY(splitter);
    QCOMPARE(splitter->orientation(), Qt::Horizontal);
    QCOMPARE(pane_widgets(splitter->widget(0)),
             (QList<QWidget *>{label(splitter->widget(0)), dialog.file_list}));
    QCOMPARE(label(splitter->widget(0))->text(), u"Available Data Files:"_s);
    QCOMPARE(pane_widgets(splitter->widget(1)),
             (QList<QWidget *>{label(splitter->widget(1)), dialog.metadata_display}));
    QCOMPARE(label(splitter->widget(1))->text(), u"File Information:"_s);

    // Below the splitter: a stretch, then "Open File", then "Cancel".
    auto *rows = qobject_cast<QVBoxLayout *>(dialog.layout());
    QVERIFY(rows);
    QCOMPARE(rows->count(), 2);
    QCOMPARE(rows->itemAt(0)->widget(), splitter);
    QLayout *button_row = rows->itemAt(1)->layout();
    QVERIFY(button_row);
    QCOMPARE(button_row->count(), 3);
    // spacerItem() is null for anything but a spacer, so this proves that a stretch comes first
    // and pushes both buttons to the right.
    QVERIFY(button_row->itemAt(0)->spacerItem());
    QCOMPARE(button_row->itemAt(1)->widget(), dialog.open_button);
    QCOMPARE(dialog.open_button->text(), u"Open File"_s);
    QVERIFY(button(dialog, u"Cancel"_s));
    QCOMPARE(button_row->itemAt(2)->widget(), button(dialog, u"Cancel"_s));
    QVERIFY(!dialog.open_button->isEnabled());
    QVERIFY(dialog.metadata_display->isReadOnly());
    QVERIFY(dialog.metadata_display->toPlainText().isEmpty());
    QCOMPARE(dialog.file_list->count(), 1);
    // One entry exists, yet none is current at the start; that is why the open button is disabled
    // and the display empty.
    QVERIFY(!dialog.file_list->currentItem());
    QVERIFY(!dialog.selected_binding);

    // Sizes 300 and 500, scaled by the splitter to the width it gets once shown.
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    const QList<int> sizes = splitter->sizes();
    QCOMPARE(sizes.size(), 2);
    QCOMPARE(sizes[0] + sizes[1] + splitter->handleWidth(), splitter->width());
    // The ratio 300:500 means that 5 times the first size equals 3 times the second. Moving one
    // pixel between the panes, to 301 and 499, gives 1505 - 1497 = 8, so the tolerance allows for
    // exactly one pixel of rounding.
    QVERIFY2(qAbs(5 * sizes[0] - 3 * sizes[1]) <= 8, qPrintable(u"%1, %2"_s.arg(sizes[0]).arg(sizes[1])));
    QVERIFY2(lines_->lines().isEmpty(), qPrintable(lines_->lines().join(u'\n')));
}

void TestBoundFileDialog::entries_data()
{
    QTest::addColumn<QStringList>("spec_files");
    QTest::addColumn<QStringList>("workspace_files");
    QTest::addColumn<QStringList>("texts");

    const QStringList two = {u"levels.json"_s, u"Armor.json"_s};
    // The files are written in the opposite order, so the result cannot simply follow the order of
    // writing.
    QTest::newRow("sorted by lower-cased key")
        << two << QStringList{} << QStringList{u"Armor ()"_s, u"levels ()"_s};
    // In lower case "item_types" and "items" first differ at "_" and "s", and "_" has the smaller
    // code. Without lower-casing, "Items" would come first because of its capital; a comparison by
    // language rules might ignore the underscore.
    QTest::newRow("character-code order")
        << QStringList{u"levels.json"_s, u"Items.json"_s, u"item_types.json"_s, u"Armor.json"_s}
        << QStringList{} << QStringList{u"Armor ()"_s, u"item_types ()"_s, u"Items ()"_s, u"levels ()"_s};
    // The entry keeps the spelling of each side, "levels" from the spec and "Levels.txt" from the
    // workspace. Misc.txt has no spec and so gets no entry.
    QTest::newRow("workspace file, case ignored")
        << two << QStringList{u"/data/Misc.txt"_s, u"/data/Levels.txt"_s}
        << QStringList{u"Armor ()"_s, u"levels (Levels.txt)"_s};
    QTest::newRow("first workspace file wins") << two << QStringList{u"/a/LEVELS.tsv"_s, u"/b/levels.txt"_s}
                                               << QStringList{u"Armor ()"_s, u"levels (LEVELS.tsv)"_s};
    // "levels.txt.bak" loses only ".bak" and leaves "levels.txt", which matches no binding.
    // "armor" has no extension to lose and matches as it is.
    QTest::newRow("only the last extension goes") << two << QStringList{u"/a/levels.txt.bak"_s, u"/a/armor"_s}
                                                  << QStringList{u"Armor (armor)"_s, u"levels ()"_s};
}

void TestBoundFileDialog::entries()
{
    QFETCH(QStringList, spec_files);
    QFETCH(QStringList, workspace_files);
    QFETCH(QStringList, texts);
    for (const QString &name : spec_files)
        write_spec(name, "{}");

    BoundFileDialog &dialog = make_dialog(workspace_files);

    QCOMPARE(entry_texts(*dialog.file_list), texts);
    // The workspace path belongs to the dialog's own bindings. Were it written into the manager's,
    // which live as long as the process, it would carry over into the next dialog.
    for (const DataFileBinding &binding : get_binding_manager().get_all_bindings())
        QVERIFY2(binding.txt_path.isEmpty(), qPrintable(binding.base_name));
}

void TestBoundFileDialog::selecting_shows_the_binding()
{
    write_spec(u"Levels.json"_s, levels_json);
    write_spec(u"armor.json"_s, "{}");
    // Only the path is passed on and no such file is written, so the match rests on the name.
    const QString table = dir_->file(u"tables/Levels.txt"_s);
    BoundFileDialog &dialog = make_dialog({table});

    // Row 1 is "Levels", as "armor" sorts before it.
    dialog.file_list->setCurrentRow(1);

    QVERIFY(dialog.open_button->isEnabled());
    QVERIFY(dialog.selected_binding);
    QCOMPARE(dialog.selected_binding->base_name, u"Levels"_s);
    QCOMPARE(dialog.selected_binding->txt_path, table);
    QCOMPARE(dialog.selected_binding->json_path, u"specs/Levels.json"_s);
    const QString html =
        u"<h3>Levels</h3>"
        "<p><strong>Data File:</strong> Levels.txt</p>"
        "<p><strong>Metadata File:</strong> Levels.json</p>"
        "<p><strong>Description:</strong><br>Area levels of the game.</p>"
        "<p><strong>Columns (2):</strong></p>"
        "<ul><li><strong>Name:</strong> Level name.</li><li><strong>Act:</strong> Act number.</li></ul>"_s;
    QCOMPARE(BoundFileDialog::metadata_html(*dialog.selected_binding), html);
    QCOMPARE(dialog.metadata_display->toHtml(), rendered(html));

    dialog.file_list->setCurrentRow(0);
    QCOMPARE(dialog.selected_binding->base_name, u"armor"_s);
    QCOMPARE(dialog.metadata_display->toHtml(),
             rendered(BoundFileDialog::metadata_html(*dialog.selected_binding)));
    // Choosing another entry must replace the display, not add to it.
    QVERIFY(!dialog.metadata_display->toPlainText().contains(u"Levels"_s));
}

void TestBoundFileDialog::display_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("html");

    // Twelve columns exceed the ten that are listed, so the heading still says 12 and the last
    // bullet counts 12 - 10 = 2 more.
    const QString columns_12 = u"<p><strong>Columns (12):</strong></p><ul>"_s + column_items(1, 10) +
                               u"<li><em>... and 2 more columns</em></li></ul>"_s;
    QTest::newRow("12 columns: first 10 and a count") << described_columns(12) << t_heading() + columns_12;
    // Exactly at the limit: all ten are listed and no "0 more" bullet appears.
    QTest::newRow("10 columns: no extra bullet")
        << described_columns(10)
        << t_heading() + u"<p><strong>Columns (10):</strong></p><ul>"_s + column_items(1, 10) + u"</ul>"_s;
    QTest::newRow("no columns: no heading") << QByteArray(R"({"overview": "x", "data_fields": []})")
                                            << t_heading() + u"<p><strong>Description:</strong><br>x</p>"_s;
    // This sentence stands for a missing overview, so it is left out just like an empty one.
    QTest::newRow("overview is the placeholder")
        << QByteArray(R"({"overview": "No description available"})") << t_heading();
    QTest::newRow("empty overview") << QByteArray(R"({"overview": ""})") << t_heading();
    // A value that is not a string is shown as compact JSON, without spaces, and not dropped.
    QTest::newRow("overview not a text")
        << QByteArray(R"({"overview": [1, "a", {"b": null}]})")
        << t_heading() + u"<p><strong>Description:</strong><br>[1,\"a\",{\"b\":null}]</p>"_s;
    // Tags and entities from the metadata reach the HTML unescaped, and the number 7 becomes plain
    // text.
    QTest::newRow("markup passes through")
        << QByteArray(
               R"({"overview": "<i>x</i> &amp; y", "data_fields": [{"name": "<b>N</b>", "description": 7}]})")
        << t_heading() +
               u"<p><strong>Description:</strong><br><i>x</i> &amp; y</p>"
               "<p><strong>Columns (1):</strong></p><ul><li><strong><b>N</b>:</strong> 7</li></ul>"_s;
    // JSON that breaks off still gives an entry that can be opened; just the two file lines are
    // shown.
    QTest::newRow("metadata cannot be loaded") << QByteArray("{\"overview\": ") << t_heading();
    QTest::newRow("top level not an object") << QByteArray(R"(["overview", "x"])") << t_heading();
}

void TestBoundFileDialog::display()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, html);
    write_spec(u"t.json"_s, json);
    BoundFileDialog &dialog = make_dialog();
    QCOMPARE(entry_texts(*dialog.file_list), QStringList{u"t ()"_s});

    dialog.file_list->setCurrentRow(0);

    QVERIFY(dialog.open_button->isEnabled());
    QCOMPARE(BoundFileDialog::metadata_html(*dialog.selected_binding), html);
    QCOMPARE(dialog.metadata_display->toHtml(), rendered(html));
}

void TestBoundFileDialog::no_current_entry_disables_open()
{
    write_spec(u"levels.json"_s, levels_json);
    BoundFileDialog &dialog = make_dialog();
    dialog.file_list->setCurrentRow(0);
    QVERIFY(dialog.open_button->isEnabled());

    dialog.file_list->setCurrentItem(nullptr);

    // Losing the current entry has to undo everything that selecting it set, or Open File would
    // act on an entry no longer chosen.
    QVERIFY(!dialog.selected_binding);
    QVERIFY(!dialog.open_button->isEnabled());
    QVERIFY(dialog.metadata_display->toPlainText().isEmpty());
}

void TestBoundFileDialog::buttons_data()
{
    QTest::addColumn<QString>("button_text");
    QTest::addColumn<int>("result");
    QTest::newRow("Open File accepts") << u"Open File"_s << int(QDialog::Accepted);
    QTest::newRow("Cancel rejects") << u"Cancel"_s << int(QDialog::Rejected);
}

void TestBoundFileDialog::buttons()
{
    QFETCH(QString, button_text);
    QFETCH(int, result);
    write_spec(u"levels.json"_s, levels_json);
    write_spec(u"armor.json"_s, "{}");
    const QString table = dir_->file(u"Levels.txt"_s);
    BoundFileDialog &dialog = make_dialog({table});
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // The spy must exist before the click, since it records only signals sent after it was made.
    QSignalSpy finished(&dialog, &QDialog::finished);
    dialog.file_list->setCurrentRow(1);

    QTest::mouseClick(button(dialog, button_text), Qt::LeftButton);

    QCOMPARE(finished.count(), 1);
    QCOMPARE(dialog.result(), result);
    QVERIFY(!dialog.isVisible());
    // The selection outlives Cancel too, so a caller has to look at the dialog's result and not at
    // selected_binding to learn whether to open the file.
    QVERIFY(dialog.selected_binding);
    QCOMPARE(dialog.selected_binding->txt_path, table);
    QVERIFY2(lines_->lines().isEmpty(), qPrintable(lines_->lines().join(u'\n')));
}

void TestBoundFileDialog::double_click_only_selects()
{
    write_spec(u"levels.json"_s, levels_json);
    write_spec(u"armor.json"_s, "{}");
    BoundFileDialog &dialog = make_dialog();
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QSignalSpy finished(&dialog, &QDialog::finished);
    // Taken once the dialog is on screen, when the list has its final layout and the rectangle
    // matches where row 1 is drawn.
    const QRect rect = dialog.file_list->visualItemRect(dialog.file_list->item(1));

    QSignalSpy double_clicked(dialog.file_list, &QListWidget::itemDoubleClicked);

    // A double-click as the window system delivers it: press, release, double-click, release.
    QWidget *viewport = dialog.file_list->viewport();
    QTest::mouseClick(viewport, Qt::LeftButton, {}, rect.center());
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, rect.center());
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, rect.center());

    // Proves that the double-click reached the list; without it, a click that missed would also
    // leave the dialog open.
    QCOMPARE(double_clicked.count(), 1);

    QVERIFY(dialog.selected_binding);
    QCOMPARE(dialog.selected_binding->base_name, u"levels"_s);
    QVERIFY(dialog.open_button->isEnabled());
    QCOMPARE(finished.count(), 0);
    QVERIFY(dialog.isVisible());
}

void TestBoundFileDialog::no_bindings_data()
{
    QTest::addColumn<bool>("remove_specs");
    QTest::addColumn<QString>("other_file");
    QTest::newRow("no specs directory") << true << QString();
    QTest::newRow("empty specs directory") << false << QString();
    // The ending is compared with its case, so "levels.JSON" gives no binding although its content
    // is valid.
    QTest::newRow("only names not ending in .json") << false << u"levels.JSON"_s;
}

void TestBoundFileDialog::no_bindings()
{
    QFETCH(bool, remove_specs);
    QFETCH(QString, other_file);
    // rmdir removes only an empty directory, so this has to happen before any spec is written.
    if (remove_specs)
        QVERIFY(QDir(dir_->path()).rmdir(u"specs"_s));
    if (!other_file.isEmpty())
        write_spec(other_file, levels_json);

    // A workspace file on its own makes no entry: entries come from specs, and this path merely
    // has a name that could match one.
    BoundFileDialog &dialog = make_dialog({dir_->file(u"levels.txt"_s)});

    QCOMPARE(dialog.file_list->count(), 0);
    QVERIFY(!dialog.open_button->isEnabled());
    QVERIFY(!dialog.selected_binding);
}

QTEST_MAIN(TestBoundFileDialog)
#include "tst_bound_file_dialog.moc"
