#include "patches/SavedConversation.h"

#include "core/ChatMessageJson.h"

#include <algorithm>

namespace SavedConversation
{
namespace
{
const juce::String
    noticeEnding (" left out when this conversation was saved, so the file stays small enough to open again.");

// What one entry adds to the file: its one-line JSON and the ", " the writer puts between entries.
size_t bytesInFile (const juce::var& entry)
{
    return juce::JSON::toString (entry, true).getNumBytesAsUTF8() + 2;
}

juce::var promptEntryFor (const ChatMessage& message)
{
    auto* entry = new juce::DynamicObject();
    entry->setProperty ("role", message.role == ChatMessage::Role::User ? "user" : "assistant");
    entry->setProperty ("content", message.text);
    return entry;
}

// The newest entries that fit the budget together, oldest first; it stops at the first that does not fit, so
// the list never has a hole in the middle.
template <typename MakeEntry>
juce::Array<juce::var> newestWithin (const std::vector<const ChatMessage*>& messages, size_t budgetBytes,
                                     MakeEntry&& makeEntry)
{
    juce::Array<juce::var> kept;
    size_t used = 0; // the brackets take the place of the separator the last entry does not have
    for (auto message = messages.rbegin(); message != messages.rend(); ++message)
    {
        auto entry = makeEntry (**message);
        used += bytesInFile (entry);
        if (used > budgetBytes)
            break;
        kept.add (std::move (entry));
    }
    std::reverse (kept.begin(), kept.end());
    return kept;
}
} // namespace

ChatMessage leftOutNotice (int count)
{
    return ChatMessage::system (juce::String (count) + (count == 1 ? " older message was" : " older messages were") +
                                noticeEnding);
}

int leftOutCountIn (const ChatMessage& message)
{
    if (message.role != ChatMessage::Role::System || !message.text.endsWith (noticeEnding))
        return 0;
    const auto number = message.text.upToFirstOccurrenceOf (" ", false, false);
    if (number.isEmpty() || !number.containsOnly ("0123456789") || number.length() > 9)
        return 0;
    return number.getIntValue();
}

Lists forFile (const std::vector<ChatMessage>& messages, size_t budgetBytes)
{
    Lists lists;

    // A chat reopened from a trimmed file opens with the notice of that save; its count carries over instead of
    // stacking a second notice on top of it.
    std::vector<const ChatMessage*> chat, prompts;
    for (const auto& message : messages)
    {
        if (chat.empty() && lists.leftOut == 0 && leftOutCountIn (message) > 0)
        {
            lists.leftOut = leftOutCountIn (message);
            continue;
        }
        chat.push_back (&message);
        if (message.role != ChatMessage::Role::Error)
            prompts.push_back (&message);
    }

    auto chatEntries =
        newestWithin (chat, budgetBytes, [] (const ChatMessage& message) { return ChatMessageJson::toVar (message); });
    lists.promptHistory = newestWithin (prompts, budgetBytes, promptEntryFor);

    lists.leftOut += (int) chat.size() - chatEntries.size();
    if (lists.leftOut > 0)
        chatEntries.insert (0, ChatMessageJson::toVar (leftOutNotice (lists.leftOut)));
    lists.chatHistory = chatEntries;
    return lists;
}
} // namespace SavedConversation
