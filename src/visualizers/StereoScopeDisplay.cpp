/*
 * Draws the goniometer. The timer pulls a paired left/right snapshot from the engine. Paint draws
 * a faint centre line and then joins consecutive points in mid/side space with short segments.
 * Each segment takes the ownership stripe colour nearest its horizontal position, pulled by
 * widthPointColour towards the stereo-width owner as the side level grows against the mid level.
 */
#include "visualizers/StereoScopeDisplay.h"

#include "visualizers/OwnershipAttribution.h"

void StereoScopeDisplay::setColours (juce::Colour background, juce::Colour trace)
{
    backgroundColour = background;
    traceColour = trace;
    repaint();
}

void StereoScopeDisplay::timerCallback()
{
    if (engine.getSnapshot (left.data(), right.data()))
        repaint();
}

void StereoScopeDisplay::paint (juce::Graphics& g)
{
    g.fillAll (backgroundColour);
    const auto plot = plotArea();
    if (isEmpty (plot))
        return;

    const auto centre = plot.getCentre();
    g.setColour (juce::Colours::white.withAlpha (0.08f));
    g.drawVerticalLine ((int) centre.x, plot.getY(), plot.getBottom());

    // Uses three repeats of the owners' stripes across the width. The lambda returns the stop
    // whose position is nearest to a 0-to-1 position, keeping the earlier stop on a tie. It
    // assumes stripeStops returns at least one stop.
    const auto stops = OwnershipAttribution::stripeStops (snapshot, 3);
    const auto stopColourAt = [&stops] (float position)
    {
        auto nearest = stops.front();
        for (const auto& stop : stops)
            if (std::abs (stop.first - position) < std::abs (nearest.first - position))
                nearest = stop;
        return nearest.second;
    };

    juce::Point<float> previous;
    for (size_t i = 0; i < left.size(); ++i)
    {
        const auto p = StereoScopeEngine::toGoniometerPoint (left[i], right[i]);
        const auto side = p.x, mid = p.y;
        // Side runs horizontally and mid runs vertically, with up positive. Each is clamped to ±1
        // and scaled by 0.48, so the figure stays inside the plot.
        const juce::Point<float> point (centre.x + juce::jlimit (-1.0f, 1.0f, side) * 0.48f * plot.getWidth(),
                                        centre.y - juce::jlimit (-1.0f, 1.0f, mid) * 0.48f * plot.getHeight());
        // The first point only sets previous, so 1024 samples give 1023 segments.
        if (i > 0)
        {
            // The segment's end point, as a fraction of the plot width, picks its stripe colour.
            const auto base = stopColourAt ((point.x - plot.getX()) / plot.getWidth());
            g.setColour (
                OwnershipAttribution::widthPointColour (std::abs (mid), std::abs (side), snapshot.widthColour, base)
                    .withAlpha (0.45f));
            g.drawLine ({ previous, point }, 1.0f);
        }
        previous = point;
    }
}
