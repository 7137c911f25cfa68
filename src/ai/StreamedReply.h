#pragma once

#include "ai/AIProvider.h"
#include "ai/CurlTransport.h"
#include "ai/ServiceReply.h"
#include "ai/StreamEventReader.h"

#include <functional>

// The four ways the model services stream a reply.
enum class StreamDialect
{
    ollama,    // one JSON object per line; the last says "done"
    openAI,    // server-sent events of "choices[0].delta"; "[DONE]" ends them
    anthropic, // named server-sent events: text deltas, then "message_stop"
    gemini     // server-sent events, each a small generateContent answer; the last has a finish reason
};

// What a streamed reply has said so far.
struct StreamedText
{
    juce::String text;
    int pieces = 0;        // events that carried text
    bool ended = false;    // the service said the reply is complete
    bool cutOff = false;   // ... because the model reached its length limit
    juce::var errorEvent;  // an event that reports an error instead of text, for the provider's own error reader
    bool sawReply = false; // some event had the shape of this service's reply (not only bookkeeping)
    juce::var lastEvent;   // for the provider's own reader when no event had that shape
    juce::var countsEvent; // the latest event (or Anthropic's message in one) with the server's prompt counts
};

StreamFraming framingOf (StreamDialect dialect);

// Reads one event into `reply`; false when it is no event of this dialect (not JSON, say).
bool readStreamEvent (StreamDialect dialect, const StreamEvent& event, StreamedText& reply);

// Runs a streamed request and makes one response of it. Progress goes to `onProgress` (may be empty) on the
// message thread. `readWholeBody` reads a body that came whole instead of streamed (a service's error object with
// an HTTP error status, a server that ignored the wish to stream) and an error event.
AIResponse runStreamedRequest (CurlRequest request, StreamDialect dialect, const ServiceDescription& service,
                               const ReplyProgressCallback& onProgress,
                               const std::function<AIResponse (const juce::var&)>& readWholeBody);
