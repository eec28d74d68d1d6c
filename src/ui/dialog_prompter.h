/*
 * Declares the prompter that asks the user through real windows, each one modal over the same
 * parent widget. Callers hold it as a Prompter and see only plain values and optionals, no dialog
 * classes. The calls block until the user answers, and the object keeps no state between them but
 * the parent pointer.
 */
#pragma once

#include "custom_widgets/prompter.h"

/** The real dialogs, modal over `parent`. */
class DialogPrompter : public Prompter {
public:
    /* The parent is borrowed and has to outlive the prompter; null is accepted and gives dialogs
       without a parent. */
    explicit DialogPrompter(QWidget *parent) : parent_(parent) {}

    using Prompter::warn;
    /* The using declaration above keeps the base's other warn overloads callable, which this
       override would otherwise hide. */
    void warn(const QString &title, const QString &text, const QString &details) override;
    void inform(const QString &title, const QString &text) override;
    void inform_rich(const QString &title, const QString &html) override;
    using Prompter::ask_yes_no;
    bool ask_yes_no(const QString &title, const QString &text, DefaultAnswer default_answer) override;
    /* `several` changes only the save button's text, "Save All" or "Save", not the answers. */
    UnsavedAnswer ask_unsaved_changes(const QString &title, const QString &text, bool several) override;
    std::vector<qsizetype> show_save_changes(const QString &file_name, const std::vector<SaveChange> &changes,
                                             const QString &backup_name) override;
    /* The row in the result refers to `backups` as passed in. */
    std::optional<BackupChoice> choose_backup(const QString &file_name,
                                              const std::vector<ListedBackup> &backups) override;
    std::optional<QString> ask_text(const QString &title, const QString &label,
                                    const QString &initial) override;
    std::optional<QString> ask_item(const QString &title, const QString &label, const QStringList &items,
                                    int current, bool editable) override;
    std::optional<int> ask_int(const QString &title, const QString &label, int value, int minimum,
                               int maximum) override;
    std::optional<double> ask_double(const QString &title, const QString &label, double value, double minimum,
                                     double maximum, int decimals) override;
    QStringList open_file_names(const QString &caption, const QString &filter) override;
    QString save_file_name(const QString &caption, const QString &filter) override;
    QString existing_folder(const QString &caption) override;
    std::optional<std::vector<std::vector<bool>>>
    choose_replacements(const std::vector<FileReplacement> &files) override;
    std::optional<QColor> ask_color(const QColor &initial, const QString &title) override;
    std::optional<DataFileBinding> choose_bound_file(const QStringList &workspace_files) override;

private:
    /* Not owned: it is passed to each dialog as its parent. */
    QWidget *parent_;
};
