#pragma once

#include "visualizers/AttributionSnapshot.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <utility>
#include <vector>

class ParameterStateManager;

// Pure colouring rules shared by the displays: which owner's colour a frequency, a stereo point or a moment of
// the envelope gets. Message thread; nothing here keeps state.
namespace OwnershipAttribution
{
using ColourStops = std::vector<std::pair<float, juce::Colour>>;

// Reads the current values and owners; a missing manager reads every parameter as a default.
AttributionSnapshot buildSnapshot (juce::AudioProcessorValueTreeState& tree, const ParameterStateManager* manager);

juce::Colour colourForFrequency (const AttributionSnapshot&, double frequencyHz);
juce::Colour smoothedColourForFrequency (const AttributionSnapshot&, double frequencyHz);
std::array<float, 3> ownershipShares (int defaultCount, int aiCount, int userCount);
juce::Colour majorityColour (int defaultCount, int aiCount, int userCount, juce::Colour defaultColour,
                             juce::Colour aiColour, juce::Colour userColour);
ColourStops stripeStops (const AttributionSnapshot&, int repeats);
AttributionSnapshot withLiveFilter (const AttributionSnapshot&, float liveCutoffHz, float baseCutoffHz,
                                    juce::Colour towardColour);
AttributionSnapshot withLiveSource (const AttributionSnapshot&, float lfoAmount, bool lfoOnSource);
bool isSpectralPeak (const float* decibels, int count, int index);
juce::Colour combColour (double frequencyHz, float fundamentalHz, float osc1Semitones, float osc2Semitones,
                         juce::Colour osc1Colour, juce::Colour osc2Colour, juce::Colour fallbackColour);
juce::Colour widthPointColour (float mid, float side, juce::Colour widthColour, juce::Colour baseColour);
juce::Colour dynamicTraceColour (const AttributionSnapshot&, int ampStage, float lfoAmount, int tailKind);
} // namespace OwnershipAttribution
