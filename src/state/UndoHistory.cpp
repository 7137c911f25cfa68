/*
 * Keeps undo and redo stacks of whole-patch snapshots. Undo and redo each push the caller's
 * current snapshot onto the opposite stack and hand back the top of their own.
 */
#include "state/UndoHistory.h"

void UndoHistory::push (ParameterSnapshot before)
{
    undoStack.push_back (std::move (before));
    redoStack.clear();
    if (undoStack.size() > cap)
        undoStack.erase (undoStack.begin(), undoStack.end() - (std::ptrdiff_t) cap);
}

std::optional<ParameterSnapshot> UndoHistory::undo (ParameterSnapshot current)
{
    if (undoStack.empty())
        return std::nullopt;
    // Nothing is moved when the stack is empty, so a failed undo leaves redo untouched.
    redoStack.push_back (std::move (current));
    auto snapshot = std::move (undoStack.back());
    undoStack.pop_back();
    return snapshot;
}

std::optional<ParameterSnapshot> UndoHistory::redo (ParameterSnapshot current)
{
    if (redoStack.empty())
        return std::nullopt;
    undoStack.push_back (std::move (current));
    auto snapshot = std::move (redoStack.back());
    redoStack.pop_back();
    return snapshot;
}

void UndoHistory::clear()
{
    undoStack.clear();
    redoStack.clear();
}
