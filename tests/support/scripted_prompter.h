/*
 * Each override first appends what it was asked to shown and then returns at once, so no dialog
 * waits for input and a question with no queued answer still leaves a record. Answers leave their
 * queue from the front, so a test queues them in the order the questions will come, before it
 * triggers the code under test. An empty queue mostly stands for a declined question: false, an
 * empty value or nullopt. Unsaved changes and replacements have fallbacks of their own. Afterwards
 * the test compares shown, its summaries, or the lists that keep the richer arguments whole.
 */
#pragma once

// A Prompter for widget tests: answers from queues the test fills, and records every question asked.

#include "custom_widgets/prompter.h"
#include "tables_search.h"

#include <QList>
#include <QQueue>
#include <QVariant>

// The overrides fill this by position, so a new or moved member shifts their values; the trailing
// members have defaults, which lets most of them stop early.
struct ShownDialog {
    QString kind; // "warn", "inform", "ask_yes_no", "ask_text", "ask_item", "ask_int", "ask_double",
                  // "open_file_names", "save_file_name", "ask_color",
                  // "show_save_changes" (its text: the backup compared), "choose_backup"
    QString title;
    QString text; // the message, label or caption
    // Holds the choices of a list, the paths or names offered, or the limits of a number question
    // as text.
    QStringList items;
    /** What the question starts from: the initial text or number, or the default answer ("Yes", "No"). */
    QVariant initial = {};
    /** A warning's informative text: what failed and why. */
    QString details = {};

    // Kind "warn", title "Save" and text "Disk full" give "warn: Save | Disk full"; items, initial
    // and details are left out.
    QString summary() const { return kind + QStringLiteral(": ") + title + QStringLiteral(" | ") + text; }
};

class ScriptedPrompter : public Prompter {
public:
    QList<ShownDialog> shown;
    QQueue<bool> yes_no;
    // One queue serves both kinds of question, so a test that meets both must interleave the
    // answers in the order asked.
    QQueue<std::optional<QString>> texts; // answers to ask_text and ask_item
    /** Answers to ask_unsaved_changes; Discard when none is left, as closing did before it asked. */
    QQueue<UnsavedAnswer> unsaved;
    // A queued nullopt has the same effect as an empty queue, but lets a later question still get
    // an answer. Values are returned without a check against the limits asked for.
    QQueue<std::optional<int>> ints;
    QQueue<std::optional<double>> doubles;
    QQueue<QStringList> open_files;
    QQueue<QString> save_files;
    QQueue<std::optional<QColor>> colors;
    QQueue<std::optional<DataFileBinding>> bindings;
    /** The changes of every review shown, in order. */
    QList<std::vector<SaveChange>> reviews;
    /** Answers to show_save_changes: the changes chosen with "Revert Selected"; none when empty. */
    QQueue<std::vector<qsizetype>> reverts;
    /** Answers to choose_backup, and the backups each list showed. */
    QQueue<std::optional<BackupChoice>> backup_choices;
    QList<std::vector<ListedBackup>> listed_backups;
    /** Answers to existing_folder. */
    QQueue<QString> folders;
    /** Answers to choose_replacements (each kept change all kept when empty), and the changes listed. */
    QQueue<std::optional<std::vector<std::vector<bool>>>> replacement_answers;
    QList<std::vector<FileReplacement>> listed_replacements;

    // Built afresh from shown on each call, in the order asked, so a test can compare a whole
    // conversation with one list.
    QStringList summaries() const
    {
        QStringList list;
        for (const ShownDialog &dialog : shown)
            list.append(dialog.summary());
        return list;
    }

    using Prompter::warn;
    // Declaring this overload hides any others of the same name in the base class, hence the
    // using-declaration before it.
    void warn(const QString &title, const QString &text, const QString &details) override
    {
        // The two empty braces stand for items and initial, so that details lands in its own
        // member.
        shown.append({QStringLiteral("warn"), title, text, {}, {}, details});
    }
    void inform(const QString &title, const QString &text) override
    {
        shown.append({QStringLiteral("inform"), title, text, {}});
    }
    void inform_rich(const QString &title, const QString &html) override
    {
        // Recorded under the same kind as plain text, with the markup kept as passed.
        shown.append({QStringLiteral("inform"), title, html, {}});
    }
    using Prompter::ask_yes_no;
    bool ask_yes_no(const QString &title, const QString &text, DefaultAnswer default_answer) override
    {
        const QString initial =
            default_answer == DefaultAnswer::Yes ? QStringLiteral("Yes") : QStringLiteral("No");
        shown.append({QStringLiteral("ask_yes_no"), title, text, {}, initial});
        // The emptiness test must come first, since dequeue needs an element. With nothing queued
        // the answer is No, even when default_answer is Yes.
        return !yes_no.isEmpty() && yes_no.dequeue();
    }
    UnsavedAnswer ask_unsaved_changes(const QString &title, const QString &text, bool several) override
    {
        // Here initial carries the several flag as a bool, not a default answer.
        shown.append({QStringLiteral("ask_unsaved_changes"), title, text, {}, several});
        return unsaved.isEmpty() ? UnsavedAnswer::Discard : unsaved.dequeue();
    }
    std::vector<qsizetype> show_save_changes(const QString &file_name, const std::vector<SaveChange> &changes,
                                             const QString &backup_name) override
    {
        // The file name takes the title's place. The changes go to reviews, whose n-th entry
        // belongs to the n-th record of this kind.
        shown.append({QStringLiteral("show_save_changes"), file_name, backup_name, {}});
        reviews.append(changes);
        return reverts.isEmpty() ? std::vector<qsizetype>() : reverts.dequeue();
    }
    std::optional<BackupChoice> choose_backup(const QString &file_name,
                                              const std::vector<ListedBackup> &backups) override
    {
        QStringList names;
        for (const ListedBackup &backup : backups)
            names.append(backup.file.name);
        // Only the names fit in the record; listed_backups keeps the full entries.
        shown.append({QStringLiteral("choose_backup"), file_name, QString(), names});
        listed_backups.append(backups);
        return backup_choices.isEmpty() ? std::nullopt : backup_choices.dequeue();
    }
    std::optional<QString> ask_text(const QString &title, const QString &label,
                                    const QString &initial) override
    {
        shown.append({QStringLiteral("ask_text"), title, label, {}, initial});
        return texts.isEmpty() ? std::nullopt : texts.dequeue();
    }
    std::optional<QString> ask_item(const QString &title, const QString &label, const QStringList &items,
                                    int current, bool) override
    {
        // initial holds the index of the preselected item, not its text; the unnamed flag is not
        // recorded.
        shown.append({QStringLiteral("ask_item"), title, label, items, current});
        return texts.isEmpty() ? std::nullopt : texts.dequeue();
    }
    std::optional<int> ask_int(const QString &title, const QString &label, int value, int minimum,
                               int maximum) override
    {
        // A range of 1 to 10 is recorded as the items "1" and "10", with the starting value in
        // initial.
        shown.append({QStringLiteral("ask_int"),
                      title,
                      label,
                      {QString::number(minimum), QString::number(maximum)},
                      value});
        return ints.isEmpty() ? std::nullopt : ints.dequeue();
    }
    std::optional<double> ask_double(const QString &title, const QString &label, double value, double minimum,
                                     double maximum, int decimals) override
    {
        // The limits are rounded to whole numbers in the record, so a maximum of 99.75 reads
        // "100"; the third item is the number of decimals, and initial keeps the exact value.
        shown.append(
            {QStringLiteral("ask_double"),
             title,
             label,
             {QString::number(minimum, 'f', 0), QString::number(maximum, 'f', 0), QString::number(decimals)},
             value});
        return doubles.isEmpty() ? std::nullopt : doubles.dequeue();
    }
    QStringList open_file_names(const QString &caption, const QString &filter) override
    {
        // The caption is recorded as the title and the filter as the text.
        shown.append({QStringLiteral("open_file_names"), caption, filter, {}});
        return open_files.isEmpty() ? QStringList() : open_files.dequeue();
    }
    QString save_file_name(const QString &caption, const QString &filter) override
    {
        shown.append({QStringLiteral("save_file_name"), caption, filter, {}});
        return save_files.isEmpty() ? QString() : save_files.dequeue();
    }
    QString existing_folder(const QString &caption) override
    {
        shown.append({QStringLiteral("existing_folder"), caption, QString(), {}});
        return folders.isEmpty() ? QString() : folders.dequeue();
    }
    std::optional<std::vector<std::vector<bool>>>
    choose_replacements(const std::vector<FileReplacement> &files) override
    {
        QStringList paths;
        for (const FileReplacement &file : files)
            paths.append(file.path);
        shown.append({QStringLiteral("choose_replacements"), QString(), QString(), paths});
        listed_replacements.append(files);
        // Unlike the other optional answers, an empty queue accepts here; to decline, a test
        // queues nullopt.
        if (replacement_answers.isEmpty()) // every change that can be made kept
        {
            std::vector<std::vector<bool>> kept;
            // One flag per change, one inner list per file in the given order: three changes give
            // three true flags, or three false ones when the file has a refusal.
            for (const FileReplacement &file : files)
                kept.emplace_back(file.changes.size(), !file.refusal);
            return kept;
        }
        return replacement_answers.dequeue();
    }
    std::optional<QColor> ask_color(const QColor &initial, const QString &title) override
    {
        // name() gives the "#rrggbb" form, so pure red is recorded as "#ff0000" and any
        // transparency is dropped.
        shown.append({QStringLiteral("ask_color"), title, QString(), {}, initial.name()});
        return colors.isEmpty() ? std::nullopt : colors.dequeue();
    }
    std::optional<DataFileBinding> choose_bound_file(const QStringList &workspace_files) override
    {
        shown.append({QStringLiteral("choose_bound_file"), QString(), QString(), workspace_files});
        return bindings.isEmpty() ? std::nullopt : bindings.dequeue();
    }
};
