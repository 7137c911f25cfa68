// The built-in assistant inside the real service: the real processor, state manager, chat panel and session log.
// It answers when no model is set up and, by the setting, when the model set up cannot be reached (a real curl
// child refused on a closed port); its replies are labelled, applied as one undo step, measured and logged.

#include "ai/AIService.h"
#include "ai/ModelUnreachable.h"
#include "chat/ChatPanel.h"
#include "diagnostics/SessionLogger.h"
#include "engine/TembraAudioProcessor.h"
#include "instrument/SessionLogLinks.h"
#include "state/ParameterStateManager.h"
#include "support/MessagePump.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

namespace
{
// Nothing listens on port 1 of the loopback: curl is refused at once.
const juce::String closedPort ("http://127.0.0.1:1");

// The service is pointed at a closed local port, so any request to the local model fails at once.
// `modelSetUp` decides whether the built-in assistant answers because no model is set up, or
// because the model cannot be reached.
struct BuiltInRig
{
    // With `modelSetUp` false, the provider becomes "cloud" with an empty key, so no model is set
    // up. With true, the defaults stay in place and the refused local endpoint makes the model
    // unreachable.
    explicit BuiltInRig (bool modelSetUp) : service (processor.apvts, settings, endpoints())
    {
        if (!modelSetUp)
        {
            settings.aiProvider = "cloud";
            settings.cloudApiKey = {};
        }
        // The changes above must come before this call so that the service starts out with them.
        service.applySettings (settings);
        service.setParameterStateManager (&stateManager);
        service.setSessionLogger (sessionLogger.get());
        // Counts how many times the service asks to open settings; one test expects exactly 1.
        service.setSettingsOpener ([this] { ++settingsOpened; });
        linkSessionLog (sessionLogger.get(), stateManager);
        panel.setSize (420, 720);
        panel.setAiReady (true);
        // The panel's send hook is forwarded to the service, with the panel's own conversation as
        // the view the reply is written to.
        panel.onSendMessage = [this] (const juce::String& text, const PromptOverrides& overrides)
        { service.handleUserMessage (text, panel.getConversation(), overrides); };
    }

    static AIService::Endpoints endpoints()
    {
        AIService::Endpoints endpoints;
        endpoints.localBaseUrl = closedPort;
        return endpoints;
    }

    // The message is typed and sent through the panel, as a user would do it. The index returned
    // is that of the last bubble, taken to be the reply.
    int send (const juce::String& text)
    {
        panel.getInputEditor().setText (text);
        panel.sendCurrentMessage();
        EXPECT_TRUE (pumpMessagesUntil ([this] { return !panel.isLoading(); }, 20000)) << "no reply to " << text;
        return (int) panel.getMessages().size() - 1;
    }

    const ChatMessage& bubble (int index) const { return panel.getMessages()[(size_t) index]; }

    // The measured line is added under a bubble after it is shown, so this pumps messages until
    // "Measured:" appears, for up to 20000 ms.
    juce::String measuredText (int index)
    {
        EXPECT_TRUE (pumpMessagesUntil ([&] { return bubble (index).text.contains ("Measured:"); }, 20000))
            << "no measured line under: " << bubble (index).text;
        return bubble (index).text;
    }

    // Reads the value in the parameter's own units, not the 0-to-1 range.
    float value (const char* id) const { return processor.apvts.getRawParameterValue (id)->load(); }

    // The log holds one JSON object per line. A line that does not parse yields a void var whose
    // type is an empty string, so it never matches a named type.
    std::vector<juce::var> logEventsOfType (const juce::String& type) const
    {
        std::vector<juce::var> found;
        for (auto& line : juce::StringArray::fromLines (sessionLogger->getLogFile().loadFileAsString()))
            if (auto event = juce::JSON::parse (line); event["type"].toString() == type)
                found.push_back (event);
        return found;
    }

    // Declaration order matters here: `stateManager` needs `processor.apvts`, and `service` needs
    // both `processor` and `settings`.
    std::unique_ptr<SessionLogger> sessionLogger = openSessionLog ("install-1");
    TembraAudioProcessor processor;
    ParameterStateManager stateManager{ processor.apvts };
    AiSettings settings;
    AIService service;
    ChatPanel panel;
    int settingsOpened = 0;
};
} // namespace

TEST (AIServiceBuiltIn, WithNoModelSetUpMakesChangesAndExplainsASoundInLabelledReplies)
{
    TemporaryHome home;
    BuiltInRig rig (false);

    const auto created = rig.send ("warm pad");
    EXPECT_TRUE (rig.bubble (created).fromBuiltInAssistant);
    EXPECT_EQ (rig.bubble (created).role, ChatMessage::Role::AI);
    EXPECT_FALSE (rig.bubble (created).changes.empty());
    EXPECT_GT (rig.value ("env_attack"), 0.5f) << "a pad swells in";
    EXPECT_TRUE (rig.stateManager.canUndo());
    // Waits for the pad's measured line before the next request, and only then reads the cutoff
    // that "brighter" is compared against.
    rig.measuredText (created);
    const auto cutoffAfterPad = rig.value ("filter_cutoff");

    const auto brighter = rig.send ("brighter");
    EXPECT_TRUE (rig.bubble (brighter).fromBuiltInAssistant);
    EXPECT_GT (rig.value ("filter_cutoff"), cutoffAfterPad);
    const auto measured = rig.measuredText (brighter);
    EXPECT_TRUE (measured.contains ("% brighter")) << measured;
    EXPECT_FALSE (measured.contains ("did not get")) << measured;

    // A single undo brings the cutoff back to its value after the pad. The whole "brighter" reply
    // must therefore be one undo step.
    ASSERT_TRUE (rig.stateManager.undo());
    EXPECT_FLOAT_EQ (rig.value ("filter_cutoff"), cutoffAfterPad) << "one reply, one undo step";

    const auto answered = rig.send ("what does resonance do?");
    EXPECT_TRUE (rig.bubble (answered).fromBuiltInAssistant);
    EXPECT_TRUE (rig.bubble (answered).changes.empty());
    // A question is answered with text and no changes.
    EXPECT_TRUE (rig.bubble (answered).text.contains ("Emphasizes the cutoff frequency")) << rig.bubble (answered).text;

    // Three sends give three built-in events, and every one of them gives the reason "no model set
    // up".
    const auto builtInEvents = rig.logEventsOfType ("builtin_assistant");
    ASSERT_EQ (builtInEvents.size(), 3u);
    for (const auto& event : builtInEvents)
        EXPECT_EQ (event["reason"].toString(), "no model set up");
    const auto replies = rig.logEventsOfType ("ai_response");
    ASSERT_EQ (replies.size(), 3u);
    EXPECT_EQ (replies[0]["model"].toString(), "built-in assistant");
}

TEST (AIServiceBuiltIn, WhatNeedsAModelSaysSoAndOffersSettings)
{
    TemporaryHome home;
    BuiltInRig rig (false);

    // A request the built-in assistant cannot fulfil gets a reply that points to settings.
    const auto index = rig.send ("write me a song about the sea");
    const auto& shown = rig.bubble (index);
    EXPECT_TRUE (shown.fromBuiltInAssistant);
    EXPECT_TRUE (shown.text.startsWith ("This needs a language model")) << shown.text;
    auto action = rig.panel.getConversation().actionFor (index);
    ASSERT_EQ (action.buttonText, "Open Settings");
    // Running the bubble's action must call the settings opener exactly once.
    action.run();
    EXPECT_EQ (rig.settingsOpened, 1);
}

// Each block builds its own rig and log. Both use the closed port, so only
// `builtInWhenUnreachable` tells the two outcomes apart.
TEST (AIServiceBuiltIn, AnUnreachableModelIsAnsweredForOrReportedAsTheSettingSays)
{
    TemporaryHome home;
    {
        BuiltInRig rig (true);
        const auto index = rig.send ("bright pluck");
        EXPECT_TRUE (rig.bubble (index).fromBuiltInAssistant) << rig.bubble (index).text;
        EXPECT_FALSE (rig.bubble (index).changes.empty());
        const auto events = rig.logEventsOfType ("builtin_assistant");
        ASSERT_EQ (events.size(), 1u);
        EXPECT_EQ (events[0]["reason"].toString(), "provider unreachable");
        // The failure from the refused curl request is kept in the event.
        EXPECT_TRUE (events[0]["failure"].toString().isNotEmpty());
    }
    {
        BuiltInRig rig (true);
        // Changed after construction without calling `applySettings` again. The test still expects
        // an error bubble and no built-in event.
        rig.settings.builtInWhenUnreachable = false;
        const auto index = rig.send ("bright pluck");
        EXPECT_EQ (rig.bubble (index).role, ChatMessage::Role::Error);
        EXPECT_FALSE (rig.bubble (index).fromBuiltInAssistant);
        EXPECT_TRUE (rig.logEventsOfType ("builtin_assistant").empty());
    }
}

// The type alone does not decide the answer. "api_error" and "http_error" appear on both sides,
// and HTTP 401 and 429 count as unreachable while 400 does not.
TEST (ModelUnreachable, CountsOnlyFailuresThatMeanNoModelAnswers)
{
    struct Case
    {
        const char* type;
        const char* message;
        bool unreachable;
    };
    // clang-format off
    const Case cases[] = {
        { "no_connection",    "Could not connect to Ollama.",                               true },
        { "api_error",        "Ollama is not running. Please start Ollama and try again.", true },
        { "timeout",          "No answer from Groq within 30 seconds. Please try again.",  true },
        { "curl_not_started", "Could not run the curl program",                             true },
        { "api_error",        "Rate limit exceeded. Please wait a moment and try again.",   true },
        { "api_error",        "Invalid API key. Check your key in Settings.",               true },
        { "api_error",        "Gemini rate/quota limit reached.",                           true },
        { "http_error",       "The request to Groq failed with HTTP status 401 and no text.", true },
        { "http_error",       "The request to Groq failed with HTTP status 429: slow down", true },
        { "http_error",       "The request to Groq failed with HTTP status 400: bad field", false },
        { "api_error",        "model 'gemma3:4b' not found",                                false },
        { "invalid_reply",    "The reply from Ollama was not valid JSON.",                  false },
        { "cancelled",        "Stopped.",                                                   false },
        { "cut_off",          "The reply was cut off.",                                     false },
    };
    // clang-format on
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.message);
        // Builds a failed response from the message and type, then checks it against the expected
        // answer.
        EXPECT_EQ (ModelUnreachable::isUnreachable (AIResponse::failure (c.message, c.type)), c.unreachable);
    }
}
