#pragma once

#include "ai/ApiKeyValidator.h"

// Sends a key-test request with curl and sorts the answer. Only a 401 or 403 says the key itself is bad; no
// answer at all (no network, a wrong address, a time-out) says nothing about the key, so callers keep it.
struct KeyCheckResult
{
    enum class Outcome
    {
        valid,       // 2xx
        rejected,    // 401 or 403: the provider says the key is not valid
        unreachable, // no HTTP answer
        failed       // any other status: the provider answered, but not about the key
    };

    Outcome outcome = Outcome::unreachable;
    int status = 0;      // HTTP status, 0 without an answer
    juce::String detail; // "HTTP " + status, or "no response (network / timeout)"

    // The line the settings dialog shows under the key.
    juce::String describe() const;
};

namespace KeyCheck
{
inline constexpr int defaultTimeLimitMs = 10000;

// Blocks until curl ends. The URL, the key header and the body reach curl through owner-only files, never its
// command line. Never throws.
KeyCheckResult run (const ApiKeyValidator::KeyTestEndpoint& endpoint, int timeLimitMs = defaultTimeLimitMs);

// The status curl printed ("000" when nothing answered), sorted into an outcome.
KeyCheckResult classify (int status);

// The text of curl's config file for this request: URL, method, headers, and the status as its only output.
juce::String curlConfig (const ApiKeyValidator::KeyTestEndpoint& endpoint);
} // namespace KeyCheck
