/*
 * Draws the spectrum. Each timer tick pulls at most one new frame from the engine and folds it
 * into the dB levels, which the paint step then draws on the logarithmic axis. The trace is filled
 * with a gradient coloured by ownership at each frequency, with dots on the harmonic peaks of the
 * playing note. The levels array is the state shared by the two steps, and the sample rate is read
 * fresh at each paint.
 */
#include "visualizers/FrequencyDisplay.h"

#include "visualizers/OwnershipAttribution.h"

FrequencyDisplay::FrequencyDisplay()
{
    // Starting at the -100 dB floor makes the first paints a flat line along the bottom edge.
    levels.fill (-100.0f);
}

void FrequencyDisplay::setColours (juce::Colour background, juce::Colour trace)
{
    backgroundColour = background;
    traceColour = trace;
    repaint();
}

void FrequencyDisplay::timerCallback()
{
    if (engine.computeFrame (magnitudes.data()))
    {
        for (size_t i = 0; i < levels.size(); ++i)
        {
            // A rise is taken at once, and a fall eases in: from -20 to -60 the level becomes -20
            // * 0.85 + -60 * 0.15 = -26 on the first tick.
            const auto level = magnitudeToDecibels (magnitudes[i]);
            // Instant rise, smooth fall: peaks read at once and do not flicker.
            levels[i] = level > levels[i] ? level : levels[i] * 0.85f + level * 0.15f;
        }
    }
    else
    {
        // With no new block, each level sinks 3 dB a tick down to the floor, so the curve settles
        // away when audio stops.
        for (auto& level : levels)
            level = std::max (level - 3.0f, -100.0f);
    }
    repaint();
}

void FrequencyDisplay::paint (juce::Graphics& g)
{
    g.fillAll (backgroundColour);
    const auto plot = plotArea();
    if (isEmpty (plot))
        return;

    // At 48 kHz the bins are 23.4375 Hz apart, so bin 1 (23.4 Hz) is the first on the axis and bin
    // 853 (about 19.99 kHz) is the last.
    const FrequencyAxis axis{ sampleRate.load() };
    const auto pointFor = [&] (int bin) {
        return juce::Point<float> (axis.xFor (bin * axis.binWidthHz(), plot), decibelsToY (levels[(size_t) bin], plot));
    };
    const auto onAxis = [&] (int bin)
    {
        const auto hz = bin * axis.binWidthHz();
        return hz >= FrequencyAxis::lowestHz && hz <= axis.highestHz();
    };

    juce::Path trace;
    bool started = false;
    // Bin 0 is skipped because the log axis has no place for 0 Hz; only bins inside 20 Hz ..
    // highestHz join the path.
    for (int bin = 1; bin < FrequencyEngine::numBins; ++bin)
    {
        if (!onAxis (bin))
            continue;
        if (started)
            trace.lineTo (pointFor (bin));
        else
            trace.startNewSubPath (pointFor (bin));
        started = true;
    }

    const auto attribution = liveAttribution();
    juce::ColourGradient gradient;
    gradient.point1 = { plot.getX(), plot.getCentreY() };
    gradient.point2 = { plot.getRight(), plot.getCentreY() };
    gradient.isRadial = false;
    // Stops are spread evenly along the plot, but each one is coloured at the frequency found at
    // that fraction of the log axis, so the colours line up with the trace.
    constexpr int stops = 48;
    for (int i = 0; i < stops; ++i)
    {
        const auto fraction = (double) i / (stops - 1);
        gradient.addColour (
            fraction, OwnershipAttribution::smoothedColourForFrequency (attribution, axis.frequencyAt (fraction)));
    }
    g.setGradientFill (gradient);
    g.strokePath (trace, juce::PathStrokeType (1.5f));

    const auto note = live.noteFrequencyHz.load (std::memory_order_relaxed);
    // With no known note frequency there are no harmonics to mark.
    if (note <= 0.0f)
        return;
    const auto fallback = OwnershipAttribution::colourForFrequency (attribution, note);
    // These bounds match the bins isSpectralPeak accepts (two bins of room on each side), and only
    // peaks louder than -70 dB get a dot.
    for (int bin = 2; bin <= FrequencyEngine::numBins - 3; ++bin)
    {
        if (!onAxis (bin) || levels[(size_t) bin] < -70.0f ||
            !OwnershipAttribution::isSpectralPeak (levels.data(), FrequencyEngine::numBins, bin))
            continue;
        g.setColour (OwnershipAttribution::combColour (bin * axis.binWidthHz(), note, attribution.osc1PitchSemitones,
                                                       attribution.osc2PitchSemitones, attribution.osc1Colour,
                                                       attribution.osc2Colour, fallback));
        const auto point = pointFor (bin);
        g.fillEllipse (point.x - 2.0f, point.y - 2.0f, 4.0f, 4.0f);
    }
}
