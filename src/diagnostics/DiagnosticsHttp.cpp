/*
 * Performs one blocking request to the diagnostics service. postToDiagnostics and
 * getFromDiagnostics first check the address with DiagnosticsEndpoint::isAllowed and return a
 * default result (responded false) for a refused one. Otherwise they build stream options and hand
 * them to exchange, which opens the stream with redirects disabled and reads the whole body into
 * the result.
 */
#include "diagnostics/DiagnosticsHttp.h"

#include "core/ValidUtf8.h"
#include "diagnostics/DiagnosticsEndpoint.h"

namespace
{
DiagnosticsHttpResult exchange (const juce::URL& url, juce::URL::InputStreamOptions options)
{
    DiagnosticsHttpResult result;
    int status = 0;
    // createInputStream writes the HTTP status into `status`; zero redirects are followed, so a
    // 3xx answer comes back as its own status.
    auto stream = url.createInputStream (options.withStatusCode (&status).withNumRedirectsToFollow (0));
    // With no stream or no positive status, responded stays false, and error() reports "connect
    // failed".
    if (stream == nullptr || status <= 0)
        return result;

    result.responded = true;
    result.status = status;
    juce::MemoryBlock body;
    stream->readIntoMemoryBlock (body);
    // The body is read whatever the status, so a failed request keeps the server's error text.
    result.body = stringFromOutsideBytes (body.getData(), body.getSize());
    return result;
}
} // namespace

juce::String DiagnosticsHttpResult::error() const
{
    // A refused address also lands here, because the request functions return a default result
    // without connecting.
    if (!responded)
        return "connect failed";
    if (!succeeded())
        return "HTTP " + juce::String (status);
    return {};
}

DiagnosticsHttpResult postToDiagnostics (const juce::String& address, const juce::String& headers,
                                         const juce::MemoryBlock& body, int connectTimeoutMs)
{
    if (!DiagnosticsEndpoint::isAllowed (address))
        return {};
    // ParameterHandling::inPostData puts any URL parameters into the POST body; the method is set
    // to POST explicitly.
    const auto options = juce::URL::InputStreamOptions (juce::URL::ParameterHandling::inPostData)
                             .withExtraHeaders (headers)
                             .withConnectionTimeoutMs (connectTimeoutMs)
                             .withHttpRequestCmd ("POST");
    return exchange (juce::URL (address).withPOSTData (body), options);
}

DiagnosticsHttpResult getFromDiagnostics (const juce::String& address, int connectTimeoutMs)
{
    if (!DiagnosticsEndpoint::isAllowed (address))
        return {};
    const auto options = juce::URL::InputStreamOptions (juce::URL::ParameterHandling::inAddress)
                             .withConnectionTimeoutMs (connectTimeoutMs);
    return exchange (juce::URL (address), options);
}
