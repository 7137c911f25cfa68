#pragma once

#include "state/ParameterStateManager.h"

// Brackets that credit the values written while they live to the assistant or to the user, and end the bracket
// when they go. A bracket left open by an early return would credit every later knob move to the wrong owner, so
// nothing opens one by hand. Both accept no state manager, which makes them do nothing.

// Everything written while this lives is owned by the assistant.
class AssistantChangeScope
{
public:
    explicit AssistantChangeScope (ParameterStateManager* manager) noexcept : stateManager (manager)
    {
        if (stateManager != nullptr)
            stateManager->beginAIChanges();
    }

    ~AssistantChangeScope()
    {
        if (stateManager != nullptr)
            stateManager->endAIChanges();
    }

private:
    ParameterStateManager* const stateManager;

    JUCE_DECLARE_NON_COPYABLE (AssistantChangeScope)
};

// One undo step of the user's, however many values are written while this lives (a knob drag, an octave step).
class UserEditScope
{
public:
    explicit UserEditScope (ParameterStateManager* manager) : stateManager (manager)
    {
        if (stateManager != nullptr)
            stateManager->beginUserEdit();
    }

    ~UserEditScope()
    {
        if (stateManager != nullptr)
            stateManager->endUserEdit();
    }

private:
    ParameterStateManager* const stateManager;

    JUCE_DECLARE_NON_COPYABLE (UserEditScope)
};
