#pragma once

#include <juce_core/juce_core.h>

#include <optional>

// What a chat message asks of the assistant. The numeric values are stable: they appear in session logs.
enum class PromptType
{
    Creation = 0,
    Refinement = 1,
    Question = 2,
    Acknowledgment = 3
};

// "Creation", "Refinement", "Question", "Acknowledgment"; "Unknown" for any other value.
juce::String getPromptTypeName (PromptType type);

// Choices the user forced in the chat panel; they win over the keyword rules.
struct PromptOverrides
{
    juce::String soundClass;        // empty for none
    std::optional<PromptType> type; // absent for none
};
