#pragma once

#include "json_text.h"
#include "table_data.h"

#include <QList>
#include <QMap>
#include <QMetaType>
#include <QString>

#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <utility>

// Metadata bindings: the JSON files of the `specs` directory in the working directory, each describing
// one of the game's tables, and the bindings that tie such a file to an opened table file. The files are
// the user's data: they are only read, and a malformed one is reported by a printed line and skipped.

using ordered_json = nlohmann::ordered_json;

/**
 * The text shown for a JSON value taken from the user's metadata: a text as itself, anything else
 * (number, truth value, null, list, object) as its compact JSON text.
 */
QString json_value_text(const ordered_json &value);

/** A column's name and description, as listed in a metadata file's "data_fields". */
struct ColumnDescription {
    QString name;
    QString description;
};

/**
 * A binding between a metadata file and, optionally, one table file. Bindings derived from one
 * another share one metadata document; it is never changed in place, only replaced by load_metadata.
 */
class DataFileBinding {
public:
    DataFileBinding() = default;
    /** `base_name` comes from `json_path`; absent metadata is an empty document. */
    explicit DataFileBinding(QString json_path, QString txt_path = {},
                             std::shared_ptr<const ordered_json> metadata = {});

    /**
     * Reads `json_path` and makes the document the metadata (a top level that is not an object counts
     * as empty). On failure prints "Error loading metadata from {path}: {e}" and leaves it empty.
     */
    ordered_json load_metadata();

    /** The bound table file read by the table reader; no value without a table file or when unreadable. */
    std::optional<TableData> load_data() const;

    /** The metadata's "overview", or "No description available" when it has none. */
    QString get_description() const;

    /** The named entries of "data_fields"; a repeated name keeps its first place and its last text. */
    QList<ColumnDescription> get_column_descriptions() const;

    QString json_path;
    QString txt_path;
    /** Never null; an empty object until loaded. */
    std::shared_ptr<const ordered_json> metadata =
        std::make_shared<const ordered_json>(ordered_json::object());
    QString base_name;
};

Q_DECLARE_METATYPE(DataFileBinding)

/** The bindings of every metadata file of one directory, keyed by lower-cased base name. */
class FileBindingManager {
public:
    /** Runs discovery at once over `json_dir`, a relative path meaning the working directory. */
    explicit FileBindingManager(QString json_dir = QStringLiteral("specs"));

    /**
     * A new binding of `txt_path` to the metadata found under `file_type` without regard to case, sharing
     * that metadata; no value when there is none. Prints which of the two happened.
     */
    std::optional<DataFileBinding> create_dynamic_binding(const QString &file_type, const QString &txt_path);

    /** Every binding found, without a table file, keyed by lower-cased base name. */
    const QMap<QString, DataFileBinding> &get_all_bindings() const { return bindings; }

    /** Forgets every binding and runs discovery again. */
    void refresh_bindings();

    QString json_dir;
    QMap<QString, DataFileBinding> bindings;

private:
    void _discover_bindings();
};

/** The process-wide manager over "specs" in the working directory, created (and discovering) on first use. */
FileBindingManager &get_binding_manager();

/**
 * The window's value lists: every "*.json" document of `specs_dir` whose top level is an object, keyed
 * by its name without ".json" (letter case as on disk). Unreadable files are skipped without a line.
 */
QMap<QString, ordered_json> load_unique_column_values(const QString &specs_dir = QStringLiteral("specs"));

/**
 * The value list of each of `columns` (by position) that the document named by the table file's base name
 * gives a list for; entries that are not texts appear as their compact JSON text.
 */
QList<std::pair<qsizetype, QStringList>>
column_value_lists(const QMap<QString, ordered_json> &unique_column_values, const QString &txt_file_path,
                   const QStringList &columns);
