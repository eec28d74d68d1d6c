#pragma once

// The history of single-cell changes behind Edit "&Undo" and "&Redo": entries hold grid positions
// and texts only, so each document keeps a history of its own, and structural edits move the
// entries along with their cells.

#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

#include <map>
#include <optional>

/** The capacity of a history when none is configured. */
inline constexpr long long default_undo_max_size = 10;

/** One recorded cell change: zero-based grid position, the text before and the text after ("" for empty). */
struct UndoCommand {
    int row = 0;
    int col = 0;
    QString old_value;
    QString new_value;

    friend bool operator==(const UndoCommand &, const UndoCommand &) = default;
};

/**
 * A bounded history. After every push the undo list holds at most `max_size` entries; undo and redo only
 * move entries between the lists, so together they never hold more. A negative capacity keeps nothing.
 */
class UndoStack {
public:
    /** An empty history of capacity `max_size`. */
    explicit UndoStack(long long max_size = default_undo_max_size) : max_size(max_size) {}

    /** Appends `command`, empties the redo list, then drops the oldest entry if the list is over capacity. */
    void push(UndoCommand command);
    bool can_undo() const { return !undo_stack.isEmpty(); }
    bool can_redo() const { return !redo_stack.isEmpty(); }
    /** Moves the newest undoable entry to the redo list and gives it; no value when there is none. */
    std::optional<UndoCommand> undo();
    /** Moves the most recently undone entry back to the undo list (no capacity check) and gives it. */
    std::optional<UndoCommand> redo();
    /** Empties both lists. */
    void clear();

    /**
     * Keeps entries on their cells after `count` rows were inserted at `first` (count > 0), or after the
     * rows [first, first - count) were deleted (count < 0): entries below move, those of deleted rows go.
     */
    void shift_rows(int first, int count);
    /** The same as shift_rows, for columns. */
    void shift_columns(int first, int count);

    long long max_size;
    /** Entries that can be undone, oldest first. */
    QList<UndoCommand> undo_stack;
    /** Entries that were undone and can be redone, the most recently undone last. */
    QList<UndoCommand> redo_stack;
};

/**
 * The capacity configured by the setting `undo_stack_max_size` (JSON null when absent), read with
 * setting_as_whole_number; zero or no whole number gives 10. A negative result keeps nothing.
 */
long long undo_max_size_from_setting(const nlohmann::ordered_json &value);

/**
 * One history per document, keyed by the document's path, so that an entry is only ever undone in the
 * document it was recorded in and histories survive tab switches. A reference from history_for stays
 * valid, also across rename, until that history is removed or replaced.
 */
class UndoHistories {
public:
    /** Histories created from now on get the capacity `max_size`. */
    explicit UndoHistories(long long max_size = default_undo_max_size) : max_size_(max_size) {}

    /** The history of the document at `path`, created empty with the current capacity on first use. */
    UndoStack &history_for(const QString &path);
    /** Whether a history exists for `path`. */
    bool contains(const QString &path) const { return histories_.contains(path); }
    /**
     * The document at `old_path` now lives at `new_path` (Save As): its history moves along and replaces any
     * history kept for `new_path`. Without a history at `old_path`, `new_path` is left without one too.
     */
    void rename(const QString &old_path, const QString &new_path);
    /** Forgets the history of the document at `path` (its tab was closed). */
    void remove(const QString &path);

    long long max_size() const { return max_size_; }
    /** The capacity of histories created from now on; existing histories keep theirs. */
    void set_max_size(long long max_size) { max_size_ = max_size; }

private:
    long long max_size_;
    // A node-based map: history_for hands out references that inserting other documents must not move.
    std::map<QString, UndoStack> histories_;
};
