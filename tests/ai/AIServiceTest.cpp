// The assistant end to end inside the process: the real processor, state manager, AI service and chat panel, with
// HOME in a temporary folder and a scriptable model server on 127.0.0.1 answering the real curl requests.

#include "ai/AIService.h"
#include "ai/SystemPromptBuilder.h"
#include "chat/ChatPanel.h"
#include "diagnostics/SessionLogger.h"
#include "engine/DemoSequenceLibrary.h"
#include "engine/TembraAudioProcessor.h"
#include "instrument/SessionLogLinks.h"
#include "state/ParameterStateManager.h"
#include "support/MessagePump.h"
#include "support/ModelServer.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace
{
using Owner = ParameterStateManager::Owner;

// send() defaults to mode 1; the tests pass this id when the request must be taken as a
// refinement.
constexpr int refineModeId = 3; // the chat panel's "Refine" item

// Points only the local base URL at the test server, which answers the local provider's /api/chat
// and /api/tags.
AIService::Endpoints endpointsAt (const juce::String& localBaseUrl)
{
    AIService::Endpoints endpoints;
    endpoints.localBaseUrl = localBaseUrl;
    return endpoints;
}

// The pieces the main component wires together for the assistant, wired the same way.
struct AssistantRig
{
    // Members are built in declaration order. The logger, processor, state manager and settings
    // exist before service takes processor.apvts and settings, and panel is built last. Every
    // callback captures this, so the rig must not move.
    explicit AssistantRig (const juce::String& localBaseUrl) :
        service (processor.apvts, settings, endpointsAt (localBaseUrl))
    {
        service.setParameterStateManager (&stateManager);
        service.setSequencePlayer (&processor.sequencePlayer);
        service.setSessionLogger (sessionLogger.get());
        linkSessionLog (sessionLogger.get(), stateManager);

        panel.setSize (420, 720);
        panel.setAiReady (true);
        panel.onSendMessage = [this] (const juce::String& text, const PromptOverrides& overrides)
        { service.handleUserMessage (text, panel.getConversation(), overrides); };
        // A question about chosen parameters goes to its own path in the service, together with
        // the ids the panel holds in focus.
        panel.onParameterQuestion = [this] (const juce::StringArray& ids, const juce::String& text)
        { service.handleParameterQuestionPath (ids, text, panel.getConversation()); };
        // Stop and Esc both end up here, and the service cancels whatever request is pending for
        // this conversation.
        panel.onStopRequest = [this] { service.cancelPendingRequest (panel.getConversation()); };
    }

    // Types `text`, presses Send and waits until the reply has been handled. Returns the last bubble.
    ChatMessage send (const juce::String& text, int modeId = 1)
    {
        // The mode is set without notification, so no change handler of the panel runs before the
        // text is sent.
        panel.getModeBox().setSelectedId (modeId, juce::dontSendNotification);
        panel.getInputEditor().setText (text);
        panel.sendCurrentMessage();
        // After the 20 s timeout the EXPECT fails, but the newest bubble is still returned.
        EXPECT_TRUE (pumpMessagesUntil ([this] { return !panel.isLoading(); }, 20000)) << "no reply to " << text;
        return panel.getMessages().back();
    }

    // JUCE's raw parameter value is in the parameter's own units, not normalised, so 1200 here
    // means a cutoff of 1200.
    float value (const char* id) const { return processor.apvts.getRawParameterValue (id)->load(); }

    // Every event of the session log, in order.
    std::vector<juce::var> logEvents() const
    {
        std::vector<juce::var> events;
        if (auto* logger = service.getSessionLogger())
            for (auto& line : juce::StringArray::fromLines (logger->getLogFile().loadFileAsString()))
                if (line.isNotEmpty())
                    events.push_back (juce::JSON::parse (line));
        return events;
    }

    // Keeps only the events whose "type" field equals type, in log order.
    std::vector<juce::var> logEventsOfType (const juce::String& type) const
    {
        std::vector<juce::var> found;
        for (auto& event : logEvents())
            if (event["type"].toString() == type)
                found.push_back (event);
        return found;
    }

    std::unique_ptr<SessionLogger> sessionLogger = openSessionLog ("install-1");
    TembraAudioProcessor processor;
    ParameterStateManager stateManager{ processor.apvts };
    AiSettings settings;
    AIService service;
    ChatPanel panel;
};

// The Ollama wire format around a reply text.
void scriptLocalReply (ModelServer& server, const juce::String& content, int delayMs = 0)
{
    // The patch text becomes a JSON string in the message content, as Ollama sends it. delayMs
    // holds the answer back, which gives the stop tests time to act.
    server.setJsonReply ("POST", "/api/chat",
                         R"({"message": {"role": "assistant", "content": )" + juce::JSON::toString (content) + "}}",
                         delayMs);
}

// The bodies of the chat requests the server received, oldest first.
std::vector<juce::var> chatRequests (const ModelServer& server, const juce::String& path = "/api/chat")
{
    // Other paths and GET probes such as /api/tags are left out, so only the model calls are
    // counted.
    std::vector<juce::var> bodies;
    for (auto& request : server.getRequests())
        if (request.method == "POST" && request.path == path)
            bodies.push_back (request.json());
    return bodies;
}

juce::String systemPromptOf (const juce::var& body)
{
    // Index 0 of messages is the system prompt in every request these tests inspect.
    return body["messages"][0]["content"].toString();
}

// The turns after the system prompt, as "role: content" lines.
juce::StringArray turnsOf (const juce::var& body)
{
    // Index 0 is skipped, so a request of system prompt plus three messages gives three lines.
    juce::StringArray turns;
    if (auto* messages = body["messages"].getArray())
        for (int i = 1; i < messages->size(); ++i)
            turns.add ((*messages)[i]["role"].toString() + ": " + (*messages)[i]["content"].toString());
    return turns;
}

juce::StringArray changedNames (const ChatMessage& message)
{
    juce::StringArray names;
    for (auto& change : message.changes)
        names.add (change.paramName);
    return names;
}

// The task block of a request: the last message of a summary request, the one before the user's text otherwise.
juce::String taskOf (const juce::var& body)
{
    const auto* messages = body["messages"].getArray();
    if (messages == nullptr || messages->size() < 2)
        return {};
    const auto last = messages->getLast()["content"].toString();
    if (last == SystemPromptBuilder::summaryInstructions())
        return last;
    return (*messages)[messages->size() - 2]["content"].toString();
}

int countSummaryRequests (const ModelServer& server)
{
    int count = 0;
    for (auto& body : chatRequests (server))
        if (taskOf (body) == SystemPromptBuilder::summaryInstructions())
            ++count;
    return count;
}
} // namespace

TEST (AIServiceTest, CreationReplyBecomesTheAssistantsChangeAndTheNextRequestCarriesTheConversation)
{
    TemporaryHome home;
    ModelServer server;
    ASSERT_TRUE (server.isRunning());
    AssistantRig rig (server.getBaseUrl());

    // The lock is set before the reply, so the 0.9 the model sends for resonance must be refused.
    rig.stateManager.setLocked ("filter_resonance", true);
    // Two pad demos are needed: the first for the creation, a different one for the refinement, so
    // a change of demo can be seen.
    const auto pads = DemoSequenceLibrary::getSequencesForClass ("pad");
    ASSERT_GE (pads.size(), 2u);

    // A creation reply: one value on a locked parameter, one beyond any range, a reverb setting with the reverb
    // off, an octave and a demo pattern.
    const auto firstReply = R"({"explanation": "A slow, warm pad.", "parameters": {"filter_cutoff": 1200,
        "filter_resonance": 0.9, "env_attack": 1.5, "reverb_mix": 0.45, "master_volume": 1e999},
        "keyboard_octave": 3, "demo_sequence": ")" +
                            pads[0]->id + "\"}";
    scriptLocalReply (server, firstReply);
    // The context block is taken before sending, the same state the request was built from, so the
    // last turn can be compared with it exactly.
    const auto contextBlock = rig.stateManager.buildContextBlock();

    const auto bubble = rig.send ("make a warm pad");

    EXPECT_EQ (bubble.role, ChatMessage::Role::AI);
    // The locked resonance is reported at its value of 0 % on its own line below the lesson.
    EXPECT_EQ (bubble.text,
               "A slow, warm pad.\nResonance" + juce::String::fromUTF8 (" is locked \xe2\x80\x94 left at 0 %"))
        << "the lesson must not be taken for what happened to a locked parameter";
    // The reply's parameters come in reply order minus the locked one, so 5 − 1 = 4. The octave
    // and demo follow, then reverb_enabled, which auto-enable added because of reverb_mix.
    EXPECT_EQ (changedNames (bubble).joinIntoString (","),
               "filter_cutoff,env_attack,reverb_mix,master_volume,keyboard_octave,demo_sequence,reverb_enabled");
    EXPECT_FLOAT_EQ (rig.value ("filter_cutoff"), 1200.0f);
    // The out-of-range 1e999 lands on 1.0 instead of leaving a value that is not finite.
    EXPECT_FLOAT_EQ (rig.value ("master_volume"), 1.0f);
    EXPECT_FLOAT_EQ (rig.value ("keyboard_octave"), 3.0f);
    EXPECT_GT (rig.value ("reverb_enabled"), 0.5f);
    for (auto* id : { "filter_cutoff", "env_attack", "reverb_mix", "keyboard_octave", "reverb_enabled" })
        EXPECT_EQ (rig.stateManager.getOwner (id), Owner::AI) << id;
    // getValue is normalised. This loop checks that no parameter at all was left non-finite by the
    // 1e999.
    for (auto* parameter : rig.processor.getParameters())
        EXPECT_TRUE (std::isfinite (parameter->getValue())) << parameter->getName (64);

    EXPECT_FLOAT_EQ (rig.value ("filter_resonance"), 0.0f) << "a locked parameter was changed";
    // A refused parameter keeps the Default owner, not AI.
    EXPECT_EQ (rig.stateManager.getOwner ("filter_resonance"), Owner::Default);
    EXPECT_TRUE (rig.stateManager.canUndo());

    ASSERT_NE (rig.processor.sequencePlayer.getCurrentSequence(), nullptr);
    EXPECT_EQ (rig.processor.sequencePlayer.getCurrentSequence()->id, pads[0]->id);
    EXPECT_TRUE (rig.processor.sequencePlayer.isPlaying()) << "auto-play 1 starts the demo of a new sound";

    // One request only: "pad" is named in the text, so no classification call comes before the
    // creation call.
    auto requests = chatRequests (server);
    ASSERT_EQ (requests.size(), 1u);
    EXPECT_EQ (systemPromptOf (requests[0]), SystemPromptBuilder::buildSharedSystemPrompt());
    auto turns = turnsOf (requests[0]);
    // Three turns follow the system prompt: the patch state, the creation task for the class
    // "pad", then the user's text with the context block and a blank line in front.
    ASSERT_EQ (turns.size(), 3);
    EXPECT_TRUE (turns[0].startsWith ("user: Current patch state:"));
    EXPECT_EQ (turns[1], "user: " + SystemPromptBuilder::creationInstructions ("pad"));
    EXPECT_EQ (turns[2],
               "user: " + (contextBlock.isNotEmpty() ? contextBlock + "\n\n" : juce::String()) + "make a warm pad");

    // A refinement: the request carries the first exchange (of the reply, only its lesson); a new demo is loaded
    // but, being no new sound, not started.
    rig.processor.sequencePlayer.stop();
    // The demo named here differs from pads[0], so the check below shows that refinements still
    // load a demo.
    scriptLocalReply (server, R"({"explanation": "Opened the filter.", "parameters": {"filter_cutoff": 3000},
        "demo_sequence": ")" + pads[1]->id +
                                  "\"}");

    const auto second = rig.send ("make it brighter", refineModeId);

    EXPECT_EQ (second.text, "Opened the filter.");
    EXPECT_EQ (changedNames (second).joinIntoString (","), "filter_cutoff,demo_sequence");
    EXPECT_EQ (rig.processor.sequencePlayer.getCurrentSequence()->id, pads[1]->id);
    // The player was stopped before this send and stays stopped, because a refinement starts no
    // demo.
    EXPECT_FALSE (rig.processor.sequencePlayer.isPlaying());

    requests = chatRequests (server);
    ASSERT_EQ (requests.size(), 2u);
    EXPECT_EQ (systemPromptOf (requests[1]), SystemPromptBuilder::buildSharedSystemPrompt());
    turns = turnsOf (requests[1]);
    // Five turns: the first user text, the first reply as its lesson only, then the patch state,
    // the refine task and the new text.
    ASSERT_EQ (turns.size(), 5);
    EXPECT_EQ (turns[0], "user: make a warm pad");
    EXPECT_EQ (turns[1], "assistant: A slow, warm pad.");
    EXPECT_TRUE (turns[2].startsWith ("user: Current patch state:"));
    EXPECT_EQ (turns[3], "user: " + SystemPromptBuilder::refinementInstructions());
    EXPECT_TRUE (turns[4].endsWith ("bug_reporting_enabled = true\n\nmake it brighter")) << turns[4];

    EXPECT_EQ (rig.logEventsOfType ("prompt_sent").size(), 2u);
    const auto responses = rig.logEventsOfType ("ai_response");
    ASSERT_EQ (responses.size(), 2u);
    EXPECT_EQ (responses[0]["model"].toString(), "Local (Ollama)");
    // The locked parameter the model asked for is left out of the logged parameters.
    EXPECT_FALSE (responses[0]["parameters"].getDynamicObject()->hasProperty ("filter_resonance"));
    // Only the first reply turned an effect on, so there is exactly one auto-enable event across
    // both exchanges.
    EXPECT_EQ (rig.logEventsOfType ("effect_auto_enable").size(), 1u);

    // The server's own account of each prompt reaches the log: the second reused the first one's beginning.
    const auto counts = rig.logEventsOfType ("prompt_tokens");
    ASSERT_EQ (counts.size(), 2u);
    const auto firstProcessed = (int) counts[0]["processed"];
    EXPECT_GT (firstProcessed, 0);
    // The second prompt shares its beginning with the first, so the server processes fewer new
    // tokens. If the first processed 1000, the second must stay under 500.
    EXPECT_LT ((int) counts[1]["processed"], firstProcessed / 2);
}

TEST (AIServiceTest, TheModelDecidesWhatTheKeywordRulesCannot)
{
    struct Case
    {
        const char* name;
        bool afterAnAssistantReply;
        juce::String text;
        juce::String reply;      // one text answers every request: each step reads what it needs
        juce::StringArray tasks; // the task block of each request, in order
    };
    // The first two cases each need a model call to decide before the real task. The third is
    // settled by the rules because the memory ends with an assistant turn.
    const std::vector<Case> cases = {
        { "a new sound of no named class",
          false,
          "create something new for my track",
          R"({"class": "Bass", "explanation": "Deep.", "parameters": {"filter_cutoff": 400}})",
          { SystemPromptBuilder::soundClassInstructions(), SystemPromptBuilder::creationInstructions ("bass") } },
        { "a short message without cues on a hand-made patch",
          false,
          "the ocean at night",
          R"({"explanation": "That is a Question about mood.", "parameters": {}})",
          { SystemPromptBuilder::requestTypeInstructions(), SystemPromptBuilder::questionInstructions() } },
        { "the same after an assistant sound: the rules decide, no model is asked",
          true,
          "the ocean at night",
          R"({"explanation": "Calmer.", "parameters": {"filter_cutoff": 900}})",
          { SystemPromptBuilder::refinementInstructions() } },
    };

    ModelServer server;
    ASSERT_TRUE (server.isRunning());
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TemporaryHome home;
        server.reset();
        AssistantRig rig (server.getBaseUrl());
        // A user turn followed by an assistant turn counts as a sound the assistant has already
        // made.
        if (c.afterAnAssistantReply)
            rig.service.getMemory().load ({ { "user", "warm pad" }, { "assistant", "Warm." } });
        rig.processor.apvts.getParameter ("filter_cutoff")->setValueNotifyingHost (0.3f); // shaped by hand

        scriptLocalReply (server, c.reply);
        const auto bubble = rig.send (c.text);

        EXPECT_EQ (bubble.role, ChatMessage::Role::AI);
        const auto requests = chatRequests (server);
        // One request for each expected task: the classifier's request, if any, followed by the
        // task itself.
        ASSERT_EQ (requests.size(), (size_t) c.tasks.size());
        for (size_t i = 0; i < requests.size(); ++i)
        {
            EXPECT_EQ (systemPromptOf (requests[i]), SystemPromptBuilder::buildSharedSystemPrompt());
            EXPECT_EQ (taskOf (requests[i]), c.tasks[(int) i]) << "request " << i;
            // The classifier request too ends with the user's own text, so the model decides from
            // what was typed.
            EXPECT_TRUE (turnsOf (requests[i])[turnsOf (requests[i]).size() - 1].endsWith (c.text));
        }
    }
}

TEST (AIServiceTest, ProviderFailuresBecomeErrorBubblesAndLeaveEverythingElseAlone)
{
    struct Case
    {
        const char* name;
        bool cloud;
        int status;
        juce::String body; // the service's answer; for the local server, the reply text when it is no JSON
        juce::String bubble;
        juce::String category;
    };
    // Both the local and the cloud rate-limit errors, worded differently, come out as this one
    // bubble.
    const juce::String rateLimited ("Rate limit reached. You can send another message in about 1 minute.");
    const juce::String key (
        "plain-test-credential-4711"); // no provider's key shape: only the known-secret list hides it
    const std::vector<Case> cases = {
        { "rate limit, reworded", false, 429,
          R"({"error": "Rate limit exceeded. Please wait a moment and try again."})", rateLimited, "api_error" },
        { "daily token limit", false, 429,
          R"({"error": {"message": "Rate limit reached for model on tokens_per_day (TPD): limit 100000"}})",
          "Daily token limit reached. Your limit resets at midnight UTC. Tip: Connect a local AI model via Ollama "
          "for unlimited use.",
          "api_error" },
        { "other service error, shown as sent", false, 500, R"({"error": "llama runner process has terminated"})",
          "llama runner process has terminated", "api_error" },
        { "model not installed", false, 404, R"({"error": "model \"gemma3:4b\" not found, try pulling it first"})",
          "The model \"gemma3:4b\" is not installed in Ollama. Get it with `ollama pull gemma3:4b`, or choose an "
          "installed model in Settings.",
          "model_not_found" },
        { "a proxy's error page", false, 502, "<html><body>502 Bad Gateway</body></html>",
          "The request to Ollama failed with HTTP status 502: 502 Bad Gateway", "http_error" },
        { "an error page's styles, scripts and comments are no text", false, 503,
          "<html><head><title>Service Unavailable</title><STYLE>body { color: red; }</STYLE><script "
          "type=\"text/javascript\">var retry = 1 < 2;</script></head><body><!-- cached --><h1>Down &amp; out</h1>"
          "</body></html>",
          "The request to Ollama failed with HTTP status 503: Service Unavailable Down & out", "http_error" },
        { "reply that is not the JSON asked for", false, 200, "Sure! Here is a warm pad for you.",
          "Invalid response format. Try rephrasing your request.", "parse_fail" },
        { "local server not running",
          false,
          0,
          {},
          "Ollama is not running. Please start Ollama and try again.",
          "api_error" },
        { "cloud rate limit, reworded", true, 429,
          R"({"error": {"type": "rate_limit_exceeded", "message": "Too many requests per minute"}})", rateLimited,
          "api_error" },
        { "cloud error naming the key", true, 400,
          R"({"error": {"type": "quota", "message": "Quota exhausted for )" + key + R"("}})",
          "Quota exhausted for [redacted]", "api_error" },
    };

    ModelServer server;
    ASSERT_TRUE (server.isRunning());

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TemporaryHome home;
        server.reset();
        // Status 0 marks the case with no server: the base URL points at a port on which nothing
        // listens.
        const bool unreachable = c.status == 0;
        AssistantRig rig (unreachable ? "http://127.0.0.1:" + juce::String (ModelServer::findUnusedPort())
                                      : server.getBaseUrl());
        rig.settings.builtInWhenUnreachable = false; // the errors themselves are under test

        // The cloud provider is set up with the groq preset, but its base URL is redirected to the
        // test server, which answers its /chat/completions path.
        if (c.cloud)
        {
            rig.settings.aiProvider = "cloud";
            rig.settings.setCloudPreset ("groq");
            rig.settings.cloudBaseUrl = server.getBaseUrl();
            rig.settings.cloudApiKey = key;
            rig.service.applySettings (rig.settings);
            server.setReply ("POST", "/chat/completions", { c.status, c.body });
        }
        else if (c.status == 200)
        {
            scriptLocalReply (server, c.body);
        }
        else if (!unreachable)
        {
            server.setReply ("POST", "/api/chat", { c.status, c.body });
        }

        // Every case sends the same refinement, so the only difference between cases is the
        // failure.
        const auto bubble = rig.send ("make it brighter", refineModeId);

        EXPECT_EQ (bubble.role, ChatMessage::Role::Error);
        EXPECT_EQ (bubble.text, c.bubble);
        // A failed exchange adds nothing to the history, and the cutoff stays at its starting
        // value of 8000.
        EXPECT_TRUE (rig.service.getMemory().getChatHistory().empty());
        EXPECT_FLOAT_EQ (rig.value ("filter_cutoff"), 8000.0f);
        EXPECT_FALSE (rig.panel.isLoading());

        const auto errors = rig.logEventsOfType ("ai_error");
        ASSERT_EQ (errors.size(), 1u);
        // Each failure is logged once, under the category that case expects.
        EXPECT_EQ (errors[0]["cause"].toString(), c.category);
        // The log as a whole is searched, not only the error event, for the plain key that only
        // the list of known secrets can hide.
        EXPECT_FALSE (rig.service.getSessionLogger()->getLogFile().loadFileAsString().contains (key))
            << "the session log holds the API key";
    }
}

TEST (AIServiceTest, FocusedQuestionsChangeOnlyTheirParametersAndAFailureEndsTheFocus)
{
    TemporaryHome home;
    ModelServer server;
    ASSERT_TRUE (server.isRunning());
    AssistantRig rig (server.getBaseUrl());
    // A real demo id is named so that a demo change is possible and its refusal can be seen.
    const auto demo = DemoSequenceLibrary::getAllIds()[0];

    // The model oversteps the question: only the focused parameter may change.
    scriptLocalReply (server, R"({"explanation": "Cutoff sets the brightness.", "parameters": {"filter_cutoff": 2000,
        "osc_mix": 0.8}, "keyboard_octave": 2, "demo_sequence": ")" +
                                  demo + "\"}");
    // The focus is set before sending, so this request goes out as a question about filter_cutoff
    // alone.
    rig.panel.addParameterFocus ("filter_cutoff");
    auto bubble = rig.send ("what does this do?");

    EXPECT_EQ (changedNames (bubble).joinIntoString (","), "filter_cutoff");
    // osc_mix, the octave and the demo keep their starting values of 0.5, 4 and none.
    EXPECT_FLOAT_EQ (rig.value ("osc_mix"), 0.5f);
    EXPECT_FLOAT_EQ (rig.value ("keyboard_octave"), 4.0f);
    EXPECT_EQ (rig.processor.sequencePlayer.getCurrentSequence(), nullptr);
    EXPECT_EQ (taskOf (chatRequests (server).back()),
               SystemPromptBuilder::parameterQuestionInstructions ({ "filter_cutoff" }));
    // The focus set is emptied once the reply has been applied.
    EXPECT_TRUE (rig.service.getReplyApplier().getFocusSet().empty());

    // A focused question that fails, in either way, must not restrict the next message.
    for (auto failing : { R"({"error": "model crashed"})", R"({"message": {"content": "no JSON here"}})" })
    {
        SCOPED_TRACE (failing);
        server.setJsonReply ("POST", "/api/chat", failing);
        // The focus is set again before each failure, so each pass starts from a focused question.
        rig.panel.addParameterFocus ("filter_cutoff");
        bubble = rig.send ("and this?");
        EXPECT_EQ (bubble.role, ChatMessage::Role::Error);
        EXPECT_TRUE (rig.service.getReplyApplier().getFocusSet().empty());
    }

    // After the failures an unfocused refinement may change both parameters, which shows that no
    // focus stayed behind.
    scriptLocalReply (server, R"({"explanation": "Both.", "parameters": {"filter_cutoff": 500, "osc_mix": 0.8}})");
    bubble = rig.send ("darker and more of oscillator two", refineModeId);
    EXPECT_EQ (changedNames (bubble).joinIntoString (","), "filter_cutoff,osc_mix");
    EXPECT_FLOAT_EQ (rig.value ("osc_mix"), 0.8f);
}

TEST (AIServiceTest, SummaryFollowsTheDroppedTurnsWhenTheUserIsIdleWithoutBlockingTheMessageThread)
{
    TemporaryHome home;
    ModelServer server;
    ASSERT_TRUE (server.isRunning());
    AssistantRig rig (server.getBaseUrl());
    // The idle delay is cut to 10, so the summary starts almost as soon as the message thread is
    // free.
    rig.service.setSummaryIdleDelay (10);
    // Lessons of 600 estimated tokens: the fourth exchange takes the turns past the history's budget.
    const auto lesson = juce::String::repeatedString ("Warmer. ", 188);
    const auto reply = R"({"explanation": ")" + lesson + R"(", "parameters": {"filter_cutoff": 3000}})";
    scriptLocalReply (server, reply);

    // Three exchanges of about 600 tokens each still fit the history's budget.
    for (auto* text : { "brighter", "brighter still", "a touch brighter" })
        rig.send (text, refineModeId);
    EXPECT_EQ (countSummaryRequests (server), 0) << "everything still fits: nothing to fold";
    EXPECT_EQ (rig.service.getMemory().getVerbatimStart(), 0);

    // The local server now holds the summary's availability probe until the test lets it answer (the fourth
    // request's own probe, which comes first, is answered). The message thread must keep turning meanwhile.
    ModelServer::Reply heldProbe{ 200, R"({"models": []})" };
    heldProbe.holdUntilReleased = true;
    heldProbe.answeredBeforeHold = 1;
    server.setReply ("GET", "/api/tags", heldProbe);
    // Counts the GET /api/tags availability probes the server has received so far.
    const auto probesSoFar = [&server]
    {
        int count = 0;
        for (auto& request : server.getRequests())
            count += request.method == "GET" && request.path == "/api/tags" ? 1 : 0;
        return count;
    };
    const auto probesBefore = probesSoFar();
    // The message is sent without send(), which would block the test while the server holds the
    // probe.
    rig.panel.getModeBox().setSelectedId (refineModeId, juce::dontSendNotification);
    rig.panel.getInputEditor().setText ("brighter again");
    rig.panel.sendCurrentMessage();

    // Two new probes means the fourth request went out and a summary was started after it.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return probesSoFar() >= probesBefore + 2; }, 20000))
        << "dropping turns asked for no summary";
    bool turned = false;
    // callAsync runs only if the message loop keeps turning while the summary's probe is still
    // unanswered.
    juce::MessageManager::callAsync ([&turned] { turned = true; });
    ASSERT_TRUE (pumpMessagesUntil ([&] { return turned; }, 20000)) << "the message thread stopped turning";
    server.release ("GET", "/api/tags");
    ASSERT_TRUE (pumpMessagesUntil ([&] { return rig.service.getMemory().getSummary().isNotEmpty(); }, 20000))
        << "no summary after the probe was answered: the message thread waited for the availability probe";

    EXPECT_EQ (countSummaryRequests (server), 1);
    // The summary is stored as the content came back, trimmed, even though that content is patch
    // JSON.
    EXPECT_EQ (rig.service.getMemory().getSummary(), juce::String (reply).trim());
    // Three dropped exchanges make six summarised turns.
    EXPECT_EQ (rig.service.getMemory().getSummarisedCount(), 6) << "the three dropped exchanges";

    // The summary request begins like the request before it (the cache still holds that), with every turn not
    // yet summarised and the summary's task last.
    auto requests = chatRequests (server);
    // The fourth message's request is the second to last. The summary request comes after it.
    const auto fourth = turnsOf (requests[requests.size() - 2]);
    const auto summaryTurns = turnsOf (requests.back());
    EXPECT_EQ (systemPromptOf (requests.back()), SystemPromptBuilder::buildSharedSystemPrompt());
    // Nine turns: the six earlier turns, the fourth user text and its reply, then the summary
    // task.
    ASSERT_EQ (summaryTurns.size(), 9);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ (summaryTurns[i], fourth[i]) << i;
    EXPECT_EQ (summaryTurns[6], "user: brighter again");

    // The next request starts with the summary, then the turns it does not stand in for.
    server.setReply ("GET", "/api/tags", { 200, R"({"models": []})" });
    rig.send ("brighter once more", refineModeId);
    const auto turns = turnsOf (chatRequests (server).back());
    ASSERT_GE (turns.size(), 3);
    // The summary goes in as a system turn ahead of the turns it does not cover, here starting
    // with "brighter again".
    EXPECT_EQ (turns[0], "system: Conversation summary so far:\n" + rig.service.getMemory().getSummary());
    EXPECT_EQ (turns[1], "user: brighter again");
}

TEST (AIServiceTest, SummaryOfAReplacedConversationIsDiscarded)
{
    TemporaryHome home;
    ModelServer server;
    ASSERT_TRUE (server.isRunning());
    AssistantRig rig (server.getBaseUrl());

    // Three turns, the last one a user turn, give the summary something to fold.
    rig.service.getMemory().load ({ { "user", "warm pad" }, { "assistant", "{}" }, { "user", "brighter" } });
    // The 400 ms delay leaves time to replace the conversation while the summary request is still
    // pending.
    scriptLocalReply (server, "The user built a warm pad.", 400);
    bool completed = false;
    rig.service.regenerateSummary ([&] { completed = true; });
    // The wait lasts until the server has received the summary request, so the replacement happens
    // while the request is in flight.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return countSummaryRequests (server) == 1; }));

    // Loading replaces the whole conversation, so the summary returning afterwards belongs to one
    // that no longer exists.
    rig.service.getMemory().load ({ { "user", "a new patch's conversation" } });
    ASSERT_TRUE (pumpMessagesUntil ([&] { return completed; }));

    // The late summary is dropped, its count is reset, and the in-progress flag is cleared.
    EXPECT_TRUE (rig.service.getMemory().getSummary().isEmpty());
    EXPECT_EQ (rig.service.getMemory().getSummarisedCount(), 0);
    EXPECT_FALSE (rig.service.getMemory().isSummaryInProgress());
}

TEST (AIServiceTest, BugReportTextAddsTheNoticeEvenWhenTheModelDoesNotFlagIt)
{
    TemporaryHome home;
    ModelServer server;
    ASSERT_TRUE (server.isRunning());
    AssistantRig rig (server.getBaseUrl());

    // The blanks around the explanation are trimmed before the notice is added.
    scriptLocalReply (server, R"({"explanation": "  Let me fix that.  ", "parameters": {"master_volume": 0.8}})");
    const auto bubble = rig.send ("this is broken", refineModeId);

    // The text "this is broken" alone adds the notice, after a blank line, even though the reply
    // carries no flag.
    EXPECT_TRUE (bubble.text.startsWith ("Let me fix that.\n\nIf you have data-logging enabled in Settings"))
        << bubble.text;
    EXPECT_EQ (rig.logEventsOfType ("bug_flag").size(), 1u);
}

TEST (AIServiceTest, TrimmedHistoryKeepsTheNewestTurnsThatFitAndStartsWithTheUser)
{
    const juce::String longText (juce::String::repeatedString ("x", 4000)); // 1600 tokens at 2.5 characters each
    // 25 characters make 10 tokens at 2.5 characters each.
    const juce::String tenTokens (juce::String::repeatedString ("y", 25));
    struct Case
    {
        const char* name;
        std::vector<AIMessage> history;
        int budget;
        juce::StringArray expectedRoles;
    };
    // Second case: four 10-token turns against a budget of 20 keep the newest two. Third case: a
    // budget of 30 fits the newest three, but the first of these is an assistant turn and is
    // dropped, which leaves user and assistant.
    const std::vector<Case> cases = {
        { "one entry over the budget is still sent", { { "user", longText } }, 500, { "user" } },
        { "oldest turns beyond the budget go",
          { { "user", tenTokens }, { "assistant", tenTokens }, { "user", tenTokens }, { "assistant", tenTokens } },
          20,
          { "user", "assistant" } },
        { "a kept assistant turn at the front goes",
          { { "user", longText }, { "assistant", tenTokens }, { "user", tenTokens }, { "assistant", tenTokens } },
          30,
          { "user", "assistant" } },
        { "everything fits", { { "user", tenTokens }, { "assistant", tenTokens } }, 2000, { "user", "assistant" } },
        { "empty history", {}, 2000, {} },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::StringArray roles;
        // The trimming is a static function tested on its own, without a service or server.
        for (auto& turn : ConversationMemory::buildTrimmedHistory (c.history, c.budget))
            roles.add (turn.role);
        EXPECT_EQ (roles, c.expectedRoles);
    }
}

TEST (AIServiceTest, ConsecutiveRefinementsShareTheirLeadingMessages)
{
    TemporaryHome home;
    ModelServer server;
    ASSERT_TRUE (server.isRunning());
    AssistantRig rig (server.getBaseUrl());

    scriptLocalReply (server, R"({"explanation": "Warm.", "parameters": {"filter_cutoff": 1200}})");
    rig.send ("make a warm pad");
    scriptLocalReply (server, R"({"explanation": "Brighter.", "parameters": {"filter_cutoff": 2400}})");
    rig.send ("make it brighter", refineModeId);
    scriptLocalReply (server, R"({"explanation": "Slower.", "parameters": {"env_attack": 0.8}})");
    rig.send ("slower attack", refineModeId);

    const auto requests = chatRequests (server);
    ASSERT_EQ (requests.size(), 3u);
    // Index 1 and index 2 are the first and second refinements. The creation request at index 0
    // has a different layout.
    const auto* first = requests[1]["messages"].getArray();
    const auto* second = requests[2]["messages"].getArray();
    ASSERT_NE (first, nullptr);
    ASSERT_NE (second, nullptr);

    // A local server reuses its cache for the unchanged leading part of the prompt: everything of the first
    // refinement up to its patch state (system prompt and history) must lead the second one unchanged.
    int shared = 0;
    // Counts how many messages at the front of both requests have identical JSON text.
    while (shared < first->size() && shared < second->size() &&
           juce::JSON::toString ((*first)[shared]) == juce::JSON::toString ((*second)[shared]))
        ++shared;
    EXPECT_EQ (shared, first->size() - 3) << "all but the patch state, the task and the new message";
    EXPECT_TRUE ((*first)[shared]["content"].toString().startsWith ("Current patch state:"));
    EXPECT_EQ (systemPromptOf (requests[1]), systemPromptOf (requests[2])) << "the system prompt is byte-identical";
}

TEST (AIServiceTest, PlainTextRequestsForceNoFormatSoThanksStaysText)
{
    TemporaryHome home;
    ModelServer server;
    ASSERT_TRUE (server.isRunning());
    AssistantRig rig (server.getBaseUrl());

    // An engine that obeys a forced format answers with the patch object; without one it answers in words.
    ModelServer::Reply engine;
    engine.body = R"({"message": {"role": "assistant", "content": "Glad you like it, enjoy the pad!"}})";
    engine.bodyWhenFormatForced =
        R"({"message": {"role": "assistant", "content": )" +
        juce::JSON::toString (R"({"explanation": "Warm.", "parameters": {"filter_cutoff": 1200}})") + "}}";
    server.setReply ("POST", "/api/chat", engine);

    // Creation forces the format, so the patch body comes back and its lesson is shown.
    EXPECT_EQ (rig.send ("make a warm pad").text, "Warm.");
    // A thank-you forces no format, so the plain sentence is shown as an AI bubble.
    const auto thanks = rig.send ("thanks!");
    EXPECT_EQ (thanks.role, ChatMessage::Role::AI);
    EXPECT_EQ (thanks.text, "Glad you like it, enjoy the pad!");
    rig.send ("make it brighter", refineModeId);
    bool summarised = false;
    rig.service.regenerateSummary ([&] { summarised = true; });
    ASSERT_TRUE (pumpMessagesUntil ([&] { return summarised; }, 20000));
    // The summary is also requested without a format, so the plain sentence becomes the summary.
    EXPECT_EQ (rig.service.getMemory().getSummary(), "Glad you like it, enjoy the pad!")
        << "the summary is stored as text";

    for (auto& body : chatRequests (server))
    {
        const auto task = taskOf (body);
        // Only acknowledgment and summary requests go out without "format"; every other task must
        // carry it.
        const bool plain = task == SystemPromptBuilder::acknowledgmentInstructions() ||
                           task == SystemPromptBuilder::summaryInstructions();
        SCOPED_TRACE (task.substring (0, 60));
        EXPECT_EQ (body.hasProperty ("format"), !plain);
    }
}

// A thank-you that reached the length limit still says most of what it meant to: it is shown, not an error.
TEST (AIServiceTest, ACutOffThankYouShowsWhatItSaid)
{
    TemporaryHome home;
    ModelServer server;
    ASSERT_TRUE (server.isRunning());
    AssistantRig rig (server.getBaseUrl());

    // done_reason "length" means the model was cut off mid-sentence.
    server.setJsonReply ("POST", "/api/chat",
                         R"({"message": {"role": "assistant", "content": "Glad you like it! Next, try a slow"},
                             "done_reason": "length"})");
    const auto cut = rig.send ("thanks!");
    EXPECT_EQ (cut.role, ChatMessage::Role::AI);
    // Three dots are appended to the cut text, and it is shown as the assistant's reply.
    EXPECT_EQ (cut.text, "Glad you like it! Next, try a slow...");

    server.setJsonReply ("POST", "/api/chat",
                         R"({"message": {"role": "assistant", "content": "  "}, "done_reason": "length"})");
    // Content that is only whitespace leaves no words to show, so it remains an error.
    EXPECT_EQ (rig.send ("thanks!").role, ChatMessage::Role::Error) << "cut off before a word: the error stays";
}

TEST (AIServiceTest, OnlyRepliesThatChangeSomethingMakeAnUndoStep)
{
    TemporaryHome home;
    ModelServer server;
    ASSERT_TRUE (server.isRunning());
    AssistantRig rig (server.getBaseUrl());

    // The first reply changes the cutoff. The second changes nothing. The third sets the cutoff to
    // 3000, where it already is.
    scriptLocalReply (server, R"({"explanation": "Brighter.", "parameters": {"filter_cutoff": 3000}})");
    rig.send ("make it brighter", refineModeId);
    scriptLocalReply (server, R"({"explanation": "Resonance adds a peak.", "parameters": {}})");
    rig.send ("what does resonance do?", 4);
    scriptLocalReply (server, R"({"explanation": "Already there.", "parameters": {"filter_cutoff": 3000}})");
    rig.send ("make it brighter", refineModeId);

    ASSERT_TRUE (rig.stateManager.undo());
    // A single undo goes from 3000 back to 8000, so only the first reply made an undo step.
    EXPECT_FLOAT_EQ (rig.value ("filter_cutoff"), 8000.0f) << "one undo reaches back past the two empty replies";
    EXPECT_FALSE (rig.stateManager.canUndo());
}

TEST (AIServiceTest, ALockedEffectSwitchStaysOffAndAnExplicitSwitchWins)
{
    TemporaryHome home;
    ModelServer server;
    ASSERT_TRUE (server.isRunning());
    AssistantRig rig (server.getBaseUrl());
    // The reverb switch is locked, so auto-enable must not turn it on through reverb_mix.
    rig.stateManager.setLocked ("reverb_enabled", true);

    // delay_mix comes with an explicit false for delay_enabled. chorus_mix comes with nothing, so
    // its switch is left to auto-enable.
    scriptLocalReply (server, R"({"explanation": "Space.", "parameters": {"reverb_mix": 0.5, "delay_mix": 0.4,
        "delay_enabled": false, "chorus_mix": 0.6}})");
    const auto bubble = rig.send ("add space", refineModeId);

    EXPECT_LT (rig.value ("reverb_enabled"), 0.5f) << "a locked switch was turned on";
    EXPECT_EQ (rig.stateManager.getOwner ("reverb_enabled"), Owner::Default);
    EXPECT_LT (rig.value ("delay_enabled"), 0.5f) << "the reply's own false wins over auto-enable";
    // Only chorus_mix, with no switch value and no lock, turns its switch on.
    EXPECT_GT (rig.value ("chorus_enabled"), 0.5f);
    EXPECT_TRUE (changedNames (bubble).contains ("chorus_enabled"));
    EXPECT_FALSE (changedNames (bubble).contains ("reverb_enabled"));
    EXPECT_FALSE (changedNames (bubble).contains ("delay_enabled"));
}

TEST (AIServiceTest, StopEndsTheWaitAndAppliesNothing)
{
    TemporaryHome home;
    ModelServer server;
    ASSERT_TRUE (server.isRunning());
    AssistantRig rig (server.getBaseUrl());

    // Both ways to stop are tried: the Send button, which reads Stop while loading, and Esc.
    for (auto stop : { std::function<void()> ([&] { rig.panel.getSendButton().onClick(); }),
                       std::function<void()> ([&] { EXPECT_TRUE (rig.panel.handleEscape()); }) })
    {
        server.reset();
        // The 3000 ms delay keeps the reply pending while the test stops it.
        scriptLocalReply (server, R"({"explanation": "Brighter.", "parameters": {"filter_cutoff": 3000}})", 3000);
        rig.panel.getInputEditor().setText ("make it brighter");
        rig.panel.getModeBox().setSelectedId (refineModeId, juce::dontSendNotification);
        rig.panel.sendCurrentMessage();
        EXPECT_EQ (rig.panel.getSendButton().getButtonText(), "Stop");
        // The request has reached the server, so the stop cancels a call that is in flight.
        ASSERT_TRUE (pumpMessagesUntil ([&] { return chatRequests (server).size() == 1; }, 5000));

        stop();

        EXPECT_FALSE (rig.panel.isLoading());
        EXPECT_EQ (rig.panel.getSendButton().getButtonText(), "Send");
        EXPECT_EQ (rig.panel.getMessages().back().role, ChatMessage::Role::System);
        EXPECT_EQ (rig.panel.getMessages().back().text, "Stopped. Nothing was changed.");
        const auto messagesAfterStop = rig.panel.getMessages().size();

        // 3500 ms runs past the 3000 ms delay, so a reply that was not cancelled would arrive now.
        pumpMessagesUntil ([] { return false; }, 3500); // past the moment the reply would have come
        EXPECT_EQ (rig.panel.getMessages().size(), messagesAfterStop) << "nothing of the stopped reply arrives";
        EXPECT_FLOAT_EQ (rig.value ("filter_cutoff"), 8000.0f);
        EXPECT_TRUE (rig.service.getMemory().getChatHistory().empty());
        EXPECT_FALSE (rig.stateManager.canUndo());
    }
    // With nothing pending, handleEscape returns false, so something else may handle the key.
    EXPECT_FALSE (rig.panel.handleEscape()) << "with nothing pending, Esc is left to others";

    const auto errors = rig.logEventsOfType ("ai_error");
    // One error event for each stop, both logged as cancelled.
    ASSERT_EQ (errors.size(), 2u);
    EXPECT_EQ (errors[0]["cause"].toString(), "cancelled");
}

TEST (AIServiceTest, ARunawayExplanationIsShortenedInTheChatAndKeptWholeInTheLog)
{
    TemporaryHome home;
    ModelServer server;
    ASSERT_TRUE (server.isRunning());
    AssistantRig rig (server.getBaseUrl());
    const auto lesson = juce::String::repeatedString ("Resonance boosts the cutoff. ", 1000); // 29,000 characters
    scriptLocalReply (server, R"({"explanation": ")" + lesson + R"(", "parameters": {"filter_resonance": 0.4}})");

    const auto bubble = rig.send ("more resonance", refineModeId);

    // 4100 leaves room for the cut lesson plus the note at its end, against a 29,000-character
    // reply.
    EXPECT_LE (bubble.text.length(), 4100);
    EXPECT_TRUE (bubble.text.endsWith ("(Shortened: the full reply is in the session log.)"));
    const auto responses = rig.logEventsOfType ("ai_response");
    ASSERT_EQ (responses.size(), 1u);
    // The log keeps the whole explanation, trimmed only at its ends.
    EXPECT_EQ (responses[0]["explanation"].toString(), lesson.trim());
}

TEST (AIServiceTest, TheWaitingBubbleShowsTheLessonAsItStreamsAndOnlyTheWholeReplyIsApplied)
{
    TemporaryHome home;
    ModelServer server;
    ASSERT_TRUE (server.isRunning());
    AssistantRig rig (server.getBaseUrl());
    const juce::String lesson ("Raised the cutoff so more of the bright upper partials pass through the filter.");
    // Returns the text of the panel's loading bubble, or an empty string when there is none.
    const auto waitingBubble = [&]
    {
        auto* bubble = rig.panel.getMessageList().getLoadingBubble();
        return bubble != nullptr ? bubble->getMessage().text : juce::String();
    };

    // Both passes share one rig and one server, which is reset each time. The stopped pass runs
    // first.
    for (const bool stopMidStream : { true, false })
    {
        SCOPED_TRACE (stopMidStream ? "stopped mid-stream" : "streamed to the end");
        server.reset();
        ModelServer::Reply held;
        // The lesson sits first in the patch JSON, so its words arrive among the first streamed
        // pieces.
        held.body = R"({"message": {"role": "assistant", "content": )" +
                    juce::JSON::toString (R"({"explanation": )" + juce::JSON::toString (lesson) +
                                          R"(, "parameters": {"filter_cutoff": 3000}})") +
                    "}}";
        held.holdStreamAfterPieces = 6; // the first words of the lesson, then the model "thinks"
        server.setReply ("POST", "/api/chat", held);

        rig.panel.getInputEditor().setText ("make it brighter");
        rig.panel.getModeBox().setSelectedId (refineModeId, juce::dontSendNotification);
        rig.panel.sendCurrentMessage();

        // The bubble already begins with the lesson while the stream is held after six pieces.
        ASSERT_TRUE (pumpMessagesUntil ([&] { return waitingBubble().startsWith ("Raised the"); }, 20000))
            << "the bubble shows the lesson's first words while the reply is incomplete: " << waitingBubble();
        EXPECT_TRUE (rig.panel.isLoading());
        // While the stream is held, the partial reply has changed nothing.
        EXPECT_FLOAT_EQ (rig.value ("filter_cutoff"), 8000.0f) << "nothing is applied before the whole reply";

        const auto messagesBefore = rig.panel.getMessages().size();
        if (stopMidStream)
        {
            // Stops mid-stream, then releases the server, so the rest of the reply arrives after
            // the stop.
            rig.panel.getSendButton().onClick();
            EXPECT_EQ (rig.panel.getMessages().back().text, "Stopped. Nothing was changed.");
            server.release ("POST", "/api/chat");
            pumpMessagesUntil ([] { return false; }, 1500); // room for anything the stopped reply might still do
            // Only the stop notice was added. Nothing of the late reply appears.
            EXPECT_EQ (rig.panel.getMessages().size(), messagesBefore + 1);
            EXPECT_FLOAT_EQ (rig.value ("filter_cutoff"), 8000.0f);
            EXPECT_FALSE (rig.stateManager.canUndo());
            continue;
        }

        // In the second pass the stream is released and runs to the end.
        server.release ("POST", "/api/chat");
        ASSERT_TRUE (pumpMessagesUntil ([&] { return !rig.panel.isLoading(); }, 20000));
        // The first line of the final bubble is the whole lesson, and the cutoff is applied only
        // now.
        EXPECT_EQ (rig.panel.getMessages().back().text.upToFirstOccurrenceOf ("\n", false, false), lesson);
        EXPECT_FLOAT_EQ (rig.value ("filter_cutoff"), 3000.0f);
        EXPECT_EQ (rig.panel.getMessageList().getLoadingBubble(), nullptr);
    }
}
