// How long one frame of each sound display takes to paint, at its size in the strip and, for the spectrogram, in
// the largest pop-out window. Prints numbers; it never fails. Run ./build/tembra-visualizer-bench.

#include "visualizers/VisualizerBank.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace
{
// Loud, busy material: a chord with noise, so every display draws a full trace.
std::vector<float> testSignal (int count)
{
    juce::Random random (3);
    std::vector<float> samples ((size_t) count);
    for (int i = 0; i < count; ++i)
    {
        const auto t = (double) i / 48000.0;
        samples[(size_t) i] = (float) (0.3 * std::sin (2 * M_PI * 220 * t) + 0.2 * std::sin (2 * M_PI * 330 * t) +
                                       0.1 * std::sin (2 * M_PI * 1760 * t)) +
                              0.05f * (random.nextFloat() - 0.5f);
    }
    return samples;
}

// Median wall time in milliseconds of painting the display into an image (a fresh frame fed before each paint).
double medianPaintMs (VisualizerBank& bank, int index, int width, int height, int frames)
{
    auto& display = bank.displayForIndex (index);
    display.setBounds (0, 0, width, height);
    bank.activeIndex = index;
    const auto signal = testSignal (2048);
    juce::AudioBuffer<float> block (2, 2048);
    block.copyFrom (0, 0, signal.data(), 2048);
    block.copyFrom (1, 0, signal.data(), 2048, 0.8f);
    VoiceModFrame frame;
    frame.valid = true;
    frame.ampStage = 3;
    frame.noteFrequencyHz = 220.0f;
    frame.modulatedCutoffHz = frame.baseCutoffHz = 2000.0f;

    juce::Image image (juce::Image::ARGB, width, height, true);
    std::vector<double> times;
    for (int f = 0; f < frames; ++f)
    {
        bank.pushAudioBlock (block, 0, 2048, frame);
        display.timerCallback();
        const auto start = juce::Time::getMillisecondCounterHiRes();
        juce::Graphics g (image);
        display.paintEntireComponent (g, true);
        times.push_back (juce::Time::getMillisecondCounterHiRes() - start);
    }
    std::sort (times.begin(), times.end());
    return times[times.size() / 2];
}
} // namespace

int main()
{
    juce::ScopedJuceInitialiser_GUI juce;
    VisualizerBank bank;
    bank.setSampleRate (48000.0);
    AttributionSnapshot snapshot;
    snapshot.aiShare = 0.4f;
    snapshot.defaultShare = 0.6f;
    snapshot.filterColour = Theme::accentViolet;
    bank.setAttribution (snapshot);

    // The strip in a 1250 x 700 window is 297 x 44.
    std::printf ("paint time of one frame, median of 200 (ms):\n");
    for (int index = 0; index < VisualizerBank::numDisplays; ++index)
        std::printf ("  %-12s strip 297x44      %.3f\n", VisualizerBank::keyForIndex (index).toRawUTF8(),
                     medianPaintMs (bank, index, 297, 44, 200));
    // The pop-out's content less its header and margins, at the window's largest and at a full-HD screen.
    std::printf ("  %-12s pop-out 5984x3950 %.3f\n", "spectrogram", medianPaintMs (bank, 3, 5984, 3950, 20));
    std::printf ("  %-12s pop-out 1904x1014 %.3f\n", "spectrogram", medianPaintMs (bank, 3, 1904, 1014, 50));
    return 0;
}
