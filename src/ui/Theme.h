#pragma once

#include <juce_graphics/juce_graphics.h>

// Tembra's one palette. Owner colours: the default value is cyan, the assistant's violet, the user's green;
// locks are gold. Every colour the interface paints comes from here.
namespace Theme
{
inline const juce::Colour background{ 0xFF1A1C1F };
inline const juce::Colour panel{ 0xFF3A3F45 };
inline const juce::Colour panelDark{ 0xFF2A2E33 };
inline const juce::Colour accentCyan{ 0xFF00E5FF };
inline const juce::Colour accentViolet{ 0xFF8A7CFF };
inline const juce::Colour accentGreen{ 0xFF00E676 };
inline const juce::Colour lockGold{ 0xFFFFC857 };
inline const juce::Colour textPrimary{ 0xFFE6EDF3 };
inline const juce::Colour textSecondary{ 0xFF9AA4AE };
inline const juce::Colour inactive{ 0xFF5A6168 };
inline const juce::Colour error{ 0xFFFF5A5F };
inline const juce::Colour userMsg{ 0xFF24313A };
inline const juce::Colour aiMsg{ 0xFF3A3F45 };

// Colours of single elements that lie outside the palette.
inline const juce::Colour silenceWarning{ 0xFFFF9900 };
inline const juce::Colour whiteKey{ 0xFFD0D0D0 };
inline const juce::Colour blackKey{ 0xFF2A2E33 };
inline const juce::Colour keySeparator{ 0xFF1A1C1F };
} // namespace Theme
