#pragma once

#include "visualizers/FrequencyDisplay.h"
#include "visualizers/MetaWaveformDisplay.h"
#include "visualizers/ScopeDisplay.h"
#include "visualizers/SonogramDisplay.h"
#include "visualizers/StereoScopeDisplay.h"
#include "visualizers/VisualizerFeed.h"

#include <atomic>

// The five displays and the routing of audio to the one that is showing. The owner (the chat panel) places the
// displays; the mode and the on/off switch are atomics because the audio thread reads them with every block.
class VisualizerBank : public VisualizerFeed
{
public:
    static constexpr int numDisplays = 5;

    VisualizerBank();

    // 0 waveform, 1 spectrum, 2 scope, 3 spectrogram, 4 stereo; an unknown key is the waveform.
    static int indexForKey (const juce::String& modeKey);
    static juce::String keyForIndex (int index);

    VisualizerDisplay& displayForIndex (int index);
    VisualizerDisplay& activeDisplay() { return displayForIndex (activeIndex.load()); }

    // Copies the ownership colours into every display and repaints those that paint from them directly.
    void setAttribution (const AttributionSnapshot& snapshot);

    void pushAudioBlock (const juce::AudioBuffer<float>& buffer, int startSample, int numSamples,
                         const VoiceModFrame& frame) noexcept override;
    void setSampleRate (double sampleRate) noexcept override;

    MetaWaveformDisplay waveform;
    FrequencyDisplay spectrum;
    ScopeDisplay scope;
    SonogramDisplay spectrogram;
    StereoScopeDisplay stereo;

    std::atomic<bool> enabled{ true };
    std::atomic<int> activeIndex{ 0 };
};
