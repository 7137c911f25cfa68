#pragma once

#include <juce_core/juce_core.h>

// The text with every byte that is not part of a well-formed UTF-8 sequence replaced by U+FFFD. juce::String keeps
// whatever bytes it was built from, and several of its operations (length, trimming, dropping characters) step
// over a broken sequence into memory past the text; text from outside passes through here before such use.
// Returns the same string, unchanged and without copying, when it is already valid.
juce::String withValidUtf8 (const juce::String& text);

// A string made from raw bytes that came from outside (a child process's output, an HTTP body), read as UTF-8
// with every broken sequence (and NUL byte) replaced by U+FFFD before the framework sees them: building a
// juce::String from invalid UTF-8 trips its checks and leaves a string its own functions misread.
juce::String stringFromOutsideBytes (const void* data, size_t size);

// The same for the contents of a text file: a leading byte-order mark is dropped, and UTF-16 text that starts
// with one is decoded as such, as editors on some systems save it.
juce::String stringFromFileBytes (const void* data, size_t size);
