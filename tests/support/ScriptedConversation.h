#pragma once

#include "ai/AIService.h"
#include "engine/TembraAudioProcessor.h"
#include "state/ParameterStateManager.h"
#include "support/MessagePump.h"
#include "support/ModelServer.h"

#include <vector>

// A twelve-message conversation (creations, refinements, questions, thanks) held with the real assistant against
// a ModelServer that plays a one-slot local engine, and how much of each prompt the engine could take from its
// cache. Shared by the request-shape test and the benchmark, so the number the benchmark prints is the one the
// test holds to its target.
namespace ScriptedConversation
{
// How the prompts of the chat requests, in the order sent, began like the request before them.
struct PromptReuse
{
    int requests = 0;
    int mostlyReused = 0; // requests whose prompt began with at least 60 % of the request before's text
    juce::int64 promptChars = 0;
    juce::int64 reusedChars = 0;

    double mostlyReusedShare() const { return requests > 0 ? (double) mostlyReused / requests : 0.0; }
    double reusedTextShare() const { return promptChars > 0 ? (double) reusedChars / (double) promptChars : 0.0; }
};

inline PromptReuse measureReuse (const std::vector<ModelServer::Request>& requests)
{
    PromptReuse reuse;
    for (auto& request : requests)
    {
        if (request.promptChars <= 0)
            continue;
        ++reuse.requests;
        reuse.promptChars += request.promptChars;
        reuse.reusedChars += request.reusedChars;
        if (request.reusedChars * 10 >= request.promptChars * 6)
            ++reuse.mostlyReused;
    }
    return reuse;
}

inline const juce::StringArray& messages()
{
    static const juce::StringArray script{ "make a warm pad",
                                           "make it brighter",
                                           "what does resonance do?",
                                           "slower attack please",
                                           "thanks, that is lovely",
                                           "now make a deep bass",
                                           "more punch",
                                           "why does the filter envelope matter?",
                                           "less reverb",
                                           "create something new for my intro",
                                           "a bit darker",
                                           "thanks!" };
    return script;
}

// A lesson as long as a small model writes: a few sentences of reasoning.
inline juce::String patchReply (int number)
{
    const auto explanation =
        "Step " + juce::String (number) +
        ": I lowered the cutoff so the upper harmonics of the saw soften, raised the resonance a little so the "
        "filter edge still speaks, and lengthened the release so notes overlap into a gentle wash. A slow LFO on the "
        "cutoff keeps it moving without drawing attention. Try playing sustained chords low on the keyboard to hear "
        "the body, then a single high note to hear the filter breathe. If it feels too soft, a touch of drive "
        "before the filter brings the edges back without making it harsh.";
    const auto object = R"({"class": "pad", "explanation": )" + juce::JSON::toString (explanation) +
                        R"(, "parameters": {"filter_cutoff": )" + juce::String (900 + 37 * number) +
                        R"(, "env_release": 1.2, "lfo_rate": 0.3}})";
    return R"({"message": {"role": "assistant", "content": )" + juce::JSON::toString (object) + "}}";
}

class View : public ConversationView
{
public:
    void addMessage (const ChatMessage& message) override { shown.push_back (message); }
    void setLoading (bool isLoading) override { loading = isLoading; }
    void appendToMessage (const ChatMessage&, const juce::String&, const Action&) override {}

    std::vector<ChatMessage> shown;
    bool loading = false;
};

// Holds the conversation against `server` and returns what the server saw. The user pauses after every reply
// long enough for a due summary to run, as a reader would.
inline PromptReuse run (ModelServer& server)
{
    server.reset();
    ModelServer::Reply engine;
    engine.body = R"({"message": {"role": "assistant", "content": "Refinement. Glad you like it!"}})";

    TembraAudioProcessor processor;
    ParameterStateManager stateManager{ processor.apvts };
    AiSettings settings;
    settings.aiProvider = "local";
    settings.localModel = "tiny";
    AIService::Endpoints endpoints;
    endpoints.localBaseUrl = server.getBaseUrl();
    AIService service (processor.apvts, settings, endpoints);
    service.setParameterStateManager (&stateManager);
    service.setSummaryIdleDelay (50);
    View view;

    int number = 0;
    for (auto& text : messages())
    {
        engine.bodyWhenFormatForced = patchReply (++number);
        server.setReply ("POST", "/api/chat", engine);
        service.handleUserMessage (text, view, {});
        pumpMessagesUntil ([&] { return !view.loading; }, 20000);
        // The pause: long enough for the idle wait, then until a summary that started has come back.
        const auto pauseEnds = juce::Time::getMillisecondCounter() + 150;
        pumpMessagesUntil (
            [&]
            { return juce::Time::getMillisecondCounter() > pauseEnds && !service.getMemory().isSummaryInProgress(); },
            20000);
    }
    return measureReuse (server.getRequests());
}
} // namespace ScriptedConversation
