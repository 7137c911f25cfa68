#pragma once

#include "engine/ParameterMetadata.h"

// The option names the assistant may use for a choice parameter, in index order. They are the catalogue's names,
// except that the LFO's pulse-width target has no name on the assistant's side: a reply cannot select it.
juce::StringArray assistantChoiceNames (const ParameterSpec& spec);
