/*
 * Builds a JSON POST as a curl request, logs what it will send with the authorization masked, runs
 * it and reduces the result. httpPostJson calls postJson, which builds the request with
 * jsonPostRequest, runs it with runCurl and logs the outcome. A streamed caller can take
 * jsonPostRequest alone and run the request itself. One prefix constant both adds the
 * authorization header and finds it again for masking.
 */
#include "ai/HttpPostJson.h"

#include "ai/CurlTransport.h"
#include "core/DiagnosticLine.h"
#include "diagnostics/SecretRedactor.h"

namespace
{
// Adding the header and masking it in the log both match on this exact text, so the two always
// agree.
const juce::String authorizationPrefix ("Authorization: ");
}

juce::String describeCurlCommandForLog (const juce::String& url, const juce::String& authorization, int timeLimitMs,
                                        const juce::String& bodyPath)
{
    juce::StringArray shown{ "curl",
                             "-s",
                             "-X",
                             "POST",
                             url,
                             "-H",
                             "Content-Type: application/json",
                             "--max-time",
                             curlMaxTimeSeconds (timeLimitMs),
                             "-d",
                             "@" + bodyPath };
    // The authorization goes last, after the body argument, just as the request adds it after the
    // content type.
    if (authorization.isNotEmpty())
        shown.addArray ({ "-H", authorizationPrefix + authorization });

    // Any element carrying the prefix is replaced whole, whatever scheme the caller used, so no
    // key text reaches the log; the content-type header never matches.
    for (auto& element : shown)
        if (element.startsWith (authorizationPrefix))
            element = authorizationPrefix + "Bearer ***";

    return shown.joinIntoString (" | ");
}

CurlRequest jsonPostRequest (const juce::String& url, const juce::var& body, const juce::String& authorization,
                             int timeLimitMs, const CancelFlag& cancelled)
{
    CurlRequest request;
    request.url = url;
    request.headers.add ("Content-Type: application/json");
    if (authorization.isNotEmpty())
        request.headers.add (authorizationPrefix + authorization);
    // One line of JSON (allOnOneLine is true), with at most 15 decimal places per number.
    request.body = juce::JSON::toString (body, true, 15);
    request.timeLimitMs = timeLimitMs;
    request.requestFileStem = "tembra_request";
    request.cancelled = cancelled;

    // The authorization is never in the body, so logging the URL and the body's first 300
    // characters leaves the header out; the body file shows only as a placeholder.
    writeDiagnosticLine ("httpPostJson: URL = " + url);
    writeDiagnosticLine ("httpPostJson: body length = " + juce::String (request.body.length()));
    writeDiagnosticLine ("httpPostJson: first 300 chars = " + request.body.substring (0, 300));
    writeDiagnosticLine ("curl argv: " +
                         describeCurlCommandForLog (url, authorization, timeLimitMs, "<private request file>"));
    return request;
}

CurlResult postJson (const juce::String& url, const juce::var& body, const juce::String& authorization, int timeLimitMs,
                     const CancelFlag& cancelled)
{
    const auto request = jsonPostRequest (url, body, authorization, timeLimitMs, cancelled);
    const auto result = runCurl (request);
    // When curl did not start there is no length or status to report, so the result goes back
    // unchanged.
    if (!result.started)
    {
        writeDiagnosticLine ("failed to start curl process");
        return result;
    }

    writeDiagnosticLine ("response length = " + juce::String (result.output.length()) + ", HTTP status " +
                         juce::String (result.httpStatus) + ", " + curlOutcomeName (result.outcome));
    if (printsReplyText)
    {
        SecretRedactor redactor;
        // The secret handed to the redactor is the text after the first space, so for "Bearer abc"
        // the redactor masks "abc" in the first 500 characters of the reply.
        redactor.setKnownSecrets ({ authorization.fromFirstOccurrenceOf (" ", false, false) });
        writeDiagnosticLine ("response = " + redactor.redact (result.output.substring (0, 500)));
    }
    return result;
}

juce::var httpPostJson (const juce::String& url, const juce::var& body, const juce::String& authorization,
                        int timeLimitMs)
{
    const auto result = postJson (url, body, authorization, timeLimitMs, nullptr);
    // Only a finished outcome is parsed; a time-out, a cancel or any other outcome gives a void
    // value.
    return result.outcome == CurlOutcome::finished ? result.parsedJson() : juce::var();
}
