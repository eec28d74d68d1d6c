// The grid's column colours: stored in the settings by column key, turned into colours by column index
// for the grid's current model, and set and cleared by column.

#include "custom_widgets/clean_table_view.h"

#include "column_colors.h"
#include "settings_values.h"

#include <QStandardItemModel>

#include <exception>

using namespace Qt::StringLiterals;

namespace {

// Keeps column colours in the settings as one JSON object, with an entry per column key holding
// "bg" and "fg", and mirrors it in two hashes keyed by column index. Every change takes one path:
// header text becomes a key, a copy of the object is edited and written back, and the hashes are
// rebuilt. Text colour lookups read only the hashes. Because these hold indexes, they match only
// the columns and header names present at the last rebuild.
const QString overrides_key = u"column_color_overrides"_s;
const QString palette_key = u"custom_column_color_palette"_s;

/** The colours always offered after the custom ones, in this order. */
const QStringList default_column_colors = {u"#FFCDD2"_s, u"#F8BBD0"_s, u"#E1BEE7"_s, u"#D1C4E9"_s,
                                           u"#BBDEFB"_s, u"#B3E5FC"_s, u"#B2EBF2"_s, u"#C8E6C9"_s,
                                           u"#FFF9C4"_s, u"#FFE0B2"_s};

/** The colour a non-empty colour text of an entry member names; no value for anything else. */
std::optional<QColor> entry_color(const ordered_json &entry, const char *member)
{
    // On a JSON value that is not an object, find returns end(), so such an entry simply yields no
    // colour.
    const auto it = entry.find(member);
    if (it == entry.end() || !it->is_string() || it->get<std::string>().empty())
        return std::nullopt;
    // QColor parses "#RRGGBB" as well as named colours such as "red"; text it cannot parse gives
    // an invalid colour, which the next line turns into no value.
    const QColor color(QString::fromStdString(it->get<std::string>()));
    return color.isValid() ? std::optional(color) : std::nullopt;
}

} // namespace

QString CleanTableView::_normalize_col_name(const QString &name)
{
    return normalize_column_key(name);
}

std::optional<QString> CleanTableView::_get_header_text_for_column(int col) const
{
    const QAbstractItemModel *current = model();
    if (!current || col < 0 || col >= current->columnCount(rootIndex()))
        return std::nullopt;
    // A header item's text is read directly, so an item without text gives an empty string rather
    // than no value. Callers here treat both as an unnamed column.
    if (const auto *items = qobject_cast<const QStandardItemModel *>(current)) {
        if (const QStandardItem *item = items->horizontalHeaderItem(col))
            return item->text();
    }
    const QVariant name = current->headerData(col, Qt::Horizontal, Qt::DisplayRole);
    if (!name.isValid())
        return std::nullopt;
    return name.toString();
}

void CleanTableView::rebuild_column_color_map_from_config()
{
    const bool enabled = setting_truth(config_manager.get_setting(u"enable_column_colors"_s, true));
    _high_contrast_column_text =
        setting_truth(config_manager.get_setting(u"high_contrast_column_text_enabled"_s, true));
    // Cleared before the enabled test, so switching column colours off or removing the model
    // leaves no old colours behind.
    _column_color_map.clear();
    _column_text_color_map.clear();

    QAbstractItemModel *current = model();
    if (current && enabled) {
        try {
            const ordered_json overrides = config_manager.get_setting(overrides_key, ordered_json::object());
            const int columns = current->columnCount(rootIndex());
            // The object test sits in the loop condition because find and end are used as on an
            // object below; a stored value of another type ends the loop before its first pass.
            for (int col = 0; overrides.is_object() && col < columns; ++col) {
                const std::optional<QString> name = _get_header_text_for_column(col);
                if (!name || name->isEmpty())
                    continue;
                // Lookup is by normalised name, so headers "Price" and " price " both find the
                // entry "price" and get the same colours.
                const auto entry = overrides.find(_normalize_col_name(*name).toStdString());
                if (entry == overrides.end() || !entry->is_object())
                    continue;
                if (const std::optional<QColor> background = entry_color(*entry, "bg"))
                    _column_color_map.insert(col, *background);
                if (const std::optional<QColor> text = entry_color(*entry, "fg"))
                    _column_text_color_map.insert(col, *text);
            }
        } catch (const std::exception &) {
            // The maps keep the colours entered so far.
        }
    }
    _update_all_viewports();
}

void CleanTableView::set_column_color_for_index(int col, const QString &hex_color)
{
    _set_column_color_member(col, "bg", hex_color);
}

void CleanTableView::set_column_text_color_for_index(int col, const QString &hex_color)
{
    _set_column_color_member(col, "fg", hex_color);
}

void CleanTableView::_set_column_color_member(int col, const char *member, const QString &hex_color)
{
    if (hex_color.isEmpty())
        return;
    _edit_column_color_entry(col, [&](ordered_json &overrides, const std::string &key) {
        // Starts from the existing entry so the other member survives: setting "bg" on
        // {"fg":"#000000"} keeps "fg". The value call needs an object, which
        // _edit_column_color_entry ensures before calling this.
        ordered_json entry = overrides.value(key, ordered_json::object());
        if (!entry.is_object())
            entry = ordered_json::object();
        entry[member] = hex_color.toStdString();
        overrides[key] = std::move(entry);
        return true;
    });
}

void CleanTableView::clear_column_color_for_index(int col)
{
    // The erase count is the change report: 0 for an absent key, so nothing is written.
    _edit_column_color_entry(
        col, [](ordered_json &overrides, const std::string &key) { return overrides.erase(key) > 0; });
}

void CleanTableView::clear_column_text_color_for_index(int col)
{
    _edit_column_color_entry(col, [](ordered_json &overrides, const std::string &key) {
        const auto entry = overrides.find(key);
        // The tests run left to right, so erase is reached only on an existing object. "bg" stays,
        // and an entry that held only "fg" remains as an empty object.
        return entry != overrides.end() && entry->is_object() && entry->erase("fg") > 0;
    });
}

void CleanTableView::_edit_column_color_entry(
    int col, const std::function<bool(ordered_json &overrides, const std::string &key)> &edit)
{
    const std::optional<QString> name = _get_header_text_for_column(col);
    if (!name || name->isEmpty())
        return;
    ordered_json overrides = config_manager.get_setting(overrides_key, ordered_json::object());
    // A stored value of another type is replaced only in this copy; it reaches the settings only
    // if the edit reports a change.
    if (!overrides.is_object())
        overrides = ordered_json::object();
    if (edit(overrides, _normalize_col_name(*name).toStdString()))
        config_manager.set_setting(overrides_key, overrides); // a failed write keeps the file as it was
    // Runs even when nothing was written, so the hashes and the viewports follow the settings as
    // they now stand.
    rebuild_column_color_map_from_config();
}

bool CleanTableView::_add_custom_color_to_palette(const QString &hex_color, int max_size)
{
    const ordered_json stored = config_manager.get_setting(palette_key, ordered_json::array());
    QStringList palette;
    if (stored.is_array()) {
        for (const ordered_json &entry : stored) {
            // Returns before any write, so a palette with an unexpected entry stays exactly as
            // stored. A stored value that is not an array counts as an empty palette instead.
            if (!entry.is_string())
                return false;
            palette.append(QString::fromStdString(entry.get<std::string>()));
        }
    }
    const QString color = hex_color.trimmed();
    // Removing before prepending moves a known colour to the front instead of repeating it: adding
    // "#aa0000" to ["#00BB00", "#AA0000"] gives ["#aa0000", "#00BB00"].
    palette.removeIf(
        [&color](const QString &entry) { return entry.compare(color, Qt::CaseInsensitive) == 0; });
    palette.prepend(color);
    ordered_json written = ordered_json::array();
    // The limit counts the new colour too: with 12 other colours stored and a limit of 12, the
    // last one drops out. A limit of zero or less writes an empty array.
    for (qsizetype i = 0; i < palette.size() && i < qsizetype(std::max(0, max_size)); ++i)
        written.push_back(palette[i].toStdString());
    config_manager.set_setting(palette_key, written); // a failed write keeps the file as it was
    return true;
}

void CleanTableView::apply_custom_column_color(int col, const QColor &color)
{
    if (!color.isValid())
        return;
    // HexRgb leaves out the alpha channel, so a half-transparent pick is stored as its opaque
    // "#rrggbb".
    const QString name = color.name(QColor::HexRgb);
    if (_add_custom_color_to_palette(name))
        set_column_color_for_index(col, name);
}

QStringList CleanTableView::column_color_choices()
{
    QStringList choices;
    QStringList keys;
    // Compares by trimmed, lower-case key but returns the text as stored. A custom "#ffcdd2"
    // therefore keeps its place at the front, and the default "#FFCDD2" is skipped.
    auto offer = [&](const QString &color) {
        const QString key = color.trimmed().toLower();
        if (key.isEmpty() || keys.contains(key))
            return;
        keys.append(key);
        choices.append(color);
    };
    const ordered_json palette = config_manager.get_setting(palette_key, ordered_json::array());
    if (palette.is_array()) {
        for (const ordered_json &entry : palette) {
            // Entries that are not strings are passed over here, whereas adding a colour refuses
            // the whole palette.
            if (entry.is_string())
                offer(QString::fromStdString(entry.get<std::string>()));
        }
    }
    for (const QString &color : default_column_colors)
        offer(color);
    return choices;
}

std::optional<QColor> CleanTableView::_column_text_color(int col) const
{
    // For a column without an entry, value returns a default QColor, which is invalid, so the
    // validity test also serves as the presence test. An explicit text colour wins before the
    // contrast rule is considered.
    if (const QColor text = _column_text_color_map.value(col); text.isValid())
        return text;
    const QColor background = _column_color_map.value(col);
    if (_high_contrast_column_text && background.isValid())
        return QColor(contrast_text_color(background.red(), background.green(), background.blue()));
    return std::nullopt;
}
