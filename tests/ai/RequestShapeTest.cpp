// The shape of the requests the assistant sends, as a one-slot local engine sees them: how much of each prompt it
// can take from its cache, and that the app's own extra requests never make the user's message wait.

#include "ai/AIService.h"
#include "ai/SystemPromptBuilder.h"
#include "support/ScriptedConversation.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

#include <iostream>

TEST (RequestShape, AScriptedConversationReusesTheEnginesCachedPrompt)
{
    TemporaryHome home;
    ModelServer server;
    ASSERT_TRUE (server.isRunning());

    const auto reuse = ScriptedConversation::run (server);
    for (auto& request : server.getRequests())
        if (request.promptChars > 0)
            std::cout
                << "[ reuse    ] " << request.reusedChars << " of " << request.promptChars << " characters: "
                << request.body.fromLastOccurrenceOf ("## Task: ", false, false).substring (0, 30).replace ("\n", " ")
                << "\n";

    EXPECT_GE (reuse.requests, ScriptedConversation::messages().size());
    EXPECT_GE (reuse.mostlyReusedShare(), 0.8) << reuse.mostlyReused << " of " << reuse.requests;
    EXPECT_GE (reuse.reusedTextShare(), 0.7);

    int summaries = 0;
    for (auto& request : server.getRequests())
        summaries += request.body.contains ("## Task: summarize the conversation") ? 1 : 0;
    EXPECT_GE (summaries, 1) << "the conversation is long enough to need a summary: its request counts too";
}

TEST (RequestShape, AMessageSentDuringASummaryStopsItAndIsAnsweredFirst)
{
    TemporaryHome home;
    ModelServer server;
    ASSERT_TRUE (server.isRunning());

    TembraAudioProcessor processor;
    AiSettings settings;
    settings.aiProvider = "local";
    AIService::Endpoints endpoints;
    endpoints.localBaseUrl = server.getBaseUrl();
    AIService service (processor.apvts, settings, endpoints);
    ScriptedConversation::View view;

    // A conversation long enough that its oldest turns were dropped: a summary is due.
    std::vector<AIMessage> history;
    for (int i = 0; i < 8; ++i)
    {
        history.push_back ({ "user", "message " + juce::String (i) });
        history.push_back ({ "assistant", juce::String::repeatedString ("A lesson. ", 80) });
    }
    service.getMemory().load (history);
    ASSERT_TRUE (service.getMemory().isSummaryDue());

    // The engine takes its time over the summary; the user's message, once it is on its way, is answered at once.
    ModelServer::Reply engine;
    engine.body = R"({"message": {"role": "assistant", "content": "A summary."}})";
    engine.delayMs = 30000;
    server.setReply ("POST", "/api/chat", engine);

    bool summaryEnded = false;
    service.regenerateSummary ([&] { summaryEnded = true; });
    ASSERT_TRUE (pumpMessagesUntil (
        [&]
        {
            for (auto& request : server.getRequests())
                if (request.body.contains ("## Task: summarize"))
                    return true;
            return false;
        },
        20000));

    engine.delayMs = 0;
    engine.bodyWhenFormatForced = ScriptedConversation::patchReply (1);
    server.setReply ("POST", "/api/chat", engine);
    const auto sent = juce::Time::getMillisecondCounter();
    service.handleUserMessage ("make it brighter", view, {});
    ASSERT_TRUE (pumpMessagesUntil ([&] { return summaryEnded && !view.loading; }, 15000))
        << "the message waited behind the summary";
    EXPECT_LT (juce::Time::getMillisecondCounter() - sent, 15000u);
    ASSERT_FALSE (view.shown.empty());
    EXPECT_EQ (view.shown.back().role, ChatMessage::Role::AI);
    EXPECT_TRUE (service.getMemory().getSummary().isEmpty());
    EXPECT_TRUE (service.getMemory().isSummaryDue()) << "a stopped summary is no failure: it waits for the next pause";
}
