#pragma once

#include <QString>
#include <QStringList>

#include <optional>

/** What the editor's command line asks for. */
struct EditorCommandLine {
    /** Whether the editor starts; false for --help, --version and a command line it cannot read. */
    bool run = true;
    /** The exit status when it does not start: 0 after --help and --version, 2 for a bad command line. */
    int exit_code = 0;
    /** What to print on standard output (help, version) or standard error (a bad command line). */
    QString output;
    QString error_output;
    /** The files to open, in the order given. */
    QStringList files;
};

/** Reads the editor's arguments (the program name first, Qt's own options already taken out). */
EditorCommandLine parse_editor_command_line(const QStringList &arguments);

/**
 * The answer to a command line that asks for help or the version (before any "--"), read from the
 * process's own arguments before the GUI application exists, which needs a display; no value for any
 * other command line, which the GUI application reads once it has taken out Qt's own options.
 */
std::optional<EditorCommandLine> early_command_line_answer(int argc, const char *const *argv);
