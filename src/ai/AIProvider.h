#pragma once

#include "core/AIMessage.h"
#include "core/ParameterChange.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

// The outcome of one provider request, and later of parsing the model's reply. A plain value: it is copied across
// threads, never shared.
struct AIResponse
{
    bool success = false;              // provider: a reply text came back; parser: the reply was a JSON object
    juce::String content;              // provider: the model's reply text
    juce::String explanation;          // parser: the reply's lesson for the user
    juce::var parameters;              // parser: the reply's "parameters" object
    juce::String errorMessage;         // a sentence for the user when success is false
    juce::String errorType;            // the cause: "api_error", "timeout", "no_connection", "http_error", ...
    int keyboardOctave = -1;           // parser: octave 0..7 named by the reply, -1 for none
    juce::String demoSequence;         // parser: a demo id the library knows
    juce::String rejectedDemoSequence; // parser: a demo id the library does not know
    bool flagBug = false;              // parser: the reply's "flag_bug"
    // What the server says it did with the prompt, when it says so (-1: not reported): tokens it processed, and
    // tokens it took from its cache of the request before.
    int promptTokensProcessed = -1;
    int promptTokensCached = -1;

    static AIResponse failure (const juce::String& message, const juce::String& type)
    {
        AIResponse response;
        response.errorMessage = message;
        response.errorType = type;
        return response;
    }

    static AIResponse reply (const juce::String& text)
    {
        AIResponse response;
        response.success = true;
        response.content = text;
        return response;
    }
};

using AIResponseCallback = std::function<void (AIResponse)>;

// The shape a request asks the model to answer in. Only requests that want the patch reply may force it: a
// forced format turns a thank-you or a summary into a JSON object, and the sound-class question needs its own
// small object.
enum class ReplyKind
{
    patch,      // the reply object with explanation, parameters, octave and demo (creation, refinement, question)
    soundClass, // {"class": one of the sound classes, "variant": text}
    plainText   // free text: the request classifier, acknowledgments, summaries
};

// A flag the caller may set to stop a request in flight: the curl child is ended, its files removed, and the
// callback receives a failure of type "cancelled".
using CancelFlag = std::shared_ptr<std::atomic<bool>>;

// How far a streamed reply has come: its text so far and about how many tokens that is.
struct ReplyProgress
{
    juce::String textSoFar;
    int pieces = 0; // events that carried text: about one per token
};

using ReplyProgressCallback = std::function<void (const ReplyProgress&)>;

struct RequestOptions
{
    ReplyKind replyKind = ReplyKind::patch;
    CancelFlag cancelled; // may be null
    // Called on the message thread while the reply streams in, never after the request's callback; may be empty.
    // Updates that come faster than the message thread takes them are merged into the newest.
    ReplyProgressCallback onProgress;
};

// A language-model service. Requests run on a worker thread of their own; the callback is always called exactly
// once, on the message thread, whatever happens on the way (no server, no curl, bad reply).
class IAIProvider
{
public:
    virtual ~IAIProvider() = default;

    // Starts one request and returns at once. The provider may be reconfigured or destroyed while the request is
    // in flight: the worker only uses copies taken here.
    virtual void sendRequest (const juce::String& systemPrompt, const std::vector<AIMessage>& messages,
                              const RequestOptions& options, AIResponseCallback callback) = 0;

    // A request for the patch reply that cannot be stopped.
    void sendRequest (const juce::String& systemPrompt, const std::vector<AIMessage>& messages,
                      AIResponseCallback callback)
    {
        sendRequest (systemPrompt, messages, RequestOptions{}, std::move (callback));
    }

    virtual juce::String getName() const = 0;
    virtual bool isAvailable() const = 0;
};
