#pragma once

#include <juce_core/juce_core.h>

#include <vector>

// The one table of Tembra's settings: the 53 parameters of the processor's tree plus `demo_sequence`, which
// the assistant and the patch files treat like a parameter. Every other list of identifiers, choices or
// switches is derived from this table.

// The code's name for each row of the catalogue, in the catalogue's reading order. Code that needs one particular
// parameter names it by key and takes its identifier from the catalogue, so no other file spells an identifier.
enum class ParameterKey : int
{
    osc1Waveform,
    osc1Pitch,
    osc1Detune,
    osc1Level,
    osc2Waveform,
    osc2Pitch,
    osc2Detune,
    osc2Level,
    oscMix,
    noiseLevel,
    pulseWidth,
    filterType,
    filterCutoff,
    filterResonance,
    filterDrive,
    envAttack,
    envDecay,
    envSustain,
    envRelease,
    filterEnvAttack,
    filterEnvDecay,
    filterEnvSustain,
    filterEnvRelease,
    filterEnvAmount,
    filterEnvTarget,
    lfoRate,
    lfoDepth,
    lfoWaveform,
    lfoTarget,
    distEnabled,
    distAmount,
    chorusEnabled,
    chorusRate,
    chorusDepth,
    chorusMix,
    delayEnabled,
    delayTime,
    delayFeedback,
    delayMix,
    reverbEnabled,
    reverbSize,
    reverbDamping,
    reverbMix,
    masterVolume,
    masterTuning,
    polyphony,
    portamento,
    velocityToAmp,
    velocityToFilter,
    unisonVoices,
    unisonDetune,
    unisonSpread,
    keyboardOctave,
    demoSequence,
    count
};

// The part of the synth a parameter belongs to, in the order a sound is usually built.
enum class ParameterGroup : int
{
    oscillators,
    mix,
    filter,
    modEnvelope,
    ampEnvelope,
    lfo,
    expression,
    width,
    effects,
    global,
    master,
    count
};

enum class ParameterKind
{
    floating,
    integer,
    choice,
    toggle,
    notInTree // demo_sequence: a setting of the demo player, not a parameter of the tree
};

struct ParameterDefinition
{
    ParameterKey key;
    const char* id;
    const char* frameworkName;
    ParameterKind kind;
    float start;
    float end;
    float interval;
    float skew;
    float defaultValue;                      // index for choices, 0/1 for switches
    const std::vector<const char*>* choices; // null unless kind is choice
    const char* displayName;
    const char* description;
    int treePosition; // creation order in the processor's tree, from 1; 0 when not in the tree
    ParameterGroup group;

    bool isInTree() const noexcept { return kind != ParameterKind::notInTree; }
    juce::StringArray choiceNames() const;
    float clampToRange (float rawValue) const noexcept;
};

struct ParameterInfo
{
    juce::String id;
    juce::String displayName;
    juce::String description;
};

namespace ParameterMetadata
{
// All 54 entries in the catalogue's reading order (oscillators, noise, filter, envelopes, ...).
const std::vector<ParameterInfo>& getAllParameterInfo();

// Exact, case-sensitive lookup; null when the identifier is unknown.
const ParameterInfo* getParameterInfo (const juce::String& id);

// Everything the table knows about an identifier; null when unknown.
const ParameterDefinition* findDefinition (const juce::String& id);

// The row of a key; every key has one.
const ParameterDefinition& definitionOf (ParameterKey key) noexcept;

// "Oscillators", "Mod envelope", ...: how the prompts name a group.
const char* groupTitle (ParameterGroup group) noexcept;

// The catalogue's rows in reading order, demo_sequence included.
const std::vector<const ParameterDefinition*>& allDefinitions();

// The 53 tree parameters in the processor's creation order.
const std::vector<const ParameterDefinition*>& treeDefinitions();

constexpr int numTreeParameters = 53;
constexpr int numEntries = (int) ParameterKey::count;
} // namespace ParameterMetadata
