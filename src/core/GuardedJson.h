#pragma once

#include <juce_core/juce_core.h>

// The one way Tembra reads JSON that came from outside (a model server, a file the user picked or edited, a
// command line). The framework's parser recurses once per nesting level and reads whatever size it is handed, so
// a megabyte of "[" would overflow the stack and take the unsaved patch with it. Every outside text is therefore
// checked against a size cap that suits its source and a nesting limit before it reaches the parser.
struct JsonLimits
{
    juce::int64 maxBytes;
    int maxDepth;
};

namespace JsonSources
{
// A whole HTTP body from a model provider (the JSON envelope around the reply).
inline constexpr JsonLimits providerBody{ 2 * 1024 * 1024, 64 };
// The reply text the model wrote inside that envelope.
inline constexpr JsonLimits modelReply{ 512 * 1024, 32 };
// settings.json: a flat object of a few dozen keys.
inline constexpr JsonLimits settingsFile{ 256 * 1024, 16 };
// A .tembra patch, which carries its chat history.
inline constexpr JsonLimits patchFile{ 8 * 1024 * 1024, 32 };
// A parameter file for tembra-render --params: a flat object.
inline constexpr JsonLimits renderParams{ 1024 * 1024, 16 };
// The MIDI mappings file: a short list of small objects.
inline constexpr JsonLimits midiMappings{ 1024 * 1024, 16 };
} // namespace JsonSources

// Parses `text` into `result` when it fits the limits and is JSON whose top level is an object or an array.
// On failure `result` is void and the message says what was wrong in words a user can act on
// ("is too large: 3.1 MB, the limit is 2 MB", "is nested too deeply", or the parser's own complaint).
juce::Result parseGuardedJson (const juce::String& text, const JsonLimits& limits, juce::var& result);

// Reads and parses a file the same way, checking its size before reading it into memory. Messages name no path:
// the caller knows what the file is called and how to show it.
juce::Result readGuardedJsonFile (const juce::File& file, const JsonLimits& limits, juce::var& result);

// The deepest nesting of arrays and objects in `text`, not counting brackets inside strings; stops counting once
// it passes `stopAbove`. Exposed so the limits can be checked directly.
int jsonNestingDepth (const juce::String& text, int stopAbove);
