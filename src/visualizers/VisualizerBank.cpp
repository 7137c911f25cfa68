/*
 * Holds the five displays and routes audio to the active one. The message thread sets colours and
 * attribution and converts mode keys. The audio thread calls pushAudioBlock, which reads enabled
 * and activeIndex and feeds only the engine of the chosen display, plus the modulation values that
 * display paints with. Keys, display indices and the routing switch all share one numbering.
 */
#include "visualizers/VisualizerBank.h"

namespace
{
// This order must match the cases in displayForIndex and pushAudioBlock: "scope" at index 2 is the
// display returned for case 2.
const char* const modeKeys[VisualizerBank::numDisplays] = { "waveform", "spectrum", "scope", "spectrogram", "stereo" };
}

VisualizerBank::VisualizerBank()
{
    waveform.backgroundColour = Theme::panel;
    spectrum.setColours (Theme::panel, Theme::accentCyan.withAlpha (0.85f));
    scope.setColours (Theme::panel, Theme::accentCyan.withAlpha (0.85f));
    spectrogram.setBackgroundColour (Theme::panel);
    stereo.setColours (Theme::panel, Theme::accentCyan);
}

int VisualizerBank::indexForKey (const juce::String& modeKey)
{
    // Starting at 1 is enough, because any unmatched key returns 0, and 0 is the waveform anyway.
    for (int i = 1; i < numDisplays; ++i)
        if (modeKey == modeKeys[i])
            return i;
    return 0;
}

juce::String VisualizerBank::keyForIndex (int index)
{
    // Out-of-range indices fall back to the waveform key, so keyForIndex (9) and keyForIndex (-1)
    // both give "waveform".
    return modeKeys[index > 0 && index < numDisplays ? index : 0];
}

VisualizerDisplay& VisualizerBank::displayForIndex (int index)
{
    switch (index)
    {
        case 1:
            return spectrum;
        case 2:
            return scope;
        case 3:
            return spectrogram;
        case 4:
            return stereo;
        default:
            return waveform;
    }
}

void VisualizerBank::setAttribution (const AttributionSnapshot& snapshot)
{
    // Every display gets a copy of the snapshot. All of them are repainted except the spectrogram,
    // whose history stays.
    for (int i = 0; i < numDisplays; ++i)
        displayForIndex (i).snapshot = snapshot;
    // The spectrogram keeps its history and picks the new colours up with its next column.
    waveform.repaint();
    spectrum.repaint();
    scope.repaint();
    stereo.repaint();
}

void VisualizerBank::pushAudioBlock (const juce::AudioBuffer<float>& buffer, int startSample, int numSamples,
                                     const VoiceModFrame& frame) noexcept
{
    // An empty block or a buffer with no channels is dropped. The mono displays read only channel
    // 0.
    if (!enabled.load() || numSamples <= 0 || buffer.getNumChannels() < 1)
        return;
    const auto* first = buffer.getReadPointer (0, startSample);

    // Any index outside 1 to 4 feeds the waveform, which matches displayForIndex's default, so
    // audio always reaches the display that is shown.
    switch (activeIndex.load())
    {
        case 1:
            spectrum.engine.pushSamples (first, numSamples);
            spectrum.live.storeFrom (frame, true);
            break;
        case 2:
            scope.engine.pushSamples (first, numSamples);
            scope.ampStage.store (frame.ampStage, std::memory_order_relaxed);
            scope.lfoAmount.store (frame.lfoAmount, std::memory_order_relaxed);
            scope.tailKind.store (MetaWaveformEngine::effectTailKind (frame), std::memory_order_relaxed);
            break;
        case 3:
            spectrogram.engine.pushSamples (first, numSamples);
            spectrogram.live.storeFrom (frame, false);
            break;
        case 4:
        {
            // A mono buffer feeds the same channel to both sides, which puts every point on the
            // vertical mono line.
            const auto* second = buffer.getNumChannels() > 1 ? buffer.getReadPointer (1, startSample) : first;
            stereo.engine.pushSamples (first, second, numSamples);
            break;
        }
        default:
            waveform.engine.pushSamples (first, numSamples, frame);
            break;
    }
}

void VisualizerBank::setSampleRate (double sampleRate) noexcept
{
    // Non-positive rates are ignored, so the frequency axes keep the last valid rate (48000 until
    // one arrives).
    if (sampleRate <= 0.0)
        return;
    spectrum.sampleRate.store (sampleRate);
    spectrogram.sampleRate.store (sampleRate);
}
