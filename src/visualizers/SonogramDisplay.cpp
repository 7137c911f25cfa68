/*
 * Keeps a scrolling heat-map image. Each timer tick that yields a new spectrum frame shifts the
 * image one pixel left, writes a new right-hand column from the magnitudes, and repaints. Paint
 * only stretches that image over the display. Column colours come from the ownership snapshot
 * combined with live modulation, so a change of owner shows only in columns drawn after it.
 */
#include "visualizers/SonogramDisplay.h"

#include "visualizers/OwnershipAttribution.h"

void SonogramDisplay::setBackgroundColour (juce::Colour background)
{
    backgroundColour = background;
    // Dropping the image makes resized build a fresh one filled with the new background, because
    // resized returns early only when a valid image of the right size already exists.
    image = {};
    resized();
    repaint();
}

double SonogramDisplay::frequencyForRow (int row, int height, const FrequencyAxis& axis)
{
    // Guards the division for tiny images: heights 1 and 2 divide by 1. For height 360, row 0 maps
    // to position 1.0 (the top of the axis) and row 359 maps to 0.0.
    const auto lastRow = height < 3 ? 1 : height - 1;
    return axis.frequencyAt (1.0 - (double) row / lastRow);
}

juce::Colour SonogramDisplay::magnitudeToColourTinted (float intensity, juce::Colour tint)
{
    // Below 0.7 the colour runs from near-black to the tint, so 0.35 is halfway there; above 0.7
    // it runs from the tint to white, so 0.85 is halfway.
    if (intensity < 0.7f)
        return juce::Colour (0xFF131820).interpolatedWith (tint, intensity / 0.7f);
    return tint.interpolatedWith (juce::Colours::white, (intensity - 0.7f) / 0.3f);
}

void SonogramDisplay::resized()
{
    // The image size is the display size capped at 640 x 360 and at least one pixel, so a
    // 1280-wide display gets a 640-wide image that paint stretches.
    const auto width = juce::jlimit (1, maxImageWidth, getWidth());
    const auto height = juce::jlimit (1, maxImageHeight, getHeight());
    if (image.isValid() && image.getWidth() == width && image.getHeight() == height)
        return;
    image = juce::Image (juce::Image::RGB, width, height, true);
    juce::Graphics (image).fillAll (backgroundColour);
}

void SonogramDisplay::timerCallback()
{
    if (!image.isValid() || !engine.computeFrame (magnitudes.data()))
        return;

    const auto width = image.getWidth();
    const auto height = image.getHeight();
    // Copies columns 1 to width-1 one place left, leaving the last column free for the new frame.
    image.moveImageSection (0, 0, 1, 0, width - 1, height);

    // Combines the stored ownership snapshot with the latest live modulation once per column
    // rather than once per row.
    const auto attribution = live.apply (snapshot);
    const FrequencyAxis axis{ sampleRate.load() };
    for (int row = 0; row < height; ++row)
    {
        const auto hz = frequencyForRow (row, height, axis);
        // The bin is the frequency over the bin width, rounded, then clamped so that bin 0 is
        // skipped and the index stays inside the magnitudes array.
        const auto bin = juce::jlimit (1, FrequencyEngine::numBins - 1, (int) std::round (hz / axis.binWidthHz()));
        const auto level = magnitudeToDecibels (magnitudes[(size_t) bin]);
        // Maps -100 to 0 dB onto 0 to 1: -40 dB gives 0.6, and levels above 0 dB are capped at 1.
        const auto intensity = juce::jlimit (0.0f, 1.0f, (std::min (level, 0.0f) + 100.0f) / 100.0f);
        image.setPixelAt (
            width - 1, row,
            magnitudeToColourTinted (intensity, OwnershipAttribution::smoothedColourForFrequency (attribution, hz)));
    }
    repaint();
}

void SonogramDisplay::paint (juce::Graphics& g)
{
    if (!image.isValid())
    {
        g.fillAll (backgroundColour);
        return;
    }
    // The image is opaque and covers the whole display: no background under it. Stretched, its pixels are
    // repeated rather than blended, which is cheaper and keeps the columns crisp.
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    g.drawImage (image, getLocalBounds().toFloat());
}
