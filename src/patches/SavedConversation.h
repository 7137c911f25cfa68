#pragma once

#include "core/ChatMessage.h"

#include <juce_core/juce_core.h>

#include <vector>

// The conversation as a patch or a plugin state stores it. A file holds it twice (the chat as shown and the
// assistant's side of it), and the reader refuses files beyond its size cap, so an unbounded conversation would
// make Tembra write files it then refuses to open. Each of the two lists keeps the newest messages whole within
// its own byte budget; what is left out is counted in the file and said in a notice at the top of the chat.
namespace SavedConversation
{
// Bytes of one-line JSON each list may take (2.5 MB): the two together stay well under the reader's 8 MB cap.
inline constexpr size_t defaultBudgetBytes = 5 * 512 * 1024;

struct Lists
{
    juce::var chatHistory;   // the file's "chat_history"
    juce::var promptHistory; // the file's "prompt_history"
    int leftOut = 0;         // older messages the chat no longer holds, counting those earlier saves left out
};

Lists forFile (const std::vector<ChatMessage>& messages, size_t budgetBytes = defaultBudgetBytes);

// The system message a trimmed chat opens with, and how many messages one says were left out (0: not one).
ChatMessage leftOutNotice (int count);
int leftOutCountIn (const ChatMessage& message);
} // namespace SavedConversation
