#pragma once

#include "engine/ParameterMetadata.h"

#include <juce_core/juce_core.h>

#include <vector>

// The synth's parameters as the assistant sees them. Derived from the parameter catalogue; the only differences
// are deliberate: the keyboard octave is a top-level member of every reply rather than a patch parameter, and the
// LFO's pulse-width target has no name on the assistant's side (a reply cannot select it).
namespace AssistantParameters
{
// The tree parameters a reply may set in its "parameters" object, in the catalogue's reading order.
const std::vector<const ParameterDefinition*>& patchParameters();

// Names a reply may use for a choice parameter; index = choice index. Empty for any other identifier.
juce::StringArray choiceNames (const juce::String& id);

// The name reported for a choice index the assistant has no name for: the name of the parameter's default.
juce::String fallbackChoiceName (const juce::String& id);

// The name for a choice index, or the fallback name when the index is out of the assistant's range.
juce::String choiceName (const juce::String& id, int index);

constexpr const char* keyboardOctaveId = "keyboard_octave";
constexpr const char* demoSequenceId = "demo_sequence";
} // namespace AssistantParameters
