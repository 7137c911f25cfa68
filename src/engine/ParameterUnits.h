#pragma once

#include "engine/ParameterMetadata.h"

// What a number of a parameter means to a person reading it; choices, switches and the demo pattern have none.
enum class ParameterUnit
{
    none,
    percent,       // 0..1 read as 0 % .. 100 %
    signedPercent, // -1..1 read as -100 % .. +100 %
    hertz,
    seconds,
    semitones,
    cents,
    voices,
    octave // the note the keyboard's lowest C plays: "C4"
};

namespace ParameterMetadata
{
// The catalogue's unit for the parameter.
ParameterUnit unitOf (const ParameterDefinition&) noexcept;
} // namespace ParameterMetadata
