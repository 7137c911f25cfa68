// The assistant hears its own change, inside the process: the real processor, state manager, AI service and chat
// panel, with the scriptable model server answering the real curl requests. The lesson shows at once; the
// measured line, any flag and any fix follow from the previewer's thread.

#include "ai/AIService.h"
#include "chat/ChatPanel.h"
#include "diagnostics/SessionLogger.h"
#include "engine/TembraAudioProcessor.h"
#include "instrument/SessionLogLinks.h"
#include "state/ParameterStateManager.h"
#include "support/MessagePump.h"
#include "support/ModelServer.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

namespace
{
// The ID of the mode box's "Refine" item; each send selects it.
constexpr int refineModeId = 3; // the chat panel's "Refine" item

// Wired like the built-in rig, but pointed at a scriptable model server that answers the real
// requests.
struct MeasuringRig
{
    explicit MeasuringRig (const ModelServer& server) : service (processor.apvts, settings, endpointsAt (server))
    {
        service.setParameterStateManager (&stateManager);
        service.setSessionLogger (sessionLogger.get());
        linkSessionLog (sessionLogger.get(), stateManager);
        panel.setSize (420, 720);
        panel.setAiReady (true);
        panel.onSendMessage = [this] (const juce::String& text, const PromptOverrides& overrides)
        { service.handleUserMessage (text, panel.getConversation(), overrides); };
    }

    static AIService::Endpoints endpointsAt (const ModelServer& server)
    {
        AIService::Endpoints endpoints;
        endpoints.localBaseUrl = server.getBaseUrl();
        return endpoints;
    }

    // Sends `text` as a refinement with `reply` scripted as the model's answer; returns the bubble's index once the
    // reply is handled.
    int send (ModelServer& server, const juce::String& text, const juce::String& reply)
    {
        // The reply is scripted before each send, so every request gets its own answer. The mode
        // is set without a notification, so the box's callbacks do not fire.
        server.setJsonReply ("POST", "/api/chat",
                             R"({"message": {"role": "assistant", "content": )" + juce::JSON::toString (reply) + "}}");
        panel.getModeBox().setSelectedId (refineModeId, juce::dontSendNotification);
        panel.getInputEditor().setText (text);
        panel.sendCurrentMessage();
        EXPECT_TRUE (pumpMessagesUntil ([this] { return !panel.isLoading(); }, 20000)) << "no reply to " << text;
        return (int) panel.getMessages().size() - 1;
    }

    const ChatMessage& bubble (int index) const { return panel.getMessages()[(size_t) index]; }

    // Waits for the measured line under the bubble at `index`.
    juce::String measuredText (int index)
    {
        EXPECT_TRUE (pumpMessagesUntil ([&] { return bubble (index).text.contains ("Measured:"); }, 20000))
            << "no measured line under: " << bubble (index).text;
        return bubble (index).text;
    }

    // Converts a raw value, such as 1500 Hz, to the 0-to-1 range and sets it as a host change
    // would.
    void set (const char* id, float raw)
    {
        auto* parameter = processor.apvts.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (raw));
    }

    float value (const char* id) const { return processor.apvts.getRawParameterValue (id)->load(); }

    // Lines that are not valid JSON give an empty type and are skipped.
    std::vector<juce::var> logEventsOfType (const juce::String& type) const
    {
        std::vector<juce::var> found;
        for (auto& line : juce::StringArray::fromLines (sessionLogger->getLogFile().loadFileAsString()))
            if (auto event = juce::JSON::parse (line); event["type"].toString() == type)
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

// For example, `cutoffReply (400)` gives `{"explanation": "Moved the filter.", "parameters":
// {"filter_cutoff": 400}}`.
juce::String cutoffReply (int hz)
{
    return R"({"explanation": "Moved the filter.", "parameters": {"filter_cutoff": )" + juce::String (hz) + "}}";
}
} // namespace

TEST (AIServiceMeasure, BrighterAnsweredTheWrongWayIsFlaggedAndTheRightWayGetsItsFigure)
{
    TemporaryHome home;
    ModelServer server;
    ASSERT_TRUE (server.isRunning());
    MeasuringRig rig (server);
    // Starting from 1500 Hz, a reply of 400 Hz lowers the cutoff and a reply of 6000 Hz raises it.
    rig.set ("filter_cutoff", 1500.0f);

    const auto wrong = rig.send (server, "make it brighter", cutoffReply (400));
    // Read straight after the send, before any measurement could have been added.
    EXPECT_EQ (rig.bubble (wrong).text, "Moved the filter.") << "the lesson waits for nothing";
    const auto flagged = rig.measuredText (wrong);
    // The measured line is appended after a blank line below the explanation.
    EXPECT_TRUE (flagged.startsWith ("Moved the filter.\n\nMeasured: ")) << flagged;
    EXPECT_TRUE (flagged.contains ("% darker")) << flagged;
    EXPECT_TRUE (
        flagged.contains (juce::String::fromUTF8 ("This did not get brighter \xe2\x80\x94 ask again or undo.")))
        << flagged;

    const auto right = rig.send (server, "make it brighter", cutoffReply (6000));
    const auto measured = rig.measuredText (right);
    EXPECT_TRUE (measured.contains ("% brighter")) << measured;
    EXPECT_FALSE (measured.contains ("did not get")) << measured;
    EXPECT_EQ (rig.bubble (right).changes.size(), 1u);

    // The log keeps the figures with the reply they measured.
    const auto events = rig.logEventsOfType ("reply_measured");
    // There is one event per measured reply. The first lists "brighter" as missed and the second
    // lists nothing. Its centroid rises, and the starting loudness is above -60 dB, so the sound
    // was audible to begin with.
    ASSERT_EQ (events.size(), 2u);
    EXPECT_EQ (events[0]["prompt"].toString(), "make it brighter");
    EXPECT_EQ (events[0]["missed"][0].toString(), "brighter");
    EXPECT_EQ (events[1]["missed"].size(), 0);
    EXPECT_GT ((double) events[1]["after"]["centroid_hz"], (double) events[1]["before"]["centroid_hz"]);
    EXPECT_GT ((double) events[1]["before"]["loudness_db"], -60.0);
    EXPECT_TRUE (events[1]["line"].toString().startsWith ("Measured: "));
}

TEST (AIServiceMeasure, SwitchedOffOrUnchangedSoundsGetNoLine)
{
    TemporaryHome home;
    ModelServer server;
    ASSERT_TRUE (server.isRunning());
    MeasuringRig rig (server);

    // Switched on and off between sends without calling `applySettings`.
    rig.settings.measureChanges = false;
    const auto off = rig.send (server, "make it darker", cutoffReply (2000));
    rig.settings.measureChanges = true;
    const auto same = rig.send (server, "make it darker", cutoffReply (2000)); // the value it already has
    const auto on = rig.send (server, "make it darker", cutoffReply (900));

    rig.measuredText (on);
    // The previews run in order, so the earlier replies would have had their lines by now.
    EXPECT_EQ (rig.bubble (off).text, "Moved the filter.");
    EXPECT_EQ (rig.bubble (same).text, "Moved the filter.");
    // Only the 900 Hz reply both had measuring on and changed the sound.
    EXPECT_EQ (rig.logEventsOfType ("reply_measured").size(), 1u);
}

TEST (AIServiceMeasure, ASilencedSoundOffersUndoAndALimitedOneOffersALowerLevel)
{
    TemporaryHome home;
    ModelServer server;
    ASSERT_TRUE (server.isRunning());
    MeasuringRig rig (server);

    // Both oscillator levels go to zero, so the new sound is silent.
    const auto silenced = rig.send (server, "make it softer", R"({"explanation": "Quieter.",
        "parameters": {"osc1_level": 0, "osc2_level": 0}})");
    EXPECT_TRUE (rig.measuredText (silenced).contains ("the new sound is silent"));
    auto* undoButton = rig.panel.getMessageList().getBubble (silenced)->getActionButton();
    ASSERT_NE (undoButton, nullptr);
    EXPECT_EQ (undoButton->getButtonText(), "Undo this change");
    // After the click, the test expects osc1 at 1.0, osc2 at 0.5, and osc1 owned by Default.
    undoButton->onClick();
    EXPECT_FLOAT_EQ (rig.value ("osc1_level"), 1.0f);
    EXPECT_FLOAT_EQ (rig.value ("osc2_level"), 0.5f);
    EXPECT_EQ (rig.stateManager.getOwner ("osc1_level"), ParameterStateManager::Owner::Default);
    EXPECT_FALSE (undoButton->isVisible()) << "one click";
    // Undoing the fix brings back the silent osc1. The redo puts the fix back, so the next request
    // starts from an audible sound.
    ASSERT_TRUE (rig.stateManager.undo()) << "the fix itself is one undo step";
    EXPECT_FLOAT_EQ (rig.value ("osc1_level"), 0.0f);
    rig.stateManager.redo();

    // Maxes out the volume, the second oscillator, distortion, unison and reverb, so the safety
    // limiter has to act.
    const auto hot = rig.send (server, "make it louder", R"({"explanation": "Pushed it.", "parameters":
        {"master_volume": 1, "osc2_level": 1, "dist_enabled": true, "dist_amount": 1, "unison_voices": 8,
        "reverb_enabled": true, "reverb_mix": 1, "reverb_size": 1}})");
    const auto text = rig.measuredText (hot);
    ASSERT_TRUE (text.contains ("safety limiter")) << text;
    auto* lowerButton = rig.panel.getMessageList().getBubble (hot)->getActionButton();
    ASSERT_NE (lowerButton, nullptr);
    EXPECT_EQ (lowerButton->getButtonText(), "Lower the level");
    lowerButton->onClick();
    // The limiter's gain reduction, in dB, is read from the last measured event.
    const auto reduction = (double) rig.logEventsOfType ("reply_measured").back()["after"]["limiter_reduction_db"];
    const auto loweredDb = juce::Decibels::gainToDecibels (rig.value ("master_volume"));
    // The lowered volume must lie between the reduction plus 2 dB and the reduction plus 1 dB
    // below 0 dB. For example, a reduction of 6 dB needs a master volume above -8 dB and at most
    // -7 dB.
    EXPECT_LE (loweredDb, -(reduction + 1.0));
    EXPECT_GT (loweredDb, -(reduction + 2.0)) << "no more than the knob's step below";
}
