#pragma once

#include "ui/Theme.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>

// Reading colours back out of painted components. Anti-aliasing and alpha blending make exact pixel matches
// fragile, so pixels are sorted by hue: a strongly coloured pixel is counted under the palette colour whose hue
// is nearest, within a tolerance.
namespace PaintedImage
{
// Paints the component and its children over the window's background colour, as it appears on screen.
inline juce::Image paint (juce::Component& component)
{
    juce::Image image (juce::Image::ARGB, juce::jmax (1, component.getWidth()), juce::jmax (1, component.getHeight()),
                       true);
    juce::Graphics g (image);
    g.fillAll (Theme::background);
    component.paintEntireComponent (g, true);
    return image;
}

inline float hueDistance (float a, float b)
{
    const auto d = std::abs (a - b);
    return juce::jmin (d, 1.0f - d);
}

// Number of clearly coloured pixels whose hue lies within 0.04 (about 15 degrees) of `reference`.
inline int countHue (const juce::Image& image, juce::Colour reference, juce::Rectangle<int> area = {})
{
    if (area.isEmpty())
        area = image.getBounds();
    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto pixel = image.getPixelAt (x, y);
            if (pixel.getSaturation() < 0.35f || pixel.getBrightness() < 0.25f)
                continue;
            if (hueDistance (pixel.getHue(), reference.getHue()) < 0.04f)
                ++count;
        }
    return count;
}

inline bool writePng (const juce::Image& image, const juce::File& file)
{
    file.deleteFile();
    juce::FileOutputStream stream (file);
    juce::PNGImageFormat png;
    return stream.openedOk() && png.writeImageToStream (image, stream);
}
} // namespace PaintedImage
