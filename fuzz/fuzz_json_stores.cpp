// Any bytes as a JSON store (config.json): reading never crashes; writing what was read and reading
// that again gives the same document in the same written form; the settings store over such a file
// answers every read and keeps what it is given.

#include "config_manager.h"
#include "json_text.h"
#include "settings_values.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

const QTemporaryDir &scratch()
{
    static const QTemporaryDir dir;
    return dir;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const std::optional<ordered_json> document = parse_json_text(bytes);
    if (document) {
        const QByteArray written = json_text(*document);
        const std::optional<ordered_json> again = parse_json_text(written);
        check(again.has_value() && *again == *document);
        check(json_text(*again) == written);
    }

    const QString path = QDir(scratch().path()).filePath(QStringLiteral("config.json"));
    QFile file(path);
    check(file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size());
    file.close();

    ConfigManager config(path);
    const ordered_json loaded = config.load_config();
    for (const char *key : {"font_size", "undo_history_size", "debug_mode_enabled", "crosshair_thickness",
                            "workspace_files", "column_colors"}) {
        const ordered_json value = config.get_setting(QString::fromLatin1(key), 3);
        setting_truth(value);
        setting_as_whole_number(value);
        setting_as_clamped_int(value, 1, 1, 6);
    }
    // Writing syncs the file to disk, which is slow: only documents a store could really hold are written.
    if (document && document->is_object()) {
        check(config.set_setting(QStringLiteral("font_size"), 12));
        check(config.get_setting(QStringLiteral("font_size")) == 12);
    }
    return 0;
}
