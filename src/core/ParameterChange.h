#pragma once

#include <juce_core/juce_core.h>

// One parameter change as the user sees it in the chat, in patches and in the session log. The values are already
// formatted for display: option names for choices, "true"/"false" for switches, numbers with two decimals (three where
// two would misstate them).
struct ParameterChange
{
    juce::String paramName;
    juce::String oldValue;
    juce::String newValue;

    bool operator== (const ParameterChange& other) const
    {
        return paramName == other.paramName && oldValue == other.oldValue && newValue == other.newValue;
    }
    bool operator!= (const ParameterChange& other) const { return !(*this == other); }
};
