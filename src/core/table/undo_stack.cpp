#include "undo_stack.h"

#include "settings_values.h"

#include <limits>

namespace {

/**
 * Moves the coordinate `position` of every entry after `count` lines were inserted at `first`, or drops
 * and moves entries after the lines [first, first - count) were deleted.
 */
void shift_entries(QList<UndoCommand> &entries, int UndoCommand::*position, int first, int count)
{
    if (count == 0)
        return;
    // 64 bits, so that neither the end of a deleted range nor a moved position can overflow.
    const long long deleted_end = count < 0 ? static_cast<long long>(first) - count : first;
    entries.removeIf([&](const UndoCommand &entry) {
        const long long at = entry.*position;
        if (count < 0 && at >= first && at < deleted_end)
            return true;
        // A cell pushed beyond the largest grid position cannot exist any more.
        return at >= first && at + count > std::numeric_limits<int>::max();
    });
    for (UndoCommand &entry : entries) {
        if (count > 0 && entry.*position >= first)
            entry.*position += count;
        else if (count < 0 && entry.*position >= deleted_end)
            entry.*position += count;
    }
}

} // namespace

void UndoStack::push(UndoCommand command)
{
    undo_stack.append(std::move(command));
    redo_stack.clear();
    // One removal at most: with a negative capacity this takes back the entry just added.
    if (undo_stack.size() > max_size)
        undo_stack.removeFirst();
}

std::optional<UndoCommand> UndoStack::undo()
{
    if (undo_stack.isEmpty())
        return std::nullopt;
    UndoCommand command = undo_stack.takeLast();
    redo_stack.append(command);
    return command;
}

std::optional<UndoCommand> UndoStack::redo()
{
    if (redo_stack.isEmpty())
        return std::nullopt;
    UndoCommand command = redo_stack.takeLast();
    undo_stack.append(command);
    return command;
}

void UndoStack::clear()
{
    undo_stack.clear();
    redo_stack.clear();
}

void UndoStack::shift_rows(int first, int count)
{
    shift_entries(undo_stack, &UndoCommand::row, first, count);
    shift_entries(redo_stack, &UndoCommand::row, first, count);
}

void UndoStack::shift_columns(int first, int count)
{
    shift_entries(undo_stack, &UndoCommand::col, first, count);
    shift_entries(redo_stack, &UndoCommand::col, first, count);
}

long long undo_max_size_from_setting(const nlohmann::ordered_json &value)
{
    const std::optional<long long> number = setting_as_whole_number(value);
    return number && *number != 0 ? *number : default_undo_max_size;
}

UndoStack &UndoHistories::history_for(const QString &path)
{
    return histories_.try_emplace(path, max_size_).first->second;
}

void UndoHistories::rename(const QString &old_path, const QString &new_path)
{
    if (old_path == new_path)
        return;
    auto node = histories_.extract(old_path);
    histories_.erase(new_path);
    if (!node.empty()) {
        node.key() = new_path;
        histories_.insert(std::move(node));
    }
}

void UndoHistories::remove(const QString &path)
{
    histories_.erase(path);
}
