/*
 * Tests the ChatMessage factories and the conversion of a conversation to and from JSON through
 * ChatMessageJson. The factories must set the role and changes and stamp an "HH:MM" time. A sample
 * conversation must come back equal after being written as JSON text and parsed again. Malformed
 * hand-written entries must be skipped or filled with defaults instead of failing.
 */
#include "core/ChatMessage.h"
#include "core/ChatMessageJson.h"

#include <gtest/gtest.h>

namespace
{
std::vector<ChatMessage> sampleConversation()
{
    auto reply = ChatMessage::ai ("Lowered the cutoff for warmth.", { { "filter_cutoff", "8000.00", "1200.00" },
                                                                      { "lfo_target", "filter_cutoff", "pitch" },
                                                                      { "reverb_enabled", "false", "true" } });
    // A message built field by field has an empty timestamp, which the round trip must keep empty.
    ChatMessage restored; // as read back from an older file: no time stamp
    restored.role = ChatMessage::Role::AI;
    // Non-ASCII bytes, an embedded quote and a newline test that escaping in the JSON text
    // reverses exactly.
    restored.text = "Unicode survives: \xc3\xa9t\xc3\xa9 \xe2\x86\x92 \"quoted\"\nsecond line";
    return { ChatMessage::system ("Welcome"), ChatMessage::user ("warm pad"), reply,
             ChatMessage::error ("Rate limit reached."), restored };
}
} // namespace

TEST (ChatMessage, FactoriesSetRoleTimeAndChanges)
{
    const std::vector<ParameterChange> changes{ { "osc_mix", "0.50", "0.70" } };
    const struct
    {
        ChatMessage message;
        ChatMessage::Role role;
        size_t changeCount;
    } cases[] = {
        { ChatMessage::user ("hi"), ChatMessage::Role::User, 0 },
        { ChatMessage::ai ("done", changes), ChatMessage::Role::AI, 1 },
        { ChatMessage::error ("failed"), ChatMessage::Role::Error, 0 },
        { ChatMessage::system ("welcome"), ChatMessage::Role::System, 0 },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (c.message.role, c.role);
        EXPECT_EQ (c.message.changes.size(), c.changeCount);
        // "%H:%M": two digits, a colon, two digits.
        ASSERT_EQ (c.message.timestamp.length(), 5) << c.message.timestamp;
        EXPECT_EQ (c.message.timestamp[2], ':');
        EXPECT_TRUE (c.message.timestamp.removeCharacters (":").containsOnly ("0123456789"));
    }
    // The ai factory keeps each change's name and values as given.
    EXPECT_EQ (cases[1].message.changes.front(), changes.front());
}

TEST (ChatMessageJson, ConversationSurvivesAPatchFileRoundTrip)
{
    const auto original = sampleConversation();

    // The list is turned into pretty-printed text and parsed again, the same path a saved patch
    // file takes.
    const auto text = juce::JSON::toString (ChatMessageJson::listToVar (original), true);
    const auto restored = ChatMessageJson::listFromVar (juce::JSON::parse (text));

    // Equality on whole messages covers role, text, timestamp and each change.
    EXPECT_EQ (restored, original);
    // The keys a patch file carries.
    const auto reply = juce::JSON::parse (text)[2];
    EXPECT_EQ (reply["role"].toString(), "ai");
    EXPECT_EQ (reply["param_changes"][0]["paramName"].toString(), "filter_cutoff");
    EXPECT_EQ (reply["param_changes"][0]["oldValue"].toString(), "8000.00");
    EXPECT_EQ (reply["param_changes"][0]["newValue"].toString(), "1200.00");
}

TEST (ChatMessageJson, ReadingHandWrittenEntriesIsForgiving)
{
    const auto list = juce::JSON::parse (R"([
        "not an object",
        { "role": "assistant", "text": "unknown role" },
        { "role": "user" },
        { "role": "ai", "text": "x", "param_changes": "not a list" },
        { "role": "ai", "text": "y", "param_changes": [ 3, { "paramName": "osc_mix", "oldValue": 0.5 } ] },
        42
    ])");

    const auto messages = ChatMessageJson::listFromVar (list);

    // Of the six entries, the string and the number 42 are dropped and the four objects are kept.
    ASSERT_EQ (messages.size(), 4u);
    // An unknown role string is read as System, and its text is kept.
    EXPECT_EQ (messages[0].role, ChatMessage::Role::System);
    EXPECT_EQ (messages[0].text, "unknown role");
    EXPECT_EQ (messages[1].role, ChatMessage::Role::User);
    EXPECT_TRUE (messages[1].text.isEmpty());
    EXPECT_TRUE (messages[1].timestamp.isEmpty());
    // A param_changes value that is not a list yields no changes rather than dropping the message.
    EXPECT_TRUE (messages[2].changes.empty());
    ASSERT_EQ (messages[3].changes.size(), 1u);
    // The non-object entry 3 is skipped. The numeric oldValue 0.5 becomes the string "0.5", and
    // the missing newValue becomes empty.
    EXPECT_EQ (messages[3].changes[0], (ParameterChange{ "osc_mix", "0.5", "" }));

    // A top-level value that is not an array, or an empty var, reads as an empty conversation.
    EXPECT_TRUE (ChatMessageJson::listFromVar (juce::var ("text")).empty());
    EXPECT_TRUE (ChatMessageJson::listFromVar ({}).empty());
}
