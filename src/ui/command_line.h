#pragma once

#include <QString>
#include <QStringList>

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

/**
 * Reads the editor's arguments, the program name first. Qt's own options (-platform, -style, …, with one
 * dash or two) are accepted and left out of the files, whether or not the GUI application has taken them
 * out already; --help-all lists them after the editor's own.
 */
EditorCommandLine parse_editor_command_line(const QStringList &arguments);

/**
 * Reads the process's own arguments as parse_editor_command_line does, before the GUI application exists:
 * that needs a display, and help, the version and a command line the editor cannot read need none.
 */
EditorCommandLine parse_process_command_line(int argc, const char *const *argv);
