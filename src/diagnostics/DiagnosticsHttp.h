#pragma once

#include <juce_core/juce_core.h>

// One request to the diagnostics service through the framework's own HTTP code (libcurl inside the process, so
// nothing of the request, headers included, ever appears on a command line). Redirects are not followed: a
// redirect could lead the upload, token and all, to another host or to plain HTTP. Blocks the calling thread.
struct DiagnosticsHttpResult
{
    bool responded = false; // a status line came back
    int status = 0;
    juce::String body;

    bool succeeded() const noexcept { return responded && status >= 200 && status <= 299; }

    // Empty on success, "HTTP " + status for another status, "connect failed" without a response.
    juce::String error() const;
};

// POSTs `body` with the header block `headers` ("Name: value\r\n" lines). An address that DiagnosticsEndpoint does
// not allow is never contacted.
DiagnosticsHttpResult postToDiagnostics (const juce::String& address, const juce::String& headers,
                                         const juce::MemoryBlock& body, int connectTimeoutMs);

// GETs `address` without extra headers and reads the whole body.
DiagnosticsHttpResult getFromDiagnostics (const juce::String& address, int connectTimeoutMs);
