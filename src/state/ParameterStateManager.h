#pragma once

#include "state/ParameterOwner.h"
#include "state/ParameterSnapshot.h"
#include "state/SilenceTrap.h"
#include "state/UndoHistory.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>

// Remembers who set each synth parameter (nobody, the assistant or the user) and builds the review features on
// top of that: locks the assistant must respect, one-step revert, and whole-patch undo and redo (UndoHistory).
// It also carries the context block sent to the model (ParameterContextBlock) and the silence-trap watch
// (SilenceTrap), so callers find everything about a parameter's state in one place.
//
// Everything here belongs to the message thread. Changes that arrive on another thread (MIDI controllers are
// written on the MIDI input thread) are handed to the message thread and recorded there, in arrival order. Changes
// made on an audio thread (a plugin host's automation) cannot use the message queue, which allocates: each
// parameter's newest value waits in a lock-free slot and is recorded at the next poll.
class ParameterStateManager : public juce::AudioProcessorValueTreeState::Listener, private juce::Timer
{
public:
    using Owner = ParameterOwner;
    using ParameterState = ::ParameterState;
    using Snapshot = ParameterSnapshot;
    using SilenceTrap = ::SilenceTrap;

    static constexpr int maxUndoSteps = 2000;

    explicit ParameterStateManager (juce::AudioProcessorValueTreeState& tree);
    ~ParameterStateManager() override;

    // Posted to the message thread after every change of ownership, lock, revert, reset, undo or redo.
    std::function<void()> onStateChanged;
    // The same news for any number of listeners, coalesced, on the message thread: a view showing an owner colour
    // listens here instead of polling.
    juce::ChangeBroadcaster& stateChanges() const noexcept { return stateChangeBroadcaster; }
    // Called with every new trap (None included) once the start-up tick has run.
    std::function<void (SilenceTrap)> onSilenceTrapChanged;

    // Called when the user takes over a value that the default or the assistant had set (values in real units).
    // Further moves of a value the user already owns are not reported.
    std::function<void (const juce::String& id, float oldValue, float newValue)> onUserTookOver;

    void parameterChanged (const juce::String& parameterID, float newValue) override;

    // True while changes a host made on its audio thread are being recorded (its automation, not a hand on a knob).
    bool isRecordingHostChanges() const noexcept { return recordingHostChanges; }

    // Where something writes parameters on an audio thread (a plugin host's automation): polls the lock-free slots
    // those changes wait in. Off by default, so an app whose audio thread never writes one is not woken for it.
    void watchAudioThreadChanges() { startTimer (50); }

    // Everything set between these two is owned by the assistant.
    void beginAIChanges() noexcept { aiChangeInProgress = true; }
    void endAIChanges() noexcept { aiChangeInProgress = false; }

    // A knob drag or an octave step: one undo step however many values it writes, and none when it ends where it
    // began (a click on a knob, an octave step at the end of the range).
    void beginUserEdit();
    void endUserEdit() noexcept;

    Owner getOwner (const juce::String& id) const;
    bool isDefaultValue (const juce::String& id) const;

    bool canRevert (const juce::String& id) const;
    float getPreviousValue (const juce::String& id) const;
    // The previous value as the panel shows it ("8.00 kHz", "Saw").
    juce::String getFormattedPreviousValue (const juce::String& id) const;
    void revertParameter (const juce::String& id);
    void resetParameterToDefault (const juce::String& id);
    void resetAllState();

    void setLocked (const juce::String& id, bool locked);
    bool isLocked (const juce::String& id) const;
    const std::set<juce::String>& getLockedParameters() const noexcept { return lockedParams; }
    void restoreLocks (const std::set<juce::String>& ids);
    void restoreOwnership (const std::map<juce::String, Owner>& owners);

    Snapshot takeSnapshot() const;
    void restoreSnapshot (const Snapshot&);
    void pushUndoSnapshot();
    // Pushes a snapshot taken earlier, for a change that is only known to be one after it was made.
    void pushUndoSnapshot (Snapshot before);
    bool undo();
    bool redo();
    bool canUndo() const noexcept { return history.canUndo(); }
    bool canRedo() const noexcept { return history.canRedo(); }

    juce::String buildContextBlock() const;

    // Reads only the tree's atomic values, so it may run on any thread.
    SilenceTrap detectSilenceTrap() const { return ::detectSilenceTrap (apvts); }
    bool isInSilenceTrap() const { return detectSilenceTrap() != SilenceTrap::None; }

private:
    mutable juce::ChangeBroadcaster stateChangeBroadcaster;
    void recordChange (const juce::String& id, float newValueInRealUnits);
    void timerCallback() override;
    void postStateChanged() const;
    juce::RangedAudioParameter* findParameter (const juce::String& id) const;
    bool isAtDefault (const juce::RangedAudioParameter&) const;
    std::vector<juce::RangedAudioParameter*> rangedParameters() const;

    juce::AudioProcessorValueTreeState& apvts;
    std::map<juce::String, ParameterState> states;
    std::set<juce::String> lockedParams;
    bool aiChangeInProgress = false;
    bool restoringSnapshot = false;
    bool revertInProgress = false;
    UndoHistory history{ (size_t) maxUndoSteps };
    std::optional<Snapshot> userEditStart; // the patch as it was when the running user edit began
    bool recordingHostChanges = false;
    SilenceTrapWatcher trapWatcher{ apvts, [this] (SilenceTrap trap)
                                    {
                                        if (onSilenceTrapChanged)
                                            onSilenceTrapChanged (trap);
                                    } };

    // One slot per parameter for changes made on an audio thread: the newest value, and whether one waits.
    struct RealtimeSlot
    {
        juce::String id;
        std::atomic<float> value{ 0.0f };
        std::atomic<bool> waiting{ false };
    };
    std::unique_ptr<RealtimeSlot[]> realtimeSlots;
    std::map<juce::String, RealtimeSlot*> realtimeSlotOf; // filled once, only read afterwards
    std::atomic<bool> realtimeChangesWaiting{ false };

    // Lets a change handed over from another thread find out whether the manager still exists when it arrives.
    JUCE_DECLARE_WEAK_REFERENCEABLE (ParameterStateManager)
    juce::WeakReference<ParameterStateManager> selfReference{ this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParameterStateManager)
};
