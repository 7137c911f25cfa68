/*
 * Decides from the tree's raw atomic values whether the patch can make no sound, and watches for
 * that verdict to change. detectSilenceTrap tries the cases in a fixed order: master volume, then
 * all three sources at once, then returns early when noise alone is audible, and only then checks
 * whether the oscillator mix rests on a silent oscillator. SilenceTrapWatcher keeps the last
 * verdict in currentTrap; parameterChanged re-evaluates only for the five ids that enter the test
 * and reports transitions once armed, and the one-shot timer arms it 250 ms after construction.
 */
#include "state/SilenceTrap.h"

namespace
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

bool affectsSilence (const juce::String& id)
{
    return id == "osc_mix" || id == "osc1_level" || id == "osc2_level" || id == "noise_level" || id == "master_volume";
}

float readRealValue (const juce::AudioProcessorValueTreeState& tree, const char* id)
{
    const auto* value = tree.getRawParameterValue (id);
    // A missing parameter reads as -1, so callers can tell it apart: the master and mix checks
    // require a value of at least zero, while the levels are clamped to zero and so count as
    // silent.
    return value != nullptr ? value->load() : -1.0f;
}
} // namespace

SilenceTrap detectSilenceTrap (const juce::AudioProcessorValueTreeState& tree)
{
    const float master = readRealValue (tree, "master_volume");
    // With the margin, 0.001 or 0.0010009 is a trap, but 0.0011 is not.
    if (master >= 0.0f && atOrBelow (master, silentMasterVolume))
        return SilenceTrap::MasterVolumeZero;

    const float osc1 = juce::jmax (0.0f, readRealValue (tree, "osc1_level"));
    const float osc2 = juce::jmax (0.0f, readRealValue (tree, "osc2_level"));
    const float noise = juce::jmax (0.0f, readRealValue (tree, "noise_level"));
    if (atOrBelow (osc1, silentLevel) && atOrBelow (osc2, silentLevel) && atOrBelow (noise, silentLevel))
        return SilenceTrap::AllSourcesSilent;
    // Noise at or above 0.05 is heard whatever the mix does, so no mix case can apply.
    if (atOrAbove (noise, silentLevel))
        return SilenceTrap::None;

    const float mix = readRealValue (tree, "osc_mix");
    // Strict `below` here: with the mix at 0.96, osc1 at 0.5 and osc2 at 0.04 this is a trap, but
    // osc2 at exactly 0.05 is not.
    if (above (mix, mixAllOsc2) && below (osc2, silentLevel))
        return SilenceTrap::OscMixSilent;
    // The `mix >= 0` test keeps a missing mix (-1) from passing `below`.
    if (mix >= 0.0f && below (mix, silentLevel) && below (osc1, silentLevel))
        return SilenceTrap::OscMixSilent;
    return SilenceTrap::None;
}

SilenceTrapWatcher::SilenceTrapWatcher (const juce::AudioProcessorValueTreeState& treeToWatch,
                                        std::function<void (SilenceTrap)> trapListener) :
    tree (treeToWatch),
    listener (std::move (trapListener))
{
    // The starting verdict is stored without being reported; the timer reports it.
    currentTrap = detectSilenceTrap (tree);
    startTimer (250);
}

SilenceTrapWatcher::~SilenceTrapWatcher()
{
    stopTimer();
}

void SilenceTrapWatcher::parameterChanged (const juce::String& parameterId)
{
    if (!affectsSilence (parameterId))
        return;

    const auto trap = detectSilenceTrap (tree);
    if (trap == currentTrap)
        return;

    currentTrap = trap;
    // Before the timer has armed the watcher, a change only updates currentTrap.
    if (armed && listener)
        listener (trap);
}

void SilenceTrapWatcher::timerCallback()
{
    armed = true;
    // One-shot: after this, only parameterChanged reports anything.
    stopTimer();
    currentTrap = detectSilenceTrap (tree);
    // At start-up only a real trap is reported; None is not.
    if (currentTrap != SilenceTrap::None && listener)
        listener (currentTrap);
}
