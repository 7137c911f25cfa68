#pragma once

#include "core/ChatMessage.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

// Chat messages as patch files store them: {"role", "text", "timestamp", "param_changes": [{"paramName",
// "oldValue", "newValue"}]} with the roles "user", "ai", "error" and "system". Reading is forgiving, because
// patch files may be old or edited by hand: an unknown role reads as a system message and missing members as
// empty texts.
namespace ChatMessageJson
{
juce::String roleKey (ChatMessage::Role);
ChatMessage::Role roleFromKey (const juce::String& key);

juce::var toVar (const ChatMessage&);
// Nothing for an entry that is not a JSON object.
std::optional<ChatMessage> fromVar (const juce::var&);

juce::var listToVar (const std::vector<ChatMessage>&);
// The messages of an array, in order, skipping entries that are not objects; empty for anything but an array.
std::vector<ChatMessage> listFromVar (const juce::var&);
} // namespace ChatMessageJson
