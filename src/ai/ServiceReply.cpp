/*
 * Turns what a curl exchange with a model service left behind into words for the user.
 * transportFailure checks the curl outcome first, then an HTTP error status whose body is not the
 * service's own JSON error, then a body that is not a JSON object; it returns nothing when the
 * provider should read the body itself. serverTextExcerpt reduces a non-JSON body, often an HTML
 * page, to one short line for those messages. withPromptCounts copies whichever prompt-token
 * counts a reply carries, and withSecretsRedacted scrubs and caps an error text before it is shown
 * or stored.
 */
#include "ai/ServiceReply.h"

#include "core/JsonValue.h"
#include "diagnostics/SecretRedactor.h"

namespace
{
constexpr int longestServerExcerpt = 200;
// A service's own error text is shown in a bubble, logged and saved with the patch; one of megabytes (a hostile
// or broken server) froze the window while the bubble laid it out. Real error texts are a sentence or two.
constexpr int longestErrorText = 1000;
const juce::String shortenedErrorNote (" ... (shortened)");

// A text over the limit keeps its first 1000 characters, minus trailing spaces, and gains the
// 16-character note, so even a 5000-character text comes back at 1016 characters at most.
juce::String shortenedErrorText (const juce::String& text)
{
    if (text.length() <= longestErrorText)
        return text;
    return text.substring (0, longestErrorText).trimEnd() + shortenedErrorNote;
}

// Whole megabytes with no decimals: 16777216 bytes reads "16 MB".
juce::String megabytes (size_t bytes)
{
    return juce::String ((double) bytes / (1024.0 * 1024.0), 0) + " MB";
}

// The page without what a browser never shows: comments and the contents of <style> and <script> elements.
juce::String withoutHiddenParts (const juce::String& page)
{
    struct Hidden
    {
        const char* opening;
        const char* closing;
    };
    const Hidden hiddenParts[] = { { "<!--", "-->" }, { "<style", "</style>" }, { "<script", "</script>" } };

    auto text = page;
    for (auto& hidden : hiddenParts)
    {
        // After each cut, the search resumes at the same index, which now holds the inserted
        // space, so a following hidden part is still found. An opening with no closing removes
        // everything to the end of the page.
        for (auto start = text.indexOfIgnoreCase (hidden.opening); start >= 0;
             start = text.indexOfIgnoreCase (start, hidden.opening))
        {
            const auto end = text.indexOfIgnoreCase (start, hidden.closing);
            const auto cutTo = end < 0 ? text.length() : end + juce::String (hidden.closing).length();
            // The cut part becomes one space so that the words on either side do not run together.
            text = text.substring (0, start) + " " + text.substring (cutTo);
        }
    }
    return text;
}

juce::String withEntitiesDecoded (const juce::String& text)
{
    // &amp; is decoded last, so an escaped entity such as "&amp;lt;" comes out as the text "&lt;"
    // and not as "<".
    return text.replace ("&nbsp;", " ")
        .replace ("&lt;", "<")
        .replace ("&gt;", ">")
        .replace ("&quot;", "\"")
        .replace ("&#39;", "'")
        .replace ("&amp;", "&");
}

// A body with an "error" member is the service's own account of the failure, which
// transportFailure leaves for the provider to read.
bool isServiceErrorObject (const juce::var& json)
{
    return isJsonObject (json) && json.hasProperty ("error");
}
} // namespace

juce::String serverTextExcerpt (const juce::String& body)
{
    juce::String text;
    bool insideTag = false;
    // Tags are dropped before entities are decoded, so an encoded "&lt;" can never open a tag
    // here. Each tag's end becomes a space, so "a<br>b" reads "a b".
    for (auto character : withoutHiddenParts (body))
    {
        if (character == '<')
            insideTag = true;
        else if (character == '>' && insideTag)
        {
            insideTag = false;
            text << ' ';
        }
        else if (!insideTag)
            text << (juce::CharacterFunctions::isWhitespace (character) || character < 0x20 ? juce::juce_wchar (' ')
                                                                                            : character);
    }

    // Splitting on single spaces and dropping the empty tokens folds every run of spaces into one:
    // "  a   b " becomes "a b".
    auto folded = juce::StringArray::fromTokens (withEntitiesDecoded (text), " ", {});
    folded.removeEmptyStrings();
    auto line = folded.joinIntoString (" ");
    if (line.length() > longestServerExcerpt)
        line = line.substring (0, longestServerExcerpt).trimEnd() + "...";
    return line;
}

AIResponse unreadableStream (const ServiceDescription& service)
{
    return AIResponse::failure ("The reply from " + service.name +
                                    " could not be read: its stream was broken. Please try again.",
                                "invalid_reply");
}

AIResponse connectionClosedEarly (const ServiceDescription& service)
{
    return AIResponse::failure (
        "The connection to " + service.name + " closed before the reply ended. Please try again.", "connection_closed");
}

AIResponse cutOffReply()
{
    return AIResponse::failure ("The model's reply was cut off before it was complete (it reached its length limit). "
                                "Try again, or ask for a smaller change.",
                                "cut_off");
}

AIResponse cutOffReply (const juce::String& partialText)
{
    auto response = cutOffReply();
    response.content = partialText;
    return response;
}

// Takes the first shape present. prompt_eval_count alone sets the processed count and leaves the
// cached one untouched. A usage object with prompt_tokens is split: 1200 tokens with 1000 cached
// give 1000 cached and 200 processed. Otherwise input_tokens is processed and
// cache_read_input_tokens is cached.
AIResponse withPromptCounts (AIResponse response, const juce::var& reply)
{
    // A missing or non-numeric value gives -1, meaning absent; a negative number gives 0.
    auto count = [] (const juce::var& value)
    { return value.isInt() || value.isInt64() || value.isDouble() ? juce::jmax (0, (int) value) : -1; };

    if (const auto processed = count (reply["prompt_eval_count"]); processed >= 0)
    {
        response.promptTokensProcessed = processed;
        return response;
    }

    const auto usage = reply["usage"];
    if (!usage.isObject())
        return response;
    const auto total = count (usage["prompt_tokens"]);
    const auto cached = count (usage["prompt_tokens_details"]["cached_tokens"]);
    if (total >= 0)
    {
        response.promptTokensCached = juce::jmax (0, cached);
        response.promptTokensProcessed = juce::jmax (0, total - response.promptTokensCached);
        return response;
    }
    const auto input = count (usage["input_tokens"]);
    if (input >= 0)
    {
        response.promptTokensProcessed = input;
        response.promptTokensCached = juce::jmax (0, count (usage["cache_read_input_tokens"]));
    }
    return response;
}

std::optional<AIResponse> transportFailure (const CurlResult& result, const juce::var& json,
                                            const ServiceDescription& service)
{
    // Whole seconds, never below one: a 30000 ms limit reads 30 and a 500 ms limit reads 1.
    const auto seconds = juce::String (juce::jmax (1, service.timeLimitMs / 1000));
    switch (result.outcome)
    {
        case CurlOutcome::notStarted:
            return AIResponse::failure ("Could not run the curl program that Tembra uses to reach " + service.name +
                                            ". Make sure curl is installed.",
                                        "curl_not_started");
        case CurlOutcome::noConnection:
            return AIResponse::failure (service.couldNotConnect, "no_connection");
        case CurlOutcome::timedOut:
            return AIResponse::failure (
                "No answer from " + service.name + " within " + seconds + " seconds. Please try again.", "timeout");
        case CurlOutcome::closedEarly:
            return connectionClosedEarly (service);
        case CurlOutcome::tooLarge:
            return AIResponse::failure ("The reply from " + service.name + " was larger than " +
                                            megabytes (CurlRequest::defaultMaxReplyBytes) +
                                            " and was stopped. Please try again.",
                                        "too_large");
        case CurlOutcome::cancelled:
            return AIResponse::failure ("Stopped.", "cancelled");
        case CurlOutcome::readerStopped:
            return unreadableStream (service);
        case CurlOutcome::finished:
            break;
    }

    // A service's JSON error object passes this check and the JSON check below, so its provider
    // reports it. A 502 with an HTML page becomes an excerpt of that page.
    if (result.httpStatus >= 400 && !isServiceErrorObject (json))
    {
        const auto said = serverTextExcerpt (result.output);
        return AIResponse::failure ("The request to " + service.name + " failed with HTTP status " +
                                        juce::String (result.httpStatus) +
                                        (said.isNotEmpty() ? ": " + said : juce::String (" and no text.")),
                                    "http_error");
    }

    // Reached for statuses below 400 too: a success status whose body is not a JSON object is an
    // unreadable reply.
    if (!isJsonObject (json))
        return AIResponse::failure (
            "The reply from " + service.name + " was not valid JSON" +
                (result.output.trim().isEmpty() ? juce::String (" (it was empty).") : juce::String (".")),
            "invalid_reply");
    return std::nullopt;
}

AIResponse withSecretsRedacted (AIResponse response, const juce::String& apiKey)
{
    if (response.errorMessage.isEmpty())
        return response;
    SecretRedactor redactor;
    redactor.setKnownSecrets ({ apiKey });
    // Scrubbed whole before it is shortened, so the cut can never leave the start of a key behind.
    response.errorMessage = shortenedErrorText (redactor.redact (response.errorMessage));
    return response;
}
