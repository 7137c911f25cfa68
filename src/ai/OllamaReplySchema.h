#pragma once

#include <juce_core/juce_core.h>

// The JSON schema sent to Ollama as "format", so that even small local models answer with the reply object the
// assistant reads: an explanation, typed values for the synth's parameters, a keyboard octave and one of the
// given demo pattern ids. Parameters come from the catalogue: choices (with their option names), then switches,
// then numbers.
juce::var buildOllamaReplySchema (const juce::StringArray& demoIds);
