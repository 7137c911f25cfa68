/*
 * Converts chat messages, and lists of them, to and from juce::var trees that JSON code can write
 * or read. Writing builds one DynamicObject per message and per change. Reading looks members up
 * by name, so a missing member yields an empty string, and it skips anything that is not an
 * object. Roles pass through roleKey and roleFromKey.
 */
#include "core/ChatMessageJson.h"

namespace ChatMessageJson
{
namespace
{
juce::var changeToVar (const ParameterChange& change)
{
    // The returned var holds the reference-counted object and frees it when no longer used.
    auto* object = new juce::DynamicObject();
    object->setProperty ("paramName", change.paramName);
    object->setProperty ("oldValue", change.oldValue);
    object->setProperty ("newValue", change.newValue);
    return juce::var (object);
}

// Anything but an array gives no changes, and non-object entries are skipped. Values go through
// toString, so a stored number 0.5 reads as "0.5".
std::vector<ParameterChange> changesFromVar (const juce::var& list)
{
    std::vector<ParameterChange> changes;
    if (const auto* array = list.getArray())
        for (const auto& entry : *array)
            if (entry.isObject())
                changes.push_back (
                    { entry["paramName"].toString(), entry["oldValue"].toString(), entry["newValue"].toString() });
    return changes;
}
} // namespace

juce::String roleKey (ChatMessage::Role role)
{
    switch (role)
    {
        case ChatMessage::Role::User:
            return "user";
        case ChatMessage::Role::AI:
            return "ai";
        case ChatMessage::Role::Error:
            return "error";
        case ChatMessage::Role::System:
            // The return after the switch also covers a value outside the enum, such as a Role
            // cast from 7, which is written as "system".
            break;
    }
    return "system";
}

ChatMessage::Role roleFromKey (const juce::String& key)
{
    if (key == "user")
        return ChatMessage::Role::User;
    if (key == "ai")
        return ChatMessage::Role::AI;
    if (key == "error")
        return ChatMessage::Role::Error;
    // Matching is exact and case-sensitive: "User" or "assistant" read as System.
    return ChatMessage::Role::System;
}

juce::var toVar (const ChatMessage& message)
{
    juce::Array<juce::var> changes;
    for (const auto& change : message.changes)
        changes.add (changeToVar (change));

    auto* object = new juce::DynamicObject();
    object->setProperty ("role", roleKey (message.role));
    object->setProperty ("text", message.text);
    object->setProperty ("timestamp", message.timestamp);
    object->setProperty ("param_changes", changes);
    // Written only when true, so ordinary messages carry no such member.
    if (message.fromBuiltInAssistant)
        object->setProperty ("built_in_assistant", true);
    return juce::var (object);
}

std::optional<ChatMessage> fromVar (const juce::var& entry)
{
    if (!entry.isObject())
        return std::nullopt;

    ChatMessage message;
    message.role = roleFromKey (entry["role"].toString());
    message.text = entry["text"].toString();
    message.timestamp = entry["timestamp"].toString();
    message.changes = changesFromVar (entry["param_changes"]);
    // Honoured only for "ai" entries: a "user" entry with built_in_assistant true reads as false,
    // and a missing member reads as false.
    message.fromBuiltInAssistant = message.role == ChatMessage::Role::AI && (bool) entry["built_in_assistant"];
    return message;
}

juce::var listToVar (const std::vector<ChatMessage>& messages)
{
    juce::Array<juce::var> list;
    for (const auto& message : messages)
        list.add (toVar (message));
    return list;
}

// For example, an array of object, 3, object gives two messages, in their order.
std::vector<ChatMessage> listFromVar (const juce::var& list)
{
    std::vector<ChatMessage> messages;
    if (const auto* array = list.getArray())
        for (const auto& entry : *array)
            if (auto message = fromVar (entry))
                messages.push_back (std::move (*message));
    return messages;
}
} // namespace ChatMessageJson
