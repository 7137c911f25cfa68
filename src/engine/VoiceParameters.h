#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// The raw values a voice reads, taken together at the start of a render call.
struct VoiceSettings
{
    float osc1Waveform, osc1Pitch, osc1Detune, osc1Level;
    float osc2Waveform, osc2Pitch, osc2Detune, osc2Level;
    float oscMix;
    float filterType, filterCutoff, filterResonance, filterDrive;
    float envAttack, envDecay, envSustain, envRelease;
    float lfoRate, lfoDepth, lfoWaveform, lfoTarget;
    float noiseLevel, velocityToAmp, velocityToFilter, pulseWidth;
    float unisonVoices, unisonDetune, unisonSpread;
    float filterEnvAttack, filterEnvDecay, filterEnvSustain, filterEnvRelease, filterEnvAmount, filterEnvTarget;
    float masterTuning, portamento;
};

// Handles on the tree's raw values, looked up once so the audio thread never searches the tree by name.
class VoiceParameters
{
public:
    explicit VoiceParameters (juce::AudioProcessorValueTreeState&);

    VoiceSettings read() const noexcept;

    float portamento() const noexcept { return handles.portamento->load(); }
    juce::ADSR::Parameters ampEnvelope() const noexcept;
    juce::ADSR::Parameters filterEnvelope() const noexcept;
    float filterCutoff() const noexcept { return handles.filterCutoff->load(); }
    float noiseLevel() const noexcept { return handles.noiseLevel->load(); }
    float pulseWidth() const noexcept { return handles.pulseWidth->load(); }
    float unisonDetune() const noexcept { return handles.unisonDetune->load(); }
    float unisonSpread() const noexcept { return handles.unisonSpread->load(); }

private:
    using Handle = std::atomic<float>*;
    struct Handles
    {
        Handle osc1Waveform, osc1Pitch, osc1Detune, osc1Level;
        Handle osc2Waveform, osc2Pitch, osc2Detune, osc2Level;
        Handle oscMix;
        Handle filterType, filterCutoff, filterResonance, filterDrive;
        Handle envAttack, envDecay, envSustain, envRelease;
        Handle lfoRate, lfoDepth, lfoWaveform, lfoTarget;
        Handle noiseLevel, velocityToAmp, velocityToFilter, pulseWidth;
        Handle unisonVoices, unisonDetune, unisonSpread;
        Handle filterEnvAttack, filterEnvDecay, filterEnvSustain, filterEnvRelease, filterEnvAmount, filterEnvTarget;
        Handle masterTuning, portamento;
    } handles;
};
