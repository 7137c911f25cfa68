#pragma once

#include <juce_core/juce_core.h>

// True only for a JSON object. juce::var::isObject() is also true for arrays, which a service reply must not be
// mistaken for.
inline bool isJsonObject (const juce::var& value)
{
    return value.getDynamicObject() != nullptr;
}
