#include "ai/CurlTransport.h"

#include "ai/CapturedProcess.h"
#include "ai/PrivateTempFile.h"
#include "core/GuardedJson.h"

namespace
{
// curl stops itself at its own limit; this margin only matters for a curl that hangs past it.
constexpr int killMarginMs = 2000;

// curl prints this after the body (its "--write-out"), so the HTTP status comes back without a second file.
const juce::String statusMarker ("\ntembra-http-status:");

// A value inside double quotes in a curl config file. Line breaks and other control characters are dropped: in a
// header they would split it into extra headers, and no URL or key legitimately contains them.
juce::String quotedConfigValue (const juce::String& value)
{
    juce::String quoted ("\"");
    for (auto character : value)
    {
        if (character < 0x20 || character == 0x7f)
            continue;
        if (character == '\\' || character == '"')
            quoted << '\\';
        quoted << juce::String::charToString (character);
    }
    return quoted + "\"";
}
} // namespace

juce::var CurlResult::parsedJson() const
{
    juce::var parsed;
    parseGuardedJson (output, JsonSources::providerBody, parsed);
    return parsed;
}

void splitCurlOutput (const juce::String& printed, juce::String& body, int& httpStatus)
{
    const auto at = printed.lastIndexOf (statusMarker);
    if (at < 0)
    {
        body = printed;
        httpStatus = 0;
        return;
    }
    body = printed.substring (0, at);
    httpStatus = printed.substring (at + statusMarker.length()).trim().getIntValue();
}

CurlOutcome curlOutcomeForExitCode (int exitCode)
{
    switch (exitCode)
    {
        case 0:
            return CurlOutcome::finished;
        case 28: // operation timed out
            return CurlOutcome::timedOut;
        case 18: // partial file: fewer bytes than announced
        case 52: // empty reply: closed without a byte
        case 55: // failed sending
        case 56: // failed receiving: reset or closed mid-reply
        case 16: // HTTP/2 framing
        case 92: // HTTP/2 stream
            return CurlOutcome::closedEarly;
        case 63: // maximum file size exceeded
            return CurlOutcome::tooLarge;
        default: // 6 and 7 (unknown host, refused) and the TLS family: no usable connection
            return CurlOutcome::noConnection;
    }
}

juce::String curlOutcomeName (CurlOutcome outcome)
{
    switch (outcome)
    {
        case CurlOutcome::finished:
            return "finished";
        case CurlOutcome::notStarted:
            return "curl_not_started";
        case CurlOutcome::noConnection:
            return "no_connection";
        case CurlOutcome::timedOut:
            return "timeout";
        case CurlOutcome::closedEarly:
            return "connection_closed";
        case CurlOutcome::tooLarge:
            return "too_large";
        case CurlOutcome::cancelled:
            return "cancelled";
        case CurlOutcome::readerStopped:
            return "unreadable_stream";
    }
    return "unknown";
}

juce::String curlMaxTimeSeconds (int timeLimitMs)
{
    return juce::String (juce::jmax (0, timeLimitMs) / 1000);
}

juce::String curlConfigText (const CurlRequest& request)
{
    juce::String text;
    text << "url = " << quotedConfigValue (request.url) << "\n";
    for (auto& header : request.headers)
        text << "header = " << quotedConfigValue (header) << "\n";
    return text;
}

juce::StringArray curlArguments (const CurlRequest& request, const juce::String& bodyPath,
                                 const juce::String& configPath)
{
    juce::StringArray arguments{
        "-s",           "-X", "POST",     "--max-time", curlMaxTimeSeconds (request.timeLimitMs),           "-d",
        "@" + bodyPath, "-K", configPath, "-w",         statusMarker.replace ("\n", "\\n") + "%{http_code}"
    };
    // Into a pipe, curl would hold the reply back in its output buffer; a streamed reply must come as it is written.
    if (request.onBody != nullptr)
        arguments.insert (0, "--no-buffer");
    return arguments;
}

CurlResult runCurl (const CurlRequest& request)
{
    CurlResult result;

    const PrivateTempFile bodyFile (request.requestFileStem.isNotEmpty() ? request.requestFileStem
                                                                         : juce::String ("tembra_request"),
                                    ".json", request.body);
    const PrivateTempFile configFile ("tembra_curl", ".conf", curlConfigText (request));
    if (!bodyFile.isValid() || !configFile.isValid())
        return result;

    auto arguments = curlArguments (request, bodyFile.getPath(), configFile.getPath());
    arguments.insert (0, "curl");

    CapturedProcessLimits limits;
    limits.timeLimitMs = juce::jmax (0, request.timeLimitMs) + killMarginMs;
    limits.maxOutputBytes = request.maxReplyBytes + 256; // room for curl's status trailer
    limits.cancelled = request.cancelled.get();

    // curl's status trailer comes last; the bytes that may hold it are kept back until curl ends, so the streamed
    // body never shows it.
    std::string heldBack;
    const auto trailerBytes = (size_t) statusMarker.getNumBytesAsUTF8() + 3;
    if (request.onBody != nullptr)
        limits.onOutput = [&] (const char* data, size_t size)
        {
            heldBack.append (data, size);
            if (heldBack.size() <= trailerBytes)
                return true;
            const auto ready = heldBack.size() - trailerBytes;
            const auto keepGoing = request.onBody (heldBack.data(), ready);
            heldBack.erase (0, ready);
            return keepGoing;
        };

    const auto process = runCapturedProcess (arguments, limits);
    result.started = process.started;
    if (!process.started)
        return result;

    result.exitCode = process.exitCode;
    if (process.cancelled)
        result.outcome = CurlOutcome::cancelled;
    else if (process.overflowed)
        result.outcome = CurlOutcome::tooLarge;
    else if (process.refused)
        result.outcome = CurlOutcome::readerStopped;
    else if (process.killed)
        result.outcome = CurlOutcome::timedOut;
    else
        result.outcome = curlOutcomeForExitCode (process.exitCode);

    if (request.onBody != nullptr && result.outcome == CurlOutcome::finished)
    {
        const auto marker = heldBack.rfind (statusMarker.toStdString());
        const auto rest = marker == std::string::npos ? heldBack.size() : marker;
        if (rest > 0 && !request.onBody (heldBack.data(), rest))
            result.outcome = CurlOutcome::readerStopped;
    }

    if (result.outcome == CurlOutcome::finished)
    {
        splitCurlOutput (process.output, result.output, result.httpStatus);
        if ((size_t) result.output.getNumBytesAsUTF8() > request.maxReplyBytes)
        {
            result.outcome = CurlOutcome::tooLarge;
            result.output.clear();
        }
    }
    return result;
}
