// The description lookup behind the column help box.

#include "column_descriptions.h"

#include "console.h"
#include "file_bindings.h"
#include "file_type_detection.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>

using namespace Qt::StringLiterals;

namespace {

struct DescriptionFiles {
    QString dir; // empty: `specs` beside the program
    // One document per key asked for, failures included as empty documents, kept for the run so that
    // each file is read and each warning printed at most once.
    QHash<QString, ordered_json> cache;
};

DescriptionFiles &description_files()
{
    static DescriptionFiles files;
    return files;
}

const ordered_json &description_document(const QString &file_key)
{
    DescriptionFiles &files = description_files();
    const auto cached = files.cache.constFind(file_key);
    if (cached != files.cache.cend())
        return *cached;

    ordered_json document = ordered_json::object();
    const QString path = QDir(description_specs_dir()).filePath(file_key + u".json"_s);
    if (QFileInfo::exists(path)) {
        JsonFileRead read = read_json_document(path);
        if (!read.document)
            print_line(u"[WARN] Failed to load column spec for %1: %2"_s.arg(file_key, read.error));
        else if (read.document->is_object())
            document = std::move(*read.document);
    }
    return *files.cache.insert(file_key, std::move(document));
}

} // namespace

std::optional<QString> levels_column_description(QStringView column_name)
{
    for (const LevelsColumn &column : LEVELS_COLUMNS) {
        if (column.name == column_name)
            return column.description.toString();
    }
    return std::nullopt;
}

QString get_description(const QString &txt_file_path, const QString &column_name)
{
    if (column_name.isEmpty())
        return no_column_description.toString();

    const QString file_key = file_base_name(txt_file_path);
    const ordered_json &document = description_document(file_key);
    const auto member = document.find(column_name.toStdString());
    if (member != document.end())
        return json_value_text(*member);

    if (file_key.toLower() == u"levels"_s) {
        if (std::optional<QString> builtin = levels_column_description(column_name))
            return *builtin;
    }
    return no_column_description.toString();
}

QString column_help_description(const DataFileBinding *binding, const QString &txt_file_path,
                                const QString &column_name)
{
    QString description = no_column_description.toString();
    if (binding) {
        for (const ColumnDescription &column : binding->get_column_descriptions()) {
            if (column.name == column_name) {
                description = column.description;
                break;
            }
        }
    }
    // A binding may spell out the placeholder itself; the files and built-in texts then still get a say.
    if (description == no_column_description)
        description = get_description(txt_file_path, column_name);
    return description;
}

QString description_specs_dir()
{
    const QString &dir = description_files().dir;
    if (!dir.isEmpty())
        return dir;
    const QString program_dir =
        QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
    return QDir(program_dir).filePath(u"specs"_s);
}

void set_description_specs_dir(const QString &dir)
{
    DescriptionFiles &files = description_files();
    files.dir = dir;
    files.cache.clear();
}

void create_description_specs_dir()
{
    // Nothing depends on the directory existing: a failure only means no description files.
    (void)QDir().mkpath(description_specs_dir());
}
