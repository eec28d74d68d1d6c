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
    return _load_config_unlocked();
}

ordered_json ConfigManager::get_setting(const QString &key, const ordered_json &default_value)
{
    const std::lock_guard guard(lock_);
    const ordered_json document = _load_config_unlocked();
    const ordered_json &settings = document.at(settings_member);
    const auto found = settings.find(key.toStdString());
    return found != settings.end() ? *found : default_value;
}

bool ConfigManager::set_setting(const QString &key, const ordered_json &value)
{
    // The lock is held from the fresh read to the end of the write, so this instance never writes
    // back a document older than the one it just read.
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
    ordered_json document = read_json_file(config_path_).value_or(ordered_json::object());
    if (!document.is_object())
        document = ordered_json::object();

    ordered_json settings = ordered_json::object();
    if (const auto found = document.find(settings_member); found != document.end() && found->is_object())
        settings = std::move(*found);
    for (const auto &[key, value] : prefilled_settings().items()) {
        if (!settings.contains(key))
            settings[key] = value;
    }

    // Assigning by name keeps "settings" where the file had it; a document without it gets it last.
    document[settings_member] = std::move(settings);
    return document;
}

bool ConfigManager::_save_config_unlocked() const
{
    return write_json_file(config_path_, config_);
}
