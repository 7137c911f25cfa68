#pragma once

#include "state/ParameterSnapshot.h"

#include <optional>
#include <vector>

// Two stacks of whole-patch snapshots. The oldest steps fall off once there are more than the cap.
class UndoHistory
{
public:
    explicit UndoHistory (size_t maxSteps) : cap (maxSteps) {}

    // A new step; whatever could be redone is forgotten.
    void push (ParameterSnapshot before);

    // Each returns the snapshot to restore and keeps `current` for the opposite direction, or nothing when
    // there is no step to take.
    std::optional<ParameterSnapshot> undo (ParameterSnapshot current);
    std::optional<ParameterSnapshot> redo (ParameterSnapshot current);

    bool canUndo() const noexcept { return !undoStack.empty(); }
    bool canRedo() const noexcept { return !redoStack.empty(); }
    void clear();

private:
    size_t cap;
    std::vector<ParameterSnapshot> undoStack;
    std::vector<ParameterSnapshot> redoStack;
};
