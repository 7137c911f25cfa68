/*
 * Turns a parsed reply into changes to the synth. It first records what locks would have blocked,
 * then removes the blocked and out-of-focus ids from the reply's parameter object in place. Next
 * it snapshots the state and writes parameters, octave, demo pattern and effect switches inside
 * one assistant change scope. It pushes a single undo snapshot only when something actually
 * changed. restoreSound and lowerMasterLevel each push their own undo step before changing
 * anything.
 */
#include "ai/ReplyApplier.h"

#include "core/DiagnosticLine.h"
#include "diagnostics/SessionLogger.h"
#include "engine/DemoSequenceLibrary.h"
#include "engine/SequencePlayer.h"
#include "state/ParameterEditScopes.h"
#include "state/ParameterStateManager.h"

#include <cmath>
#include <functional>

namespace
{
// Whether applying a reply changed anything an undo step would bring back: a value or an owner.
bool differs (const ParameterSnapshot& before, const ParameterSnapshot& after)
{
    // Values are compared as a whole. Owners are compared only for ids present in `after`, and an
    // id missing from `before` counts as Default. So a new entry owned by Default is not a
    // difference, and ids that exist only in `before` are never examined.
    if (before.values != after.values)
        return true;
    for (auto& [id, state] : after.states)
    {
        const auto earlier = before.states.find (id);
        const auto earlierOwner = earlier != before.states.end() ? earlier->second.owner : ParameterOwner::Default;
        if (earlierOwner != state.owner)
            return true;
    }
    return false;
}

// Returns a copy of the names, so removeMembers can delete properties while it walks this list
// instead of the live property set. A var that is not an object gives an empty list.
juce::StringArray memberNames (const juce::var& object)
{
    juce::StringArray names;
    if (auto* dynamicObject = object.getDynamicObject())
        for (auto& member : dynamicObject->getProperties())
            names.add (member.name.toString());
    return names;
}

void removeMembers (const juce::var& object, const std::function<bool (const juce::String&)>& shouldRemove)
{
    auto* dynamicObject = object.getDynamicObject();
    if (dynamicObject == nullptr)
        return;
    for (auto& name : memberNames (object))
        if (shouldRemove (name))
            dynamicObject->removeProperty (name);
}
} // namespace

ReplyApplier::ReplyApplier (juce::AudioProcessorValueTreeState& treeToUse) :
    tree (treeToUse), responseHandler (treeToUse)
{
}

void ReplyApplier::setFocus (const juce::StringArray& parameterIds)
{
    focusSet.clear();
    for (auto& id : parameterIds)
        focusSet.insert (id);
}

ReplyApplier::Applied ReplyApplier::apply (const AIResponse& parsed, const juce::String& userText, bool startDemo)
{
    Applied applied;
    // Must run before filterParameters. Filtering removes locked ids from the object that
    // `parsed.parameters` shares, despite the const reference, and after that this step would find
    // nothing to report.
    applied.keptByLocks = changesKeptByLocks (parsed);
    filterParameters (parsed.parameters);

    // Taken after filtering but before any write, so this is the sound that "back to before"
    // restores.
    applied.soundBefore = currentSound();
    if (stateManager != nullptr)
        applied.stateBefore = stateManager->takeSnapshot();

    {
        // The scope covers all four write steps, so each of them, including the octave, the demo
        // pattern and the effect switches, counts as the assistant's change. The comparison below
        // runs only after the scope has closed.
        const AssistantChangeScope assistantChanges (stateManager);
        applied.changes = responseHandler.applyParameters (parsed.parameters, userText, sessionLogger);
        applyKeyboardOctave (parsed.keyboardOctave, applied.changes);
        applyDemoSequence (parsed.demoSequence, startDemo, applied.changes);
        enableNeededEffects (parsed.parameters, applied.changes);
    }

    // stateBefore is always filled when stateManager is set, so the dereference holds. The undo
    // step records the state from before the reply.
    if (stateManager != nullptr && differs (*applied.stateBefore, stateManager->takeSnapshot()))
        stateManager->pushUndoSnapshot (*applied.stateBefore);
    return applied;
}

std::vector<ParameterChange> ReplyApplier::changesKeptByLocks (const AIResponse& parsed) const
{
    std::vector<ParameterChange> kept;
    if (stateManager == nullptr)
        return kept;

    for (auto& id : memberNames (parsed.parameters))
        if (stateManager->isLocked (id))
            if (auto proposed = responseHandler.proposedValue (id, parsed.parameters[juce::Identifier (id)]))
                kept.push_back (proposed->change);

    // The octave arrives as its own field, with -1 meaning none. It is reported here only when the
    // parameters object does not also carry keyboard_octave, which the loop above would already
    // have listed.
    if (parsed.keyboardOctave != -1 && stateManager->isLocked ("keyboard_octave") &&
        !memberNames (parsed.parameters).contains ("keyboard_octave"))
        if (auto proposed = responseHandler.proposedValue ("keyboard_octave", parsed.keyboardOctave))
            kept.push_back (proposed->change);
    return kept;
}

void ReplyApplier::filterParameters (const juce::var& parameters)
{
    if (stateManager != nullptr)
        removeMembers (parameters, [this] (const juce::String& id) { return stateManager->isLocked (id); });
    // Runs after the lock filter. With a focus of {"filter_cutoff"}, a reply setting cutoff and
    // reverb_mix keeps only filter_cutoff.
    if (!focusSet.empty())
        removeMembers (parameters, [this] (const juce::String& id) { return focusSet.count (id) == 0; });
}

// Applies the same lock and focus rules as filterParameters to changes that arrive outside the
// parameters object: the octave, the demo pattern and effect switches.
bool ReplyApplier::mayChange (const juce::String& id) const
{
    const auto locked = stateManager != nullptr && stateManager->isLocked (id);
    return !locked && (focusSet.empty() || focusSet.count (id) > 0);
}

void ReplyApplier::applyKeyboardOctave (int octave, std::vector<ParameterChange>& changes)
{
    if (octave == -1 || !mayChange ("keyboard_octave"))
        return;

    auto* parameter = tree.getParameter ("keyboard_octave");
    if (parameter == nullptr)
        return;

    // Converted back to the parameter's own range and truncated to int. A reply asking for the
    // current octave makes no write and no change entry.
    const auto current = (int) parameter->convertFrom0to1 (parameter->getValue());
    if (current == octave)
        return;

    parameter->setValueNotifyingHost (parameter->convertTo0to1 ((float) octave));
    changes.push_back ({ "keyboard_octave", juce::String (current), juce::String (octave) });
}

void ReplyApplier::applyDemoSequence (const juce::String& demoId, bool startDemo, std::vector<ParameterChange>& changes)
{
    // A reply that names the pattern already loaded does not reload or restart it.
    // lastDemoSequence only knows what this applier loaded, so the first load records an empty old
    // value.
    if (demoId.isEmpty() || sequencePlayer == nullptr || demoId == lastDemoSequence || !mayChange ("demo_sequence"))
        return;

    auto* sequence = DemoSequenceLibrary::getSequence (demoId);
    if (sequence == nullptr)
        return;

    sequencePlayer->loadSequence (sequence);
    if (startDemo)
        sequencePlayer->start();

    changes.push_back ({ "demo_sequence", lastDemoSequence, demoId });
    lastDemoSequence = demoId;
}

void ReplyApplier::enableNeededEffects (const juce::var& parameters, std::vector<ParameterChange>& changes)
{
    // Only the names left after filtering are passed, so an effect is switched on only for
    // settings that were actually applied. The predicate also keeps locks and focus on the switch
    // itself.
    const auto enabled = responseHandler.ensureEffectsEnabled (memberNames (parameters), [this] (const juce::String& id)
                                                               { return mayChange (id); });
    for (auto& effect : enabled)
    {
        changes.push_back ({ effect + "_enabled", "false", "true" });
        writeDiagnosticLine ("Auto-enabled " + effect + " (AI set effect params without enabling)");
    }

    if (sessionLogger != nullptr)
        for (auto& effect : enabled)
            sessionLogger->logEffectAutoEnable (effect);
}

// Reads every tree definition in catalogue order; a definition with no raw value in the tree is
// skipped.
std::vector<ParameterAssignment> ReplyApplier::currentSound() const
{
    std::vector<ParameterAssignment> sound;
    for (const auto* definition : ParameterMetadata::treeDefinitions())
        if (auto* value = tree.getRawParameterValue (definition->id))
            sound.push_back ({ definition, value->load() });
    return sound;
}

// With a state manager and a snapshot, the current state is pushed as undo and the whole snapshot,
// owners included, is restored. Otherwise the raw values are written directly and no undo step is
// made.
void ReplyApplier::restoreSound (const std::vector<ParameterAssignment>& sound,
                                 const std::optional<ParameterSnapshot>& state)
{
    if (stateManager != nullptr && state.has_value())
    {
        stateManager->pushUndoSnapshot();
        stateManager->restoreSnapshot (*state);
        return;
    }
    ParameterAssignments::apply (tree, sound);
}

void ReplyApplier::lowerMasterLevel (double byDb)
{
    auto* volume = tree.getParameter ("master_volume");
    if (volume == nullptr)
        return;
    if (stateManager != nullptr)
        stateManager->pushUndoSnapshot();
    const auto current = volume->convertFrom0to1 (volume->getValue());
    // Down to the knob's own steps, rounding down: the drop must be at least what the limiter needs.
    const auto step = ParameterMetadata::findDefinition ("master_volume")->interval;
    // The level is scaled by the gain and rounded down to the knob's step. For example, 0.8
    // lowered by 3 dB is 0.8 × 0.708 ≈ 0.566; with a step of 0.01 this floors to 0.56.
    const auto lowered = std::floor (current * juce::Decibels::decibelsToGain ((float) -byDb) / step) * step;
    volume->setValueNotifyingHost (volume->convertTo0to1 (lowered));
}
