#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <vector>

class SessionLogger;

// Remembers who set each synth parameter (nobody, the assistant or the user) and builds the review features on
// top of that: owner colours, locks the assistant must respect, one-step revert, whole-patch undo and redo, the
// context block sent to the model, and detection of patches that cannot sound.
//
// Everything here belongs to the message thread. Changes that arrive on another thread (MIDI controllers are
// written on the MIDI input thread) are handed to the message thread and recorded there, in arrival order.
class ParameterStateManager : public juce::AudioProcessorValueTreeState::Listener, private juce::Timer
{
public:
    enum class Owner : std::int32_t
    {
        Default = 0,
        AI = 1,
        User = 2
    };

    // All values are the parameter's normalised 0..1 form.
    struct ParameterState
    {
        Owner owner = Owner::Default;
        float previousValue = 0.0f;
        Owner previousOwner = Owner::Default;
        float currentValue = -1.0f; // negative: not known yet
    };

    // One undo or redo step.
    struct Snapshot
    {
        std::map<juce::String, float> values;
        std::map<juce::String, ParameterState> states;
    };

    enum class SilenceTrap : std::int32_t
    {
        None = 0,
        MasterVolumeZero = 1,
        AllSourcesSilent = 2,
        OscMixSilent = 3
    };

    static constexpr int maxUndoSteps = 2000;

    explicit ParameterStateManager (juce::AudioProcessorValueTreeState& tree);
    ~ParameterStateManager() override;

    // Posted to the message thread after every change of ownership, lock, revert, reset, undo or redo.
    std::function<void()> onStateChanged;
    // Called with every new trap (None included) once the start-up tick has run.
    std::function<void (SilenceTrap)> onSilenceTrapChanged;

    void setSessionLogger (SessionLogger* logger) noexcept { sessionLogger = logger; }

    void parameterChanged (const juce::String& parameterID, float newValue) override;

    // Everything set between these two is owned by the assistant.
    void beginAIChanges() noexcept { aiChangeInProgress = true; }
    void endAIChanges() noexcept { aiChangeInProgress = false; }

    // A knob drag or an octave step: one undo step however many values it writes.
    void beginUserEdit();
    void endUserEdit() noexcept { userEditInProgress = false; }

    Owner getOwner (const juce::String& id) const;
    juce::Colour getColourForParameter (const juce::String& id) const;
    bool isDefaultValue (const juce::String& id) const;

    bool canRevert (const juce::String& id) const;
    float getPreviousValue (const juce::String& id) const;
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
    bool undo();
    bool redo();
    bool canUndo() const noexcept { return !undoStack.empty(); }
    bool canRedo() const noexcept { return !redoStack.empty(); }

    juce::String buildContextBlock() const;

    // Reads only the tree's atomic values, so it may run on any thread.
    SilenceTrap detectSilenceTrap() const;
    bool isInSilenceTrap() const { return detectSilenceTrap() != SilenceTrap::None; }

    void timerCallback() override;

private:
    void recordChange (const juce::String& id, float newValueInRealUnits);
    void checkSilenceTrapAfterChange (const juce::String& id);
    void postStateChanged() const;
    juce::RangedAudioParameter* findParameter (const juce::String& id) const;
    bool isAtDefault (const juce::RangedAudioParameter&) const;
    float readRealValue (const char* id) const;
    std::vector<juce::RangedAudioParameter*> rangedParameters() const;

    juce::AudioProcessorValueTreeState& apvts;
    std::map<juce::String, ParameterState> states;
    std::set<juce::String> lockedParams;
    bool aiChangeInProgress = false;
    bool restoringSnapshot = false;
    bool revertInProgress = false;
    SessionLogger* sessionLogger = nullptr;
    std::vector<Snapshot> undoStack;
    std::vector<Snapshot> redoStack;
    bool userEditInProgress = false;
    SilenceTrap currentTrap = SilenceTrap::None;
    bool trapListenerArmed = false;

    // Lets a change handed over from another thread find out whether the manager still exists when it arrives.
    JUCE_DECLARE_WEAK_REFERENCEABLE (ParameterStateManager)
    juce::WeakReference<ParameterStateManager> selfReference{ this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParameterStateManager)
};
