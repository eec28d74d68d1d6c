#pragma once

// morvane-txt rows FILE [--filter CONDITION] [--sort COLUMN[:desc]]... [--json]: the file row numbers
// a filtered and sorted view of the table shows, in view order.

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QStringList>

#include <optional>

/** The name of the option --json, which the rows and diff commands share. */
inline const QString json_option_name = QStringLiteral("json");

/** The options only the rows command takes; constructing them adds them to `parser`. */
struct RowsOptions {
    explicit RowsOptions(QCommandLineParser &parser);
    /** Whether any of them was given, which no other command accepts. */
    bool any_set(const QCommandLineParser &parser) const;

    QCommandLineOption filter;
    QCommandLineOption sort;
};

/**
 * Runs the rows command on the table at `path`: gives the exit status, or no value when the options do
 * not fit the command (a usage error, reported by the caller).
 */
std::optional<int> run_rows_command(const QCommandLineParser &parser, const RowsOptions &options,
                                    const QString &path);
