#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// Tembra has one sound: every voice plays every note on every channel.
struct SynthSound : juce::SynthesiserSound
{
    bool appliesToNote (int) override { return true; }
    bool appliesToChannel (int) override { return true; }
};
