#pragma once

#include "state/ParameterOwner.h"

#include <juce_core/juce_core.h>

#include <map>

// What the manager remembers of one parameter. All values are the parameter's normalised 0..1 form.
struct ParameterState
{
    ParameterOwner owner = ParameterOwner::Default;
    float previousValue = 0.0f;
    ParameterOwner previousOwner = ParameterOwner::Default;
    float currentValue = -1.0f; // negative: not known yet
};

// The whole patch at one moment, with who set what: one undo or redo step.
struct ParameterSnapshot
{
    std::map<juce::String, float> values;
    std::map<juce::String, ParameterState> states;
};
