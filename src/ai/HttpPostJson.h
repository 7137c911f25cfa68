#pragma once

#include "ai/AIProvider.h"
#include "ai/CurlTransport.h"

#include <juce_core/juce_core.h>

// Serialises `body`, posts it with curl and returns the parsed JSON answer, or a void value when nothing usable
// came back (curl missing, time-out, no server, empty or non-JSON output). `authorization` is the text after
// "Authorization: " (for example "Bearer " + key), or empty for no such header. Blocks the calling worker thread
// until curl ends; never throws.
juce::var httpPostJson (const juce::String& url, const juce::var& body, const juce::String& authorization,
                        int timeLimitMs);

// The same post, with everything the transport learned: how it ended, the HTTP status and the raw body, so the
// provider can tell a refused connection from a time-out, a cut connection or a proxy's error page.
CurlResult postJson (const juce::String& url, const juce::var& body, const juce::String& authorization, int timeLimitMs,
                     const CancelFlag& cancelled);

// The request postJson sends, logged as it does, for a caller that runs it itself (a streamed reply).
CurlRequest jsonPostRequest (const juce::String& url, const juce::var& body, const juce::String& authorization,
                             int timeLimitMs, const CancelFlag& cancelled);

// Reply texts go to stderr only in debug builds: a reply may hold anything, even a key a server echoed back.
#if JUCE_DEBUG
constexpr bool printsReplyText = true;
#else
constexpr bool printsReplyText = false;
#endif

// The command line as the diagnostic log shows it: the logical curl arguments joined with " | ", with the
// authorization header masked. (The URL and headers actually travel in a private config file.)
juce::String describeCurlCommandForLog (const juce::String& url, const juce::String& authorization, int timeLimitMs,
                                        const juce::String& bodyPath);
