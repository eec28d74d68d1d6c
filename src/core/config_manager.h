#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <mutex>

using ordered_json = nlohmann::ordered_json;

/**
 * The settings store over config.json. Holds no cache: every read parses the file afresh, so a value
 * written through one instance is seen by every other instance at its next read. A missing or malformed
 * file reads as empty settings; reads never create the file. Nothing here throws, prints or shows.
 */
class ConfigManager {
public:
    /** A store over `config_path`, resolved against the working directory at every access. */
    explicit ConfigManager(QString config_path = QStringLiteral("config.json"));

    /** The settings document read afresh from the file, with the pre-filled keys added. */
    ordered_json load_config();

    /**
     * The value stored under `key` in "settings", or `default_value` when the key is absent.
     * A key stored as JSON null yields null (no value), not the default.
     */
    ordered_json get_setting(const QString &key, const ordered_json &default_value = nullptr);

    /**
     * Stores `value` under `key` in the document read afresh, keeps the result as the instance's copy
     * and writes it whole; false when the file cannot be written, which then keeps its old content.
     */
    bool set_setting(const QString &key, const ordered_json &value);

    /** Writes the instance's copy of the document; false when the file cannot be written. */
    bool save_config();

    /** The file's path as given to the constructor. */
    const QString &config_path() const { return config_path_; }
    /** The instance's copy of the document, as taken at construction or at the last write. */
    const ordered_json &config() const { return config_; }

private:
    // Both expect lock_ to be held. It is not recursive: nothing that holds it may call a public member.
    ordered_json _load_config_unlocked() const;
    bool _save_config_unlocked() const;

    QString config_path_;
    // Serialises this instance's file access only; other instances meet it in the file alone.
    std::mutex lock_;
    ordered_json config_;
};
