#pragma once

#include <QString>

class DataFileBinding;
#include <QStringView>

#include <array>
#include <optional>

// Column descriptions for the column help box: the description files "{table base name}.json" of the
// `specs` directory beside the program, then the built-in texts for the game's levels table.

/** The text given when no source describes a column. */
inline constexpr QStringView no_column_description = u"No description available for this column.";

/** One built-in description of a column of the game's levels table. */
struct LevelsColumn {
    QStringView name;
    QStringView description;
};

/** The columns of the game's levels table in their order in the file, each with its description. */
extern const std::array<LevelsColumn, 184> LEVELS_COLUMNS;

/** The built-in description of the levels column named exactly `column_name`, if there is one. */
std::optional<QString> levels_column_description(QStringView column_name);

/**
 * The description of `column_name` for the table file at `txt_file_path`: from the description file of
 * the file's base name, then (for a levels table) the built-in texts, else the placeholder text.
 * Each description file is read at most once per run; a malformed one prints a "[WARN]" line once.
 */
QString get_description(const QString &txt_file_path, const QString &column_name);

/**
 * The text of the column help box: the binding's "data_fields" description of the column when there is
 * a binding that describes it, else (also when that description is the placeholder text) get_description.
 */
QString column_help_description(const DataFileBinding *binding, const QString &txt_file_path,
                                const QString &column_name);

/**
 * The directory the description files are read from: `specs` in the program's own directory (the
 * working directory when no application object exists), unless set_description_specs_dir chose another.
 */
QString description_specs_dir();

/** Makes the lookup read from `dir` (empty: the default again) and forgets every cached answer. */
void set_description_specs_dir(const QString &dir);

/** Creates the description directory when it is missing; a failure is ignored. Called at start-up. */
void create_description_specs_dir();
