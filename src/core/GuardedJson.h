#pragma once

#include <juce_core/juce_core.h>

// The one way Tembra reads JSON that came from outside (a model server, a file the user picked or edited, a
// command line). The framework's parser recurses once per nesting level and reads whatever size it is handed, so
// a megabyte of "[" would overflow the stack and take the unsaved patch with it. Every outside text is therefore
// checked against a size cap that suits its source and a nesting limit before it reaches the parser.
//
// Keys are limited too. The framework looks a new member up in its object one by one and keeps every distinct key
// in a process-wide sorted pool, so an object of many members, or a document of many distinct keys, takes time
// growing with the square of their number (minutes for a few megabytes) and leaves its keys in memory for good.
// Every document Tembra reads has a known shape, so one with more keys than that shape can hold is refused first.
struct JsonLimits
{
    juce::int64 maxBytes;
    int maxDepth;
    int maxDistinctKeys = 1024;
    int maxMembersPerObject = 256;
};

namespace JsonSources
{
// A whole HTTP body from a model provider (the JSON envelope around the reply).
// (Or a model list, or a version answer: a few dozen kinds of member.)
inline constexpr JsonLimits providerBody{ 2 * 1024 * 1024, 64, 512, 256 };
// The reply text the model wrote inside that envelope: the synth's parameters and a handful of other members.
inline constexpr JsonLimits modelReply{ 512 * 1024, 32, 256, 256 };
// settings.json: a flat object of a few dozen keys.
inline constexpr JsonLimits settingsFile{ 256 * 1024, 16, 128, 128 };
// A .tembra patch, which carries its chat history: the parameters, owners and small chat entries.
inline constexpr JsonLimits patchFile{ 8 * 1024 * 1024, 32, 1024, 256 };
// A parameter file for tembra-render --params: a flat object.
inline constexpr JsonLimits renderParams{ 1024 * 1024, 16, 256, 256 };
// The MIDI mappings file: one member per controller number and a list of devices.
inline constexpr JsonLimits midiMappings{ 1024 * 1024, 16, 256, 256 };
} // namespace JsonSources

// Parses `text` into `result` when it fits the limits and is JSON whose top level is an object or an array.
// On failure `result` is void and the message says what was wrong in words a user can act on
// ("is too large: 3.1 MB, the limit is 2 MB", "is nested too deeply", "holds more than 256 different keys", or the
// parser's own complaint).
juce::Result parseGuardedJson (const juce::String& text, const JsonLimits& limits, juce::var& result);

// Reads and parses a file the same way, checking its size before reading it into memory. Messages name no path:
// the caller knows what the file is called and how to show it.
juce::Result readGuardedJsonFile (const juce::File& file, const JsonLimits& limits, juce::var& result);

// The deepest nesting of arrays and objects in `text`, not counting brackets inside strings; stops counting once
// it passes `stopAbove`. Exposed so the limits can be checked directly.
int jsonNestingDepth (const juce::String& text, int stopAbove);
