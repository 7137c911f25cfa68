#pragma once

#include "ai/AIProvider.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <memory>

// What came back from one provider request: how often the callback ran, on which thread, and with what.
struct ProviderOutcome
{
    int calls = 0;
    bool allOnMessageThread = true;
    AIResponse response;
};

inline std::shared_ptr<ProviderOutcome> startRequest (IAIProvider& provider, const juce::String& systemPrompt,
                                                      const std::vector<AIMessage>& messages)
{
    auto outcome = std::make_shared<ProviderOutcome>();
    provider.sendRequest (systemPrompt, messages,
                          [outcome] (AIResponse response)
                          {
                              ++outcome->calls;
                              outcome->allOnMessageThread =
                                  outcome->allOnMessageThread &&
                                  juce::MessageManager::getInstance()->isThisTheMessageThread();
                              outcome->response = std::move (response);
                          });
    return outcome;
}

// Pumps the message loop until the request has answered, then a little longer to catch a second answer.
inline AIResponse waitForResponse (const std::shared_ptr<ProviderOutcome>& outcome, int timeoutMs = 20000)
{
    EXPECT_TRUE (pumpMessagesUntil ([&] { return outcome->calls > 0; }, timeoutMs)) << "no callback arrived";
    pumpMessagesUntil ([] { return false; }, 30);
    EXPECT_EQ (outcome->calls, 1);
    EXPECT_TRUE (outcome->allOnMessageThread);
    return outcome->response;
}

inline AIResponse sendAndWait (IAIProvider& provider, const juce::String& systemPrompt = "You are a synth teacher.",
                               const std::vector<AIMessage>& messages = { { "user", "warm pad" } })
{
    return waitForResponse (startRequest (provider, systemPrompt, messages));
}

// Members of a JSON object in their order.
inline juce::StringArray memberNames (const juce::var& object)
{
    juce::StringArray names;
    if (auto* dynamic = object.getDynamicObject())
        for (auto& property : dynamic->getProperties())
            names.add (property.name.toString());
    return names;
}

inline juce::String quotedJson (const juce::String& text)
{
    return juce::JSON::toString (juce::var (text));
}

// One reply of a model service and what the provider must make of it: the content on success, otherwise the
// sentence for the user and the error category.
struct ReplyMapping
{
    const char* reply;
    bool success;
    const char* text;
    const char* errorType;
};

template <typename Server>
void expectReplyMappings (Server& server, const juce::String& path, IAIProvider& provider,
                          const std::vector<ReplyMapping>& cases)
{
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.reply);
        server.setJsonReply ("POST", path, c.reply);
        const auto response = sendAndWait (provider);
        EXPECT_EQ (response.success, c.success);
        EXPECT_EQ (c.success ? response.content : response.errorMessage, juce::String (c.text));
        EXPECT_EQ (response.errorType, juce::String (c.errorType));
    }
}

// A request time limit short enough for time-out tests, and a reply delay well past it.
constexpr int shortTimeLimitMs = 1000;
constexpr int delayPastTimeLimitMs = 3000;

// Reply bodies from which nothing usable can be read: each must be reported as a lost connection.
struct UnusableReply
{
    const char* name;
    const char* body;
    const char* contentType;
    int delayMs;
};

inline const std::vector<UnusableReply>& unusableReplies()
{
    static const std::vector<UnusableReply> replies{
        { "empty body", "", "application/json", 0 },
        { "HTML page", "<html><body>502 Bad Gateway</body></html>", "text/html", 0 },
        { "invalid JSON", "{\"choices\": [", "application/json", 0 },
        { "a JSON array", "[1, 2, 3]", "application/json", 0 },
        { "slower than the time limit", "{}", "application/json", delayPastTimeLimitMs },
    };
    return replies;
}
