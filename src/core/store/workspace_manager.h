#pragma once

#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <chrono>
#include <mutex>
#include <optional>

using ordered_json = nlohmann::ordered_json;

/**
 * The named workspaces, kept in one JSON file ("workspaces.json" in the working directory): an object
 * with "version" and "workspaces", the latter mapping each name to its snapshot. Every operation reads
 * the file afresh; a missing or malformed file holds no workspace. Writes go to "{path}.tmp" and are
 * renamed onto the file, so it always holds either the old or the new document. Whole numbers keep every
 * digit. Nothing here throws or shows; a file that is replaced after it could not be read is first kept
 * as "{path}.unreadable", with one printed line naming the copy.
 */
class WorkspaceManager {
public:
    /** A store over `path`, resolved against the working directory at every access. Reads nothing. */
    explicit WorkspaceManager(QString path = QStringLiteral("workspaces.json"));

    /** The workspace names, sorted by character code (upper case before lower case). */
    QStringList list_names();

    /** The snapshot stored under `name`, or no value. */
    std::optional<ordered_json> get(const QString &name);

    /**
     * Stores `snapshot` under `name`, replacing one of that name in its place (a new name goes last).
     * The reason when the file could not be written; it then keeps its previous content.
     */
    std::optional<QString> save(const QString &name, const ordered_json &snapshot);

    /** What deleting a workspace did. */
    struct Deletion {
        /** A workspace of the name existed and the file no longer holds it. */
        bool deleted = false;
        /** Why the file could not be written; the workspace is then still there. */
        std::optional<QString> failure;
    };
    /** Removes the workspace `name`; the file is written only when it held it. */
    Deletion delete_workspace(const QString &name);

    const QString &path() const { return path_; }

private:
    // Both expect _lock to be held; it is not recursive.
    /** The document the file holds; `usable` tells whether the file was missing or read as it is. */
    ordered_json _load_unlocked(bool *usable = nullptr) const;
    std::optional<QString> _save_unlocked(const ordered_json &document, bool usable);

    QString path_;
    // Serialises this instance's read-modify-write cycles only.
    std::mutex _lock;
};

/**
 * The UTC time `at` as a snapshot records it: date, "T", time to the second, "." and six digits of
 * microseconds unless they are zero, then "Z" ("2026-05-01T12:30:05.000120Z").
 */
QString workspace_timestamp(std::chrono::system_clock::time_point at);
