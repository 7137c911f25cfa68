/*
 * Exercises ParameterStateManager against a real processor's parameter tree: who owns each value
 * (Default, User or AI), one-step revert, snapshot undo and redo with a size cap, locks, the text
 * block handed to the assistant, silence-trap detection, and changes arriving from other threads.
 * The fixture writes values the way a knob or host does, through setValueNotifyingHost, and the
 * manager records them. Its onStateChanged callbacks are posted, so the fixture counts them
 * through a shared counter and drains them by running the JUCE message loop. Changes made off the
 * message thread are only recorded once queued messages run, which is why several tests pump
 * messages before asserting ownership.
 */
#include "state/ParameterStateManager.h"
#include "diagnostics/SessionLogger.h"
#include "engine/ParameterMetadata.h"
#include "engine/RealtimeThread.h"
#include "engine/TembraAudioProcessor.h"
#include "instrument/SessionLogLinks.h"
#include "support/AllocationCounter.h"
#include "support/MessagePump.h"
#include "support/TemporaryHome.h"
#include "ui/OwnerColours.h"

#include "ui/Theme.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
using Owner = ParameterStateManager::Owner;
using Trap = ParameterStateManager::SilenceTrap;

// The exact wording the manager puts in front of the locked-parameter list; the context-block
// tests compare against it character for character.
const juce::String lockedHeader =
    "[LOCKED parameters - you MUST NOT change these. If the requested sound needs one of them, tell the user you "
    "cannot change it because it is locked, explain why it matters, then do your best with the remaining "
    "parameters]\n";

class ParameterStateManagerTest : public ::testing::Test
{
protected:
    ParameterStateManagerTest()
    {
        // Callbacks are posted; a shared counter stays valid even if a message outlives the test.
        manager.onStateChanged = [counter = stateChanges] { ++*counter; };
    }

    // Runs the message loop for 10 ms so callbacks posted during the test are delivered while the
    // manager and processor still exist.
    ~ParameterStateManagerTest() override { juce::MessageManager::getInstance()->runDispatchLoopUntil (10); }

    // Looks a parameter up by id and records a test failure naming the id when it is not found.
    juce::RangedAudioParameter& parameter (const juce::String& id)
    {
        auto* found = processor.apvts.getParameter (id);
        EXPECT_NE (found, nullptr) << id;
        return *found;
    }

    // Converts a value in real units to the parameter's 0..1 range and notifies the host, the same
    // path a knob drag or host automation takes, so the manager sees it as an outside change.
    void set (const juce::String& id, float realValue)
    {
        auto& p = parameter (id);
        p.setValueNotifyingHost (p.convertTo0to1 (realValue));
    }

    float real (const juce::String& id) { return processor.apvts.getRawParameterValue (id)->load(); }

    // Brackets a single write in beginAIChanges and endAIChanges, so the manager credits it to the
    // assistant.
    void setByAssistant (const juce::String& id, float realValue)
    {
        manager.beginAIChanges();
        set (id, realValue);
        manager.endAIChanges();
    }

    // Delivers pending posted callbacks for 20 ms, then returns how many arrived and resets the
    // counter, so each call counts only changes since the previous drain.
    int drainStateChanges()
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        return std::exchange (*stateChanges, 0);
    }

    TembraAudioProcessor processor;
    ParameterStateManager manager{ processor.apvts };
    // Held by shared_ptr so the callback lambda keeps the counter alive even if a queued message
    // runs after the fixture is gone.
    std::shared_ptr<int> stateChanges = std::make_shared<int> (0);
};

// Five recorded changes: user 1200, assistant 900, user back to the 8000 default, assistant 0.9 on
// osc2_level, assistant back to its 0.5 default.
TEST_F (ParameterStateManagerTest, OwnerFollowsWhoSetTheValueAndFallsBackToDefaultOnTheDefault)
{
    EXPECT_EQ (manager.getOwner ("filter_cutoff"), Owner::Default);
    // Each owner has its own colour: cyan for Default, green for User, violet for AI.
    EXPECT_EQ (ownerColourFor (&manager, "filter_cutoff"), Theme::accentCyan);

    set ("filter_cutoff", 1200.0f);
    EXPECT_EQ (manager.getOwner ("filter_cutoff"), Owner::User);
    EXPECT_EQ (ownerColourFor (&manager, "filter_cutoff"), Theme::accentGreen);
    EXPECT_TRUE (manager.canRevert ("filter_cutoff"));

    setByAssistant ("filter_cutoff", 900.0f);
    EXPECT_EQ (manager.getOwner ("filter_cutoff"), Owner::AI);
    EXPECT_EQ (ownerColourFor (&manager, "filter_cutoff"), Theme::accentViolet);

    set ("filter_cutoff", 8000.0f); // the knob lands back on the default
    EXPECT_EQ (manager.getOwner ("filter_cutoff"), Owner::Default);
    EXPECT_FALSE (manager.canRevert ("filter_cutoff"));

    setByAssistant ("osc2_level", 0.9f);
    setByAssistant ("osc2_level", 0.5f); // the assistant choosing the default value does not own it
    EXPECT_EQ (manager.getOwner ("osc2_level"), Owner::Default);

    EXPECT_EQ (drainStateChanges(), 5) << "one posted callback per recorded change";
}

TEST_F (ParameterStateManagerTest, UserTakingOverAValueIsLoggedOnce)
{
    TemporaryHome home;
    SessionLogger logger (home.tembraFolder().getChildFile ("sessions"), "install-1");
    linkSessionLog (&logger, manager);

    setByAssistant ("filter_cutoff", 1200.0f);
    set ("filter_cutoff", 1500.0f); // takes over the assistant's value: logged
    set ("filter_cutoff", 1600.0f); // already the user's: not logged
    setByAssistant ("filter_cutoff", 900.0f);
    set ("filter_cutoff", 1000.0f); // takes it back: logged again
    set ("lfo_rate", 3.0f);         // takes over a default: logged
    linkSessionLog (nullptr, manager);

    juce::Array<juce::var> overrides;
    for (const auto& line : juce::StringArray::fromLines (logger.getLogFile().loadFileAsString()))
        if (auto event = juce::JSON::parse (line); event["type"] == "manual_override")
            overrides.add (event);

    ASSERT_EQ (overrides.size(), 3);
    // Nobody had set lfo_rate, so the logged old value is its metadata default.
    const auto lfoDefault = (double) ParameterMetadata::findDefinition ("lfo_rate")->defaultValue;
    const struct
    {
        const char* param;
        double oldValue, newValue;
    } expected[] = { { "filter_cutoff", 1200.0, 1500.0 },
                     { "filter_cutoff", 900.0, 1000.0 },
                     { "lfo_rate", lfoDefault, 3.0 } };
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ (overrides[i]["param"].toString(), expected[i].param);
        EXPECT_NEAR ((double) overrides[i]["old"], expected[i].oldValue, 0.01);
        EXPECT_NEAR ((double) overrides[i]["new"], expected[i].newValue, 0.01);
    }
}

// The previous value 0.4 is shown as "40 %". Reverting swaps value and owner with the previous
// record, so a second revert brings back the user's 0.7; the drain counts two writes and two
// reverts.
TEST_F (ParameterStateManagerTest, RevertIsAOneStepToggleOfValueAndOwner)
{
    setByAssistant ("filter_resonance", 0.4f);
    set ("filter_resonance", 0.7f);
    EXPECT_FLOAT_EQ (manager.getPreviousValue ("filter_resonance"), 0.4f);
    EXPECT_EQ (manager.getFormattedPreviousValue ("filter_resonance"), "40 %");

    manager.revertParameter ("filter_resonance");
    EXPECT_NEAR (real ("filter_resonance"), 0.4f, 1e-6f);
    EXPECT_EQ (manager.getOwner ("filter_resonance"), Owner::AI);

    manager.revertParameter ("filter_resonance");
    EXPECT_NEAR (real ("filter_resonance"), 0.7f, 1e-6f);
    EXPECT_EQ (manager.getOwner ("filter_resonance"), Owner::User);
    EXPECT_EQ (drainStateChanges(), 4);

    // Reverting the first change of a parameter lands on its default, which nobody owns.
    set ("filter_drive", 0.3f);
    manager.revertParameter ("filter_drive");
    EXPECT_TRUE (manager.isDefaultValue ("filter_drive"));
    EXPECT_EQ (manager.getOwner ("filter_drive"), Owner::Default);
}

// Detune is already the user's 12 before the snapshot, so undoing the assistant's reply must give
// it back to the User rather than to Default.
TEST_F (ParameterStateManagerTest, UndoAndRedoTakeAWholeAssistantReplyInOneStep)
{
    set ("osc1_detune", 12.0f);

    manager.pushUndoSnapshot();
    manager.beginAIChanges();
    set ("filter_cutoff", 600.0f);
    set ("osc2_waveform", 0.0f);
    set ("osc1_detune", -5.0f);
    manager.endAIChanges();

    // Undo restores owners together with values: cutoff back at 8000 and the waveform at its 3.0
    // default are Default again.
    ASSERT_TRUE (manager.undo());
    EXPECT_NEAR (real ("filter_cutoff"), 8000.0f, 0.01f);
    EXPECT_EQ (real ("osc2_waveform"), 3.0f);
    EXPECT_NEAR (real ("osc1_detune"), 12.0f, 1e-4f);
    EXPECT_EQ (manager.getOwner ("filter_cutoff"), Owner::Default);
    EXPECT_EQ (manager.getOwner ("osc2_waveform"), Owner::Default);
    EXPECT_EQ (manager.getOwner ("osc1_detune"), Owner::User);
    EXPECT_FALSE (manager.canUndo());

    ASSERT_TRUE (manager.redo());
    EXPECT_NEAR (real ("filter_cutoff"), 600.0f, 0.01f);
    EXPECT_EQ (real ("osc2_waveform"), 0.0f);
    EXPECT_EQ (manager.getOwner ("filter_cutoff"), Owner::AI);
    EXPECT_EQ (manager.getOwner ("osc1_detune"), Owner::AI);
    EXPECT_FALSE (manager.canRedo());

    // A knob drag after an undo starts a new history: the undone reply cannot come back.
    ASSERT_TRUE (manager.undo());
    manager.beginUserEdit();
    set ("filter_cutoff", 3000.0f);
    set ("filter_cutoff", 3100.0f);
    manager.endUserEdit();
    EXPECT_FALSE (manager.canRedo());
    EXPECT_FALSE (manager.redo());

    ASSERT_TRUE (manager.undo()) << "one drag is one step";
    EXPECT_NEAR (real ("filter_cutoff"), 8000.0f, 0.01f);
    EXPECT_FALSE (manager.undo());
}

// Writes maxUndoSteps + 1 steps, one more than the history keeps.
TEST_F (ParameterStateManagerTest, UndoHistoryKeepsOnlyTheNewest2000Steps)
{
    // Step 0 moves detune off its default; every later step wiggles it. Undoing everything that is kept lands
    // on the value after step 0: the snapshot of the untouched default was the oldest and was dropped.
    for (int step = 0; step <= ParameterStateManager::maxUndoSteps; ++step)
    {
        manager.beginUserEdit();
        // Step 0 writes -50; from then on odd steps write 30 and even steps 20, so every step
        // really changes the value and counts as an undo step.
        set ("osc1_detune", step == 0 ? -50.0f : (float) (step % 2) * 10.0f + 20.0f);
        manager.endUserEdit();
    }

    int undone = 0;
    while (manager.undo())
        ++undone;

    EXPECT_EQ (undone, ParameterStateManager::maxUndoSteps);
    EXPECT_NEAR (real ("osc1_detune"), -50.0f, 1e-4f);
}

// setLocked posts a callback only when the lock state actually flips: locking an already locked
// parameter or unlocking an unlocked one posts nothing.
TEST_F (ParameterStateManagerTest, LocksPostOnlyRealChangesAndSurviveUndoAndRedo)
{
    manager.setLocked ("filter_cutoff", true);
    EXPECT_EQ (drainStateChanges(), 1);
    manager.setLocked ("filter_cutoff", true);
    manager.setLocked ("osc_mix", false);
    EXPECT_EQ (drainStateChanges(), 0);

    // Locks are not part of the undo snapshot: after undo, redo and undo again, osc_mix stays
    // locked and cutoff stays unlocked as set after the snapshot.
    manager.pushUndoSnapshot();
    manager.setLocked ("osc_mix", true);
    manager.setLocked ("filter_cutoff", false);
    ASSERT_TRUE (manager.undo());
    ASSERT_TRUE (manager.redo());
    ASSERT_TRUE (manager.undo());
    EXPECT_TRUE (manager.isLocked ("osc_mix"));
    EXPECT_FALSE (manager.isLocked ("filter_cutoff"));

    // restoreLocks replaces the whole set, so osc_mix is unlocked afterwards.
    manager.restoreLocks ({ "lfo_rate", "delay_mix" });
    EXPECT_TRUE (manager.isLocked ("lfo_rate"));
    EXPECT_FALSE (manager.isLocked ("osc_mix"));
}

// The block is empty when nothing is set and nothing is locked; with locks alone it begins
// directly with the header.
TEST_F (ParameterStateManagerTest, ContextBlockListsNonDefaultValuesAndLocksInTheModelsFormat)
{
    EXPECT_EQ (manager.buildContextBlock(), "") << "untouched patch without locks";

    manager.setLocked ("filter_cutoff", true);
    EXPECT_EQ (manager.buildContextBlock(), lockedHeader + "filter_cutoff") << "locks only: no leading blank line";

    setByAssistant ("filter_cutoff", 1200.0f);
    set ("osc2_waveform", 3.0f); // the default: no line
    set ("osc2_waveform", 3.0f);
    set ("osc2_waveform", 0.0f);
    set ("dist_enabled", 1.0f);
    setByAssistant ("osc1_pitch", -12.0f);
    set ("env_sustain", 0.5f);
    set ("env_sustain", 0.7f); // moved back onto its default: drops out again
    manager.setLocked ("delay_mix", true);

    // Entries come out sorted by id, not in the order they were written, and so do the locks
    // (delay_mix before filter_cutoff). Floats use three decimals, a switch reads "true", a choice
    // shows its name, and a blank line separates the two sections.
    EXPECT_EQ (manager.buildContextBlock(), "[Current non-default parameters]\n"
                                            "dist_enabled=true (user-edited)\n"
                                            "filter_cutoff=1200.000 (ai)\n"
                                            "osc1_pitch=-12.000 (ai)\n"
                                            "osc2_waveform=sine (user-edited)\n\n" +
                                                lockedHeader + "delay_mix, filter_cutoff");

    manager.resetAllState();
    EXPECT_EQ (manager.buildContextBlock(), "") << "no records and no locks after a new patch";
}

// Each case row gives the five levels and the trap expected; the comments in the rows pin which
// side of 0.05 and 0.95 each comparison falls on.
TEST_F (ParameterStateManagerTest, SilenceTrapsAtTheirBoundaries)
{
    struct Case
    {
        float master, osc1, osc2, noise, mix;
        Trap expected;
    };
    // A source at exactly 0.05 counts as silent for the all-sources trap. With the mix fully on
    // osc 1, a level of 0.04 is a mix trap but 0.05 is not.
    const Case cases[] = {
        { 0.0f, 1.0f, 1.0f, 1.0f, 0.5f, Trap::MasterVolumeZero },     // master at 0 whatever the sources
        { 0.01f, 0.0f, 0.0f, 0.0f, 0.5f, Trap::AllSourcesSilent },    // master just audible
        { 0.75f, 0.05f, 0.05f, 0.05f, 0.5f, Trap::AllSourcesSilent }, // every source exactly at the threshold
        { 0.75f, 0.0f, 0.0f, 0.06f, 1.0f, Trap::None },               // noise sounds: only master can silence
        { 0.75f, 0.0f, 0.0f, 1.0f, 0.0f, Trap::None },
        { 0.75f, 1.0f, 0.0f, 0.0f, 1.0f, Trap::OscMixSilent }, // mix all on a silent osc 2
        { 0.75f, 1.0f, 0.0f, 0.0f, 0.95f, Trap::None },        // 0.95 is not above 0.95
        { 0.75f, 1.0f, 0.0f, 0.0f, 0.96f, Trap::OscMixSilent },
        { 0.75f, 0.0f, 0.5f, 0.0f, 0.05f, Trap::None }, // 0.05 is not below 0.05
        { 0.75f, 0.0f, 0.5f, 0.0f, 0.04f, Trap::OscMixSilent },
        { 0.75f, 0.04f, 0.5f, 0.0f, 0.0f, Trap::OscMixSilent },
        { 0.75f, 0.05f, 0.5f, 0.0f, 0.0f, Trap::None },
        { 0.75f, 1.0f, 0.5f, 0.0f, 0.5f, Trap::None }, // the default patch
    };

    // All five parameters are written in every case, so nothing carries over from the previous
    // row.
    for (const auto& c : cases)
    {
        set ("master_volume", c.master);
        set ("osc1_level", c.osc1);
        set ("osc2_level", c.osc2);
        set ("noise_level", c.noise);
        set ("osc_mix", c.mix);
        EXPECT_EQ (manager.detectSilenceTrap(), c.expected) << "master " << c.master << " osc1 " << c.osc1 << " osc2 "
                                                            << c.osc2 << " noise " << c.noise << " mix " << c.mix;
        EXPECT_EQ (manager.isInSilenceTrap(), c.expected != Trap::None);
    }
}

// Trap changes are stored silently until the start-up tick, which announces any standing trap;
// after that only real changes are announced. Moving master from 0.5 to 0.6 stays None and says
// nothing, osc1 at 0 alone is still None, and osc2 at 0 then silences every source.
TEST_F (ParameterStateManagerTest, TrapChangesAreAnnouncedOnlyAfterTheStartUpTick)
{
    std::vector<Trap> announced;
    manager.onSilenceTrapChanged = [&] (Trap trap) { announced.push_back (trap); };

    set ("master_volume", 0.0f);
    EXPECT_TRUE (announced.empty()) << "before the start-up tick traps are stored, not announced";

    ASSERT_TRUE (pumpMessagesUntil ([&] { return !announced.empty(); }, 2000)) << "the tick reports a standing trap";
    EXPECT_EQ (announced, std::vector<Trap>{ Trap::MasterVolumeZero });

    set ("master_volume", 0.5f);
    set ("master_volume", 0.6f); // still no trap: nothing new to say
    set ("osc1_level", 0.0f);
    set ("osc2_level", 0.0f);
    EXPECT_EQ (announced, (std::vector<Trap>{ Trap::MasterVolumeZero, Trap::None, Trap::AllSourcesSilent }));
}

// restoreOwnership applies the owners it is given, except where a value sits at its default, and
// hands any other non-default value to the User. It calls onStateChanged directly, once.
TEST_F (ParameterStateManagerTest, PatchLoadGivesUnnamedNonDefaultValuesToTheUser)
{
    set ("filter_cutoff", 500.0f);
    set ("lfo_rate", 7.0f);
    set ("osc_mix", 0.5f);
    manager.resetAllState();
    drainStateChanges();

    manager.restoreOwnership ({ { "filter_cutoff", Owner::AI }, { "osc_mix", Owner::AI } });
    EXPECT_EQ (*stateChanges, 1) << "called directly, not posted";
    EXPECT_EQ (manager.getOwner ("filter_cutoff"), Owner::AI);
    EXPECT_EQ (manager.getOwner ("lfo_rate"), Owner::User) << "an older patch without owners";
    EXPECT_EQ (manager.getOwner ("osc_mix"), Owner::Default) << "a default value is nobody's";
}

// Every query on an unknown id returns a neutral answer, the mutators do nothing and post nothing,
// and undo and redo fail on an empty history.
TEST_F (ParameterStateManagerTest, UnknownIdsAreTolerated)
{
    const juce::String unknown = "no_such_parameter";
    EXPECT_EQ (manager.getOwner (unknown), Owner::Default);
    EXPECT_EQ (ownerColourFor (&manager, unknown), Theme::accentCyan);
    EXPECT_FALSE (manager.isDefaultValue (unknown));
    EXPECT_FALSE (manager.canRevert (unknown));
    EXPECT_EQ (manager.getPreviousValue (unknown), 0.0f);
    EXPECT_EQ (manager.getFormattedPreviousValue (unknown), "");
    manager.resetParameterToDefault (unknown);
    manager.revertParameter (unknown);
    EXPECT_EQ (drainStateChanges(), 0);
    EXPECT_FALSE (manager.undo());
    EXPECT_FALSE (manager.redo());

    // A parameter without a record formats 0.0 in its own units.
    EXPECT_EQ (manager.getFormattedPreviousValue ("filter_cutoff"), "20.0 Hz");
}

// MIDI controllers move parameters on the MIDI input thread while the message thread brackets assistant
// changes. A controller move must never be taken for the assistant's, and the records must stay consistent.
TEST_F (ParameterStateManagerTest, ChangesFromTheMidiThreadAreRecordedOnTheMessageThread)
{
    constexpr int steps = 500;
    auto& detune = parameter ("osc1_detune");
    // i / 1024 for i from 1 to 500 gives 500 distinct values, all below 0.49.
    const auto normalisedStep = [] (int i) { return (float) i / 1024.0f; }; // never the default, never repeated
    std::atomic<bool> finished{ false };

    // The second thread writes while the message thread keeps opening and closing assistant
    // brackets and pushing snapshots, so any write recorded inside a bracket would wrongly become
    // the AI's.
    std::thread midiThread (
        [&]
        {
            for (int i = 1; i <= steps; ++i)
                detune.setValueNotifyingHost (normalisedStep (i));
            finished = true;
        });

    while (!finished)
    {
        manager.beginAIChanges();
        manager.pushUndoSnapshot();
        juce::ignoreUnused (manager.buildContextBlock());
        manager.endAIChanges();
    }
    midiThread.join();

    EXPECT_EQ (manager.getOwner ("osc1_detune"), Owner::Default) << "nothing is recorded off the message thread";

    // One callback per step, since each of the 500 values differs from the one before.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return *stateChanges == steps; }, 5000));
    EXPECT_EQ (manager.getOwner ("osc1_detune"), Owner::User) << "a controller move is never the assistant's";
    // Sending the value through real units and back gives the normalised value the parameter
    // actually stored, which is what the manager keeps as the previous value.
    const float snappedBeforeLast = detune.convertTo0to1 (detune.convertFrom0to1 (normalisedStep (steps - 1)));
    EXPECT_FLOAT_EQ (manager.getPreviousValue ("osc1_detune"), snappedBeforeLast) << "recorded in order";
}

// The write is queued for both managers, then one is destroyed before messages run; only the
// survivor's record may take effect.
TEST_F (ParameterStateManagerTest, AChangeArrivingAfterItsManagerIsGoneIsDropped)
{
    auto shortLived = std::make_unique<ParameterStateManager> (processor.apvts);
    std::thread midiThread ([&] { parameter ("lfo_depth").setValueNotifyingHost (0.9f); });
    midiThread.join();
    shortLived.reset();

    // The survivor still records the change; the deleted manager's queued record must not run.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return manager.getOwner ("lfo_depth") == Owner::User; }, 1000));
}
} // namespace

// watchAudioThreadChanges is called before any audio-thread write, and the thread marks itself
// real-time before writing, so those writes must be queued without a single heap allocation.
TEST_F (ParameterStateManagerTest, AutomationOnAnAudioThreadIsRecordedWithoutAllocating)
{
    // A plugin host writes automation on its audio thread right before it asks for a block.
    manager.watchAudioThreadChanges();
    std::size_t allocations = 0;
    std::thread audioThread (
        [&]
        {
            RealtimeThread::markCurrent();
            auto& cutoff = parameter ("filter_cutoff");
            const ScopedAllocationCounter counter;
            for (int step = 1; step <= 64; ++step)
                cutoff.setValueNotifyingHost (0.2f + 0.005f * (float) step);
            allocations = counter.count();
        });
    audioThread.join();

    EXPECT_EQ (allocations, 0u);
    EXPECT_EQ (manager.getOwner ("filter_cutoff"), Owner::Default) << "nothing is recorded off the message thread";
    ASSERT_TRUE (pumpMessagesUntil ([&] { return manager.getOwner ("filter_cutoff") == Owner::User; }, 2000));
    // The last of the 64 steps wrote 0.2 + 0.005 × 64 = 0.52 in normalised units.
    EXPECT_NEAR (parameter ("filter_cutoff").getValue(), 0.2f + 0.005f * 64.0f, 1.0e-4f);
    EXPECT_TRUE (manager.canRevert ("filter_cutoff"));
}

// Writing 1200 over the assistant's 1200 changes nothing, so ownership stays AI; only 1300 passes
// it to the User.
TEST_F (ParameterStateManagerTest, ANoticeThatChangesNoValueChangesNoOwner)
{
    // After restoring a project a host tells the processor every value it already has.
    setByAssistant ("filter_cutoff", 1200.0f);
    set ("filter_cutoff", 1200.0f);
    EXPECT_EQ (manager.getOwner ("filter_cutoff"), Owner::AI);
    set ("filter_cutoff", 1300.0f);
    EXPECT_EQ (manager.getOwner ("filter_cutoff"), Owner::User);
}

// One drag and three clicks that leave the knob where it was: one Ctrl+Z takes the drag back, and nothing else is
// left to undo. An edit that comes back to where it began records nothing either.
TEST_F (ParameterStateManagerTest, OnlyUserEditsThatChangeSomethingAreUndoSteps)
{
    struct Edit
    {
        std::vector<float> cutoffs; // values written between begin and end; none: a click
    };
    // Edits in order: a drag ending at 2500, two clicks that write nothing, and a drag from 4000
    // back to 2500 where it began; only the first drag becomes an undo step.
    const std::vector<Edit> edits = { { { 3000.0f, 2500.0f } }, { {} }, { {} }, { { 4000.0f, 2500.0f } } };
    for (const auto& edit : edits)
    {
        manager.beginUserEdit();
        for (float cutoff : edit.cutoffs)
            set ("filter_cutoff", cutoff);
        manager.endUserEdit();
    }

    ASSERT_TRUE (manager.undo());
    EXPECT_NEAR (real ("filter_cutoff"), 8000.0f, 0.01f);
    EXPECT_FALSE (manager.canUndo()) << "clicks and a round trip recorded steps of their own";
    ASSERT_TRUE (manager.redo());
    EXPECT_NEAR (real ("filter_cutoff"), 2500.0f, 0.01f);
}
