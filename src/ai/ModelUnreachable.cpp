/*
 * Decides by the failure's error type first. For an HTTP error it looks for a refusing status in
 * the message, and for an API error or an empty type it looks for phrases about a stopped server,
 * a limit or a rejected key. Any other error type counts as reachable.
 */
#include "ai/ModelUnreachable.h"

namespace ModelUnreachable
{
namespace
{
bool saysLimitReached (const juce::String& message)
{
    for (auto* phrase : { "rate limit", "rate_limit", "quota", "daily token limit", "too many requests" })
        if (message.containsIgnoreCase (phrase))
            return true;
    return false;
}

bool saysNotRunning (const juce::String& message)
{
    return message.containsIgnoreCase ("is not running");
}

bool saysKeyRejected (const juce::String& message)
{
    for (auto* phrase : { "api key", "api_key", "authentication", "unauthorized", "permission denied" })
        if (message.containsIgnoreCase (phrase))
            return true;
    return false;
}

bool isRefusingStatus (const juce::String& message)
{
    // Only these statuses count; "HTTP status 500" matches none and so is not unreachable. Unlike
    // the phrase checks, this match is case-sensitive.
    for (auto* status : { "HTTP status 401", "HTTP status 403", "HTTP status 429", "HTTP status 502", "HTTP status 503",
                          "HTTP status 504" })
        if (message.contains (status))
            return true;
    return false;
}
} // namespace

bool isUnreachable (const AIResponse& failure)
{
    // A successful response is never unreachable.
    if (failure.success)
        return false;
    const auto& type = failure.errorType;
    if (type == "no_connection" || type == "timeout" || type == "curl_not_started")
        return true;
    if (type == "http_error")
        return isRefusingStatus (failure.errorMessage);
    // An empty error type is read the same way as an API error.
    if (type == "api_error" || type.isEmpty())
        return saysNotRunning (failure.errorMessage) || saysLimitReached (failure.errorMessage) ||
               saysKeyRejected (failure.errorMessage);
    return false;
}
} // namespace ModelUnreachable
