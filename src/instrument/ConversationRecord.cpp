/*
 * Keeps the messages, the loading flag and the buttons offered under messages, and tells every
 * registered listener after each change. Single messages are added or extended through the view
 * calls; whole conversations are swapped through replaceAll, which also drops every offered
 * button. restore and startNew hand the assistant its new history before the listeners hear of the
 * new messages. An offered button is held by message index and shared with the wrappers actionFor
 * returns, so once it runs in one window it is gone from every other.
 */
#include "instrument/ConversationRecord.h"

#include <algorithm>

ConversationRecord::ConversationRecord()
{
    messages.push_back (welcomeMessage());
}

void ConversationRecord::addListener (Listener* listener)
{
    // Adding a listener twice is ignored, so it is told of each change only once.
    if (std::find (listeners.begin(), listeners.end(), listener) == listeners.end())
        listeners.push_back (listener);
}

void ConversationRecord::removeListener (Listener* listener)
{
    listeners.erase (std::remove (listeners.begin(), listeners.end(), listener), listeners.end());
}

template <typename Call>
void ConversationRecord::tellListeners (Call&& call)
{
    // A copy: a listener may go away (a window closing) while it is being told.
    const auto current = listeners;
    for (auto* listener : current)
        if (std::find (listeners.begin(), listeners.end(), listener) != listeners.end())
            call (*listener);
}

ChatMessage ConversationRecord::welcomeMessage()
{
    return ChatMessage::system (
        "Welcome to Tembra! The synth that teaches you sound design using AI assistance.\n\n"
        "Describe a sound and Tembra will adjust the parameters to the left to show you how it is made.\n\n"
        "Then try asking questions like, \"What does the the LFO do in this sound?\", "
        "\"What makes this sound so bassy?\", or \"How can I transform this sound into a pluck?\"");
}

void ConversationRecord::addMessage (const ChatMessage& message)
{
    messages.push_back (message);
    const auto index = (int) messages.size() - 1;
    tellListeners ([index] (Listener& l) { l.messageAdded (index); });
}

void ConversationRecord::setLoading (bool isLoading)
{
    if (loading == isLoading)
        return;
    loading = isLoading;
    tellListeners ([] (Listener& l) { l.loadingChanged(); });
}

void ConversationRecord::appendToMessage (const ChatMessage& message, const juce::String& line, const Action& action)
{
    // Searches from the newest message back, so the latest equal message gets the line; with no
    // match nothing changes and no listener is told.
    for (auto index = (int) messages.size() - 1; index >= 0; --index)
    {
        auto& shown = messages[(size_t) index];
        if (shown != message)
            continue;
        shown.text = shown.text.trimEnd() + "\n\n" + line;
        // A button is kept only when it has both text and something to run; otherwise any button
        // already under this message stays.
        if (action.buttonText.isNotEmpty() && action.run)
            offeredActions[index] = std::make_shared<Action> (action);
        tellListeners ([index] (Listener& l) { l.messageChanged (index); });
        return;
    }
}

ConversationView::Action ConversationRecord::actionFor (int index) const
{
    const auto found = offeredActions.find (index);
    if (found == offeredActions.end() || !found->second->run)
        return {};
    auto offered = found->second;
    return { offered->buttonText, [offered]
             {
                 // run is cleared before it is called, so a second click, or one made while it is
                 // still running, does nothing.
                 if (auto run = std::exchange (offered->run, nullptr))
                     run();
             } };
}

void ConversationRecord::replaceAll (const std::vector<ChatMessage>& shown)
{
    messages = shown;
    // Buttons are keyed by index, which would point at the wrong messages once the list is
    // replaced.
    offeredActions.clear();
    tellListeners ([] (Listener& l) { l.conversationReplaced(); });
}

void ConversationRecord::clear()
{
    // Leaves an empty list, unlike startNew, which opens with the welcome message.
    replaceAll ({});
}

void ConversationRecord::setMessages (const std::vector<ChatMessage>& shown)
{
    replaceAll (shown);
}

void ConversationRecord::restore (const std::vector<ChatMessage>& shown, const std::vector<AIMessage>& assistantHistory)
{
    if (onAssistantHistoryReplaced)
        onAssistantHistoryReplaced (assistantHistory);
    replaceAll (shown);
}

void ConversationRecord::startNew()
{
    if (onAssistantHistoryReplaced)
        onAssistantHistoryReplaced ({});
    replaceAll ({ welcomeMessage() });
}
