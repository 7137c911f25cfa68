#pragma once

#include "engine/ParameterUnits.h"

#include <optional>

// How Tembra writes a value for a person to read, and reads back what a person types: "8.00 kHz", "300 ms",
// "1.8 s", "50 %", "+7 st", "Saw", "On". Driven by the catalogue's units, so every knob, tooltip, change list and
// measurement reads the same way. Text meant for a model keeps its raw numbers and identifiers elsewhere.
namespace ValueFormatter
{
// A raw value of the parameter as the panel shows it. Choices by their label, switches as On/Off, the demo
// pattern by its index among the library's patterns.
juce::String format (const ParameterDefinition&, double rawValue);

// The raw value `text` stands for, in the parameter's own units ("8 kHz" -> 8000, "300 ms" -> 0.3, "50 %" -> 0.5,
// "saw" -> 2, "on" -> 1). A bare number is read in the unit the readout uses for percentages and in the
// parameter's base unit otherwise (seconds, hertz). Not clamped to the range: the caller decides what an
// out-of-range value means. None for text that names no value of this parameter.
std::optional<double> parse (const ParameterDefinition&, const juce::String& text);

// "From 20.0 Hz to 20.0 kHz, default 8.00 kHz.": what a tooltip adds to the description. Empty for a
// parameter without a range of numbers (choices, switches, the demo pattern).
juce::String rangeText (const ParameterDefinition&);

// The name the panel gives the parameter ("Amp Attack"); a switch is named after its effect ("Reverb").
juce::String nameOf (const ParameterDefinition&);

// The label of one choice: "saw" -> "Saw", "filter_cutoff" -> "Filter Cutoff".
juce::String choiceLabel (const juce::String& choiceName);

// One change as the chat lists it, from the values a change record carries (numbers, choice names,
// "true"/"false", pattern ids): "Amp Attack 10 ms → 1.8 s", "Reverb on", "Demo Pattern None → Acid Walk".
// An identifier the catalogue does not know is shown as it is.
juce::String describeChange (const juce::String& id, const juce::String& oldValue, const juce::String& newValue);

// A value as a change record carries it (a number in the parameter's units, a choice name, "true"/"false"), as
// the panel shows it: "1310.00" -> "1.31 kHz". Text that is no such value is returned as it is.
juce::String formatRecorded (const ParameterDefinition&, const juce::String& recorded);

// Measurements that are not parameter values, written the same way: "20 ms", "1.8 s", "1.31 kHz".
juce::String seconds (double value);
juce::String hertz (double value);
} // namespace ValueFormatter
