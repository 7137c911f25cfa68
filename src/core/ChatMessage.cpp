/*
 * Named constructors for chat messages. Each one stamps the current local time through one shared
 * helper, and only the assistant form takes parameter changes. fromBuiltInAssistant stays false in
 * all of them.
 */
#include "core/ChatMessage.h"

namespace
{
ChatMessage makeMessage (ChatMessage::Role role, const juce::String& text, std::vector<ParameterChange> changes)
{
    ChatMessage message;
    message.role = role;
    message.text = text;
    message.timestamp = ChatMessage::currentTimestamp();
    message.changes = std::move (changes);
    return message;
}
} // namespace

juce::String ChatMessage::currentTimestamp()
{
    // 24-hour, zero-padded: 9:05 in the morning gives "09:05".
    return juce::Time::getCurrentTime().formatted ("%H:%M");
}

ChatMessage ChatMessage::user (const juce::String& text)
{
    return makeMessage (Role::User, text, {});
}

ChatMessage ChatMessage::ai (const juce::String& text, std::vector<ParameterChange> changes)
{
    return makeMessage (Role::AI, text, std::move (changes));
}

ChatMessage ChatMessage::error (const juce::String& text)
{
    return makeMessage (Role::Error, text, {});
}

ChatMessage ChatMessage::system (const juce::String& text)
{
    return makeMessage (Role::System, text, {});
}
