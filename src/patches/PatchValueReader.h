#pragma once

#include "engine/ParameterAssignments.h"

#include <juce_core/juce_core.h>

#include <vector>

// The one reader of parameter values as patch files, --params files and --param texts hold them, shared by the
// app and tembra-render so both hear the same sound from the same file. Values arrive already parsed.
//
// A choice takes its name in any case ("SAW") or its index (2); a switch takes true/false (also as text) or 0/1;
// every other parameter takes a number (clamped into its range). Anything else cannot be read, and the caller
// decides what that means: the app leaves the parameter as it was and says so, the renderer stops.
namespace PatchValueReader
{
// The raw value `value` sets, or a one-line failure naming the parameter and the problem.
juce::Result readValue (const ParameterDefinition& definition, const juce::var& value, ParameterAssignment& result);

// "id=value" as typed on a command line: a choice name or index, true/false, or a number.
juce::Result readText (const juce::String& assignment, ParameterAssignment& result);

struct Reading
{
    std::vector<ParameterAssignment> values; // in the object's order
    juce::StringArray unreadable;            // tree parameters whose value could not be read
    juce::StringArray unknown;               // names that are not parameters of the synth
    juce::StringArray problems;              // one line per unreadable or unknown entry
};

// Every member of an object of id -> value (a patch's "parameters" object).
Reading readObject (const juce::var& parameters);

// The parameters of a patch file (its "parameters" object), or the object itself when it is a plain object of
// id -> value; a void var when neither.
juce::var parametersOf (const juce::var& patchOrParameters);

// The notice after loading: "2 values could not be read and were left as they were: osc1_waveform, reverb_enabled".
// Empty when every value was read.
juce::String describeUnreadable (const juce::StringArray& ids);

// Whether `value` is a number outside the parameter's range, which reading moves to the nearest end of it
// (1e308 for a cutoff, -5 for a level). Values the synth wrote itself never are.
bool isOutOfRange (const ParameterDefinition& definition, const juce::var& value);
// "2 values were outside their range and were set to the nearest values they can take: filter_cutoff, osc1_level".
// Empty when none was.
juce::String describeClamped (const juce::StringArray& ids);
} // namespace PatchValueReader
