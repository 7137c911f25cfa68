#pragma once

#include "core/ParameterChange.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

// One entry of the chat. A plain value: copied into every bubble, into the chat panel's history and into patch
// files, so nothing in it may point elsewhere.
struct ChatMessage
{
    // The numbers are stable: older code and files may carry them.
    enum class Role : int32_t
    {
        User = 0,
        AI = 1,
        Error = 2,
        System = 3
    };

    Role role = Role::System;
    juce::String text;
    juce::String timestamp;               // local "%H:%M" at creation; may be empty for restored messages
    std::vector<ParameterChange> changes; // in the order applied; only assistant replies carry any
    // An assistant reply Tembra wrote itself, without a language model: its bubble says so.
    bool fromBuiltInAssistant = false;

    static ChatMessage user (const juce::String& text);
    static ChatMessage ai (const juce::String& text, std::vector<ParameterChange> changes);
    static ChatMessage error (const juce::String& text);
    static ChatMessage system (const juce::String& text);

    // The current local time as the chat shows it, for example "14:05".
    static juce::String currentTimestamp();

    bool operator== (const ChatMessage& other) const
    {
        return role == other.role && text == other.text && timestamp == other.timestamp && changes == other.changes &&
               fromBuiltInAssistant == other.fromBuiltInAssistant;
    }
    bool operator!= (const ChatMessage& other) const { return !(*this == other); }
};
