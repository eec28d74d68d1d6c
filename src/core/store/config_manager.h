#pragma once

#include "file_stamp.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <mutex>
#include <optional>

using ordered_json = nlohmann::ordered_json;

/**
 * The settings store over config.json. Every read looks at the file: the parsed document is kept only
 * while the file's identity, size and times stay those it was parsed from, so a value written through
 * one instance (or any other writer) is seen by every other instance at its next read, and a read of an
 * unchanged file costs one status call instead of a parse. A missing or malformed file reads as empty
 * settings; reads never create the file. Before a write replaces a file that could not be read as a
 * settings document, the file is kept as "{path}.unreadable" and one line names it; apart from that
 * line nothing here throws, prints or shows.
 */
class ConfigManager {
public:
    /** A store over `config_path`, resolved against the working directory at every access. */
    explicit ConfigManager(QString config_path = QStringLiteral("config.json"));

    /** The settings document as the file holds it now, with the pre-filled keys added. */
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
    // All expect lock_ to be held. It is not recursive: nothing that holds it may call a public member.
    ordered_json _load_config_unlocked() const;
    /** The document as the file holds it now, parsed again only when the file changed. */
    const ordered_json &_current_config_unlocked();
    bool _save_config_unlocked();

    QString config_path_;
    // Serialises this instance's file access only; other instances meet it in the file alone.
    std::mutex lock_;
    ordered_json config_;
    /** The document last read and the stamp the file had just before that read; none until a read. */
    std::optional<FileStamp> read_stamp_;
    ordered_json read_document_;
};
