/*
 * Tests MIDI learn and controller handling in MidiManager against the fixture's real processor.
 * `startLearn` names a parameter; the next controller message, sent from another thread as a
 * device would send it, picks the controller; a step posted to the message thread saves the
 * mapping file and then calls `onMappingLearned`. The tests also cover how controller values reach
 * parameters, what unmapped input does, when clearing writes the file, and a learn still in flight
 * when the manager is destroyed.
 */
#include "midi/MidiManagerFixture.h"

#include "state/ParameterStateManager.h"

namespace
{
using Mappings = std::map<int, juce::String>;

class MidiLearnTest : public MidiManagerFixture
{
};
} // namespace

TEST_F (MidiLearnTest, LearnBindsTheNextControllerKeepingOneControllerPerParameter)
{
    struct Case
    {
        const char* what;
        Mappings before;
        const char* target;
        int controller;
        Mappings after;
    };
    // Case two: controller 74 moves from resonance to cutoff, and cutoff's old controller 20 is
    // dropped, leaving {74}. Case four: cutoff held 10 and 20, and learning 30 drops only 10,
    // leaving {20, 30}.
    const Case cases[] = {
        { "first mapping", {}, "filter_cutoff", 74, { { 74, "filter_cutoff" } } },
        { "the controller leaves another parameter, the parameter leaves its old controller",
          { { 20, "filter_cutoff" }, { 74, "filter_resonance" } },
          "filter_cutoff",
          74,
          { { 74, "filter_cutoff" } } },
        { "the same controller again", { { 74, "filter_cutoff" } }, "filter_cutoff", 74, { { 74, "filter_cutoff" } } },
        { "only the lowest earlier controller lets go",
          { { 10, "filter_cutoff" }, { 20, "filter_cutoff" } },
          "filter_cutoff",
          30,
          { { 20, "filter_cutoff" }, { 30, "filter_cutoff" } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        writeMappings (c.before);
        auto& midi = makeManager();
        // The fixture's list is reused across cases. The handler set below replaces the one
        // `makeManager` installed, so it pushes to `learned` itself.
        learned.clear();
        Mappings savedWhenTold;
        midi.onMappingLearned = [&] (int controller, const juce::String& id)
        {
            // Reads the file at the moment of the callback, which proves the save happened before
            // the callback.
            savedWhenTold = mappingsInFile();
            learned.push_back ({ controller, id });
        };
        const auto valueBefore = normalisedValue (c.target);

        midi.startLearn (c.target);
        moveController (c.controller, 127);
        // The learn ends as the message arrives, on the sending thread, before any message-loop
        // step has run.
        EXPECT_FALSE (midi.isLearning());
        // The message that completed the learn only chose the controller.
        EXPECT_EQ (normalisedValue (c.target), valueBefore);

        // `learned` fills only once the message loop runs the posted step.
        ASSERT_TRUE (pumpMessagesUntil ([&] { return !learned.empty(); }));
        EXPECT_EQ (learned.front(), std::make_pair (c.controller, juce::String (c.target)));
        EXPECT_EQ (savedWhenTold, c.after) << "the file is written before anyone is told";
        EXPECT_EQ (midi.getAllMappings(), c.after);

        // The learned controller now drives the parameter: value 0 gives normalised 0.
        moveController (c.controller, 0);
        EXPECT_EQ (normalisedValue (c.target), 0.0f);
        // Destroying the manager lets the next case build a fresh one from the file that
        // `writeMappings` writes.
        manager.reset();
    }
}

TEST_F (MidiLearnTest, StartingAnotherLearnNamesTheTargetItReplaces)
{
    auto& midi = makeManager();
    juce::StringArray replaced;
    midi.onLearnTargetReplaced = [&] (const juce::String& previous) { replaced.add (previous); };

    midi.startLearn ("filter_cutoff");
    midi.startLearn ("osc_mix");
    midi.startLearn ("osc_mix");
    // Restarting the learn for the target already waiting reports nothing, so only "filter_cutoff"
    // appears as replaced.
    EXPECT_EQ (replaced, juce::StringArray ("filter_cutoff"));
    EXPECT_EQ (midi.getLearningParameterId(), "osc_mix");

    midi.cancelLearn();
    EXPECT_FALSE (midi.isLearning());
    moveController (74, 100);
    // The predicate is never true, so this just runs the loop for 50 ms, giving any posted learn
    // step the chance to run before the checks.
    pumpMessagesUntil ([] { return false; }, 50);
    EXPECT_TRUE (midi.getAllMappings().empty());
    EXPECT_TRUE (learned.empty());
    EXPECT_FALSE (settingsFile.exists()) << "a cancelled learn writes nothing";
}

TEST_F (MidiLearnTest, ControllerValuesPassThroughTheParametersOwnScaleAndCountAsTheUsers)
{
    struct Case
    {
        const char* id;
        int value;
        float normalised;
    };
    // Controller values map linearly onto the normalised range, value / 127, e.g. 64 gives 0.5039;
    // each parameter's own conversion then turns that into its raw value.
    const Case cases[] = {
        { "filter_cutoff", 0, 0.0f }, { "filter_cutoff", 64, 64.0f / 127.0f }, { "filter_cutoff", 127, 1.0f },
        { "osc1_waveform", 0, 0.0f }, { "osc1_waveform", 127, 1.0f },          { "osc_mix", 127, 1.0f },
    };

    // Watches parameter owners, so each controller change can be checked as recorded on the
    // message thread as the user's.
    ParameterStateManager states (processor.apvts);
    makeManager();
    learn ("filter_cutoff", 74);
    learn ("osc1_waveform", 75);
    learn ("osc_mix", 76);
    const std::map<juce::String, int> controllerOf{ { "filter_cutoff", 74 },
                                                    { "osc1_waveform", 75 },
                                                    { "osc_mix", 76 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + " at " + juce::String (c.value));
        moveController (controllerOf.at (c.id), c.value);
        auto* parameter = processor.apvts.getParameter (c.id);
        EXPECT_NEAR (parameter->getValue(), c.normalised, 1.0e-4f);
        const auto raw = processor.apvts.getRawParameterValue (c.id)->load();
        EXPECT_NEAR (raw, parameter->convertFrom0to1 (c.normalised), 1.0e-3f);
        ASSERT_TRUE (pumpMessagesUntil ([&] { return states.getOwner (c.id) == ParameterStateManager::Owner::User; }))
            << "recorded on the message thread as the user's change";
    }

    // The cutoff's skew puts the controller's middle far below the middle of 20 Hz .. 20 kHz.
    moveController (74, 64);
    // A linear map would put controller value 64 near 10 kHz; the skew puts it below 5 kHz.
    EXPECT_LT (processor.apvts.getRawParameterValue ("filter_cutoff")->load(), 5000.0f);
    // osc1_waveform is still at 127 from the last case: normalised 1.0, which is raw choice index
    // 3.
    EXPECT_EQ (processor.apvts.getRawParameterValue ("osc1_waveform")->load(), 3.0f);
}

TEST_F (MidiLearnTest, UnmappedControllersAndUnknownParametersChangeNothing)
{
    // The mapping names no real parameter; it is loaded, does nothing when its controller moves,
    // and survives the next save.
    writeMappings ({ { 5, "no_such_parameter" } });
    makeManager();
    std::vector<float> before;
    for (auto* parameter : processor.getParameters())
        before.push_back (parameter->getValue());

    moveController (5, 100);
    moveController (6, 100);
    // Controller 300 lies outside 0..127 and must be ignored, not clamped onto some other
    // controller.
    moveController (300, 100);

    std::vector<float> after;
    for (auto* parameter : processor.getParameters())
        after.push_back (parameter->getValue());
    EXPECT_EQ (after, before);
    // Kept: it may name a parameter of a later version.
    learn ("osc_mix", 7);
    EXPECT_EQ (mappingsInFile(), (Mappings{ { 5, "no_such_parameter" }, { 7, "osc_mix" } }));
}

TEST_F (MidiLearnTest, ClearingRewritesTheFileOnlyWhenSomethingWasRemoved)
{
    const juce::String original =
        R"({"cc_mappings": {"10": "filter_cutoff", "20": "filter_cutoff", "30": "filter_resonance"}})";
    // Cutoff starts on two controllers, 10 and 20, so a single clear can be seen to remove only
    // one of them.
    writeSettingsText (original);
    auto& midi = makeManager();
    int clearedCalls = 0;
    midi.onMappingsCleared = [&] { ++clearedCalls; };

    // Clearing a parameter with no mapping leaves the file byte for byte as it was and fires no
    // callback.
    midi.clearMapping ("osc_mix");
    EXPECT_EQ (settingsFile.loadFileAsString(), original);
    EXPECT_EQ (clearedCalls, 0);

    midi.clearMapping ("filter_cutoff");
    EXPECT_EQ (mappingsInFile(), (Mappings{ { 20, "filter_cutoff" }, { 30, "filter_resonance" } }));
    // Only controller 10 was removed, so cutoff is still mapped through 20.
    EXPECT_TRUE (midi.hasMapping ("filter_cutoff"));
    EXPECT_EQ (clearedCalls, 1);

    midi.clearAllMappings();
    EXPECT_TRUE (mappingsInFile().empty());
    EXPECT_FALSE (midi.hasMapping ("filter_resonance"));

    writeSettingsText ("{}");
    midi.clearAllMappings();
    EXPECT_NE (settingsFile.loadFileAsString(), "{}") << "clearing everything always writes the file";
    // Each `clearMapping` that removed something, and both `clearAllMappings` calls, including the
    // one with nothing left to clear, fired `onMappingsCleared`: 1 + 2 = 3.
    EXPECT_EQ (clearedCalls, 3);
}

TEST_F (MidiLearnTest, ALearnStillInFlightWhenTheManagerGoesIsSavedAndHarmless)
{
    makeManager().startLearn ("filter_cutoff");
    moveController (74, 10);
    // The posted step now runs with no manager: `onMappingLearned` is never called, yet the
    // mapping still reaches the file.
    manager.reset(); // the app closes before the posted learn step runs

    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_TRUE (learned.empty());
    EXPECT_EQ (mappingsInFile(), (Mappings{ { 74, "filter_cutoff" } }));
}
