/*
 * Draws the scrolling waveform from the engine's ring. It reads about one slot per pixel column,
 * oldest first. It then draws each slot as a bar from its lowest to its highest sample, coloured
 * by envelope stage, LFO and effect tail, with a strip along the bottom while a glide runs.
 */
#include "visualizers/MetaWaveformDisplay.h"

#include "visualizers/OwnershipAttribution.h"

#include <vector>

void MetaWaveformDisplay::paint (juce::Graphics& g)
{
    g.fillAll (backgroundColour);
    const auto plot = plotArea();
    if (isEmpty (plot))
        return;

    // A 300 px plot reads 300 slots of 1 px; a 2000 px plot reads all 512, about 3.9 px each; a 10
    // px plot still reads 16, each 0.625 px wide but drawn 1 px wide.
    const auto count = juce::jlimit (16, MetaWaveformEngine::ringSize, (int) plot.getWidth());
    std::vector<MetaWaveformEngine::Slot> slots ((size_t) count);
    engine.readRecent (slots.data(), count);

    const auto columnWidth = plot.getWidth() / (float) count;
    const auto barWidth = std::max (columnWidth, 1.0f);
    const auto centreY = plot.getCentreY();
    const auto amplitude = 0.48f * plot.getHeight();

    for (int j = 0; j < count; ++j)
    {
        const auto& slot = slots[(size_t) j];
        const auto x = plot.getX() + (float) j * columnWidth;
        // Samples are clipped to ±1, and 0.48 of the height leaves a small margin so full-scale
        // peaks stay inside the plot.
        const auto top = centreY - juce::jlimit (-1.0f, 1.0f, slot.maxSample) * amplitude;
        const auto bottom = centreY - juce::jlimit (-1.0f, 1.0f, slot.minSample) * amplitude;
        g.setColour (OwnershipAttribution::dynamicTraceColour (snapshot, slot.ampStage, slot.lfoAmount, slot.tailKind)
                         .withAlpha (0.9f));
        // At least 1 px tall, so a silent slot still shows as a line on the centre.
        g.fillRect (x, top, barWidth, std::max (bottom - top, 1.0f));

        if (slot.glideAmount >= 0.05f)
        {
            // The strip's opacity follows the glide amount, at most 0.7 for a full glide.
            g.setColour (snapshot.portamentoColour.withAlpha (slot.glideAmount * 0.7f));
            g.fillRect (x, plot.getBottom() - 2.5f, columnWidth + 0.5f, 2.5f);
        }
    }
}
