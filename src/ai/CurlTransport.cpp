#include "ai/CurlTransport.h"

#include "ai/CapturedProcess.h"
#include "ai/PrivateTempFile.h"
#include "core/GuardedJson.h"

namespace
{
// curl stops itself at its own limit; this margin only matters for a curl that hangs past it.
constexpr int killMarginMs = 2000;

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
    return { "-s", "-X",           "POST", "--max-time", curlMaxTimeSeconds (request.timeLimitMs),
             "-d", "@" + bodyPath, "-K",   configPath };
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

    const auto process = runCapturedProcess (arguments, juce::jmax (0, request.timeLimitMs) + killMarginMs);
    result.started = process.started;
    result.exitCode = process.exitCode;
    if (!process.killed)
        result.output = process.output;
    return result;
}
