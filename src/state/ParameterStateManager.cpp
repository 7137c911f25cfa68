/*
 * Keeps, for each parameter, who set it last, its current and previous normalised values, the lock
 * set and undo history. Every change arrives through the tree's listener, on one of three paths.
 * Message-thread changes are recorded at once. Realtime-thread changes are parked in atomic
 * per-parameter slots, which timerCallback polls on the message thread. Other threads post the
 * change with callAsync. recordChange applies the ownership rules and notifies listeners.
 * Snapshots feed undo and redo. restoreSnapshot and revertParameter raise flags while they write,
 * so recordChange ignores their own echoes.
 */
#include "state/ParameterStateManager.h"

#include "engine/RealtimeThread.h"
#include "engine/ValueFormatter.h"
#include "state/ParameterContextBlock.h"

namespace
{
// Normalised units: within 0.0001 of the default counts as the default, so the owner falls back to
// Default.
constexpr float defaultTolerance = 0.0001f;

// restoreOwnership walks every processor parameter, not only ranged ones, so it keys by this id
// and falls back to the name.
juce::String parameterIdOf (juce::AudioProcessorParameter& parameter)
{
    if (auto* withId = dynamic_cast<juce::HostedAudioProcessorParameter*> (&parameter))
        if (withId->getParameterID().isNotEmpty())
            return withId->getParameterID();
    return parameter.getName (1024);
}
} // namespace

ParameterStateManager::ParameterStateManager (juce::AudioProcessorValueTreeState& tree) : apvts (tree)
{
    const auto parameters = rangedParameters();
    // One slot per ranged parameter, allocated once. The array never resizes, so the pointers in
    // realtimeSlotOf stay valid and the realtime path only looks up and stores atomics.
    realtimeSlots = std::make_unique<RealtimeSlot[]> (parameters.size());
    for (size_t index = 0; index < parameters.size(); ++index)
    {
        realtimeSlots[index].id = parameters[index]->getParameterID();
        realtimeSlotOf[realtimeSlots[index].id] = &realtimeSlots[index];
    }
    // Listeners are added after the slots exist, so the first callback already finds its slot.
    for (auto* parameter : parameters)
        apvts.addParameterListener (parameter->getParameterID(), this);
}

ParameterStateManager::~ParameterStateManager()
{
    // The timer stops first so no poll runs during teardown. Clearing the master makes the weak
    // reference held by queued lambdas return null.
    stopTimer();
    masterReference.clear();
    for (auto* parameter : rangedParameters())
        apvts.removeParameterListener (parameter->getParameterID(), this);
}

std::vector<juce::RangedAudioParameter*> ParameterStateManager::rangedParameters() const
{
    std::vector<juce::RangedAudioParameter*> result;
    // Only ranged parameters get slots, listeners and snapshot entries.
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
        // The listener delivers real units, which recordChange converts to normalised.
        recordChange (parameterID, newValue);
        return;
    }

    if (RealtimeThread::isCurrent())
    {
        const auto found = realtimeSlotOf.find (parameterID);
        if (found == realtimeSlotOf.end())
            return;
        // The value is stored before the flag, so a poll that sees the flag reads the new value.
        // Several writes before one poll collapse into the last.
        found->second->value.store (newValue);
        found->second->waiting.store (true);
        realtimeChangesWaiting.store (true);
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

void ParameterStateManager::timerCallback()
{
    // The overall flag is cleared before the scan. A write landing during the scan sets it again
    // and is picked up by the next poll.
    if (!realtimeChangesWaiting.exchange (false))
        return;
    const juce::ScopedValueSetter<bool> fromHost (recordingHostChanges, true);
    for (auto& [id, slot] : realtimeSlotOf)
        if (slot->waiting.exchange (false))
            recordChange (id, slot->value.load());
}

void ParameterStateManager::recordChange (const juce::String& id, float newValueInRealUnits)
{
    // Values written by a snapshot restore or a revert come back through the listener. The state
    // for them is set by hand, so the echo is ignored.
    if (restoringSnapshot || revertInProgress)
        return;

    auto* parameter = findParameter (id);
    auto& state = states[id];

    // On the first notice for a parameter, the default is taken as its current value, so the
    // recorded previous value is the default.
    if (state.currentValue < 0.0f && parameter != nullptr)
        state.currentValue = parameter->getDefaultValue();

    // A host echoes values back after it restores a project (its controller tells the processor what it already
    // has): a notice that changes nothing changes no owner either.
    const auto newValue = parameter != nullptr ? parameter->convertTo0to1 (newValueInRealUnits) : newValueInRealUnits;
    // Example: a notice whose value converts to the current 0.25 changes nothing. One converting
    // to 0.30 moves 0.25 into previousValue.
    if (std::abs (newValue - state.currentValue) < 1.0e-6f && state.currentValue >= 0.0f)
        return;

    state.previousValue = state.currentValue;
    state.previousOwner = state.owner;
    state.currentValue = newValue;

    // Landing on the default gives the owner back to Default. Anything else is the assistant's
    // inside an AssistantChangeScope and the user's outside one.
    if (parameter != nullptr && std::abs (state.currentValue - parameter->getDefaultValue()) < defaultTolerance)
    {
        state.owner = Owner::Default;
    }
    else
    {
        state.owner = aiChangeInProgress ? Owner::AI : Owner::User;
        // A user taking over a default or assistant value is worth one log line; further moves are not.
        if (state.owner == Owner::User && state.previousOwner != Owner::User && onUserTookOver && parameter != nullptr)
            onUserTookOver (id, parameter->convertFrom0to1 (state.previousValue), newValueInRealUnits);
    }

    postStateChanged();
    // The watcher is called after the state is updated, so it sees the new owner.
    trapWatcher.parameterChanged (id);
}

void ParameterStateManager::postStateChanged() const
{
    stateChangeBroadcaster.sendChangeMessage();
    if (!onStateChanged)
        return;
    // The callback is copied when posted, so a later replacement does not affect calls already
    // queued.
    juce::MessageManager::callAsync ([callback = onStateChanged] { callback(); });
}

//==============================================================================
void ParameterStateManager::beginUserEdit()
{
    // A repeated begin keeps the earliest snapshot, so a nested scope still yields one step.
    if (!userEditStart.has_value())
        userEditStart = takeSnapshot();
}

void ParameterStateManager::endUserEdit() noexcept
{
    if (!userEditStart.has_value())
        return;
    // The start is cleared before any push, so the next gesture begins fresh even when this one
    // left no step.
    auto before = std::move (*userEditStart);
    userEditStart.reset();
    // Only a real change is worth a step: otherwise every click on a knob would cost the user one more undo.
    if (before.values != takeSnapshot().values)
        history.push (std::move (before));
}

ParameterStateManager::Owner ParameterStateManager::getOwner (const juce::String& id) const
{
    const auto found = states.find (id);
    // An id never recorded reads as Default.
    return found != states.end() ? found->second.owner : Owner::Default;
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
    // An id never recorded reads as normalised 0.
    return found != states.end() ? found->second.previousValue : 0.0f;
}

juce::String ParameterStateManager::getFormattedPreviousValue (const juce::String& id) const
{
    auto* parameter = findParameter (id);
    if (parameter == nullptr)
        return {};
    const auto normalised = getPreviousValue (id);
    // Uses the metadata formatter when a definition exists; otherwise the parameter's own text, up
    // to 64 characters.
    if (const auto* definition = ParameterMetadata::findDefinition (id))
        return ValueFormatter::format (*definition, parameter->convertFrom0to1 (normalised));
    return parameter->getText (normalised, 64);
}

void ParameterStateManager::revertParameter (const juce::String& id)
{
    // A revert swaps current and previous. Example: previous 0.2 (AI), current 0.6 (User) becomes
    // current 0.2 (AI) with previous 0.6 (User), so a second revert restores 0.6.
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
        // The value the host actually accepted decides the outcome. If it is the default, the
        // owner is Default rather than the swapped-in owner.
        state.owner = isAtDefault (*parameter) ? Owner::Default : previousOwnerBefore;
        state.previousValue = valueBefore;
        state.previousOwner = ownerBefore;
    }

    // Listeners are notified even when the id has no parameter.
    postStateChanged();
}

void ParameterStateManager::resetParameterToDefault (const juce::String& id)
{
    // The write goes through the listener like any other change, so recordChange sets the owner to
    // Default.
    if (auto* parameter = findParameter (id))
        parameter->setValueNotifyingHost (parameter->getDefaultValue());
}

void ParameterStateManager::resetAllState()
{
    // Only the bookkeeping is cleared; parameter values stay as they are.
    states.clear();
    history.clear();
    lockedParams.clear();
    postStateChanged();
}

//==============================================================================
void ParameterStateManager::setLocked (const juce::String& id, bool locked)
{
    // Listeners hear only of a real change, not of re-locking or unlocking something already in
    // that state.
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
    // Values an audio thread wrote before the restore (a host hands over its controls' values at its first block)
    // are superseded by it. Recorded at the next poll they would mark restored values as the user's, and a host
    // saving right after the restore would get other bytes back than it gave.
    if (realtimeChangesWaiting.exchange (false))
        for (auto& [id, slot] : realtimeSlotOf)
            slot->waiting.store (false);

    for (auto* parameter : apvts.processor.getParameters())
    {
        const auto id = parameterIdOf (*parameter);
        auto& state = states[id];
        // The current value is taken from the restored parameter so the next echo of it is
        // ignored. The previous value is kept.
        state.currentValue = parameter->getValue();

        const bool atDefault = std::abs (parameter->getValue() - parameter->getDefaultValue()) < defaultTolerance;
        const auto given = owners.find (id);
        // Default at the default value, otherwise the saved owner. A parameter missing from the
        // saved owners counts as the user's.
        state.owner = atDefault ? Owner::Default : given != owners.end() ? given->second : Owner::User;
    }

    // Unlike postStateChanged, this calls onStateChanged directly, before returning.
    stateChangeBroadcaster.sendChangeMessage();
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
        // Only parameters that already have a recorded state get one in the snapshot, so restoring
        // it drops states recorded later.
        if (const auto found = states.find (id); found != states.end())
            snapshot.states[id] = found->second;
    }
    return snapshot;
}

void ParameterStateManager::restoreSnapshot (const Snapshot& snapshot)
{
    {
        // The flag stays up only while values are written. The states are then replaced wholesale
        // by the snapshot's.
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
    // Saves the patch as it is now as one undo step.
    history.push (takeSnapshot());
}

void ParameterStateManager::pushUndoSnapshot (Snapshot before)
{
    history.push (std::move (before));
}

bool ParameterStateManager::undo()
{
    // The current patch is handed to the history along with the request. If a snapshot comes back,
    // it is restored; if none does, the result is false.
    auto snapshot = history.undo (takeSnapshot());
    if (snapshot)
        restoreSnapshot (*snapshot);
    return snapshot.has_value();
}

bool ParameterStateManager::redo()
{
    auto snapshot = history.redo (takeSnapshot());
    if (snapshot)
        restoreSnapshot (*snapshot);
    return snapshot.has_value();
}

//==============================================================================
juce::String ParameterStateManager::buildContextBlock() const
{
    // Passes this manager's states and locks to the shared builder.
    return buildParameterContextBlock (apvts, states, lockedParams);
}
