#pragma once

#include <juce_core/juce_core.h>

#include <cstdio>

// Writes one diagnostic line to stderr, prefixed "[Tembra] " and flushed at once so lines from worker threads
// are not lost or interleaved mid-line when the program ends abruptly.
inline void writeDiagnosticLine (const juce::String& text)
{
    const auto line = "[Tembra] " + text + "\n";
    std::fputs (line.toRawUTF8(), stderr);
    std::fflush (stderr);
}
