#pragma once

// The tables and folders opened last, kept in the settings store for File > Open Recent and the start
// page: "recent_files" and "recent_folders", lists of absolute paths, the most recent first.

#include "config_manager.h"

#include <QString>
#include <QStringList>

/** How many tables, and how many folders, are remembered. */
inline constexpr int recent_places_kept = 10;

/** The remembered tables (or folders), most recent first; texts only, each once. */
QStringList recent_places(ConfigManager &config, bool folders);

/** Puts `path` first among the remembered tables (or folders), dropping the oldest beyond the ones kept. */
void remember_recent_place(ConfigManager &config, const QString &path, bool folder);

/** Forgets `path` among the remembered tables (or folders). */
void forget_recent_place(ConfigManager &config, const QString &path, bool folder);

/** Forgets every remembered table and folder. */
void forget_recent_places(ConfigManager &config);
