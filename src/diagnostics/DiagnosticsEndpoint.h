#pragma once

#include <juce_core/juce_core.h>

// The rules for the addresses that diagnostics talk to. Session logs hold the user's prompts and the upload carries
// an access token, so only an encrypted address may be used: https:// with a host, or plain http:// to 127.0.0.1
// (a server on this very machine, which is what the tests run). An address with a user name or password in it is
// refused too: credentials travel in headers, never in URLs, where they end up in logs.
namespace DiagnosticsEndpoint
{
// Whether uploads and the version query may go to `address`.
bool isAllowed (const juce::String& address);

// The version query's address: the endpoint's scheme, host and port with the path "/version". Empty when the
// endpoint is not allowed.
juce::String versionAddress (const juce::String& endpoint);

// Whether the update notice may open `address` in the browser: https:// with a host, nothing else.
bool isSafeDownloadAddress (const juce::String& address);
} // namespace DiagnosticsEndpoint
