#pragma once

// morvane-txt diff OLD NEW [--key NAME] [--normalized] [--json]: the differences between two tables,
// one line each or one JSON list of records, with diff's exit statuses.

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QString>

/** The diff command's options, which the constructor adds to the companion's parser. */
struct DiffOptions {
    QCommandLineOption key;
    QCommandLineOption normalized;

    explicit DiffOptions(QCommandLineParser &parser);
    /** Whether one of them is on the command line, which only the diff command accepts. */
    bool any_set(const QCommandLineParser &parser) const;
    /** Whether the command line uses them as diff takes them: --key at most once. */
    bool fit(const QCommandLineParser &parser) const;
};

/**
 * Compares the tables at `old_path` and `new_path` and prints the differences. Gives 0 when they are
 * equal, 1 when they differ, and 2 when a file cannot be read, the key column is missing or the output
 * cannot be written, with the reason on standard error.
 */
int run_diff(const QString &old_path, const QString &new_path, const QCommandLineParser &parser,
             const DiffOptions &options);
