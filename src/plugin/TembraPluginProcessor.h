#pragma once

#include "engine/TembraAudioProcessor.h"

// Tembra inside a DAW: the app's engine, with the bus rules a host needs to hear. A synth has no audio input and
// plays into one stereo output.
class TembraPluginProcessor : public TembraAudioProcessor
{
public:
    TembraPluginProcessor() = default;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TembraPluginProcessor)
};
