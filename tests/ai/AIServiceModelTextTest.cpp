// What a model service sends back reaches the chat, the session log and saved patches: it must arrive there
// bounded and without keys, however hostile the service.
#include "ai/AIService.h"
#include "chat/ChatPanel.h"
#include "diagnostics/SecretRedactor.h"
#include "diagnostics/SessionLogger.h"
#include "engine/TembraAudioProcessor.h"
#include "instrument/SessionLogLinks.h"
#include "patches/SavedConversation.h"
#include "state/ParameterStateManager.h"
#include "support/MessagePump.h"
#include "support/ModelServer.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

namespace
{
// Only the local base URL is set, so every request the service makes on the default provider goes
// to the test server. The other endpoint fields keep their defaults.
AIService::Endpoints localAt (const juce::String& baseUrl)
{
    AIService::Endpoints endpoints;
    endpoints.localBaseUrl = baseUrl;
    return endpoints;
}

// The members are built in the order they are declared. sessionLogger, processor, stateManager and
// settings therefore exist before service is handed processor.apvts and settings, and panel comes
// last. The send lambda captures this, so the Rig has to stay where it was built.
struct Rig
{
    explicit Rig (const juce::String& baseUrl) : service (processor.apvts, settings, localAt (baseUrl))
    {
        service.setParameterStateManager (&stateManager);
        service.setSessionLogger (sessionLogger.get());
        linkSessionLog (sessionLogger.get(), stateManager);
        panel.setSize (420, 720);
        panel.setAiReady (true);
        // Send passes the typed text and the panel's own conversation to the service, so the reply
        // comes back into this same panel.
        panel.onSendMessage = [this] (const juce::String& text, const PromptOverrides& overrides)
        { service.handleUserMessage (text, panel.getConversation(), overrides); };
    }

    // Waits up to 60 s for loading to end. If that times out, the EXPECT fails but the last bubble
    // is still returned, so the checks that follow still run against whatever is shown.
    ChatMessage send (const juce::String& text)
    {
        panel.getInputEditor().setText (text);
        panel.sendCurrentMessage();
        EXPECT_TRUE (pumpMessagesUntil ([this] { return !panel.isLoading(); }, 60000)) << "no reply to " << text;
        return panel.getMessages().back();
    }

    // Rereads the whole log file on each call, so it holds every event written up to that moment.
    juce::String logText() const { return sessionLogger->getLogFile().loadFileAsString(); }

    std::unique_ptr<SessionLogger> sessionLogger = openSessionLog ("install-1");
    TembraAudioProcessor processor;
    ParameterStateManager stateManager{ processor.apvts };
    AiSettings settings;
    AIService service;
    ChatPanel panel;
};

// The service can only know this key as secret because the settings hold it. keyShaped is never
// configured: "gsk_" plus 48 characters, so its form is all that marks it.
const juce::String configuredKey ("my-configured-cloud-secret-0123456789");
const juce::String keyShaped ("gsk_" + juce::String::repeatedString ("Q7x", 16));

// The patch JSON is encoded as a string inside Ollama's chat envelope, so the explanation ends up
// JSON-escaped twice.
juce::String ollamaReply (const juce::String& explanation)
{
    const auto content = "{\"explanation\": " + juce::JSON::toString (explanation) + ", \"parameters\": {}}";
    return R"({"message": {"role": "assistant", "content": )" + juce::JSON::toString (content) + "}, \"done\": true}";
}
} // namespace

TEST (AIServiceModelText, HostileTextsReachTheChatTheLogAndTheSavedPatchBoundedAndScrubbed)
{
    TemporaryHome home;
    ModelServer server;
    ASSERT_TRUE (server.isRunning());

    // One run of 1,900,000 'x' characters with no space, so no split at word boundaries can
    // shorten it.
    const auto hugeWord = juce::String::repeatedString ("x", 1900 * 1000);
    const struct
    {
        const char* name;
        ModelServer::Reply reply;
        ChatMessage::Role role;
    } cases[] = {
        { "an HTTP 400 whose message is one 1.9 MB word",
          { 400, "{\"error\": " + juce::JSON::toString (hugeWord) + "}" },
          ChatMessage::Role::Error },
        { "an HTTP 400 echoing the configured key and a key-shaped string",
          { 400, "{\"error\": \"bad request from " + configuredKey + " and " + keyShaped + "\"}" },
          ChatMessage::Role::Error },
        { "a successful reply that echoes both keys",
          { 200, ollamaReply ("Your key " + configuredKey + " and also " + keyShaped + " made it warm.") },
          ChatMessage::Role::AI },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Rig rig (server.getBaseUrl());
        // The key is stored first and then applied, so the service holds it before the reply that
        // echoes it arrives.
        rig.settings.cloudApiKey = configuredKey;
        rig.service.applySettings (rig.settings);
        server.setReply ("POST", "/api/chat", c.reply);

        // The time is measured around the whole round trip: request, handling of the reply and
        // rendering of the bubble.
        const auto started = juce::Time::getMillisecondCounterHiRes();
        const auto bubble = rig.send ("make it warm");
        // The freeze this guards against lasted 24 s; a loaded machine finishes in a fraction of that.
        EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - started, 15000.0);

        // On failure only the first 200 characters are printed, not up to 1.9 MB.
        EXPECT_EQ (bubble.role, c.role) << bubble.text.substring (0, 200);
        EXPECT_LT (bubble.text.length(), 5000);
        // Both the chat history and the prompt history of the saved conversation are searched,
        // since either could carry the reply's text into a saved file.
        const auto saved =
            juce::JSON::toString (SavedConversation::forFile (rig.panel.getMessages()).chatHistory, true) +
            juce::JSON::toString (SavedConversation::forFile (rig.panel.getMessages()).promptHistory, true);
        const auto log = rig.logText();
        for (const auto* place : { &bubble.text, &saved, &log })
        {
            EXPECT_FALSE (place->contains (configuredKey));
            EXPECT_FALSE (place->contains (keyShaped));
            // It looks for a 100,000-character slice of the huge word: any leftover that long
            // would mean the text reached that place unbounded.
            EXPECT_FALSE (place->contains (hugeWord.substring (0, 100 * 1000)));
        }
        // The mask is required only while the bubble still mentions a key; a bubble that dropped
        // the text altogether passes.
        if (bubble.text.contains ("key"))
        {
            EXPECT_TRUE (bubble.text.contains (SecretRedactor::mask)) << bubble.text;
        }
    }
}
