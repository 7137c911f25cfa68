#pragma once

#include "ai/AIProvider.h"
#include "ai/AIResponseHandler.h"
#include "core/ParameterChange.h"
#include "engine/ParameterAssignments.h"
#include "state/ParameterSnapshot.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>
#include <set>
#include <vector>

class ParameterStateManager;
class SequencePlayer;
class SessionLogger;

// Puts a parsed reply into the sound as the assistant's own change: leaves out what is locked or outside the
// parameters a question is about, writes the values, moves the keyboard octave, loads the suggested demo pattern
// and switches on the effects whose settings the reply changed. It also carries out the two fixes offered under a
// measured reply. Message thread only.
class ReplyApplier
{
public:
    explicit ReplyApplier (juce::AudioProcessorValueTreeState& tree);

    // Non-owning links; each may stay null, which skips its steps.
    void setParameterStateManager (ParameterStateManager* manager) noexcept { stateManager = manager; }
    void setSequencePlayer (SequencePlayer* player) noexcept { sequencePlayer = player; }
    void setSessionLogger (SessionLogger* logger) noexcept { sessionLogger = logger; }

    // A question about these parameters may change only them; no focus leaves everything unlocked open.
    void setFocus (const juce::StringArray& parameterIds);
    void clearFocus() noexcept { focusSet.clear(); }
    const std::set<juce::String>& getFocusSet() const noexcept { return focusSet; }

    struct Applied
    {
        std::vector<ParameterChange> changes;
        std::vector<ParameterAssignment> soundBefore;
        std::optional<ParameterSnapshot> stateBefore; // none without a state manager
        // What the reply wanted to change but a lock kept: the held value as oldValue, the one wanted as newValue.
        std::vector<ParameterChange> keptByLocks;
    };

    // Applies `parsed` (its parameters are filtered in place, so the log shows what was applied). One reply is one
    // undo step, pushed only when it changed a value or an owner: questions, thanks and replies that repeat the
    // current values must not fill the undo history with steps that do nothing. `startDemo`: a demo pattern the
    // reply loads starts playing.
    Applied apply (const AIResponse& parsed, const juce::String& userText, bool startDemo);

    // The sound as it stands: every parameter of the tree with its raw value.
    std::vector<ParameterAssignment> currentSound() const;

    // The fixes offered under a measured reply: back to the sound before it, or the level lowered by `byDb`. Both
    // are one undo step.
    void restoreSound (const std::vector<ParameterAssignment>& sound, const std::optional<ParameterSnapshot>& state);
    void lowerMasterLevel (double byDb);

private:
    std::vector<ParameterChange> changesKeptByLocks (const AIResponse& parsed) const;
    void filterParameters (const juce::var& parameters);
    bool mayChange (const juce::String& id) const;
    void applyKeyboardOctave (int octave, std::vector<ParameterChange>& changes);
    void applyDemoSequence (const juce::String& demoId, bool startDemo, std::vector<ParameterChange>& changes);
    void enableNeededEffects (const juce::var& parameters, std::vector<ParameterChange>& changes);

    juce::AudioProcessorValueTreeState& tree;
    AIResponseHandler responseHandler;
    ParameterStateManager* stateManager = nullptr;
    SequencePlayer* sequencePlayer = nullptr;
    SessionLogger* sessionLogger = nullptr;
    std::set<juce::String> focusSet;
    juce::String lastDemoSequence;

    JUCE_DECLARE_NON_COPYABLE (ReplyApplier)
};
