#pragma once

#include "state/ParameterStateManager.h"

// Brackets that credit the values written while they live to the assistant or to the user, and end the bracket
// when they go. A bracket left open by an early return would credit every later knob move to the wrong owner, so
// nothing opens one by hand. Both accept no state manager, which makes them do nothing.
template <void (ParameterStateManager::*begin)(), void (ParameterStateManager::*end)() noexcept>
class ParameterEditScope
{
public:
    explicit ParameterEditScope (ParameterStateManager* manager) : stateManager (manager)
    {
        if (stateManager != nullptr)
            (stateManager->*begin)();
    }

    ~ParameterEditScope()
    {
        if (stateManager != nullptr)
            (stateManager->*end)();
    }

private:
    ParameterStateManager* const stateManager;

    JUCE_DECLARE_NON_COPYABLE (ParameterEditScope)
};

// Everything written while this lives is owned by the assistant.
class AssistantChangeScope
    : public ParameterEditScope<&ParameterStateManager::beginAIChanges, &ParameterStateManager::endAIChanges>
{
public:
    using ParameterEditScope::ParameterEditScope;
};

// One undo step of the user's, however many values are written while this lives (a knob drag, an octave step).
class UserEditScope
    : public ParameterEditScope<&ParameterStateManager::beginUserEdit, &ParameterStateManager::endUserEdit>
{
public:
    using ParameterEditScope::ParameterEditScope;
};
