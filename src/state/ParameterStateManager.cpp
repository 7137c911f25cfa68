#include "state/ParameterStateManager.h"

#include "diagnostics/SessionLogger.h"
#include "editor/Theme.h"

namespace
{
constexpr float defaultTolerance = 0.0001f;

namespace TrapThresholds
{
constexpr float silentLevel = 0.05f;
constexpr float silentMasterVolume = 0.001f;
constexpr float mixAllOsc2 = 0.95f;

// A knob set to 0.05 stores 0.04999999 or 0.05000001 once the tree has snapped it to its 0.01 grid; the
// boundaries must treat that as 0.05, so comparisons allow a margin far below any step a control can make.
constexpr float margin = 1.0e-6f;
constexpr bool atOrBelow (float value, float limit)
{
    return value <= limit + margin;
}
constexpr bool below (float value, float limit)
{
    return value < limit - margin;
}
constexpr bool atOrAbove (float value, float limit)
{
    return value >= limit - margin;
}
constexpr bool above (float value, float limit)
{
    return value > limit + margin;
}
} // namespace TrapThresholds

const char* const lockedHeader =
    "[LOCKED parameters - you MUST NOT change these. If the requested sound needs one of them, tell the user you "
    "cannot change it because it is locked, explain why it matters, then do your best with the remaining "
    "parameters]\n";

bool affectsSilence (const juce::String& id)
{
    return id == "osc_mix" || id == "osc1_level" || id == "osc2_level" || id == "noise_level" || id == "master_volume";
}

juce::String parameterIdOf (juce::AudioProcessorParameter& parameter)
{
    if (auto* withId = dynamic_cast<juce::HostedAudioProcessorParameter*> (&parameter))
        if (withId->getParameterID().isNotEmpty())
            return withId->getParameterID();
    return parameter.getName (1024);
}

juce::String contextValueText (juce::RangedAudioParameter& parameter)
{
    const float normalised = parameter.getValue();
    if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (&parameter))
    {
        const int index = juce::roundToInt (parameter.convertFrom0to1 (normalised));
        return choice->choices[juce::jlimit (0, choice->choices.size() - 1, index)];
    }
    if (dynamic_cast<juce::AudioParameterBool*> (&parameter) != nullptr)
        return normalised >= 0.5f ? "true" : "false";
    return juce::String (parameter.convertFrom0to1 (normalised), 3);
}
} // namespace

ParameterStateManager::ParameterStateManager (juce::AudioProcessorValueTreeState& tree) : apvts (tree)
{
    for (auto* parameter : rangedParameters())
        apvts.addParameterListener (parameter->getParameterID(), this);
    currentTrap = detectSilenceTrap();
    startTimer (250);
}

ParameterStateManager::~ParameterStateManager()
{
    masterReference.clear();
    stopTimer();
    for (auto* parameter : rangedParameters())
        apvts.removeParameterListener (parameter->getParameterID(), this);
}

std::vector<juce::RangedAudioParameter*> ParameterStateManager::rangedParameters() const
{
    std::vector<juce::RangedAudioParameter*> result;
    for (auto* parameter : apvts.processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            result.push_back (ranged);
    return result;
}

juce::RangedAudioParameter* ParameterStateManager::findParameter (const juce::String& id) const
{
    return apvts.getParameter (id);
}

bool ParameterStateManager::isAtDefault (const juce::RangedAudioParameter& parameter) const
{
    return std::abs (parameter.getValue() - parameter.getDefaultValue()) < defaultTolerance;
}

//==============================================================================
void ParameterStateManager::parameterChanged (const juce::String& parameterID, float newValue)
{
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        recordChange (parameterID, newValue);
        return;
    }

    // MIDI controllers move parameters on the MIDI input thread. The records, stacks and flags are the message
    // thread's, so the change is recorded there, in the order the changes were made.
    juce::MessageManager::callAsync (
        [self = selfReference, parameterID, newValue]
        {
            if (auto* manager = self.get())
                manager->recordChange (parameterID, newValue);
        });
}

void ParameterStateManager::recordChange (const juce::String& id, float newValueInRealUnits)
{
    if (restoringSnapshot || revertInProgress)
        return;

    auto* parameter = findParameter (id);
    auto& state = states[id];

    if (state.currentValue < 0.0f && parameter != nullptr)
        state.currentValue = parameter->getDefaultValue();

    state.previousValue = state.currentValue;
    state.previousOwner = state.owner;
    state.currentValue = parameter != nullptr ? parameter->convertTo0to1 (newValueInRealUnits) : newValueInRealUnits;

    if (parameter != nullptr && std::abs (state.currentValue - parameter->getDefaultValue()) < defaultTolerance)
    {
        state.owner = Owner::Default;
    }
    else
    {
        state.owner = aiChangeInProgress ? Owner::AI : Owner::User;
        // A user taking over a default or assistant value is worth one log line; further moves are not.
        if (state.owner == Owner::User && state.previousOwner != Owner::User && sessionLogger != nullptr &&
            parameter != nullptr)
            sessionLogger->logManualOverride (id, parameter->convertFrom0to1 (state.previousValue),
                                              newValueInRealUnits);
    }

    postStateChanged();
    checkSilenceTrapAfterChange (id);
}

void ParameterStateManager::checkSilenceTrapAfterChange (const juce::String& id)
{
    if (!affectsSilence (id))
        return;

    const auto trap = detectSilenceTrap();
    if (trap == currentTrap)
        return;

    currentTrap = trap;
    if (trapListenerArmed && onSilenceTrapChanged)
        onSilenceTrapChanged (trap);
}

void ParameterStateManager::postStateChanged() const
{
    if (!onStateChanged)
        return;
    juce::MessageManager::callAsync ([callback = onStateChanged] { callback(); });
}

void ParameterStateManager::timerCallback()
{
    trapListenerArmed = true;
    stopTimer();
    currentTrap = detectSilenceTrap();
    if (currentTrap != SilenceTrap::None && onSilenceTrapChanged)
        onSilenceTrapChanged (currentTrap);
}

//==============================================================================
void ParameterStateManager::beginUserEdit()
{
    if (userEditInProgress)
        return;
    pushUndoSnapshot();
    userEditInProgress = true;
}

ParameterStateManager::Owner ParameterStateManager::getOwner (const juce::String& id) const
{
    const auto found = states.find (id);
    return found != states.end() ? found->second.owner : Owner::Default;
}

juce::Colour ParameterStateManager::getColourForParameter (const juce::String& id) const
{
    switch (getOwner (id))
    {
        case Owner::AI:
            return Theme::accentViolet;
        case Owner::User:
            return Theme::accentGreen;
        case Owner::Default:
            break;
    }
    return Theme::accentCyan;
}

bool ParameterStateManager::isDefaultValue (const juce::String& id) const
{
    const auto* parameter = findParameter (id);
    return parameter != nullptr && isAtDefault (*parameter);
}

bool ParameterStateManager::canRevert (const juce::String& id) const
{
    return getOwner (id) != Owner::Default;
}

float ParameterStateManager::getPreviousValue (const juce::String& id) const
{
    const auto found = states.find (id);
    return found != states.end() ? found->second.previousValue : 0.0f;
}

juce::String ParameterStateManager::getFormattedPreviousValue (const juce::String& id) const
{
    auto* parameter = findParameter (id);
    if (parameter == nullptr)
        return {};
    return parameter->getText (getPreviousValue (id), 64);
}

void ParameterStateManager::revertParameter (const juce::String& id)
{
    const auto found = states.find (id);
    if (found == states.end())
        return;

    if (auto* parameter = findParameter (id))
    {
        auto& state = found->second;
        const float valueBefore = parameter->getValue();
        const Owner ownerBefore = state.owner;
        const Owner previousOwnerBefore = state.previousOwner;

        {
            const juce::ScopedValueSetter<bool> reverting (revertInProgress, true);
            parameter->setValueNotifyingHost (state.previousValue);
        }

        state.currentValue = parameter->getValue();
        state.owner = isAtDefault (*parameter) ? Owner::Default : previousOwnerBefore;
        state.previousValue = valueBefore;
        state.previousOwner = ownerBefore;
    }

    postStateChanged();
}

void ParameterStateManager::resetParameterToDefault (const juce::String& id)
{
    if (auto* parameter = findParameter (id))
        parameter->setValueNotifyingHost (parameter->getDefaultValue());
}

void ParameterStateManager::resetAllState()
{
    states.clear();
    undoStack.clear();
    redoStack.clear();
    lockedParams.clear();
    postStateChanged();
}

//==============================================================================
void ParameterStateManager::setLocked (const juce::String& id, bool locked)
{
    const bool changed = locked ? lockedParams.insert (id).second : lockedParams.erase (id) > 0;
    if (changed)
        postStateChanged();
}

bool ParameterStateManager::isLocked (const juce::String& id) const
{
    return lockedParams.count (id) > 0;
}

void ParameterStateManager::restoreLocks (const std::set<juce::String>& ids)
{
    lockedParams = ids;
    postStateChanged();
}

void ParameterStateManager::restoreOwnership (const std::map<juce::String, Owner>& owners)
{
    for (auto* parameter : apvts.processor.getParameters())
    {
        const auto id = parameterIdOf (*parameter);
        auto& state = states[id];
        state.currentValue = parameter->getValue();

        const bool atDefault = std::abs (parameter->getValue() - parameter->getDefaultValue()) < defaultTolerance;
        const auto given = owners.find (id);
        state.owner = atDefault ? Owner::Default : given != owners.end() ? given->second : Owner::User;
    }

    if (onStateChanged)
        onStateChanged();
}

//==============================================================================
ParameterStateManager::Snapshot ParameterStateManager::takeSnapshot() const
{
    Snapshot snapshot;
    for (auto* parameter : rangedParameters())
    {
        const auto id = parameter->getParameterID();
        snapshot.values[id] = parameter->getValue();
        if (const auto found = states.find (id); found != states.end())
            snapshot.states[id] = found->second;
    }
    return snapshot;
}

void ParameterStateManager::restoreSnapshot (const Snapshot& snapshot)
{
    {
        const juce::ScopedValueSetter<bool> restoring (restoringSnapshot, true);
        for (const auto& [id, value] : snapshot.values)
            if (auto* parameter = findParameter (id))
                parameter->setValueNotifyingHost (value);
    }
    states = snapshot.states;
    postStateChanged();
}

void ParameterStateManager::pushUndoSnapshot()
{
    undoStack.push_back (takeSnapshot());
    redoStack.clear();
    if (undoStack.size() > (size_t) maxUndoSteps)
        undoStack.erase (undoStack.begin(), undoStack.end() - maxUndoSteps);
}

bool ParameterStateManager::undo()
{
    if (undoStack.empty())
        return false;
    redoStack.push_back (takeSnapshot());
    const auto snapshot = std::move (undoStack.back());
    undoStack.pop_back();
    restoreSnapshot (snapshot);
    return true;
}

bool ParameterStateManager::redo()
{
    if (redoStack.empty())
        return false;
    undoStack.push_back (takeSnapshot());
    const auto snapshot = std::move (redoStack.back());
    redoStack.pop_back();
    restoreSnapshot (snapshot);
    return true;
}

//==============================================================================
juce::String ParameterStateManager::buildContextBlock() const
{
    juce::StringArray lines;
    for (const auto& [id, state] : states)
    {
        if (state.owner == Owner::Default)
            continue;
        auto* parameter = findParameter (id);
        if (parameter == nullptr || isAtDefault (*parameter))
            continue;
        lines.add (id + "=" + contextValueText (*parameter) + (state.owner == Owner::AI ? " (ai)" : " (user-edited)"));
    }

    juce::String block;
    if (!lines.isEmpty())
        block = "[Current non-default parameters]\n" + lines.joinIntoString ("\n");

    if (!lockedParams.empty())
    {
        if (block.isNotEmpty())
            block << "\n\n";
        juce::StringArray locked;
        for (const auto& id : lockedParams)
            locked.add (id);
        block << lockedHeader << locked.joinIntoString (", ");
    }
    return block;
}

float ParameterStateManager::readRealValue (const char* id) const
{
    const auto* value = apvts.getRawParameterValue (id);
    return value != nullptr ? value->load() : -1.0f;
}

ParameterStateManager::SilenceTrap ParameterStateManager::detectSilenceTrap() const
{
    using namespace TrapThresholds;
    const float master = readRealValue ("master_volume");
    if (master >= 0.0f && atOrBelow (master, silentMasterVolume))
        return SilenceTrap::MasterVolumeZero;

    const float osc1 = juce::jmax (0.0f, readRealValue ("osc1_level"));
    const float osc2 = juce::jmax (0.0f, readRealValue ("osc2_level"));
    const float noise = juce::jmax (0.0f, readRealValue ("noise_level"));
    if (atOrBelow (osc1, silentLevel) && atOrBelow (osc2, silentLevel) && atOrBelow (noise, silentLevel))
        return SilenceTrap::AllSourcesSilent;
    if (atOrAbove (noise, silentLevel))
        return SilenceTrap::None;

    const float mix = readRealValue ("osc_mix");
    if (above (mix, mixAllOsc2) && below (osc2, silentLevel))
        return SilenceTrap::OscMixSilent;
    if (mix >= 0.0f && below (mix, silentLevel) && below (osc1, silentLevel))
        return SilenceTrap::OscMixSilent;
    return SilenceTrap::None;
}
