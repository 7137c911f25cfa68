#pragma once

#include <juce_graphics/juce_graphics.h>

// Every font of the interface is made here, so the way fonts are created (which changed between framework
// versions) is decided in one place.
namespace Fonts
{
inline juce::Font make (float height, bool bold)
{
    return juce::Font (height, bold ? juce::Font::bold : juce::Font::plain);
}

inline juce::Font plain (float height)
{
    return make (height, false);
}

inline juce::Font bold (float height)
{
    return make (height, true);
}

inline juce::Font italic (float height)
{
    return juce::Font (height, juce::Font::italic);
}
} // namespace Fonts
