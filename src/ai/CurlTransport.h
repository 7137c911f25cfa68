#pragma once

#include <juce_core/juce_core.h>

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
};

struct CurlResult
{
    bool started = false; // false: curl is missing or could not be run (or the request files could not be made)
    int exitCode = -1;
    juce::String output; // what curl printed: the response body on success, nothing after a network failure

    // The output as JSON, or a void value when it is empty or not JSON.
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
