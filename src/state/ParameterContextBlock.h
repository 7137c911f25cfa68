#pragma once

#include "state/ParameterSnapshot.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <set>

// The block that tells the model which values someone chose and which it must leave alone: every parameter
// away from its default with who set it, then the locked ones. Empty when there is nothing to say.
juce::String buildParameterContextBlock (const juce::AudioProcessorValueTreeState& tree,
                                         const std::map<juce::String, ParameterState>& states,
                                         const std::set<juce::String>& lockedIds);
