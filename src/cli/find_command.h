#pragma once

// morvane-txt find TEXT FILE|FOLDER... [--whole] [--case] [--replace NEW [--write]]: the cells of tables
// that show TEXT, and the changes replacing it makes, written as the editor saves.

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QStringList>

/** The find command's options, which the constructor adds to the companion's parser. */
struct FindOptions {
    QCommandLineOption whole;
    QCommandLineOption exact_case;
    QCommandLineOption replace;
    QCommandLineOption write;

    explicit FindOptions(QCommandLineParser &parser);
    /** Whether one of them is on the command line, which only the find command accepts. */
    bool any_set(const QCommandLineParser &parser) const;
    /** Whether the command line uses them as find takes them: --replace at most once, --write with it. */
    bool fit(const QCommandLineParser &parser) const;
};

/**
 * Finds `text` in the tables at `paths` (a folder for every table file in it and its subfolders) and
 * prints each match, or with --replace each change. With --write each changed file is saved as the
 * editor saves it, a backup first. Gives 0 when something was found, 1 when nothing was, and 2 when a
 * file could not be searched or written, or a change would make a text a table file cannot store (that
 * file is left as it was); each reason on standard error.
 */
int run_find(const QString &text, const QStringList &paths, const QCommandLineParser &parser,
             const FindOptions &options);
