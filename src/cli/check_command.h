#pragma once

// morvane-txt check FILE|FOLDER... [--json]: the problems of tables, one line each or one JSON list of
// records, with check's exit statuses.

#include <QStringList>

/**
 * Checks the tables at `paths` (a folder for every table file in it and its subfolders) with the value
 * lists of the `specs` folder of the working directory, and prints each problem. Gives 0 when there is
 * none, 1 when there are, and 2 when a file could not be read (the others are checked all the same) or
 * the output could not be written, each reason on standard error.
 */
int run_check(const QStringList &paths, bool json);
