#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <mutex>

using ordered_json = nlohmann::ordered_json;

/**
 * The settings store over config.json. Holds no cache: every read parses the file afresh, so a value
 * written through one instance is seen by every other instance at its next read.
 */
class ConfigManager {
public:
    explicit ConfigManager(QString config_path = QStringLiteral("config.json"));

    /** The settings document read afresh from the file, with the pre-filled keys added. */
    ordered_json load_config();

    /**
     * The value stored under `key` in "settings", or `default_value` when the key is absent.
     * A key stored as JSON null yields null (no value), not the default.
     */
    ordered_json get_setting(const QString &key, const ordered_json &default_value = nullptr);

    /** Stores `value` under `key` and writes the whole document; false when the file cannot be written. */
    bool set_setting(const QString &key, const ordered_json &value);

    /** Writes the instance's copy of the document; false when the file cannot be written. */
    bool save_config();

    const QString &config_path() const { return config_path_; }
    /** The instance's copy of the document, as taken at construction or at the last write. */
    const ordered_json &config() const { return config_; }

private:
    ordered_json _load_config_unlocked() const;
    bool _save_config_unlocked() const;

    QString config_path_;
    std::mutex lock_;
    ordered_json config_;
};
