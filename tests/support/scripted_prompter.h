#pragma once

// A Prompter for widget tests: answers from queues the test fills, and records every question asked.

#include "custom_widgets/prompter.h"

#include <QList>
#include <QQueue>
#include <QVariant>

struct ShownDialog {
    QString kind; // "warn", "inform", "ask_yes_no", "ask_text", "ask_item", "ask_int", "ask_double",
                  // "open_file_names", "save_file_name", "ask_color",
                  // "show_save_changes"
    QString title;
    QString text; // the message, label or caption
    QStringList items;
    /** What the question starts from: the initial text or number, or the default answer ("Yes", "No"). */
    QVariant initial = {};
    /** A warning's informative text: what failed and why. */
    QString details = {};

    QString summary() const { return kind + QStringLiteral(": ") + title + QStringLiteral(" | ") + text; }
};

class ScriptedPrompter : public Prompter {
public:
    QList<ShownDialog> shown;
    QQueue<bool> yes_no;
    QQueue<std::optional<QString>> texts; // answers to ask_text and ask_item
    /** Answers to ask_unsaved_changes; Discard when none is left, as closing did before it asked. */
    QQueue<UnsavedAnswer> unsaved;
    QQueue<std::optional<int>> ints;
    QQueue<std::optional<double>> doubles;
    QQueue<QStringList> open_files;
    QQueue<QString> save_files;
    QQueue<std::optional<QColor>> colors;
    QQueue<std::optional<DataFileBinding>> bindings;
    /** The changes of every review shown, in order. */
    QList<std::vector<SaveChange>> reviews;

    QStringList summaries() const
    {
        QStringList list;
        for (const ShownDialog &dialog : shown)
            list.append(dialog.summary());
        return list;
    }

    using Prompter::warn;
    void warn(const QString &title, const QString &text, const QString &details) override
    {
        shown.append({QStringLiteral("warn"), title, text, {}, {}, details});
    }
    void inform(const QString &title, const QString &text) override
    {
        shown.append({QStringLiteral("inform"), title, text, {}});
    }
    void inform_rich(const QString &title, const QString &html) override
    {
        shown.append({QStringLiteral("inform"), title, html, {}});
    }
    using Prompter::ask_yes_no;
    bool ask_yes_no(const QString &title, const QString &text, DefaultAnswer default_answer) override
    {
        const QString initial =
            default_answer == DefaultAnswer::Yes ? QStringLiteral("Yes") : QStringLiteral("No");
        shown.append({QStringLiteral("ask_yes_no"), title, text, {}, initial});
        return !yes_no.isEmpty() && yes_no.dequeue();
    }
    UnsavedAnswer ask_unsaved_changes(const QString &title, const QString &text, bool several) override
    {
        shown.append({QStringLiteral("ask_unsaved_changes"), title, text, {}, several});
        return unsaved.isEmpty() ? UnsavedAnswer::Discard : unsaved.dequeue();
    }
    void show_save_changes(const QString &file_name, const std::vector<SaveChange> &changes) override
    {
        shown.append({QStringLiteral("show_save_changes"), file_name, QString(), {}});
        reviews.append(changes);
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
        shown.append({QStringLiteral("ask_item"), title, label, items, current});
        return texts.isEmpty() ? std::nullopt : texts.dequeue();
    }
    std::optional<int> ask_int(const QString &title, const QString &label, int value, int minimum,
                               int maximum) override
    {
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
        shown.append({QStringLiteral("open_file_names"), caption, filter, {}});
        return open_files.isEmpty() ? QStringList() : open_files.dequeue();
    }
    QString save_file_name(const QString &caption, const QString &filter) override
    {
        shown.append({QStringLiteral("save_file_name"), caption, filter, {}});
        return save_files.isEmpty() ? QString() : save_files.dequeue();
    }
    std::optional<QColor> ask_color(const QColor &initial, const QString &title) override
    {
        shown.append({QStringLiteral("ask_color"), title, QString(), {}, initial.name()});
        return colors.isEmpty() ? std::nullopt : colors.dequeue();
    }
    std::optional<DataFileBinding> choose_bound_file(const QStringList &workspace_files) override
    {
        shown.append({QStringLiteral("choose_bound_file"), QString(), QString(), workspace_files});
        return bindings.isEmpty() ? std::nullopt : bindings.dequeue();
    }
};
