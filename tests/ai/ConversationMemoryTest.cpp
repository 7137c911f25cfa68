#include "ai/ConversationMemory.h"

#include <gtest/gtest.h>

namespace
{
// A text of about `tokens` estimated tokens.
juce::String ofTokens (int tokens)
{
    return juce::String::repeatedString ("x", tokens * 5 / 2);
}

AIResponse summaryText (const juce::String& text)
{
    return AIResponse::reply (text);
}

int transcriptTokens (const ConversationMemory::SummaryRequest& request)
{
    int tokens = 0;
    for (auto& message : request.messages)
        tokens += ConversationMemory::estimatedTokens (message.content);
    return tokens;
}
} // namespace

// The verbatim turns keep their beginning for several exchanges and move in blocks, never a turn per request.
TEST (ConversationMemory, VerbatimTurnsStartAtAFixedTurnThatMovesInBlocks)
{
    ConversationMemory memory;
    std::vector<int> starts;
    for (int exchange = 0; exchange < 12; ++exchange)
    {
        memory.recordExchange ("message " + juce::String (exchange), ofTokens (300));
        starts.push_back (memory.getVerbatimStart());
    }

    int moves = 0;
    for (size_t i = 1; i < starts.size(); ++i)
    {
        EXPECT_GE (starts[i], starts[i - 1]);
        EXPECT_EQ (starts[i] % 2, 0) << "the verbatim turns begin with the user";
        moves += starts[i] != starts[i - 1] ? 1 : 0;
    }
    EXPECT_GE (starts.back(), 8);
    EXPECT_LE (moves, 4) << "the beginning moved on most requests";

    const auto conversation = memory.buildConversation ("state", "task", "text");
    int tokens = 0;
    for (size_t i = 0; i + 3 < conversation.size(); ++i)
        tokens += ConversationMemory::estimatedTokens (conversation[i].content);
    EXPECT_LE (tokens, ConversationMemory::historyBudget);
}

TEST (ConversationMemory, AQuestionAfterALongReplyKeepsItsHistory)
{
    ConversationMemory memory;
    memory.recordExchange ("make a pad", juce::String::repeatedString ("A long lesson. ", 100)); // 1,500 characters
    const auto conversation = memory.buildConversation ("state", "question task", "why?");
    ASSERT_EQ (conversation.size(), 5u);
    EXPECT_EQ (conversation[0].content, "make a pad");
    EXPECT_EQ (conversation[1].role, "assistant");
}

TEST (ConversationMemory, FailedSummariesBackOffAndNeverGrowPastTheBudget)
{
    struct Case
    {
        const char* name;
        bool failing;
        int exchanges;
        int expectedAttempts;
    };
    // 300-token turns: the first block drop comes at the seventh exchange, then every fourth.
    const Case cases[] = {
        { "a working summary is asked for once per block drop", false, 30, 9 },
        { "failures wait 2, 4, 8, 16, 16 ... exchanges", true, 30, 4 },
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ConversationMemory memory;
        int attempts = 0;
        int largest = 0;
        for (int exchange = 0; exchange < c.exchanges; ++exchange)
        {
            memory.recordExchange ("message " + juce::String (exchange), ofTokens (300));
            if (!memory.isSummaryDue())
                continue;
            ++attempts;
            memory.beginSummary();
            const auto request = memory.summaryRequest ("summarise");
            largest = juce::jmax (largest, transcriptTokens (request));
            memory.summaryArrived (request, c.failing ? AIResponse::failure ("model crashed", "api_error")
                                                      : summaryText ("the user wants a pad"));
        }
        EXPECT_LE (attempts, c.expectedAttempts);
        EXPECT_GE (attempts, 2);
        EXPECT_LE (largest, ConversationMemory::summaryTranscriptBudget + 10);
    }
}

TEST (ConversationMemory, ASummaryIsNeverSentTheTurnsItAlreadyCovers)
{
    ConversationMemory memory;
    for (int exchange = 0; exchange < 7; ++exchange)
        memory.recordExchange ("old " + juce::String (exchange), ofTokens (300));
    ASSERT_TRUE (memory.isSummaryDue());
    memory.beginSummary();
    const auto first = memory.summaryRequest ("summarise");
    memory.summaryArrived (first, summaryText ("earlier: a pad"));
    ASSERT_EQ (memory.getSummarisedCount(), first.coveredCount);

    for (int exchange = 0; exchange < 4; ++exchange)
        memory.recordExchange ("new " + juce::String (exchange), ofTokens (300));
    ASSERT_TRUE (memory.isSummaryDue());
    const auto second = memory.summaryRequest ("summarise");
    EXPECT_EQ (second.messages.front().content, "Conversation summary so far:\nearlier: a pad");
    for (auto& message : second.messages)
        for (int i = 0; i < first.coveredCount / 2; ++i)
            EXPECT_NE (message.content, "old " + juce::String (i)) << "a covered turn was sent again";

    // A stopped attempt (the user wrote) is no failure: it stays due at once.
    memory.beginSummary();
    memory.summaryArrived (second, AIResponse::failure ("Stopped.", "cancelled"));
    EXPECT_TRUE (memory.isSummaryDue());
}
