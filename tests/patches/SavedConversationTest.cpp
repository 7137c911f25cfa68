/*
 * Checks how a conversation is trimmed for saving. `SavedConversation::forFile` keeps the newest
 * messages whole under a byte budget, fills both a chat history and a prompt history, and puts one
 * left-out notice at the top counting everything dropped. Local helpers build alternating user and
 * assistant messages and measure the one-line JSON size of a list. The second test carries a patch
 * near the reader's size cap through a patch file and through plugin state text, saving twice. It
 * shows that each save stays well under the cap and that the left-out count stops growing.
 */
#include "patches/SavedConversation.h"
#include "core/ChatMessageJson.h"
#include "core/GuardedJson.h"
#include "patches/PatchFixture.h"
#include "support/LongConversation.h"

#include <gtest/gtest.h>

namespace
{
// Builds `count` messages numbered from `from`, even numbers as user questions and odd ones as
// assistant answers, so every text is unique and the newest is easy to spot.
std::vector<ChatMessage> numbered (int count, int from = 0)
{
    std::vector<ChatMessage> messages;
    for (int i = from; i < from + count; ++i)
        messages.push_back (i % 2 == 0 ? ChatMessage::user ("question " + juce::String (i))
                                       : ChatMessage::ai ("answer " + juce::String (i), {}));
    return messages;
}

// Turns a serialized message list back into its texts, so tests compare what a reader of the saved
// list would get.
juce::StringArray textsOf (const juce::var& list)
{
    juce::StringArray texts;
    for (const auto& message : ChatMessageJson::listFromVar (list))
        texts.add (message.text);
    return texts;
}

// Size in UTF-8 bytes of the value written as one-line JSON, the measure these tests hold each
// list to.
size_t oneLineBytes (const juce::var& value)
{
    return juce::JSON::toString (value, true).getNumBytesAsUTF8();
}
} // namespace

TEST (SavedConversation, KeepsTheNewestMessagesWholeWithinTheBudgetAndCountsTheRest)
{
    struct Case
    {
        const char* name;
        std::vector<ChatMessage> messages;
        int leftOutEarlier; // -1: everything fits
    };
    // This chat was already trimmed once: its notice says 7 were left out, followed by 40 messages
    // numbered 100 to 139.
    auto reopened = numbered (40, 100);
    reopened.insert (reopened.begin(), SavedConversation::leftOutNotice (7));

    const std::vector<Case> cases{
        { "a short chat is kept as it is", numbered (3), -1 },
        { "a long chat loses its oldest messages", numbered (40), 0 },
        { "a reopened trimmed chat adds to the count instead of stacking notices", reopened, 7 },
    };

    constexpr size_t budget = 1000;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto lists = SavedConversation::forFile (c.messages, budget);
        const auto texts = textsOf (lists.chatHistory);

        // Only the chat history may go past the budget, by at most 200 bytes for the notice; the
        // prompt history must fit within it.
        EXPECT_LE (oneLineBytes (lists.chatHistory), budget + 200) << "the notice is all that may exceed the budget";
        EXPECT_LE (oneLineBytes (lists.promptHistory), budget);
        EXPECT_EQ (texts[texts.size() - 1], c.messages.back().text) << "the newest message is always kept";
        if (c.leftOutEarlier < 0)
        {
            EXPECT_EQ (lists.leftOut, 0);
            EXPECT_EQ (texts.size(), (int) c.messages.size());
            continue;
        }

        // `kept` leaves out the notice at index 0. If 10 of 40 are kept, `leftOut` is 30, and for
        // the reopened chat it is 7 + 30 = 37, because the old notice is counted rather than kept
        // as a message.
        const auto kept = texts.size() - 1;
        EXPECT_GT (kept, 1);
        EXPECT_EQ (lists.leftOut, c.leftOutEarlier + 40 - kept);
        const auto notice = ChatMessageJson::fromVar (lists.chatHistory[0]);
        ASSERT_TRUE (notice.has_value());
        // The count written into the notice must read back through `leftOutCountIn`, which is how
        // a later save can add to it.
        EXPECT_EQ (SavedConversation::leftOutCountIn (*notice), lists.leftOut);
        for (int i = 1; i < texts.size(); ++i)
            EXPECT_FALSE (texts[i].contains ("left out")) << "one notice, at the top";
    }
}

// Whatever Tembra writes, Tembra reads back: a patch just under the reader's cap is opened, saved and opened
// again, through a patch file and through the text a plugin host keeps.
TEST (SavedConversation, APatchAtTheSizeCapOpensAgainAfterEverySave)
{
    const auto original = LongConversation::patchText();
    // The fixture must be above 7.8 MiB yet still under the patch file cap, so the first open
    // happens near the limit.
    ASSERT_GT (original.getNumBytesAsUTF8(), (size_t) (7.8 * 1024 * 1024));
    ASSERT_LT ((juce::int64) original.getNumBytesAsUTF8(), JsonSources::patchFile.maxBytes);

    for (const bool throughFile : { true, false })
    {
        SCOPED_TRACE (throughFile ? "patch file" : "plugin state text");
        TemporaryHome home;
        PatchRig rig;
        const auto file = home.path().getChildFile ("long.json");
        ASSERT_TRUE (file.replaceWithText (original));

        const auto open = [&]
        {
            return throughFile ? rig.patches.loadFromFile (file, rig.conversation)
                               : rig.patches.loadFromText (file.loadFileAsString(), rig.conversation);
        };
        const auto save = [&]
        {
            if (throughFile)
                return rig.patches.quickSave (rig.conversation);
            // The text path writes the saved state back into the same file, so the next open reads
            // exactly what was just produced.
            return file.replaceWithText (rig.patches.saveToText (rig.conversation)) ? juce::Result::ok()
                                                                                    : juce::Result::fail ("write");
        };

        ASSERT_TRUE (open().wasOk());
        int firstLeftOut = 0;
        for (int round = 0; round < 2; ++round)
        {
            ASSERT_TRUE (save().wasOk());
            // Each save must come under 80 % of the cap, leaving room before a reopen could be
            // refused.
            EXPECT_LT (file.getSize(), JsonSources::patchFile.maxBytes * 8 / 10) << "round " << round;
            const auto reopened = open();
            ASSERT_TRUE (reopened.wasOk()) << reopened.getErrorMessage();

            const auto& messages = rig.conversation.messages;
            ASSERT_GT (messages.size(), 2u);
            const auto leftOut = SavedConversation::leftOutCountIn (messages.front());
            EXPECT_GT (leftOut, 0);
            // The kept messages (without the notice) plus the left-out count must add up to the
            // full conversation, so nothing disappears uncounted.
            EXPECT_EQ ((int) messages.size() - 1 + leftOut, LongConversation::messageCount) << "round " << round;
            EXPECT_EQ (messages.back().text, LongConversation::messageText (LongConversation::messageCount - 1));
            if (round == 0)
            {
                firstLeftOut = leftOut;
            }
            else
            {
                EXPECT_EQ (leftOut, firstLeftOut) << "a second save of the same chat leaves out nothing more";
            }
        }
    }
}
