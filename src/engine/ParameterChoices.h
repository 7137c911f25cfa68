#pragma once

// What the indexes of the choice parameters mean to the engine, in the order of the catalogue's choice names
// (a catalogue test holds the two together).

enum class FilterType : int
{
    lowpass,
    highpass,
    bandpass
};

// Where the mod envelope goes.
enum class EnvelopeTarget : int
{
    cutoff,
    pitch,
    both
};

enum class LfoTarget : int
{
    filterCutoff,
    oscMix,
    pitch,
    pulseWidth
};
