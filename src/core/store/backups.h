#pragma once

// Timestamped copies left beside a table file before it is overwritten, "{name}_{YYYYMMDD_HHMMSS}.bak",
// of which the five newest (by modification time) are kept.

#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

/** Gives the current local time; tests pass their own to move time without waiting. */
using BackupClock = std::function<QDateTime()>;

/** How many backups of one file name stay in a directory. */
inline constexpr int backups_kept = 5;

/**
 * The name part of a file name that its backups start with: the name without its last extension
 * ("Levels.txt" gives "Levels", "a.b.txt" gives "a.b"). Leading dots do not start an extension.
 */
QString backup_base_name(const QString &file_name);

/** Whether `file_name` is a backup of `base_name`: base_name, "_", 8 digits, "_", 6 digits, ".bak". */
bool is_backup_of(const QString &file_name, const QString &base_name);

/**
 * Copies the file at `file_path` (content, modification and access times, permission bits) to a backup
 * beside it named by `clock` (the local time when empty), replacing a backup of the same name, prints
 * "Backup created: {name}" and rotates the backups. Does nothing when no file exists there; a failure is
 * printed as "Failed to create backup: {reason}" and nothing is rotated. Gives the backup's path when
 * one was made. Never throws.
 */
std::optional<QString> create_backup(const QString &file_path, const BackupClock &clock = {},
                                     QString *failure = nullptr) noexcept;

/**
 * The path of a backup beside `file_path` that already holds exactly the file's present content and
 * modification time (a save that failed after backing the file up leaves one), or no value. A save
 * that finds one needs no new backup: another would only push an older version out of the five kept.
 */
std::optional<QString> backup_holding_current_content(const QString &file_path) noexcept;

/**
 * Deletes all but the five newest backups of `base_name` in `dir_path`, newest by modification time and,
 * between equal times, the later name in character-code order first, printing "Removed old backup: {name}"
 * after each. The first failure prints "Failed to cleanup old backups: {reason}" and ends it. Never throws.
 */
void cleanup_old_backups(const QString &dir_path, const QString &base_name) noexcept;

/** A backup of a file, as listed for the user. */
struct BackupFile {
    QString path;
    QString name;
    /** The time the file held this content, which its backup carries over. */
    QDateTime modified;
    qint64 size = 0;
};

/**
 * The backups beside `file_path`, newest first in the order rotation keeps them; empty when there are
 * none or the directory cannot be listed (`failure`, when given, then says why). Never throws.
 */
std::vector<BackupFile> list_backups(const QString &file_path, QString *failure = nullptr) noexcept;
