#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <cstddef>

// Everything a voice reads from the tree. The enum names a slot; the table below maps each slot to its catalogue
// identifier, in the enum's order, and is the only place the voice's parameters are spelled.
enum class VoiceParam : int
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
    filterType,
    filterCutoff,
    filterResonance,
    filterDrive,
    envAttack,
    envDecay,
    envSustain,
    envRelease,
    lfoRate,
    lfoDepth,
    lfoWaveform,
    lfoTarget,
    noiseLevel,
    velocityToAmp,
    velocityToFilter,
    pulseWidth,
    unisonVoices,
    unisonDetune,
    unisonSpread,
    filterEnvAttack,
    filterEnvDecay,
    filterEnvSustain,
    filterEnvRelease,
    filterEnvAmount,
    filterEnvTarget,
    masterTuning,
    portamento,
    count
};

namespace VoiceParameterTable
{
constexpr size_t size = (size_t) VoiceParam::count;

struct Row
{
    VoiceParam slot;
    const char* id; // the catalogue's identifier
};

// clang-format off
inline constexpr std::array<Row, size> rows{ {
    { VoiceParam::osc1Waveform, "osc1_waveform" },         { VoiceParam::osc1Pitch, "osc1_pitch" },
    { VoiceParam::osc1Detune, "osc1_detune" },             { VoiceParam::osc1Level, "osc1_level" },
    { VoiceParam::osc2Waveform, "osc2_waveform" },         { VoiceParam::osc2Pitch, "osc2_pitch" },
    { VoiceParam::osc2Detune, "osc2_detune" },             { VoiceParam::osc2Level, "osc2_level" },
    { VoiceParam::oscMix, "osc_mix" },                     { VoiceParam::filterType, "filter_type" },
    { VoiceParam::filterCutoff, "filter_cutoff" },         { VoiceParam::filterResonance, "filter_resonance" },
    { VoiceParam::filterDrive, "filter_drive" },           { VoiceParam::envAttack, "env_attack" },
    { VoiceParam::envDecay, "env_decay" },                 { VoiceParam::envSustain, "env_sustain" },
    { VoiceParam::envRelease, "env_release" },             { VoiceParam::lfoRate, "lfo_rate" },
    { VoiceParam::lfoDepth, "lfo_depth" },                 { VoiceParam::lfoWaveform, "lfo_waveform" },
    { VoiceParam::lfoTarget, "lfo_target" },               { VoiceParam::noiseLevel, "noise_level" },
    { VoiceParam::velocityToAmp, "velocity_to_amp" },      { VoiceParam::velocityToFilter, "velocity_to_filter" },
    { VoiceParam::pulseWidth, "pulse_width" },             { VoiceParam::unisonVoices, "unison_voices" },
    { VoiceParam::unisonDetune, "unison_detune" },         { VoiceParam::unisonSpread, "unison_spread" },
    { VoiceParam::filterEnvAttack, "filter_env_attack" },  { VoiceParam::filterEnvDecay, "filter_env_decay" },
    { VoiceParam::filterEnvSustain, "filter_env_sustain" },{ VoiceParam::filterEnvRelease, "filter_env_release" },
    { VoiceParam::filterEnvAmount, "filter_env_amount" },  { VoiceParam::filterEnvTarget, "filter_env_target" },
    { VoiceParam::masterTuning, "master_tuning" },         { VoiceParam::portamento, "portamento" },
} };
// clang-format on

constexpr bool rowsFollowTheEnum()
{
    for (size_t i = 0; i < size; ++i)
        if ((size_t) rows[i].slot != i)
            return false;
    return true;
}
static_assert (rowsFollowTheEnum(), "every row sits at its slot's position");
} // namespace VoiceParameterTable

// The raw values a voice reads, taken together at the start of a render call.
struct VoiceSettings
{
    std::array<float, VoiceParameterTable::size> values{};

    float operator[] (VoiceParam slot) const noexcept { return values[(size_t) slot]; }
    float& operator[] (VoiceParam slot) noexcept { return values[(size_t) slot]; }
};

// Handles on the tree's raw values, looked up once so the audio thread never searches the tree by name.
class VoiceParameters
{
public:
    explicit VoiceParameters (juce::AudioProcessorValueTreeState&);

    VoiceSettings read() const noexcept;
    float get (VoiceParam slot) const noexcept { return handles[(size_t) slot]->load(); }

    juce::ADSR::Parameters ampEnvelope() const noexcept;
    juce::ADSR::Parameters filterEnvelope() const noexcept;

private:
    std::array<std::atomic<float>*, VoiceParameterTable::size> handles{};
};
