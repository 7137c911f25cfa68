#pragma once

#include "ui/Theme.h"

#include <juce_graphics/juce_graphics.h>

// Who stands behind each part of the sound, as colours: rebuilt after every ownership change and copied into each
// display, which then paints from its own copy.
struct AttributionSnapshot
{
    int filterType = 0; // 0 low-pass, 1 high-pass, 2 band-pass
    float cutoffHz = 8000.0f;
    float resonance = 0.0f;
    juce::Colour filterColour = Theme::accentCyan;
    juce::Colour resonanceColour = Theme::accentCyan;
    juce::Colour oscColour = Theme::accentCyan;
    juce::Colour noiseColour = Theme::accentCyan;
    float noiseFraction = 0.0f;
    float defaultShare = 1.0f;
    float aiShare = 0.0f;
    float userShare = 0.0f;
    juce::Colour defaultColour = Theme::accentCyan;
    juce::Colour aiColour = Theme::accentViolet;
    juce::Colour userColour = Theme::accentGreen;
    juce::Colour lfoColour = Theme::accentCyan;
    juce::Colour attackColour = Theme::accentCyan;
    juce::Colour decayColour = Theme::accentCyan;
    juce::Colour sustainColour = Theme::accentCyan;
    juce::Colour releaseColour = Theme::accentCyan;
    juce::Colour modEnvColour = Theme::accentCyan;
    juce::Colour portamentoColour = Theme::accentCyan;
    juce::Colour osc1Colour = Theme::accentCyan;
    juce::Colour osc2Colour = Theme::accentCyan;
    float osc1PitchSemitones = 0.0f;
    float osc2PitchSemitones = 0.0f;
    juce::Colour widthColour = Theme::accentCyan;
    juce::Colour delayColour = Theme::accentCyan;
    juce::Colour reverbColour = Theme::accentCyan;
};
