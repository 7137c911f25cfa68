#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdio>

// Whether diagnostic lines reach stderr. A plugin turns them off before its first instance is made: it runs inside
// somebody else's program, whose output is not ours to fill (and a render host may be reading it).
inline std::atomic<bool>& diagnosticLinesEnabled()
{
    static std::atomic<bool> enabled{ true };
    return enabled;
}

// Writes one diagnostic line to stderr, prefixed "[Tembra] " and flushed at once so lines from worker threads
// are not lost or interleaved mid-line when the program ends abruptly.
inline void writeDiagnosticLine (const juce::String& text)
{
    if (!diagnosticLinesEnabled().load())
        return;
    const auto line = "[Tembra] " + text + "\n";
    std::fputs (line.toRawUTF8(), stderr);
    std::fflush (stderr);
}
