// Metadata bindings over the `specs` directory of the working directory, and the window's value lists.

#include "file_bindings.h"

#include "console.h"
#include "file_parser.h"
#include "file_type_detection.h"
#include "json_text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {

const QString no_description = u"No description available"_s;

// Files ending in ".json" (lower case, exactly), directories and hidden files included: a directory
// so named is reported like any other file that cannot be read. Sorted by name, so that of two files
// differing in letter case alone the lower-case one comes later.
QStringList json_file_names(const QDir &dir)
{
    QStringList names;
    const QStringList entries =
        dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &name : entries) {
        if (name.endsWith(u".json"_s))
            names.append(name);
    }
    return names;
}

} // namespace

QString json_value_text(const ordered_json &value)
{
    // Dumping a text would add quotes and escapes, so a text is handed out directly.
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    // Documents come from the parser, which accepts only valid UTF-8; replacing is a mere safeguard.
    return QString::fromStdString(value.dump(-1, ' ', false, ordered_json::error_handler_t::replace));
}

// `base_name` is computed from the member `json_path`, as the parameter has been moved from by
// then. This relies on `json_path` being declared before `base_name` in the class.
DataFileBinding::DataFileBinding(QString json_path_, QString txt_path_,
                                 std::shared_ptr<const ordered_json> metadata_)
    : json_path(std::move(json_path_)), txt_path(std::move(txt_path_)), base_name(file_base_name(json_path))
{
    // A null argument leaves the empty object from the member's initialiser in place, so the other
    // methods can dereference `metadata` without a check.
    if (metadata_)
        metadata = std::move(metadata_);
}

// Puts a new document behind the pointer instead of editing the old one, so bindings that share
// the old document keep seeing it. The return value is a copy.
ordered_json DataFileBinding::load_metadata()
{
    JsonFileRead read = read_json_document(json_path);
    if (!read.document) {
        print_line(u"Error loading metadata from %1: %2"_s.arg(json_path, read.error));
        // A failed reload also discards what was loaded before.
        metadata = std::make_shared<const ordered_json>(ordered_json::object());
        return *metadata;
    }
    if (!read.document->is_object())
        read.document = ordered_json::object();
    metadata = std::make_shared<const ordered_json>(std::move(*read.document));
    return *metadata;
}

std::optional<TableData> DataFileBinding::load_data() const
{
    if (txt_path.isEmpty())
        return std::nullopt;
    return open_txt_file(txt_path);
}

QString DataFileBinding::get_description() const
{
    const auto it = metadata->find("overview");
    return it == metadata->end() ? no_description : json_value_text(*it);
}

QList<ColumnDescription> DataFileBinding::get_column_descriptions() const
{
    QList<ColumnDescription> descriptions;
    const auto fields = metadata->find("data_fields");
    if (fields == metadata->end() || !fields->is_array())
        return descriptions;
    for (const ordered_json &field : *fields) {
        if (!field.is_object())
            continue;
        const auto name = field.find("name");
        const auto description = field.find("description");
        // Column names are texts; a name of another kind could never match a column.
        if (name == field.end() || description == field.end() || !name->is_string())
            continue;
        const QString column = json_value_text(*name);
        // A linear search keeps the entries in file order. The names A, B, A give A then B, with A
        // carrying the text of its second entry.
        const auto existing =
            std::find_if(descriptions.begin(), descriptions.end(),
                         [&](const ColumnDescription &entry) { return entry.name == column; });
        if (existing != descriptions.end())
            existing->description = json_value_text(*description);
        else
            descriptions.append({column, json_value_text(*description)});
    }
    return descriptions;
}

FileBindingManager::FileBindingManager(QString json_dir_) : json_dir(std::move(json_dir_))
{
    _discover_bindings();
}

// Only adds to `bindings`, which is why refresh_bindings clears the map first. When the directory
// is missing the map stays as it was on entry.
void FileBindingManager::_discover_bindings()
{
    print_line(u"Loading metadata files from: "_s + json_dir);
    const QDir dir(json_dir);
    if (!QFileInfo(json_dir).isDir()) {
        print_line(u"ERROR: JSON directory does not exist: "_s + json_dir);
        return;
    }
    const QStringList names = json_file_names(dir);
    print_line(u"Found %1 JSON metadata files"_s.arg(names.size()));
    for (const QString &name : names) {
        DataFileBinding binding(dir.filePath(name));
        // The returned copy is not needed. A document that cannot be read leaves an empty object,
        // and the binding is still stored under its name.
        binding.load_metadata();
        // Dropping the five characters of ".json" and lowering the case turns "Armor.json" into
        // "armor". insert replaces an equal key, so of two names differing only in case the one
        // sorted later wins.
        bindings.insert(name.chopped(5).toLower(), std::move(binding));
        print_line(u"Loaded metadata: "_s + name);
    }
}

std::optional<DataFileBinding> FileBindingManager::create_dynamic_binding(const QString &file_type,
                                                                          const QString &txt_path)
{
    // The keys are stored in lower case, so the requested type has to be lowered as well.
    const auto found = bindings.constFind(file_type.toLower());
    if (found == bindings.cend()) {
        print_line(u"No metadata found for file type: "_s + file_type);
        return std::nullopt;
    }
    // Passing the stored pointer shares the parsed document, so the metadata file is not read
    // again for each table opened.
    DataFileBinding binding(found->json_path, txt_path, found->metadata);
    print_line(u"Created dynamic binding: %1 -> %2"_s.arg(file_type, QFileInfo(txt_path).fileName()));
    return binding;
}

// Bindings handed out earlier hold their own pointer to the metadata and outlive the cleared map.
void FileBindingManager::refresh_bindings()
{
    bindings.clear();
    _discover_bindings();
}

FileBindingManager &get_binding_manager()
{
    // Created on the GUI thread at the first open or bound file dialog, and kept for the run.
    static FileBindingManager manager;
    return manager;
}

QMap<QString, ordered_json> load_unique_column_values(const QString &specs_dir)
{
    QMap<QString, ordered_json> value_lists;
    if (!QFileInfo(specs_dir).isDir())
        return value_lists;
    const QDir dir(specs_dir);
    for (const QString &name : json_file_names(dir)) {
        std::optional<ordered_json> document = read_json_file(dir.filePath(name));
        // Only objects are stored, which lets column_value_lists search a document by member name
        // without checking its kind. The key keeps its letter case, unlike the keys of the
        // bindings.
        if (document && document->is_object())
            value_lists.insert(name.chopped(5), std::move(*document));
    }
    return value_lists;
}

QList<std::pair<qsizetype, QStringList>>
column_value_lists(const QMap<QString, ordered_json> &unique_column_values, const QString &txt_file_path,
                   const QStringList &columns)
{
    QList<std::pair<qsizetype, QStringList>> lists;
    // The match is exact in letter case: a table file Armor.txt gets its lists from Armor.json,
    // not from armor.json.
    const auto document = unique_column_values.constFind(file_base_name(txt_file_path));
    if (document == unique_column_values.cend())
        return lists;
    // Columns without a list are left out, so the result can be shorter than `columns`; the
    // position stored in each pair says which column it belongs to. With lists for columns 0 and 2
    // only, the result holds two pairs.
    for (qsizetype column = 0; column < columns.size(); ++column) {
        const auto member = document->find(columns[column].toStdString());
        if (member == document->end() || !member->is_array())
            continue;
        QStringList values;
        values.reserve(qsizetype(member->size()));
        for (const ordered_json &value : *member)
            values.append(json_value_text(value));
        // An empty list in the document still yields a pair, with no values in it.
        lists.append({column, values});
    }
    return lists;
}
