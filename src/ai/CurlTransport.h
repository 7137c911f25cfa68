#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <memory>

// One POST made by the curl program. The URL and the header lines may carry an API key, so they never appear on
// curl's command line (which any local user can read): they reach curl through an owner-only config file, and
// the body through an owner-only request file. Both files are unique to the request and removed when it ends.
struct CurlRequest
{
    juce::String url;
    juce::StringArray headers;    // "Name: value" lines, sent in this order
    juce::String body;            // the request body, sent unchanged
    int timeLimitMs = 30000;      // for the whole exchange; curl gets it in whole seconds
    juce::String requestFileStem; // names the request file in the temporary folder, e.g. "tembra_request"
    size_t maxReplyBytes = defaultMaxReplyBytes;
    std::shared_ptr<const std::atomic<bool>> cancelled; // may be null; when it turns true, curl is stopped
    // Sees the response body as it arrives, piece by piece, for a reply that is streamed; may be empty. It returns
    // false when it can read no more of it: curl is stopped and the outcome is `readerStopped`. The whole body is
    // still collected into the result (for an error page sent instead of a stream).
    std::function<bool (const char* data, size_t size)> onBody;

    // Far above any real reply (a full patch with a long lesson is a few kB), far below what would freeze the
    // window while it is parsed and shown.
    static constexpr size_t defaultMaxReplyBytes = 2 * 1024 * 1024;
};

// How an exchange ended, as far as the transport can tell. Only `finished` has a reply to read.
enum class CurlOutcome
{
    finished,     // the server answered completely (with any HTTP status)
    notStarted,   // curl is missing or could not be run, or the request files could not be made
    noConnection, // no server reached: refused, unknown host, TLS failure
    timedOut,     // no complete answer within the time limit
    closedEarly,  // the connection closed or was reset before the reply ended
    tooLarge,     // the reply outgrew maxReplyBytes and curl was stopped
    cancelled,    // the caller stopped it
    readerStopped // the streamed body's reader could not read on, and curl was stopped
};

struct CurlResult
{
    CurlOutcome outcome = CurlOutcome::notStarted;
    bool started = false;
    int exitCode = -1;
    int httpStatus = 0;  // 0 when no status line arrived
    juce::String output; // the response body (curl's own status trailer removed)

    // The body as JSON, or a void value when it is empty or not JSON. The one place a service body is parsed.
    juce::var parsedJson() const;
};

// Runs curl and blocks until it ends, at most a little past the time limit. Never throws.
CurlResult runCurl (const CurlRequest& request);

// The arguments curl receives after "curl", in order, given the paths of the two private files; exposed so the
// command-line shape can be checked.
juce::StringArray curlArguments (const CurlRequest& request, const juce::String& bodyPath,
                                 const juce::String& configPath);

// The text of the config file that carries the URL and the headers: one quoted option per line.
juce::String curlConfigText (const CurlRequest& request);

// The time limit as curl's "--max-time" value: whole seconds, rounded down.
juce::String curlMaxTimeSeconds (int timeLimitMs);

// Splits what curl printed into the body and the HTTP status of the trailer that curlArguments asks for; exposed
// for tests. A missing trailer (curl stopped early) leaves the status at 0.
void splitCurlOutput (const juce::String& printed, juce::String& body, int& httpStatus);

// What a curl exit code says about the exchange (0 means it finished).
CurlOutcome curlOutcomeForExitCode (int exitCode);

// A short name for the outcome, used as the cause in logs: "no_connection", "timeout", "connection_closed", ...
juce::String curlOutcomeName (CurlOutcome outcome);
