/*
 * Draws the one-channel oscilloscope. The timer copies the latest snapshot out of the engine and
 * repaints only when take reported one. Paint then draws half of that snapshot, starting at a
 * rising zero crossing. The trace colour comes from the ownership snapshot and the three atomics
 * that the audio thread writes.
 */
#include "visualizers/ScopeDisplay.h"

#include "visualizers/OwnershipAttribution.h"

void ScopeDisplay::setColours (juce::Colour background, juce::Colour trace)
{
    backgroundColour = background;
    traceColour = trace;
    repaint();
}

void ScopeDisplay::timerCallback()
{
    if (engine.getSnapshot (samples.data()))
        repaint();
}

void ScopeDisplay::paint (juce::Graphics& g)
{
    g.fillAll (backgroundColour);
    const auto plot = plotArea();
    if (isEmpty (plot))
        return;

    // Half the snapshot is shown, and the trigger search is limited to that same half, so start
    // plus shown stays inside the array: with 1024 samples, start is at most 511 and the last
    // index read is 1022.
    constexpr int shown = ScopeEngine::snapshotSize / 2;
    const auto start = ScopeEngine::findTriggerOffset (samples.data(), ScopeEngine::snapshotSize, shown);
    juce::Path trace;
    for (int j = 0; j < shown; ++j)
    {
        // Each sample is clamped to ±1 and scaled by 0.48 of the height about the centre line, so
        // a full-scale wave stays just inside the plot.
        const juce::Point<float> point (plot.getX() + (float) j / (shown - 1) * plot.getWidth(),
                                        plot.getCentreY() - juce::jlimit (-1.0f, 1.0f, samples[(size_t) (start + j)]) *
                                                                0.48f * plot.getHeight());
        if (j == 0)
            trace.startNewSubPath (point);
        else
            trace.lineTo (point);
    }
    g.setColour (OwnershipAttribution::dynamicTraceColour (snapshot, ampStage.load (std::memory_order_relaxed),
                                                           lfoAmount.load (std::memory_order_relaxed),
                                                           tailKind.load (std::memory_order_relaxed)));
    g.strokePath (trace, juce::PathStrokeType (1.5f));
}
