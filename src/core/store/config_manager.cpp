#include "config_manager.h"

#include "json_text.h"

namespace {

// Every read adds these when the file lacks them, in this order, so read sites never see a hole for
// them and the first write puts all of them into the file.
const ordered_json &prefilled_settings()
{
    static const ordered_json prefilled = {
        {"multi_column_selection_enabled", false},
        {"ignore_empty_cells_on_column_select", false},
        {"debug_mode_enabled", false},
        {"show_row_numbers_on_frozen_column", false},
        {"undo_stack_max_size", 10},
        {"crosshair_enabled", true},
        {"crosshair_thickness", 1},
        {"crosshair_hover_enabled", true},
        {"enable_column_colors", true},
        {"column_color_overrides", ordered_json::object()},
        {"custom_column_color_palette", ordered_json::array()},
    };
    return prefilled;
}

const std::string settings_member = "settings";

} // namespace

ConfigManager::ConfigManager(QString config_path) : config_path_(std::move(config_path))
{
    config_ = load_config();
}

ordered_json ConfigManager::load_config()
{
    const std::lock_guard guard(lock_);
    return _current_config_unlocked();
}

ordered_json ConfigManager::get_setting(const QString &key, const ordered_json &default_value)
{
    const std::lock_guard guard(lock_);
    const ordered_json &settings = _current_config_unlocked().at(settings_member);
    const auto found = settings.find(key.toStdString());
    return found != settings.end() ? *found : default_value;
}

bool ConfigManager::set_setting(const QString &key, const ordered_json &value)
{
    // The lock is held from the fresh read to the end of the write, so this instance never writes
    // back a document older than the one it just read. A write always parses the file: it must not
    // rest on a kept document, however exact the stamp.
    const std::lock_guard guard(lock_);
    ordered_json document = _load_config_unlocked();
    document[settings_member][key.toStdString()] = value;
    config_ = std::move(document);
    return _save_config_unlocked();
}

bool ConfigManager::save_config()
{
    const std::lock_guard guard(lock_);
    return _save_config_unlocked();
}

ordered_json ConfigManager::_load_config_unlocked() const
{
    // Members outside "settings" are not the store's own: they keep every digit of their whole
    // numbers. Values under "settings" are read as every read site expects them.
    ordered_json document =
        read_json_document(config_path_, WholeNumbers::KeepDigits).document.value_or(ordered_json::object());
    if (!document.is_object())
        document = ordered_json::object();

    ordered_json settings = ordered_json::object();
    if (const auto found = document.find(settings_member); found != document.end() && found->is_object())
        settings = std::move(*found);
    kept_whole_numbers_as_reals(settings);
    for (const auto &[key, value] : prefilled_settings().items()) {
        if (!settings.contains(key))
            settings[key] = value;
    }

    // Assigning by name keeps "settings" where the file had it; a document without it gets it last.
    document[settings_member] = std::move(settings);
    return document;
}

const ordered_json &ConfigManager::_current_config_unlocked()
{
    // The stamp is taken before the read: a write that lands during the read leaves another stamp
    // behind, so the next read parses the file again instead of keeping a mixed view. A stamp that
    // cannot be taken forbids reusing any read.
    const std::optional<FileStamp> stamp = read_file_stamp(config_path_);
    if (!stamp || !read_stamp_ || *stamp != *read_stamp_) {
        read_document_ = _load_config_unlocked();
        read_stamp_ = stamp;
    }
    return read_document_;
}

bool ConfigManager::_save_config_unlocked()
{
    read_stamp_.reset();
    // A file that reads as empty settings would be lost with everything a hand edit put into it.
    const JsonFileRead current = read_json_document(config_path_, WholeNumbers::KeepDigits);
    if (keep_unreadable_file(config_path_, current.document && current.document->is_object()))
        return false;
    return write_json_file(config_path_, config_);
}
