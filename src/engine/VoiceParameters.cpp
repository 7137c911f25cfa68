#include "engine/VoiceParameters.h"

namespace
{
std::atomic<float>* lookUp (juce::AudioProcessorValueTreeState& apvts, const char* id)
{
    auto* handle = apvts.getRawParameterValue (id);
    jassert (handle != nullptr); // every id a voice reads is in the catalogue
    return handle;
}
} // namespace

VoiceParameters::VoiceParameters (juce::AudioProcessorValueTreeState& apvts)
{
    auto& h = handles;
    h.osc1Waveform = lookUp (apvts, "osc1_waveform");
    h.osc1Pitch = lookUp (apvts, "osc1_pitch");
    h.osc1Detune = lookUp (apvts, "osc1_detune");
    h.osc1Level = lookUp (apvts, "osc1_level");
    h.osc2Waveform = lookUp (apvts, "osc2_waveform");
    h.osc2Pitch = lookUp (apvts, "osc2_pitch");
    h.osc2Detune = lookUp (apvts, "osc2_detune");
    h.osc2Level = lookUp (apvts, "osc2_level");
    h.oscMix = lookUp (apvts, "osc_mix");
    h.filterType = lookUp (apvts, "filter_type");
    h.filterCutoff = lookUp (apvts, "filter_cutoff");
    h.filterResonance = lookUp (apvts, "filter_resonance");
    h.filterDrive = lookUp (apvts, "filter_drive");
    h.envAttack = lookUp (apvts, "env_attack");
    h.envDecay = lookUp (apvts, "env_decay");
    h.envSustain = lookUp (apvts, "env_sustain");
    h.envRelease = lookUp (apvts, "env_release");
    h.lfoRate = lookUp (apvts, "lfo_rate");
    h.lfoDepth = lookUp (apvts, "lfo_depth");
    h.lfoWaveform = lookUp (apvts, "lfo_waveform");
    h.lfoTarget = lookUp (apvts, "lfo_target");
    h.noiseLevel = lookUp (apvts, "noise_level");
    h.velocityToAmp = lookUp (apvts, "velocity_to_amp");
    h.velocityToFilter = lookUp (apvts, "velocity_to_filter");
    h.pulseWidth = lookUp (apvts, "pulse_width");
    h.unisonVoices = lookUp (apvts, "unison_voices");
    h.unisonDetune = lookUp (apvts, "unison_detune");
    h.unisonSpread = lookUp (apvts, "unison_spread");
    h.filterEnvAttack = lookUp (apvts, "filter_env_attack");
    h.filterEnvDecay = lookUp (apvts, "filter_env_decay");
    h.filterEnvSustain = lookUp (apvts, "filter_env_sustain");
    h.filterEnvRelease = lookUp (apvts, "filter_env_release");
    h.filterEnvAmount = lookUp (apvts, "filter_env_amount");
    h.filterEnvTarget = lookUp (apvts, "filter_env_target");
    h.masterTuning = lookUp (apvts, "master_tuning");
    h.portamento = lookUp (apvts, "portamento");
}

VoiceSettings VoiceParameters::read() const noexcept
{
    const auto& h = handles;
    VoiceSettings s;
    s.osc1Waveform = h.osc1Waveform->load();
    s.osc1Pitch = h.osc1Pitch->load();
    s.osc1Detune = h.osc1Detune->load();
    s.osc1Level = h.osc1Level->load();
    s.osc2Waveform = h.osc2Waveform->load();
    s.osc2Pitch = h.osc2Pitch->load();
    s.osc2Detune = h.osc2Detune->load();
    s.osc2Level = h.osc2Level->load();
    s.oscMix = h.oscMix->load();
    s.filterType = h.filterType->load();
    s.filterCutoff = h.filterCutoff->load();
    s.filterResonance = h.filterResonance->load();
    s.filterDrive = h.filterDrive->load();
    s.envAttack = h.envAttack->load();
    s.envDecay = h.envDecay->load();
    s.envSustain = h.envSustain->load();
    s.envRelease = h.envRelease->load();
    s.lfoRate = h.lfoRate->load();
    s.lfoDepth = h.lfoDepth->load();
    s.lfoWaveform = h.lfoWaveform->load();
    s.lfoTarget = h.lfoTarget->load();
    s.noiseLevel = h.noiseLevel->load();
    s.velocityToAmp = h.velocityToAmp->load();
    s.velocityToFilter = h.velocityToFilter->load();
    s.pulseWidth = h.pulseWidth->load();
    s.unisonVoices = h.unisonVoices->load();
    s.unisonDetune = h.unisonDetune->load();
    s.unisonSpread = h.unisonSpread->load();
    s.filterEnvAttack = h.filterEnvAttack->load();
    s.filterEnvDecay = h.filterEnvDecay->load();
    s.filterEnvSustain = h.filterEnvSustain->load();
    s.filterEnvRelease = h.filterEnvRelease->load();
    s.filterEnvAmount = h.filterEnvAmount->load();
    s.filterEnvTarget = h.filterEnvTarget->load();
    s.masterTuning = h.masterTuning->load();
    s.portamento = h.portamento->load();
    return s;
}

juce::ADSR::Parameters VoiceParameters::ampEnvelope() const noexcept
{
    const auto& h = handles;
    return { h.envAttack->load(), h.envDecay->load(), h.envSustain->load(), h.envRelease->load() };
}

juce::ADSR::Parameters VoiceParameters::filterEnvelope() const noexcept
{
    const auto& h = handles;
    return { h.filterEnvAttack->load(), h.filterEnvDecay->load(), h.filterEnvSustain->load(),
             h.filterEnvRelease->load() };
}
