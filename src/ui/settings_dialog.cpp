/*
 * Loads the stored settings into widgets, lets the user edit them, and writes them back together
 * when Save is pressed. The constructor does all the loading; until `save_settings` runs, edits
 * live only in the widgets and in `_palette`. The palette buttons change `_palette` first and then
 * rebuild the visible list from it, so row numbers in the list are also indexes into `_palette`.
 * Saving writes the store before it touches the open grids, and accepts the dialog last.
 */
#include "settings_dialog.h"

#include "column_colors.h"
#include "custom_widgets/clean_table_view.h"
#include "custom_widgets/overlay_table_view.h"
#include "dialog_prompter.h"
#include "editor_window.h"
#include "settings_values.h"

#include <QCheckBox>
#include <QColor>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// The limit is applied when a colour is added, not on loading, so a longer stored palette stays
// whole until the next Add.
constexpr qsizetype palette_capacity = 12;

// A number field's text as a whole number (white space at both ends ignored), `fallback` for any other
// text, clamped to [low, high].
int field_number(const QLineEdit *field, int fallback, int low, int high)
{
    bool ok = false;
    // Fails for "abc", "2.5", an empty field and a number too large for the type, all of which
    // take the fallback.
    const long long number = field->text().trimmed().toLongLong(&ok);
    if (!ok)
        return fallback;
    // Clamped while still wide, then narrowed. With limits 10 and 1000, "5000000000" becomes 1000,
    // whereas narrowing first could give an unrelated number.
    return int(std::clamp<long long>(number, low, high));
}

// A stored value shown as it is: a text as its characters, anything else in its JSON form.
QString stored_text(const ordered_json &value)
{
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    // Serialising throws when a string nested in the value is not valid UTF-8. The field then
    // starts empty instead of the exception leaving the dialog's constructor.
    try {
        return QString::fromStdString(value.dump());
    } catch (const ordered_json::exception &) {
        return QString();
    }
}

} // namespace

// Builds the widgets from top to bottom, each taking its value from the store as it is made. A
// prompter passed in stays the caller's and must outlive the dialog; otherwise the dialog makes
// and owns one.
SettingsDialog::SettingsDialog(QWidget *parent, Prompter *prompter) : QDialog(parent), prompter_(prompter)
{
    if (!prompter_) {
        own_prompter_ = std::make_unique<DialogPrompter>(this);
        prompter_ = own_prompter_.get();
    }
    setWindowTitle(u"Settings"_s);
    setModal(true);

    auto truth = [this](const char *key, bool fallback) {
        return setting_truth(config_manager.get_setting(QString::fromLatin1(key), fallback));
    };
    auto *layout = new QVBoxLayout(this);
    // Adds the box to the layout at once, so the order of these calls is the order on screen. The
    // key given here must be the one `save_settings` writes, or the box would not show what was
    // saved.
    auto check_box = [&](const QString &text, const char *key, bool fallback) {
        auto *box = new QCheckBox(text, this);
        box->setChecked(truth(key, fallback));
        layout->addWidget(box);
        return box;
    };
    // A label and a narrow field in one row, kept to the left.
    auto number_row = [&](const QString &label, int width, const QString &placeholder, const QString &text) {
        auto *row = new QHBoxLayout;
        row->addWidget(new QLabel(label, this));
        auto *field = new QLineEdit(text, this);
        field->setMaximumWidth(width);
        field->setPlaceholderText(placeholder);
        row->addWidget(field);
        row->addStretch();
        layout->addLayout(row);
        return field;
    };

    multi_column_selection_check =
        check_box(u"Enable multi-column selection"_s, "multi_column_selection_enabled", false);
    ignore_empty_cells_check =
        check_box(u"Ignore empty cells on column select"_s, "ignore_empty_cells_on_column_select", false);
    multi_column_select_all_check =
        check_box(u"Enable multi-column select all (Ctrl+R)"_s, "multi_column_select_all_enabled", false);
    show_row_numbers_check =
        check_box(u"Show row numbers on frozen column"_s, "show_row_numbers_on_frozen_column", false);
    debug_mode_check = check_box(u"Enable Debug Mode"_s, "debug_mode_enabled", false);
    crosshair_enabled_check =
        check_box(u"Enable crosshair guides (row/column lines)"_s, "crosshair_enabled", true);
    crosshair_hover_check = check_box(u"Crosshair follows mouse hover"_s, "crosshair_hover_enabled", true);
    // Shown exactly as stored: the field is where a hand-edited value can be seen and corrected.
    crosshair_thickness_edit =
        number_row(u"Crosshair thickness (px):"_s, 80, u"e.g. 1-6"_s,
                   stored_text(config_manager.get_setting(u"crosshair_thickness"_s, 1)));
    show_column_letters_check =
        check_box(u"Show column letters (A, B, C)"_s, "show_column_letters_enabled", true);
    // Unlike the thickness, this value is brought into range before it is shown. The default 40
    // and the limits 10 and 1000 are repeated in `save_settings` and have to stay in step with it.
    const int min_width =
        setting_as_clamped_int(config_manager.get_setting(u"header_min_section_size"_s, 40), 40, 10, 1000);
    header_min_width_edit =
        number_row(u"Header minimum width (px):"_s, 100, u"e.g. 20-1000"_s, QString::number(min_width));

    layout->addWidget(new QLabel(u"Column colors"_s, this));
    column_colors_check =
        check_box(u"Enable column colors (global by column name)"_s, "enable_column_colors", true);
    high_contrast_check =
        check_box(u"High-contrast text on colored columns"_s, "high_contrast_column_text_enabled", true);

    layout->addWidget(new QLabel(u"Custom palette (most recently used):"_s, this));
    const ordered_json stored_palette =
        config_manager.get_setting(u"custom_column_color_palette"_s, ordered_json::array());
    if (stored_palette.is_array()) {
        // Entries that are not strings are dropped, and are gone from the store after the next
        // Save. Strings that name no colour are kept, so the user can see and remove them.
        for (const ordered_json &entry : stored_palette) {
            if (entry.is_string())
                _palette.append(QString::fromStdString(entry.get<std::string>()));
        }
    }
    palette_list = new QListWidget(this);
    palette_list->setSelectionMode(QAbstractItemView::SingleSelection);
    layout->addWidget(palette_list);
    auto *palette_buttons = new QHBoxLayout;
    palette_add_button = new QPushButton(u"Add\u2026"_s, this);
    palette_remove_button = new QPushButton(u"Remove"_s, this);
    palette_reset_button = new QPushButton(u"Reset"_s, this);
    for (QPushButton *button : {palette_add_button, palette_remove_button, palette_reset_button}) {
        // Return in a number field must never open the colour chooser or change the palette.
        button->setAutoDefault(false);
        palette_buttons->addWidget(button);
    }
    palette_buttons->addStretch();
    layout->addLayout(palette_buttons);

    auto *buttons = new QHBoxLayout;
    save_button = new QPushButton(u"Save"_s, this);
    cancel_button = new QPushButton(u"Cancel"_s, this);
    buttons->addWidget(save_button);
    buttons->addWidget(cancel_button);
    layout->addLayout(buttons);

    connect(palette_add_button, &QPushButton::clicked, this, &SettingsDialog::_palette_add_clicked);
    connect(palette_remove_button, &QPushButton::clicked, this, &SettingsDialog::_palette_remove_clicked);
    connect(palette_reset_button, &QPushButton::clicked, this, &SettingsDialog::_palette_reset_clicked);
    connect(save_button, &QPushButton::clicked, this, &SettingsDialog::save_settings);
    connect(cancel_button, &QPushButton::clicked, this, &QDialog::reject);

    // Comes last, since it fills `palette_list` from the `_palette` loaded above.
    _update_palette_list();
}

// Defined here and not in the header, where `Prompter` is only declared: the `unique_ptr` needs
// the complete type to delete what it owns.
SettingsDialog::~SettingsDialog() = default;

// The result is a colour name that `_update_palette_list` turns back into a `QColor`. Text that is
// no colour gets black without a contrast calculation.
QString SettingsDialog::_best_foreground_for_hex(const QString &hex)
{
    const QColor color = QColor::fromString(hex);
    if (!color.isValid())
        return u"#000000"_s;
    return contrast_text_color(color.red(), color.green(), color.blue());
}

// Rebuilds the whole list in `_palette` order, one row for each entry. An unreadable entry still
// gets its row, because skipping it would shift the rows after it and make Remove delete the wrong
// colour. Clearing the list also clears the selection.
void SettingsDialog::_update_palette_list()
{
    palette_list->clear();
    for (const QString &hex : std::as_const(_palette)) {
        auto *item = new QListWidgetItem(hex, palette_list);
        const QColor color = QColor::fromString(hex);
        if (!color.isValid())
            continue; // shown plain
        item->setBackground(color);
        item->setForeground(QColor::fromString(_best_foreground_for_hex(hex)));
    }
}

// Puts the chosen colour at the front, so picking one already in the palette moves it there
// instead of listing it twice.
void SettingsDialog::_palette_add_clicked()
{
    const std::optional<QColor> chosen = prompter_->ask_color(QColor(u"#ffffff"_s), u"Add Custom Color"_s);
    if (!chosen || !chosen->isValid())
        return;
    const QString hex = chosen->name(QColor::HexRgb); // "#" and six lower-case digits
    // Ignores case because stored entries may be written by hand: an existing "#FF0000" gives way
    // to the new "#ff0000".
    _palette.removeIf([&](const QString &entry) { return entry.compare(hex, Qt::CaseInsensitive) == 0; });
    _palette.prepend(hex);
    // Cuts from the end, where the least recently used colours are. A new colour added to 12 makes
    // 13, and the last one goes; a colour moved to the front leaves the count at 12.
    if (_palette.size() > palette_capacity)
        _palette.resize(palette_capacity);
    _update_palette_list();
}

void SettingsDialog::_palette_remove_clicked()
{
    QList<int> rows;
    for (QListWidgetItem *item : palette_list->selectedItems())
        rows.append(palette_list->row(item));
    if (rows.isEmpty())
        return;
    // Highest row first, so that a removal never shifts a row still to be removed. For rows 1 and
    // 3, taking 1 first would move the entry at 3 down to 2. The list allows a single selection,
    // but the loop does not depend on that.
    std::sort(rows.begin(), rows.end(), std::greater<>());
    for (const int row : std::as_const(rows)) {
        if (row >= 0 && row < _palette.size())
            _palette.removeAt(row);
    }
    _update_palette_list();
}

void SettingsDialog::_palette_reset_clicked()
{
    _palette.clear();
    _update_palette_list();
}

// Turns the fields into valid numbers before writing anything. A stored thickness of 9 is shown as
// "9" but saved as 6, and text that is no whole number is saved as 1.
void SettingsDialog::save_settings()
{
    const int thickness = field_number(crosshair_thickness_edit, 1, 1, 6);
    const int min_width = field_number(header_min_width_edit, 40, 10, 1000);
    ordered_json palette = ordered_json::array();
    for (const QString &hex : std::as_const(_palette))
        palette.push_back(hex.toStdString());

    // In this order; a write the store cannot make is passed over, as every writer of settings does.
    config_manager.set_setting(u"multi_column_selection_enabled"_s,
                               multi_column_selection_check->isChecked());
    config_manager.set_setting(u"ignore_empty_cells_on_column_select"_s,
                               ignore_empty_cells_check->isChecked());
    config_manager.set_setting(u"multi_column_select_all_enabled"_s,
                               multi_column_select_all_check->isChecked());
    config_manager.set_setting(u"show_row_numbers_on_frozen_column"_s, show_row_numbers_check->isChecked());
    config_manager.set_setting(u"debug_mode_enabled"_s, debug_mode_check->isChecked());
    config_manager.set_setting(u"crosshair_enabled"_s, crosshair_enabled_check->isChecked());
    config_manager.set_setting(u"crosshair_hover_enabled"_s, crosshair_hover_check->isChecked());
    config_manager.set_setting(u"crosshair_thickness"_s, thickness);
    config_manager.set_setting(u"show_column_letters_enabled"_s, show_column_letters_check->isChecked());
    config_manager.set_setting(u"header_min_section_size"_s, min_width);
    config_manager.set_setting(u"enable_column_colors"_s, column_colors_check->isChecked());
    config_manager.set_setting(u"high_contrast_column_text_enabled"_s, high_contrast_check->isChecked());
    config_manager.set_setting(u"custom_column_color_palette"_s, palette);

    // Under any other parent, or none, the settings are only stored. The writes above come first,
    // so that a grid rebuilding its colours from the store meets the new values.
    if (auto *window = qobject_cast<EditorWindow *>(parentWidget())) {
        // Every grid takes the colour switches now, not only when its tab next becomes current.
        for (const Document *document : window->documents().documents()) {
            // A document may have no view, and then has nothing to refresh.
            if (CleanTableView *view = document->view())
                view->rebuild_column_color_map_from_config();
        }
        if (CleanTableView *view = window->tableView) {
            // The frozen row is a view with a header of its own, so the same minimum is set on
            // both.
            view->horizontalHeader()->setMinimumSectionSize(min_width);
            view->frozen_row_view->horizontalHeader()->setMinimumSectionSize(min_width);
        }
    }
    accept();
}
