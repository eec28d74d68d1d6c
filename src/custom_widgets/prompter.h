#pragma once

// The questions the grid and the window ask, behind an interface the window's layer gives its dialogs
// to and tests script.

#include "backups.h"
#include "file_bindings.h"
#include "save_review.h"

#include <QColor>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

class QWidget;
struct FileReplacement;

/**
 * Every modal question the window asks: message boxes, input dialogs, file dialogs and the colour
 * dialog. The window owns one; tests give it a scripted one that answers and records what was shown.
 */
class Prompter {
public:
    virtual ~Prompter() = default;

    /**
     * A warning message box with an OK button; `details`, when not empty, is its informative text (what
     * failed and why). Every text is shown as plain text, so names from files and users show as typed.
     */
    virtual void warn(const QString &title, const QString &text, const QString &details) = 0;
    void warn(const QString &title, const QString &text) { warn(title, text, QString()); }
    /** An information message box with an OK button, its text shown as plain text. */
    virtual void inform(const QString &title, const QString &text) = 0;
    /** An information message box whose text is rich text the program composed (and escaped). */
    virtual void inform_rich(const QString &title, const QString &html) = 0;
    enum class DefaultAnswer { No, Yes };
    /** A question with Yes and No, `default_answer` being the default button; true for Yes. */
    virtual bool ask_yes_no(const QString &title, const QString &text, DefaultAnswer default_answer) = 0;
    /** A question with Yes and No, No being the default button; true for Yes. */
    bool ask_yes_no(const QString &title, const QString &text)
    {
        return ask_yes_no(title, text, DefaultAnswer::No);
    }
    enum class UnsavedAnswer { Save, Discard, Cancel, Review };
    /**
     * Whether to save changes before they are closed: Save (labelled "Save All" when `several`), Discard,
     * Cancel or Review Changes, Save being the default button and Escape cancelling.
     */
    virtual UnsavedAnswer ask_unsaved_changes(const QString &title, const QString &text, bool several) = 0;
    /**
     * The changes saving the file `file_name` would make to it, or, when `backup_name` is not empty, how
     * its grid differs from that backup, listed in a dialog the user closes. Gives the positions in
     * `changes` the user chose to put back with "Revert Selected", in order; empty when closed.
     */
    virtual std::vector<qsizetype> show_save_changes(const QString &file_name,
                                                     const std::vector<SaveChange> &changes,
                                                     const QString &backup_name) = 0;
    /** A backup as the list of backups shows it. */
    struct ListedBackup {
        BackupFile file;
        /** The rows of its table; no value when it could not be counted. */
        std::optional<qsizetype> rows;
    };
    enum class BackupAction { Compare, Restore };
    struct BackupChoice {
        qsizetype index = -1;
        BackupAction action = BackupAction::Compare;
    };
    /**
     * The backups of the file `file_name`, newest first, to compare with the grid or restore; the chosen
     * one (its position in `backups`) and what to do with it, or no value when closed.
     */
    virtual std::optional<BackupChoice> choose_backup(const QString &file_name,
                                                      const std::vector<ListedBackup> &backups) = 0;
    /** A line of text; no value when cancelled. Tabs and line breaks typed or pasted become spaces. */
    virtual std::optional<QString> ask_text(const QString &title, const QString &label,
                                            const QString &initial) = 0;
    /** One of `items`, `current` preselected; no value when cancelled. Long items are elided on screen. */
    virtual std::optional<QString> ask_item(const QString &title, const QString &label,
                                            const QStringList &items, int current, bool editable) = 0;
    /** A whole number within [minimum, maximum]; no value when cancelled. */
    virtual std::optional<int> ask_int(const QString &title, const QString &label, int value, int minimum,
                                       int maximum) = 0;
    /** A real number within [minimum, maximum] with `decimals` decimals; no value when cancelled. */
    virtual std::optional<double> ask_double(const QString &title, const QString &label, double value,
                                             double minimum, double maximum, int decimals) = 0;
    /** Existing files to open; empty when cancelled. */
    virtual QStringList open_file_names(const QString &caption, const QString &filter) = 0;
    /** A file to save to; empty when cancelled. */
    virtual QString save_file_name(const QString &caption, const QString &filter) = 0;
    /** An existing folder; empty when cancelled. */
    virtual QString existing_folder(const QString &caption) = 0;
    /**
     * Every change a Replace in Tables would make, file by file, each with a check box, and the files the
     * writer would refuse with their reason (none of theirs can be kept). For each file, whether each of its
     * changes is kept; no value when cancelled.
     */
    virtual std::optional<std::vector<std::vector<bool>>>
    choose_replacements(const std::vector<FileReplacement> &files) = 0;
    /** A colour; no value when cancelled. */
    virtual std::optional<QColor> ask_color(const QColor &initial, const QString &title) = 0;
    /**
     * The bound file dialog over the metadata bindings, entries tied to the panel's `workspace_files`;
     * the chosen binding, or no value when cancelled or accepted without a choice.
     */
    virtual std::optional<DataFileBinding> choose_bound_file(const QStringList &workspace_files) = 0;
};

/**
 * The prompter of the real dialogs, modal over `parent`: what a grid asks with when nobody gave it a
 * prompter. Made by the window's layer, which has the dialogs.
 */
std::unique_ptr<Prompter> make_dialog_prompter(QWidget *parent);
