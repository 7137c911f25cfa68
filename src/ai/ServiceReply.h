#pragma once

#include "ai/AIProvider.h"
#include "ai/CurlTransport.h"

#include <optional>

// How one model service is named to the user when its exchange goes wrong.
struct ServiceDescription
{
    juce::String name;            // as it reads inside a sentence: "Ollama", "the cloud API", "Anthropic", "Gemini"
    juce::String couldNotConnect; // the provider's own sentence for "no server reached"
    int timeLimitMs = 30000;
};

// The failure a finished-or-not exchange stands for before its body is even read: curl missing, no connection,
// time-out, a connection closed mid-reply, a reply too large, a stopped request; then an HTTP error status whose
// body is not the service's own JSON error object (a proxy's HTML page, a bare 502), and a body that is not a JSON
// object at all. Nothing when the body is a JSON object the provider should read itself. The response's
// errorType names the cause for the session log. `json` is the parsed body (the caller parses it once).
std::optional<AIResponse> transportFailure (const CurlResult& result, const juce::var& json,
                                            const ServiceDescription& service);

// A streamed reply that ended inside an event, or before the service said it was complete.
AIResponse connectionClosedEarly (const ServiceDescription& service);
// A streamed reply with text in it that belongs to no event, or an event its reader cannot make sense of.
AIResponse unreadableStream (const ServiceDescription& service);

// The reply text of a model that stopped at its token limit is incomplete; the user is told so in plain words.
AIResponse cutOffReply();
// The same, carrying what the model had written when it was stopped, for replies that are useful in part.
AIResponse cutOffReply (const juce::String& partialText);

// `response` with the server's own account of the prompt when the reply has one: Ollama's prompt_eval_count (the
// tokens it processed; the rest came from its cache), an OpenAI-style `usage` with prompt_tokens and
// prompt_tokens_details.cached_tokens, or Anthropic's input_tokens and cache_read_input_tokens.
AIResponse withPromptCounts (AIResponse response, const juce::var& reply);

// What the server said, fit for one line of a chat bubble: tags dropped, white space folded, shortened.
juce::String serverTextExcerpt (const juce::String& body);

// Error texts of a service may echo the key they were sent (or another key-shaped string): scrub them before
// they are shown, saved with a patch or printed, and shorten one too long for a chat bubble.
AIResponse withSecretsRedacted (AIResponse response, const juce::String& apiKey);
