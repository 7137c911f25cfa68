#pragma once

#include <juce_core/juce_core.h>

// One turn of the conversation handed to a provider. The system prompt travels separately; a "system" turn here
// carries extra context such as the running conversation summary.
struct AIMessage
{
    juce::String role; // "user", "assistant" or "system"
    juce::String content;
};
