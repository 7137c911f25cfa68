#pragma once

#include "engine/ParameterMetadata.h"

#include <vector>

// Finds the parameters a chat message names, by the catalogue's own names and identifiers and by the everyday
// words people type for them ("cutoff", "reso", "echo", "glide"), and the values it gives them: "cutoff to
// 2 kHz", "reverb off", "attack 10 ms". Used by the built-in assistant, which has no model to read the text.
namespace ParameterMentions
{
// The parameters named in `text`, in the order they appear, each once; the longest name wins where names overlap
// ("filter env attack" over "attack").
std::vector<const ParameterDefinition*> namedIn (const juce::String& text);

struct Setting
{
    const ParameterDefinition* definition = nullptr;
    float rawValue = 0.0f;   // clamped to the catalogue's range
    bool wasClamped = false; // the text asked for a value outside the range
    juce::String asked;      // the value as the text gave it: "2 kHz", "off"
};

// Every "name value" pair in `text`: a named parameter followed (after "to", "at", "=" and the like) by a value in
// its units, or "on"/"off" (which switch an effect named by any of its parameters).
std::vector<Setting> settingsIn (const juce::String& text);
} // namespace ParameterMentions
