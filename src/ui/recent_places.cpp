/*
 * Reads and rewrites both lists as JSON arrays through ConfigManager on each call, holding no copy
 * in between. Remembering or forgetting one path starts from the filtered list of recent_places,
 * so whatever is written back has already lost unusable entries and duplicates.
 */
#include "recent_places.h"

using namespace Qt::StringLiterals;

namespace {

QString key_of(bool folders)
{
    return folders ? u"recent_folders"_s : u"recent_files"_s;
}

void store(ConfigManager &config, const QStringList &paths, bool folders)
{
    // Starts as an array so that an empty list is stored as [] and not as null.
    ordered_json list = ordered_json::array();
    for (const QString &path : paths)
        list.push_back(path.toStdString());
    config.set_setting(key_of(folders), list);
}

} // namespace

QStringList recent_places(ConfigManager &config, bool folders)
{
    QStringList paths;
    const ordered_json list = config.get_setting(key_of(folders), ordered_json::array());
    if (!list.is_array())
        return paths;
    for (const ordered_json &entry : list) {
        if (!entry.is_string())
            continue;
        const QString path = QString::fromStdString(entry.get<std::string>());
        // Of equal paths the first, most recent one keeps its place.
        if (!path.isEmpty() && !paths.contains(path))
            paths.append(path);
        if (paths.size() == recent_places_kept)
            break;
    }
    return paths;
}

void remember_recent_place(ConfigManager &config, const QString &path, bool folder)
{
    QStringList paths = recent_places(config, folder);
    if (!paths.isEmpty() && paths.first() == path)
        return; // nothing to write
    // With A, B, C stored, remembering C gives C, A, B; a new path added to ten pushes out the
    // last.
    paths.removeAll(path);
    paths.prepend(path);
    while (paths.size() > recent_places_kept)
        paths.removeLast();
    store(config, paths, folder);
}

void forget_recent_place(ConfigManager &config, const QString &path, bool folder)
{
    QStringList paths = recent_places(config, folder);
    if (paths.removeAll(path) > 0)
        store(config, paths, folder);
}

void forget_recent_places(ConfigManager &config)
{
    store(config, {}, false);
    store(config, {}, true);
}
