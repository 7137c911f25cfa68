#pragma once

#include <juce_core/juce_core.h>

// The text with every byte that is not part of a well-formed UTF-8 sequence replaced by U+FFFD. juce::String keeps
// whatever bytes it was built from, and several of its operations (length, trimming, dropping characters) step
// over a broken sequence into memory past the text; text from outside passes through here before such use.
// Returns the same string, unchanged and without copying, when it is already valid.
juce::String withValidUtf8 (const juce::String& text);
