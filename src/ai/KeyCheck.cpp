/*
 * Tests an API key by running curl on a private config file and body file, and sorts the one thing
 * curl prints, the HTTP status. run writes both files from curlConfig and the endpoint's body,
 * starts curl under a time and output limit, then hands the status to classify. describe turns the
 * outcome into the settings line. Any failure on the local side (a file not written, curl not
 * started or killed) is treated as no answer, so the key is kept.
 */
#include "ai/KeyCheck.h"

#include "ai/CapturedProcess.h"
#include "ai/PrivateTempFile.h"

namespace
{
// Drops control characters (a line break would start a new config line) and escapes the quoting.
juce::String quoted (const juce::String& value)
{
    // For the value a"b\c the result is "a\"b\\c" in quotes; a tab or line break in the value is
    // dropped.
    juce::String text ("\"");
    for (auto character : value)
    {
        if (character < 0x20 || character == 0x7f)
            continue;
        if (character == '\\' || character == '"')
            text << '\\';
        text << juce::String::charToString (character);
    }
    return text + "\"";
}

// Caps the time to connect; the overall limit can be longer.
constexpr int connectTimeoutSeconds = 5;
} // namespace

juce::String KeyCheckResult::describe() const
{
    switch (outcome)
    {
        case Outcome::valid:
            return juce::String::fromUTF8 ("Key valid \xe2\x9c\x93");
        case Outcome::unreachable:
            return "Key not checked (" + detail + ") -- it is kept";
        case Outcome::rejected:
        // A status that is neither 2xx nor 401/403 breaks out to the same "Key rejected" line as a
        // real rejection.
        case Outcome::failed:
            break;
    }
    return "Key rejected (" + detail + ")";
}

namespace KeyCheck
{
KeyCheckResult classify (int status)
{
    KeyCheckResult result;
    result.status = status;
    // For 500 this gives "HTTP 500"; for 0 the no-response text.
    result.detail = status > 0 ? "HTTP " + juce::String (status) : juce::String ("no response (network / timeout)");
    // The order matters: 204 is valid, 401 and 403 are rejected, any other positive status such as
    // 404 or 429 is failed, and 0 or below is unreachable.
    if (status >= 200 && status <= 299)
        result.outcome = KeyCheckResult::Outcome::valid;
    else if (status == 401 || status == 403)
        result.outcome = KeyCheckResult::Outcome::rejected;
    else if (status > 0)
        result.outcome = KeyCheckResult::Outcome::failed;
    else
        result.outcome = KeyCheckResult::Outcome::unreachable;
    return result;
}

juce::String curlConfig (const ApiKeyValidator::KeyTestEndpoint& endpoint)
{
    juce::String text;
    text << "url = " << quoted (endpoint.url) << "\n";
    text << "request = " << quoted (endpoint.method) << "\n";
    // No key header is written when the endpoint has none.
    if (endpoint.header.isNotEmpty())
        text << "header = " << quoted (endpoint.header) << "\n";
    // Only a POST gets the JSON content type, and only a POST sending an x-api-key header gets the
    // extra version header.
    if (endpoint.method == "POST")
    {
        text << "header = " << quoted ("Content-Type: application/json") << "\n";
        // Anthropic's key header; its API also wants to know the version the request is written for.
        if (endpoint.header.startsWith ("x-api-key:"))
            text << "header = " << quoted ("anthropic-version: 2023-06-01") << "\n";
    }
    return text;
}

KeyCheckResult run (const ApiKeyValidator::KeyTestEndpoint& endpoint, int timeLimitMs)
{
    const PrivateTempFile config ("tembra_keycheck", ".conf", curlConfig (endpoint));
    const PrivateTempFile body ("tembra_keycheck", ".json", endpoint.body);
    // If either private file could not be written, nothing is sent and the result is unreachable.
    if (!config.isValid() || !body.isValid())
        return classify (0);

    // Whole seconds, at least one: 10000 ms gives 10 s with a 5 s connect limit; 500 ms gives 1 s.
    const auto seconds = juce::jmax (1, timeLimitMs / 1000);
    // The reply body goes to /dev/null, and -w makes the status code the only output; everything
    // else comes from the config file.
    juce::StringArray arguments{ "curl",
                                 "-s",
                                 "--connect-timeout",
                                 juce::String (juce::jmin (seconds, connectTimeoutSeconds)),
                                 "--max-time",
                                 juce::String (seconds),
                                 "-o",
                                 "/dev/null",
                                 "-w",
                                 "%{http_code}",
                                 "-K",
                                 config.getPath() };
    // The body file is attached only for a POST with a non-empty body.
    if (endpoint.method == "POST" && endpoint.body.isNotEmpty())
        arguments.addArray ({ "--data-binary", "@" + body.getPath() });

    CapturedProcessLimits limits;
    // Two seconds beyond curl's own limit (12000 ms for 10 s), so curl's --max-time ends the
    // request first and the process limit is only a backstop.
    limits.timeLimitMs = seconds * 1000 + 2000;
    limits.maxOutputBytes = 4096; // a status code, nothing more
    const auto process = runCapturedProcess (arguments, limits);
    if (!process.started || process.killed)
        return classify (0);
    // "000" reads as 0 and becomes unreachable; "401" becomes rejected.
    return classify (process.output.trim().getIntValue());
}
} // namespace KeyCheck
