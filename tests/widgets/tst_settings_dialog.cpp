// The settings dialog: its controls and what they show from the store, the palette's buttons, and what
// "Save" writes and applies. The dialog is driven through its widgets and run modally only through the
// window's Settings entry.

#include "custom_widgets/overlay_table_view.h"
#include "fault_injector.h"
#include "json_text.h"
#include "settings_dialog.h"
#include "window_fixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

// The dialog's widgets in layout order, rows of several widgets in brackets.
QStringList layout_outline(const QLayout *layout)
{
    QStringList outline;
    // Nested rows recurse, so the thickness row becomes one entry: "[ label: Crosshair thickness
    // (px): | field 80 (e.g. 1-6): 1 | stretch ]". A QLayoutItem answers null for the kinds it is
    // not, which lets the three checks sort out rows, stretches and widgets.
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        if (const QLayout *inner = item->layout()) {
            outline.append(u"[ "_s + layout_outline(inner).join(u" | "_s) + u" ]"_s);
        } else if (item->spacerItem()) {
            outline.append(u"stretch"_s);
        } else if (const QWidget *widget = item->widget()) {
            // The prefix comes from the widget's real type, so swapping a label for a check box
            // with the same text changes the outline. For line edits the maximum width fills %1
            // first, then the two-string arg() fills %2 and %3 in one pass, so a percent sign in
            // the placeholder cannot be taken for a marker.
            if (auto *box = qobject_cast<const QCheckBox *>(widget))
                outline.append(u"check: "_s + box->text());
            else if (auto *button = qobject_cast<const QPushButton *>(widget))
                outline.append(u"button: "_s + button->text());
            else if (auto *label = qobject_cast<const QLabel *>(widget))
                outline.append(u"label: "_s + label->text());
            else if (auto *edit = qobject_cast<const QLineEdit *>(widget))
                outline.append(u"field %1 (%2): %3"_s.arg(edit->maximumWidth())
                                   .arg(edit->placeholderText(), edit->text()));
            else if (qobject_cast<const QListWidget *>(widget))
                outline.append(u"list"_s);
        }
    }
    return outline;
}

// Reads the rows from the list widget and not from the dialog's _palette, so comparing the two
// shows whether the visible list has kept up with the data behind it.
QStringList palette_texts(const SettingsDialog &dialog)
{
    QStringList texts;
    for (int row = 0; row < dialog.palette_list->count(); ++row)
        texts.append(dialog.palette_list->item(row)->text());
    return texts;
}

} // namespace

// QtTest runs the private slots as tests in declaration order, with init() and cleanup() around
// each test and each data row. Nothing a test writes or queues is meant to reach the next one.
class TestSettingsDialog : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void controls_in_order();
    void unchanged_save_writes_thirteen_keys();
    void writes_in_order_each_key_once();
    // QtTest pairs a slot with its "_data" partner by name. Renaming one without the other leaves
    // the test without its rows, and QFETCH then fails.
    void shown_from_the_store_data();
    void shown_from_the_store();
    void thickness_saved_data();
    void thickness_saved();
    void header_width_saved_data();
    void header_width_saved();
    void best_foreground_data();
    void best_foreground();
    void palette_items_coloured();
    void palette_add_moves_to_front();
    void palette_keeps_twelve();
    void palette_add_cancelled();
    void palette_remove();
    void palette_reset_then_cancel_or_save();
    void escape_discards();
    void save_applies_to_the_grids();
    void show_settings_from_the_window();

private:
    void write_config(const QByteArray &settings_object);
    ordered_json stored_settings() const;

    // Rebuilt by init() and dropped by cleanup(). The dialogs are locals of the test functions, so
    // they are gone before the fixture and its windows are destroyed.
    std::unique_ptr<WindowFixture> fixture_;
    // Dialogs receive its address, so it is a member that outlives them. Tests queue answers in it
    // beforehand and read back what was asked.
    ScriptedPrompter prompter_;
};

void TestSettingsDialog::init()
{
    fail_on_qt_warnings();
    fixture_ = std::make_unique<WindowFixture>();
    fixture_->enter();
    // A fresh prompter drops colours left in the queue and the record of earlier prompts.
    // palette_add_cancelled relies on the empty queue, and unchanged_save_writes_thirteen_keys on
    // the empty record.
    prompter_ = ScriptedPrompter();
}

void TestSettingsDialog::cleanup()
{
    fixture_.reset();
}

// Takes just the inner object, without the "settings" key that stored_settings() looks under. Call
// it before constructing the dialog or the window, since the dialog fills its controls while it is
// being constructed.
void TestSettingsDialog::write_config(const QByteArray &settings_object)
{
    fixture_->write_settings(settings_object);
}

ordered_json TestSettingsDialog::stored_settings() const
{
    const std::optional<ordered_json> document = read_json_file(fixture_->dir->file(u"config.json"_s));
    // Gives a null value when the file cannot be read or has no "settings" key. Indexing that null
    // by key yields another null, so a caller's comparison fails with a readable difference
    // instead of an exception.
    return document ? document->value("settings", ordered_json()) : ordered_json();
}

void TestSettingsDialog::controls_in_order()
{
    // Just the palette is stored, so the other values checked below are defaults, such as
    // thickness 1 and header width 40.
    write_config(R"({"custom_column_color_palette": ["#FFCDD2"]})");
    SettingsDialog dialog(nullptr, &prompter_);
    QCOMPARE(dialog.windowTitle(), u"Settings"_s);
    QVERIFY(dialog.isModal());
    QCOMPARE(layout_outline(dialog.layout()),
             (QStringList{
                 u"check: Enable multi-column selection"_s,
                 u"check: Ignore empty cells on column select"_s,
                 u"check: Enable multi-column select all (Ctrl+R)"_s,
                 u"check: Show row numbers on frozen column"_s,
                 u"check: Enable Debug Mode"_s,
                 u"check: Enable crosshair guides (row/column lines)"_s,
                 u"check: Crosshair follows mouse hover"_s,
                 u"[ label: Crosshair thickness (px): | field 80 (e.g. 1-6): 1 | stretch ]"_s,
                 u"check: Show column letters (A, B, C)"_s,
                 u"[ label: Header minimum width (px): | field 100 (e.g. 20-1000): 40 | stretch ]"_s,
                 u"label: Column colors"_s,
                 u"check: Enable column colors (global by column name)"_s,
                 u"check: High-contrast text on colored columns"_s,
                 u"label: Custom palette (most recently used):"_s,
                 u"list"_s,
                 u"[ button: Add\u2026 | button: Remove | button: Reset | stretch ]"_s,
                 u"[ button: Save | button: Cancel ]"_s,
             }));
    // Same order as the check boxes in the outline above. With none of their keys in the settings
    // written here, the first five start unticked and the last five ticked.
    const QList<bool> ticks{dialog.multi_column_selection_check->isChecked(),
                            dialog.ignore_empty_cells_check->isChecked(),
                            dialog.multi_column_select_all_check->isChecked(),
                            dialog.show_row_numbers_check->isChecked(),
                            dialog.debug_mode_check->isChecked(),
                            dialog.crosshair_enabled_check->isChecked(),
                            dialog.crosshair_hover_check->isChecked(),
                            dialog.show_column_letters_check->isChecked(),
                            dialog.column_colors_check->isChecked(),
                            dialog.high_contrast_check->isChecked()};
    QCOMPARE(ticks, (QList<bool>{false, false, false, false, false, true, true, true, true, true}));
    QCOMPARE(palette_texts(dialog), QStringList{u"#FFCDD2"_s});
    QCOMPARE(dialog.palette_list->selectionMode(), QAbstractItemView::SingleSelection);
}

void TestSettingsDialog::unchanged_save_writes_thirteen_keys()
{
    // No settings file at all: the store never held show_column_letters_enabled, whose box shows ticked.
    SettingsDialog dialog(nullptr, &prompter_);
    // click() runs the connected slots before it returns, so the result and the file can be
    // checked at once without an event loop.
    dialog.save_button->click();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    // The whole file is compared byte for byte, so indentation and key order count too. It holds
    // fifteen keys: the thirteen the dialog writes, plus undo_stack_max_size and
    // column_color_overrides, for which it has no control. The order in the file is not the order
    // of writing: debug_mode_enabled stands third here but is written fifth in the next test.
    QCOMPARE(read_bytes(fixture_->dir->file(u"config.json"_s)), QByteArray(R"({
    "settings": {
        "multi_column_selection_enabled": false,
        "ignore_empty_cells_on_column_select": false,
        "debug_mode_enabled": false,
        "show_row_numbers_on_frozen_column": false,
        "undo_stack_max_size": 10,
        "crosshair_enabled": true,
        "crosshair_thickness": 1,
        "crosshair_hover_enabled": true,
        "enable_column_colors": true,
        "column_color_overrides": {},
        "custom_column_color_palette": [],
        "multi_column_select_all_enabled": false,
        "show_column_letters_enabled": true,
        "header_min_section_size": 40,
        "high_contrast_column_text_enabled": true
    }
})"));
    QVERIFY(prompter_.shown.isEmpty());
}

void TestSettingsDialog::writes_in_order_each_key_once()
{
    // Each value the dialog can write starts out different from what the test sets below: false
    // becomes true, 2 becomes 3, 50 becomes 60 and one colour becomes none. A value that stayed
    // the same would leave its write invisible in the comparison. The two keys the dialog has no
    // control for are present as well, so they cannot turn up as newly added.
    write_config(R"({"multi_column_selection_enabled": false, "ignore_empty_cells_on_column_select": false,
        "multi_column_select_all_enabled": false, "show_row_numbers_on_frozen_column": false,
        "debug_mode_enabled": false, "crosshair_enabled": false, "crosshair_hover_enabled": false,
        "crosshair_thickness": 2, "show_column_letters_enabled": false, "header_min_section_size": 50,
        "enable_column_colors": false, "high_contrast_column_text_enabled": false,
        "custom_column_color_palette": ["#111111"], "undo_stack_max_size": 10, "column_color_overrides": {}})");
    SettingsDialog dialog(nullptr, &prompter_);
    for (QCheckBox *box : dialog.findChildren<QCheckBox *>())
        box->setChecked(true);
    dialog.crosshair_thickness_edit->setText(u"3"_s);
    dialog.header_min_width_edit->setText(u"60"_s);
    dialog.palette_reset_button->click();

    // The file as it stands before each write replaces it shows which key every write changed.
    const QString path = fixture_->dir->file(u"config.json"_s);
    // Declared outside the block because the rule holds a reference to it and the states are still
    // needed after the injector is gone.
    QList<ordered_json> before_each_write;
    {
        FaultInjector faults;
        // The rule serves as an observer here. It looks for the rename involving config.json, at
        // which point the previous contents can still be read from the path.
        faults.rule = [&](FileOps::Op op, const QByteArray &name) {
            if (op == FileOps::Op::Rename && name.endsWith("config.json"))
                before_each_write.append(read_json_file(path).value_or(nullptr)["settings"]);
            // No fault is asked for, so the save runs its normal course.
            return false;
        };
        dialog.save_button->click();
    }
    QList<ordered_json> states = before_each_write;
    // The snapshots show the file before the writes, so the result of the last one has to be
    // added. Thirteen writes give thirteen snapshots plus this one, fourteen states and thus
    // thirteen differences.
    states.append(stored_settings());
    QStringList changed;
    // Starts at 1 because each state is compared with the one before it. A write that changes two
    // keys gives "a,b", one that changes nothing gives an empty entry, and a surplus write makes
    // the list longer, so all three break the comparison below.
    for (qsizetype i = 1; i < states.size(); ++i) {
        QStringList keys;
        for (const auto &[key, value] : states[i].items()) {
            if (!states[i - 1].contains(key) || states[i - 1][key] != value)
                keys.append(QString::fromStdString(key));
        }
        changed.append(keys.join(u','));
    }
    QCOMPARE(changed,
             (QStringList{u"multi_column_selection_enabled"_s, u"ignore_empty_cells_on_column_select"_s,
                          u"multi_column_select_all_enabled"_s, u"show_row_numbers_on_frozen_column"_s,
                          u"debug_mode_enabled"_s, u"crosshair_enabled"_s, u"crosshair_hover_enabled"_s,
                          u"crosshair_thickness"_s, u"show_column_letters_enabled"_s,
                          u"header_min_section_size"_s, u"enable_column_colors"_s,
                          u"high_contrast_column_text_enabled"_s, u"custom_column_color_palette"_s}));
    // The dumped text also pins the type: the field's text has to be stored as the number 3, as a
    // string would be dumped with quotes.
    QCOMPARE(dumped(states.last()["crosshair_thickness"]), QByteArray("3"));
    QCOMPARE(dumped(states.last()["header_min_section_size"]), QByteArray("60"));
    QCOMPARE(dumped(states.last()["custom_column_color_palette"]), QByteArray("[]"));
}

void TestSettingsDialog::shown_from_the_store_data()
{
    // Thickness is shown as stored, even 9 or "abc", and is brought into range on saving, as
    // thickness_saved checks. Width is already limited when shown: 5 becomes 10 and "2000" becomes
    // 1000. Palette entries keep their order and letter case.
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<QString>("thickness");
    QTest::addColumn<QString>("width");
    QTest::addColumn<QStringList>("palette");

    QTest::newRow("stored 9 shown as 9, stored 5 shown as 10")
        << QByteArray(R"({"crosshair_thickness": 9, "header_min_section_size": 5})") << u"9"_s << u"10"_s
        << QStringList{};
    QTest::newRow("texts shown as they are")
        << QByteArray(R"({"crosshair_thickness": "abc", "header_min_section_size": "2000"})") << u"abc"_s
        << u"1000"_s << QStringList{};
    QTest::newRow("width zero, empty or no number gives 40")
        << QByteArray(R"({"header_min_section_size": 0})") << u"1"_s << u"40"_s << QStringList{};
    QTest::newRow("empty width text")
        << QByteArray(R"({"header_min_section_size": ""})") << u"1"_s << u"40"_s << QStringList{};
    QTest::newRow("palette not a list")
        << QByteArray(R"({"custom_column_color_palette": "#FFFFFF"})") << u"1"_s << u"40"_s << QStringList{};
    QTest::newRow("palette in order")
        << QByteArray(R"({"custom_column_color_palette": ["#000080", "#ffcdd2"]})") << u"1"_s << u"40"_s
        << QStringList{u"#000080"_s, u"#ffcdd2"_s};
}

void TestSettingsDialog::shown_from_the_store()
{
    QFETCH(QByteArray, settings);
    QFETCH(QString, thickness);
    QFETCH(QString, width);
    QFETCH(QStringList, palette);
    write_config(settings);
    SettingsDialog dialog(nullptr, &prompter_);
    QCOMPARE(dialog.crosshair_thickness_edit->text(), thickness);
    QCOMPARE(dialog.header_min_width_edit->text(), width);
    QCOMPARE(palette_texts(dialog), palette);
    // The list widget and _palette are checked separately, because removing and saving work from
    // data that must match what the user sees.
    QCOMPARE(dialog._palette, palette);
}

void TestSettingsDialog::thickness_saved_data()
{
    // Whole numbers are limited to 1 to 6, so 9 gives 6 and both 0 and -4 give 1. Text that is not
    // a whole number gives 1 as well: "2.5" is not cut down to 2. Spaces around a number are
    // ignored.
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("stored");
    QTest::newRow("9") << u"9"_s << 6;
    QTest::newRow("0") << u"0"_s << 1;
    QTest::newRow("abc") << u"abc"_s << 1;
    QTest::newRow("2.5") << u"2.5"_s << 1;
    QTest::newRow("spaces around 3") << u" 3 "_s << 3;
    QTest::newRow("empty") << QString() << 1;
    QTest::newRow("negative") << u"-4"_s << 1;
}

void TestSettingsDialog::thickness_saved()
{
    QFETCH(QString, text);
    QFETCH(int, stored);
    SettingsDialog dialog(nullptr, &prompter_);
    dialog.crosshair_thickness_edit->setText(text);
    // Calls the save step directly, so these rows cover the conversion of the text without going
    // through the button.
    dialog.save_settings();
    QCOMPARE(dumped(stored_settings()["crosshair_thickness"]), QByteArray::number(stored));
}

void TestSettingsDialog::header_width_saved_data()
{
    // Two different rules meet here. A number outside 10 to 1000 moves to the nearest limit, so 5
    // gives 10, while empty or non-numeric text falls back to the default 40 and not to the lower
    // limit.
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("stored");
    QTest::newRow("5") << u"5"_s << 10;
    QTest::newRow("5000") << u"5000"_s << 1000;
    QTest::newRow("empty") << QString() << 40;
    QTest::newRow("text") << u"wide"_s << 40;
    QTest::newRow("within") << u" 120 "_s << 120;
}

void TestSettingsDialog::header_width_saved()
{
    QFETCH(QString, text);
    QFETCH(int, stored);
    SettingsDialog dialog(nullptr, &prompter_);
    dialog.header_min_width_edit->setText(text);
    dialog.save_settings();
    QCOMPARE(dumped(stored_settings()["header_min_section_size"]), QByteArray::number(stored));
}

void TestSettingsDialog::best_foreground_data()
{
    // The greys pin the limit: a grey's brightness equals its channel value, so 0xBB is 187 and
    // gets black text, while 0xBA is 186 and still gets white. For #FFCDD2 the usual weights give
    // 0.299 * 255 + 0.587 * 205 + 0.114 * 210, about 220.5. Text that is no colour gets black.
    QTest::addColumn<QString>("hex");
    QTest::addColumn<QString>("foreground");
    QTest::newRow("#FFCDD2 (about 220.5)") << u"#FFCDD2"_s << u"#000000"_s;
    QTest::newRow("#BBBBBB (187)") << u"#BBBBBB"_s << u"#000000"_s;
    QTest::newRow("#BABABA (exactly 186)") << u"#BABABA"_s << u"#ffffff"_s;
    QTest::newRow("#000080") << u"#000080"_s << u"#ffffff"_s;
    QTest::newRow("not a colour") << u"not-a-colour"_s << u"#000000"_s;
    QTest::newRow("named colour") << u"white"_s << u"#000000"_s;
}

void TestSettingsDialog::best_foreground()
{
    QFETCH(QString, hex);
    QFETCH(QString, foreground);
    QCOMPARE(SettingsDialog::_best_foreground_for_hex(hex), foreground);
}

void TestSettingsDialog::palette_items_coloured()
{
    // One light colour, one dark colour and one entry that is no colour, to cover both text
    // colours and the uncoloured case.
    write_config(R"({"custom_column_color_palette": ["#FFCDD2", "#000080", "nonsense"]})");
    SettingsDialog dialog(nullptr, &prompter_);
    QCOMPARE(palette_texts(dialog), (QStringList{u"#FFCDD2"_s, u"#000080"_s, u"nonsense"_s}));
    QListWidgetItem *light = dialog.palette_list->item(0);
    QCOMPARE(light->background().color(), QColor(u"#FFCDD2"_s));
    QCOMPARE(light->foreground().color(), QColor(u"#000000"_s));
    QListWidgetItem *dark = dialog.palette_list->item(1);
    QCOMPARE(dark->background().color(), QColor(u"#000080"_s));
    QCOMPARE(dark->foreground().color(), QColor(u"#ffffff"_s));
    QListWidgetItem *plain = dialog.palette_list->item(2);
    // An entry that cannot be read as a colour stays in the list with its text but gets no
    // background. NoBrush tells this apart from an item painted black.
    QCOMPARE(plain->background().style(), Qt::NoBrush);
}

void TestSettingsDialog::palette_add_moves_to_front()
{
    write_config(R"({"custom_column_color_palette": ["#111111", "#00FF00", "#222222"]})");
    SettingsDialog dialog(nullptr, &prompter_);
    // Queue the answer before the click, because the colour is asked for while click() is still
    // running.
    prompter_.colors.enqueue(QColor(u"#00ff00"_s));
    dialog.palette_add_button->click();
    QCOMPARE(prompter_.summaries(), QStringList{u"ask_color: Add Custom Color | "_s});
    QCOMPARE(prompter_.shown.first().initial.toString(), u"#ffffff"_s);
    // The stored "#00FF00" and the picked "#00ff00" count as the same colour, so the old entry
    // goes and the list stays at three. The new entry is in lower case, as QColor::name() writes
    // it.
    QCOMPARE(dialog._palette, (QStringList{u"#00ff00"_s, u"#111111"_s, u"#222222"_s}));
    QCOMPARE(palette_texts(dialog), dialog._palette);
    // Nothing is stored before "Save".
    QCOMPARE(dumped(stored_settings()["custom_column_color_palette"]),
             QByteArray(R"(["#111111","#00FF00","#222222"])"));
    dialog.save_button->click();
    QCOMPARE(dumped(stored_settings()["custom_column_color_palette"]),
             QByteArray(R"(["#00ff00","#111111","#222222"])"));
}

void TestSettingsDialog::palette_keeps_twelve()
{
    // Twelve different greys, #010101 to #0c0c0c, fill the palette to its limit, so one more
    // colour must push one out.
    ordered_json palette = ordered_json::array();
    for (int i = 1; i <= 12; ++i)
        palette.push_back(QColor(i, i, i).name().toStdString());
    write_config(QByteArray(R"({"custom_column_color_palette": )") +
                 QByteArray::fromStdString(palette.dump()) + "}");
    SettingsDialog dialog(nullptr, &prompter_);
    prompter_.colors.enqueue(QColor(u"#ABCDEF"_s));
    dialog.palette_add_button->click();
    QCOMPARE(dialog._palette.size(), 12);
    QCOMPARE(dialog._palette.first(), u"#abcdef"_s);
    QCOMPARE(dialog._palette.last(), QColor(11, 11, 11).name()); // the oldest, 12, dropped
    QCOMPARE(dialog.palette_list->count(), 12);
}

void TestSettingsDialog::palette_add_cancelled()
{
    write_config(R"({"custom_column_color_palette": ["#111111"]})");
    SettingsDialog dialog(nullptr, &prompter_);
    dialog.palette_add_button->click(); // no answer queued: cancelled
    // Cancelling must leave the palette alone and not add an entry for an invalid colour.
    QCOMPARE(dialog._palette, QStringList{u"#111111"_s});
}

void TestSettingsDialog::palette_remove()
{
    write_config(R"({"custom_column_color_palette": ["#111111", "#222222", "#333333"]})");
    SettingsDialog dialog(nullptr, &prompter_);
    dialog.palette_remove_button->click(); // nothing selected
    QCOMPARE(dialog._palette, (QStringList{u"#111111"_s, u"#222222"_s, u"#333333"_s}));
    // In single selection mode, setting the current row also selects it, which is what Remove
    // needs. Row 1 is the middle entry, so removing the first or last by mistake would show.
    dialog.palette_list->setCurrentRow(1);
    dialog.palette_remove_button->click();
    QCOMPARE(dialog._palette, (QStringList{u"#111111"_s, u"#333333"_s}));
    QCOMPARE(palette_texts(dialog), dialog._palette);
}

void TestSettingsDialog::palette_reset_then_cancel_or_save()
{
    write_config(R"({"custom_column_color_palette": ["#111111", "#222222"]})");
    const QByteArray before = read_bytes(fixture_->dir->file(u"config.json"_s));
    {
        // The inner block ends the first dialog before another one is built from the same store.
        SettingsDialog dialog(nullptr, &prompter_);
        dialog.palette_reset_button->click();
        QCOMPARE(dialog.palette_list->count(), 0);
        dialog.cancel_button->click();
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
    }
    // Reset works on the dialog's own copy, so after Cancel the file must be unchanged to the
    // byte.
    QCOMPARE(read_bytes(fixture_->dir->file(u"config.json"_s)), before);
    SettingsDialog dialog(nullptr, &prompter_);
    // A new dialog showing both colours again proves that the settings held in memory were left
    // alone too, not just the file.
    QCOMPARE(dialog._palette, (QStringList{u"#111111"_s, u"#222222"_s}));
    dialog.palette_reset_button->click();
    dialog.save_button->click();
    // An emptied palette is stored as an empty list, and the key stays in the file.
    QCOMPARE(dumped(stored_settings()["custom_column_color_palette"]), QByteArray("[]"));
}

void TestSettingsDialog::escape_discards()
{
    write_config(R"({"crosshair_thickness": 2})");
    const QByteArray before = read_bytes(fixture_->dir->file(u"config.json"_s));
    SettingsDialog dialog(nullptr, &prompter_);
    // show() returns at once, whereas exec() would block here before the test could type or press
    // anything.
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    dialog.crosshair_thickness_edit->setText(u"5"_s);
    dialog.debug_mode_check->setChecked(true);
    // QDialog turns Escape into reject(), which hides the dialog and sets the Rejected result. The
    // two edits above give it something to discard.
    QTest::keyClick(&dialog, Qt::Key_Escape);
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QVERIFY(!dialog.isVisible());
    QCOMPARE(read_bytes(fixture_->dir->file(u"config.json"_s)), before);
}

void TestSettingsDialog::save_applies_to_the_grids()
{
    // The override for column "x" exists while colours are switched off, so both grids start with
    // empty colour maps and any colour seen later must come from the save.
    write_config(R"({"enable_column_colors": false, "column_color_overrides": {"x": {"bg": "#FFCDD2"}}})");
    EditorWindow &window = fixture_->make_window();
    CleanTableView *first = fixture_->open_table(u"a.txt"_s, "x\ty\n1\t2\n");
    CleanTableView *second = fixture_->open_table(u"b.txt"_s, "x\ty\n3\t4\n");
    QVERIFY(first && second);
    QVERIFY(first->_column_color_map.isEmpty());
    QVERIFY(second->_column_color_map.isEmpty());

    // The window is passed as parent here, unlike in the tests with nullptr, because this save has
    // open grids to update.
    SettingsDialog dialog(&window, &prompter_);
    QVERIFY(!dialog.column_colors_check->isChecked());
    dialog.column_colors_check->setChecked(true);
    dialog.header_min_width_edit->setText(u"120"_s);
    dialog.save_button->click();

    // Both grids take the colours at once, the current one also the header width.
    QCOMPARE(first->_column_color_map.value(0), QColor(u"#FFCDD2"_s));
    // "x" is the first column in both tables, hence key 0. The second table was opened last and is
    // the current one, which is why the width is checked on it.
    QCOMPARE(second->_column_color_map.value(0), QColor(u"#FFCDD2"_s));
    QCOMPARE(second->horizontalHeader()->minimumSectionSize(), 120);
    // The frozen row view has a header of its own, so it needs the same minimum for its columns to
    // match the main grid.
    QCOMPARE(second->frozen_row_view->horizontalHeader()->minimumSectionSize(), 120);
}

void TestSettingsDialog::show_settings_from_the_window()
{
    EditorWindow &window = fixture_->make_window();
    CleanTableView *view = fixture_->open_table(u"a.txt"_s, "x\ty\n1\t2\n");
    QVERIFY(view);
    QCOMPARE(view->_crosshair_width, 1);

    // Pressing the dialog's own buttons while the window runs it.
    auto press = [](const QString &thickness, bool save) {
        // show_settings() does not return until the dialog closes, so the press is queued first
        // and runs inside the dialog's own event loop. The values are captured by copy because
        // press() has returned by then.
        QTimer::singleShot(0, [thickness, save] {
            auto *dialog = qobject_cast<SettingsDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            dialog->crosshair_thickness_edit->setText(thickness);
            (save ? dialog->save_button : dialog->cancel_button)->click();
        });
    };
    press(u"4"_s, false);
    window.show_settings();
    QCOMPARE(view->_crosshair_width, 1);
    // Either state is fine after Cancel: no file yet, or a file that still holds the default 1.
    // What must not appear is the 4 typed into the field.
    QVERIFY(!QFileInfo::exists(fixture_->dir->file(u"config.json"_s)) ||
            dumped(stored_settings()["crosshair_thickness"]) == "1");

    // The same text as in the cancelled run, so the button pressed is the one difference between
    // the two.
    press(u"4"_s, true);
    window.show_settings();
    // The open grid takes the new width without being reopened.
    QCOMPARE(view->_crosshair_width, 4);
    QCOMPARE(dumped(stored_settings()["crosshair_thickness"]), QByteArray("4"));
    QVERIFY(window.show_letters_action->isChecked());
}

// Supplies main() with a QApplication, which the widgets need. The moc include follows because the
// Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestSettingsDialog)
#include "tst_settings_dialog.moc"
