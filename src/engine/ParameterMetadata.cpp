/*
 * Holds the parameter catalogue as one constexpr table with a row per ParameterKey in key order,
 * plus a parallel unit table and the group titles. Compile-time checks hold both tables to the key
 * order, so any lookup by key is a plain array index. Lookups by id go through hash maps, and the
 * ordered views (all rows, tree rows by tree position, display info) are built once, on first use,
 * as function-local statics. Choice rows point at the name lists below, and the list index is the
 * stored choice value.
 */
#include "engine/ParameterMetadata.h"
#include "engine/ParameterUnits.h"

#include <algorithm>
#include <iterator>
#include <unordered_map>

namespace
{
using K = ParameterKind;
using Key = ParameterKey;
using Group = ParameterGroup;

// Shared by both oscillators and the LFO. Index 0 is stored as choice value 0, so reordering these
// names changes what every saved waveform value means.
const std::vector<const char*> waveforms{ "sine", "triangle", "saw", "square" };
// Same order as FilterType, so a filter_type value of 2 is bandpass both here and in the engine.
const std::vector<const char*> filterTypes{ "lowpass", "highpass", "bandpass" };
// Same order as LfoTarget: filterCutoff, oscMix, pitch, pulseWidth.
const std::vector<const char*> lfoTargets{ "filter_cutoff", "osc_mix", "pitch", "pulse_width" };
// Same order as EnvelopeTarget: cutoff, pitch, both.
const std::vector<const char*> envelopeTargets{ "cutoff", "pitch", "both" };

// Rows in the catalogue's reading order, one per key in the key's order; the column before the group is the
// position in the processor's tree.
// clang-format off
constexpr ParameterDefinition table[] = {
    // key                     id                    framework name        kind        start   end    step   skew def   choices          display name          description                                                                          tree  group
    { Key::osc1Waveform,        "osc1_waveform",      "OSC1 Wave",          K::choice,   0,     3,     1,     1,   2,     &waveforms,      "Osc 1 Waveform",     "Oscillator 1 wave shape. Saw/square are bright, sine/triangle are mellow.",          1, Group::oscillators },
    { Key::osc1Pitch,           "osc1_pitch",         "OSC1 Pitch",         K::integer, -24,    24,    1,     1,   0,     nullptr,         "Osc 1 Pitch",        "Tunes oscillator 1 in semitones. 12 is one octave.",                                 2, Group::oscillators },
    { Key::osc1Detune,          "osc1_detune",        "OSC1 Detune",        K::floating,-100,   100,   0.1f,  1,   0,     nullptr,         "Osc 1 Detune",       "Fine pitch offset for oscillator 1, in cents. Adds subtle warmth.",                  3, Group::oscillators },
    { Key::osc1Level,           "osc1_level",         "OSC1 Level",         K::floating, 0,     1,     0.01f, 1,   1,     nullptr,         "Osc 1 Level",        "Volume of oscillator 1 in the mix.",                                                 4, Group::oscillators },
    { Key::osc2Waveform,        "osc2_waveform",      "OSC2 Wave",          K::choice,   0,     3,     1,     1,   3,     &waveforms,      "Osc 2 Waveform",     "Oscillator 2 wave shape. Mixing two shapes thickens the tone.",                      5, Group::oscillators },
    { Key::osc2Pitch,           "osc2_pitch",         "OSC2 Pitch",         K::integer, -24,    24,    1,     1,   0,     nullptr,         "Osc 2 Pitch",        "Tunes oscillator 2 in semitones. Try +7 or -12 for richness.",                       6, Group::oscillators },
    { Key::osc2Detune,          "osc2_detune",        "OSC2 Detune",        K::floating,-100,   100,   0.1f,  1,   0,     nullptr,         "Osc 2 Detune",       "Fine pitch offset for oscillator 2. Detuning vs osc 1 fattens the sound.",           7, Group::oscillators },
    { Key::osc2Level,           "osc2_level",         "OSC2 Level",         K::floating, 0,     1,     0.01f, 1,   0.5f,  nullptr,         "Osc 2 Level",        "Volume of oscillator 2 in the mix.",                                                 8, Group::oscillators },
    { Key::oscMix,              "osc_mix",            "OSC Mix",            K::floating, 0,     1,     0.01f, 1,   0.5f,  nullptr,         "Osc Mix",            "Balance between oscillator 1 and oscillator 2.",                                     9, Group::mix },
    { Key::noiseLevel,          "noise_level",        "Noise Level",        K::floating, 0,     1,     0.01f, 1,   0,     nullptr,         "Noise Level",        "Adds white noise for breath, percussion, or texture.",                               22, Group::mix },
    { Key::pulseWidth,          "pulse_width",        "Pulse Width",        K::floating, 0.01f, 0.99f, 0.01f, 1,   0.5f,  nullptr,         "Pulse Width",        "Width of the square/pulse wave. Off-center is thinner and more nasal.",              25, Group::mix },
    { Key::filterType,          "filter_type",        "Filter Type",        K::choice,   0,     2,     1,     1,   0,     &filterTypes,    "Filter Type",        "Low-pass darkens, high-pass thins, band-pass keeps a middle band.",                  10, Group::filter },
    { Key::filterCutoff,        "filter_cutoff",      "Filter Cutoff",      K::floating, 20,    20000, 0.1f,  0.3f,8000,  nullptr,         "Filter Cutoff",      "Frequency where the filter cuts. The main brightness control.",                      11, Group::filter },
    { Key::filterResonance,     "filter_resonance",   "Filter Resonance",   K::floating, 0,     1,     0.01f, 1,   0,     nullptr,         "Resonance",          "Emphasizes the cutoff frequency. High values add a sharp whistle.",                  12, Group::filter },
    { Key::filterDrive,         "filter_drive",       "Filter Drive",       K::floating, 0,     1,     0.01f, 1,   0,     nullptr,         "Filter Drive",       "Overdrives the filter for extra warmth and grit.",                                   13, Group::filter },
    { Key::envAttack,           "env_attack",         "Attack",             K::floating, 0.001f,5,     0.001f,0.4f,0.01f, nullptr,         "Amp Attack",         "Time to reach full volume. Short for plucks, long for pads.",                        14, Group::ampEnvelope },
    { Key::envDecay,            "env_decay",          "Decay",              K::floating, 0.001f,5,     0.001f,0.4f,0.3f,  nullptr,         "Amp Decay",          "Time to fall from the peak to the sustain level.",                                   15, Group::ampEnvelope },
    { Key::envSustain,          "env_sustain",        "Sustain",            K::floating, 0,     1,     0.01f, 1,   0.7f,  nullptr,         "Amp Sustain",        "Volume held while a key is down.",                                                   16, Group::ampEnvelope },
    { Key::envRelease,          "env_release",        "Release",            K::floating, 0.001f,10,    0.001f,0.4f,0.5f,  nullptr,         "Amp Release",        "Time to fade out after a key is released.",                                          17, Group::ampEnvelope },
    { Key::filterEnvAttack,     "filter_env_attack",  "Filter Env Attack",  K::floating, 0.001f,10,    0.001f,0.4f,0.01f, nullptr,         "Filter Env Attack",  "Time for the filter envelope to open after a note starts.",                          29, Group::modEnvelope },
    { Key::filterEnvDecay,      "filter_env_decay",   "Filter Env Decay",   K::floating, 0.01f, 10,    0.001f,0.4f,0.3f,  nullptr,         "Filter Env Decay",   "Time for the filter envelope to fall to its sustain level.",                         30, Group::modEnvelope },
    { Key::filterEnvSustain,    "filter_env_sustain", "Filter Env Sustain", K::floating, 0,     1,     0.01f, 1,   1,     nullptr,         "Filter Env Sustain", "Level the filter envelope holds while a key is down.",                               31, Group::modEnvelope },
    { Key::filterEnvRelease,    "filter_env_release", "Filter Env Release", K::floating, 0.01f, 10,    0.001f,0.4f,0.5f,  nullptr,         "Filter Env Release", "Time for the filter envelope to return after a note ends.",                          32, Group::modEnvelope },
    { Key::filterEnvAmount,     "filter_env_amount",  "Filter Env Amount",  K::floating,-1,     1,     0.01f, 1,   0,     nullptr,         "Filter Env Amount",  "How strongly the filter envelope moves the cutoff. Makes sweeps.",                   33, Group::modEnvelope },
    { Key::filterEnvTarget,     "filter_env_target",  "Filter Env Target",  K::choice,   0,     2,     1,     1,   0,     &envelopeTargets,"Filter Env Target",  "Which parameter the filter envelope modulates (usually cutoff).",                    34, Group::modEnvelope },
    { Key::lfoRate,             "lfo_rate",           "LFO Rate",           K::floating, 0.1f,  20,    0.01f, 1,   1,     nullptr,         "LFO Rate",           "Speed of the LFO. Slow for drift, fast for vibrato or wobble.",                      18, Group::lfo },
    { Key::lfoDepth,            "lfo_depth",          "LFO Depth",          K::floating, 0,     1,     0.01f, 1,   0,     nullptr,         "LFO Depth",          "How much the LFO moves its target. 0 means no modulation.",                          19, Group::lfo },
    { Key::lfoWaveform,         "lfo_waveform",       "LFO Wave",           K::choice,   0,     3,     1,     1,   0,     &waveforms,      "LFO Waveform",       "LFO shape. Sine is smooth, square steps, saw ramps.",                                20, Group::lfo },
    { Key::lfoTarget,           "lfo_target",         "LFO Target",         K::choice,   0,     3,     1,     1,   0,     &lfoTargets,     "LFO Target",         "Which parameter the LFO modulates (pitch, cutoff, and so on).",                      21, Group::lfo },
    { Key::distEnabled,         "dist_enabled",       "Distortion",         K::toggle,   0,     1,     1,     1,   0,     nullptr,         "Distortion On",      "Turns the distortion effect on or off.",                                             35, Group::effects },
    { Key::distAmount,          "dist_amount",        "Distortion Amount",  K::floating, 0,     1,     0.01f, 1,   0,     nullptr,         "Distortion",         "Adds grit and harmonics, from warmth to crunch.",                                    36, Group::effects },
    { Key::chorusEnabled,       "chorus_enabled",     "Chorus",             K::toggle,   0,     1,     1,     1,   0,     nullptr,         "Chorus On",          "Turns the chorus effect on or off.",                                                 37, Group::effects },
    { Key::chorusRate,          "chorus_rate",        "Chorus Rate",        K::floating, 0.1f,  5,     0.01f, 1,   1,     nullptr,         "Chorus Rate",        "Speed of the chorus modulation. Keep it low for gentle width.",                      38, Group::effects },
    { Key::chorusDepth,         "chorus_depth",       "Chorus Depth",       K::floating, 0,     1,     0.01f, 1,   0.5f,  nullptr,         "Chorus Depth",       "How much pitch movement the chorus adds. More is lusher.",                           39, Group::effects },
    { Key::chorusMix,           "chorus_mix",         "Chorus Mix",         K::floating, 0,     1,     0.01f, 1,   0.5f,  nullptr,         "Chorus Mix",         "Balance between the dry and chorused signal.",                                       40, Group::effects },
    { Key::delayEnabled,        "delay_enabled",      "Delay",              K::toggle,   0,     1,     1,     1,   0,     nullptr,         "Delay On",           "Turns the delay (echo) effect on or off.",                                           41, Group::effects },
    { Key::delayTime,           "delay_time",         "Delay Time",         K::floating, 0.01f, 2,     0.001f,1,   0.3f,  nullptr,         "Delay Time",         "Gap between echoes. Short for slapback, long for space.",                            42, Group::effects },
    { Key::delayFeedback,       "delay_feedback",     "Delay Feedback",     K::floating, 0,     0.95f, 0.01f, 1,   0.3f,  nullptr,         "Delay Feedback",     "How many times the echo repeats before fading.",                                     43, Group::effects },
    { Key::delayMix,            "delay_mix",          "Delay Mix",          K::floating, 0,     1,     0.01f, 1,   0.3f,  nullptr,         "Delay Mix",          "Balance between the dry signal and the echoes.",                                     44, Group::effects },
    { Key::reverbEnabled,       "reverb_enabled",     "Reverb",             K::toggle,   0,     1,     1,     1,   0,     nullptr,         "Reverb On",          "Turns the reverb effect on or off.",                                                 45, Group::effects },
    { Key::reverbSize,          "reverb_size",        "Reverb Size",        K::floating, 0,     1,     0.01f, 1,   0.5f,  nullptr,         "Reverb Size",        "Size of the simulated space, from small room to large hall.",                        46, Group::effects },
    { Key::reverbDamping,       "reverb_damping",     "Reverb Damping",     K::floating, 0,     1,     0.01f, 1,   0.5f,  nullptr,         "Reverb Damping",     "How fast the reverb highs fade. More is darker and warmer.",                         47, Group::effects },
    { Key::reverbMix,           "reverb_mix",         "Reverb Mix",         K::floating, 0,     1,     0.01f, 1,   0.3f,  nullptr,         "Reverb Mix",         "Balance between the dry signal and the reverb tail.",                                48, Group::effects },
    { Key::masterVolume,        "master_volume",      "Master Volume",      K::floating, 0,     1,     0.01f, 1,   0.75f, nullptr,         "Master Volume",      "Overall output level of the synth.",                                                 49, Group::master },
    { Key::masterTuning,        "master_tuning",      "Master Tuning",      K::floating, 420,   460,   0.1f,  1,   440,   nullptr,         "Master Tuning",      "Global reference pitch in Hz (440 is standard).",                                    50, Group::master },
    { Key::polyphony,           "polyphony",          "Polyphony",          K::integer,  1,     16,    1,     1,   8,     nullptr,         "Polyphony",          "How many notes can sound at once. 1 is monophonic.",                                 51, Group::global },
    { Key::portamento,          "portamento",         "Portamento",         K::floating, 0,     1,     0.01f, 1,   0,     nullptr,         "Portamento",         "Glide time between notes. 0 is instant.",                                            52, Group::global },
    { Key::velocityToAmp,       "velocity_to_amp",    "Velocity to Amp",    K::floating, 0,     1,     0.01f, 1,   0,     nullptr,         "Velocity to Amp",    "How much playing harder increases loudness.",                                        23, Group::expression },
    { Key::velocityToFilter,    "velocity_to_filter", "Velocity to Filter", K::floating, 0,     1,     0.01f, 1,   0,     nullptr,         "Velocity to Filter", "How much playing harder opens the filter.",                                          24, Group::expression },
    { Key::unisonVoices,        "unison_voices",      "Unison Voices",      K::integer,  1,     8,     1,     1,   1,     nullptr,         "Unison Voices",      "Stacks detuned copies for a thick, wide tone.",                                      26, Group::width },
    { Key::unisonDetune,        "unison_detune",      "Unison Detune",      K::floating, 0,     50,    0.1f,  1,   0,     nullptr,         "Unison Detune",      "How far apart the unison voices are tuned. More is wider.",                          27, Group::width },
    { Key::unisonSpread,        "unison_spread",      "Unison Spread",      K::floating, 0,     1,     0.01f, 1,   0.5f,  nullptr,         "Unison Spread",      "How wide the unison voices spread across stereo.",                                   28, Group::width },
    { Key::keyboardOctave,      "keyboard_octave",    "Keyboard Octave",    K::integer,  0,     7,     1,     1,   4,     nullptr,         "Keyboard Octave",    "Shifts the on-screen keyboard and demo playback by octaves.",                        53, Group::global },
    { Key::demoSequence,        "demo_sequence",      "",                   K::notInTree,0,     0,     0,     1,   0,     nullptr,         "Demo Pattern",       "The demo pattern the keyboard plays. Tembra picks one to match the sound.",          0, Group::global },
};
// clang-format on

constexpr bool rowsFollowTheKeys()
{
    // Row i must carry key i. If the osc1Pitch row were missing, osc1Detune (key 2) would sit at
    // position 1 and the check would fail. The final comparison catches a table that ends before
    // the last key.
    int position = 0;
    for (auto& row : table)
        if ((int) row.key != position++)
            return false;
    return position == (int) ParameterKey::count;
}
// This runs at compile time, so a reordered, missing or extra row stops the build. That guarantee
// is what lets definitionOf return table[key] without searching.
static_assert (rowsFollowTheKeys(), "one row per key, in the key's order");

// The unit of each row, in the catalogue's order: how a person reads its numbers.
struct UnitRow
{
    // The key is repeated in each row only so that unitRowsFollowTheKeys can prove the order.
    ParameterKey key;
    ParameterUnit unit;
};

using U = ParameterUnit;
// clang-format off
constexpr UnitRow unitTable[] = {
    { Key::osc1Waveform,         U::none },
    { Key::osc1Pitch,            U::semitones },
    { Key::osc1Detune,           U::cents },
    { Key::osc1Level,            U::percent },
    { Key::osc2Waveform,         U::none },
    { Key::osc2Pitch,            U::semitones },
    { Key::osc2Detune,           U::cents },
    { Key::osc2Level,            U::percent },
    { Key::oscMix,               U::percent },
    { Key::noiseLevel,           U::percent },
    { Key::pulseWidth,           U::percent },
    { Key::filterType,           U::none },
    { Key::filterCutoff,         U::hertz },
    { Key::filterResonance,      U::percent },
    { Key::filterDrive,          U::percent },
    { Key::envAttack,            U::seconds },
    { Key::envDecay,             U::seconds },
    { Key::envSustain,           U::percent },
    { Key::envRelease,           U::seconds },
    { Key::filterEnvAttack,      U::seconds },
    { Key::filterEnvDecay,       U::seconds },
    { Key::filterEnvSustain,     U::percent },
    { Key::filterEnvRelease,     U::seconds },
    { Key::filterEnvAmount,      U::signedPercent },
    { Key::filterEnvTarget,      U::none },
    { Key::lfoRate,              U::hertz },
    { Key::lfoDepth,             U::percent },
    { Key::lfoWaveform,          U::none },
    { Key::lfoTarget,            U::none },
    { Key::distEnabled,          U::none },
    { Key::distAmount,           U::percent },
    { Key::chorusEnabled,        U::none },
    { Key::chorusRate,           U::hertz },
    { Key::chorusDepth,          U::percent },
    { Key::chorusMix,            U::percent },
    { Key::delayEnabled,         U::none },
    { Key::delayTime,            U::seconds },
    { Key::delayFeedback,        U::percent },
    { Key::delayMix,             U::percent },
    { Key::reverbEnabled,        U::none },
    { Key::reverbSize,           U::percent },
    { Key::reverbDamping,        U::percent },
    { Key::reverbMix,            U::percent },
    { Key::masterVolume,         U::percent },
    { Key::masterTuning,         U::hertz },
    { Key::polyphony,            U::voices },
    { Key::portamento,           U::seconds },
    { Key::velocityToAmp,        U::percent },
    { Key::velocityToFilter,     U::percent },
    { Key::unisonVoices,         U::voices },
    { Key::unisonDetune,         U::cents },
    { Key::unisonSpread,         U::percent },
    { Key::keyboardOctave,       U::octave },
    { Key::demoSequence,         U::none },
};
// clang-format on

constexpr bool unitRowsFollowTheKeys()
{
    // The same check as rowsFollowTheKeys, applied to the unit table, which makes unitOf's direct
    // index valid.
    int position = 0;
    for (auto& row : unitTable)
        if ((int) row.key != position++)
            return false;
    return position == (int) ParameterKey::count;
}
static_assert (unitRowsFollowTheKeys(), "one unit per key, in the key's order");

// Indexed by ParameterGroup's numeric value, so this order must follow the enum's order. The
// static_assert below checks only that the counts match.
const char* const groupTitles[] = { "Oscillators", "Mix",   "Filter",  "Mod envelope", "Amp envelope", "Modulation",
                                    "Expression",  "Width", "Effects", "Global",       "Master" };
static_assert (std::size (groupTitles) == (size_t) ParameterGroup::count, "a title for every group");
} // namespace

// Builds a new array on each call, in list order, so name i belongs to choice value i. A row
// without a list, such as any non-choice row, gives an empty array.
juce::StringArray ParameterDefinition::choiceNames() const
{
    juce::StringArray names;
    if (choices != nullptr)
        for (auto* name : *choices)
            names.add (name);
    return names;
}

// jlimit clamps to the row's start and end but does not snap to the step. For example, a delay
// feedback of 1.0 becomes 0.95, and a cutoff of 5 becomes 20.
float ParameterDefinition::clampToRange (float rawValue) const noexcept
{
    return juce::jlimit (start, end, rawValue);
}

namespace ParameterMetadata
{
// Pointers into the static table, valid for the whole program. The demo pattern row, which is not
// in the tree, is included. The lambda runs once, and C++ makes that first initialisation
// thread-safe.
const std::vector<const ParameterDefinition*>& allDefinitions()
{
    static const std::vector<const ParameterDefinition*> definitions = []
    {
        std::vector<const ParameterDefinition*> rows;
        for (auto& row : table)
            rows.push_back (&row);
        return rows;
    }();
    return definitions;
}

// Rows are placed by their 1-based tree position, so the row at position 1 lands at index 0. The
// result follows the processor's tree order, not the catalogue's reading order. The demo pattern
// row carries position 0 and is left out.
const std::vector<const ParameterDefinition*>& treeDefinitions()
{
    static const std::vector<const ParameterDefinition*> definitions = []
    {
        std::vector<const ParameterDefinition*> rows (numTreeParameters, nullptr);
        for (auto& row : table)
            if (row.isInTree())
                rows[(size_t) row.treePosition - 1] = &row;
        // Debug builds only: a duplicated position would overwrite a slot and leave another empty.
        // This check catches the empty slot, so every position from 1 to numTreeParameters must be
        // used exactly once.
        jassert (std::find (rows.begin(), rows.end(), nullptr) == rows.end());
        return rows;
    }();
    return definitions;
}

// One display record per row, in catalogue order, including the demo pattern row. Once built, the
// vector is never changed, so pointers into it stay valid.
const std::vector<ParameterInfo>& getAllParameterInfo()
{
    static const std::vector<ParameterInfo> infos = []
    {
        std::vector<ParameterInfo> rows;
        for (auto& row : table)
            rows.push_back ({ row.id, row.displayName, row.description });
        return rows;
    }();
    return infos;
}

// The map holds pointers into the vector from getAllParameterInfo, which never reallocates after
// it is built. Matching is exact and case-sensitive, and an unknown id gives nullptr.
const ParameterInfo* getParameterInfo (const juce::String& id)
{
    static const std::unordered_map<std::string, const ParameterInfo*> index = []
    {
        std::unordered_map<std::string, const ParameterInfo*> map;
        for (auto& info : getAllParameterInfo())
            map[info.id.toStdString()] = &info;
        return map;
    }();
    auto found = index.find (id.toStdString());
    return found == index.end() ? nullptr : found->second;
}

// Constant time: the static_assert on rowsFollowTheKeys guarantees that row k has key k. The
// jassert catches a key out of range, such as count, only in debug builds.
const ParameterDefinition& definitionOf (ParameterKey key) noexcept
{
    jassert (key >= ParameterKey::osc1Waveform && key < ParameterKey::count);
    return table[(size_t) key];
}

// The lookup goes through the definition's key rather than its address, so any definition carrying
// a valid key finds its unit.
ParameterUnit unitOf (const ParameterDefinition& definition) noexcept
{
    jassert (definition.key >= ParameterKey::osc1Waveform && definition.key < ParameterKey::count);
    return unitTable[(size_t) definition.key].unit;
}

// Indexed by group value. groupTitles has exactly ParameterGroup::count entries, so any group
// below count has a title.
const char* groupTitle (ParameterGroup group) noexcept
{
    jassert (group >= ParameterGroup::oscillators && group < ParameterGroup::count);
    return groupTitles[(size_t) group];
}

// Works like getParameterInfo but returns the full definition, including rows that are not in the
// tree. An unknown id gives nullptr, and ParameterHandle relies on every key's id being present.
const ParameterDefinition* findDefinition (const juce::String& id)
{
    static const std::unordered_map<std::string, const ParameterDefinition*> index = []
    {
        std::unordered_map<std::string, const ParameterDefinition*> map;
        // Each const char* id is copied into a std::string key, so lookup compares text, not
        // pointers.
        for (auto* definition : allDefinitions())
            map[definition->id] = definition;
        return map;
    }();
    auto found = index.find (id.toStdString());
    return found == index.end() ? nullptr : found->second;
}
} // namespace ParameterMetadata
