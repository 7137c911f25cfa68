/*
 * Turns a streamed model reply into one AIResponse. runStreamedRequest feeds each body chunk to a
 * StreamEventReader framed for the dialect. Each event the reader yields goes through
 * readStreamEvent, which parses it, records it as the latest event and, where it has prompt
 * counts, as the counts event, then hands it to the dialect's reader. That reader appends text and
 * sets the ended, cut-off, error and reply-shape flags in the one StreamedText. Whenever an event
 * adds text, ProgressPoster sends the text so far to the message thread. After the transfer, the
 * outcome, the reader's fault and those flags are checked in a fixed order to pick a single
 * response.
 */
#include "ai/StreamedReply.h"

#include "core/DiagnosticLine.h"
#include "core/GuardedJson.h"
#include "core/JsonValue.h"

#include <juce_events/juce_events.h>

#include <memory>
#include <mutex>
#include <utility>

namespace
{
// Hands the newest progress to the message thread. At most one hand-over is queued at a time: a fast model cannot
// flood the message queue, and the queued one carries whatever is newest when it runs.
class ProgressPoster
{
public:
    // The callback moves into a heap block that every queued lambda also holds, so a hand-over
    // still has a live callback and lock after the poster is gone. With an empty callback no block
    // is made and post does nothing.
    explicit ProgressPoster (ReplyProgressCallback callback)
    {
        if (callback != nullptr)
        {
            shared = std::make_shared<Shared>();
            shared->callback = std::move (callback);
        }
    }

    void post (const StreamedText& reply)
    {
        if (shared == nullptr)
            return;
        {
            const std::lock_guard<std::mutex> hold (shared->lock);
            // The snapshot is overwritten on every post, so a hand-over that is queued but has not
            // yet run delivers the newest text, not the text that queued it.
            shared->latest = { reply.text, reply.pieces };
            // exchange sets queued and returns its old value: when a hand-over is already waiting
            // it will pick up this snapshot, so no second one is queued.
            if (std::exchange (shared->queued, true))
                return;
        }
        juce::MessageManager::callAsync (
            [state = shared]
            {
                ReplyProgress progress;
                {
                    const std::lock_guard<std::mutex> hold (state->lock);
                    progress = state->latest;
                    // Clearing queued under the same lock as the copy means any post after this
                    // point queues a fresh hand-over, so the last text is never left undelivered.
                    state->queued = false;
                }
                // Called after the lock is released, so a post from the streaming side never waits
                // for the callback to finish.
                state->callback (progress);
            });
    }

private:
    struct Shared
    {
        std::mutex lock;
        ReplyProgress latest;
        bool queued = false;
        ReplyProgressCallback callback;
    };
    std::shared_ptr<Shared> shared;
};

// The first element of a JSON array; void for anything else (var's own [0] does not check).
juce::var firstOf (const juce::var& value)
{
    const auto* array = value.getArray();
    return array != nullptr && !array->isEmpty() ? array->getFirst() : juce::var();
}

void addText (StreamedText& reply, const juce::var& text)
{
    // Non-string and empty fragments are skipped, so pieces counts only additions of actual text;
    // runStreamedRequest posts progress only when pieces changes.
    if (!text.isString() || text.toString().isEmpty())
        return;
    reply.text << text.toString();
    ++reply.pieces;
}

bool readOllama (const juce::var& json, StreamedText& reply)
{
    // An error object is kept whole for the provider's error reader, and nothing else is read from
    // that event.
    if (json.hasProperty ("error"))
    {
        reply.errorEvent = json;
        return true;
    }
    // sawReply only ever goes from false to true; a later bookkeeping event cannot clear it.
    reply.sawReply = reply.sawReply || isJsonObject (json["message"]);
    addText (reply, json["message"]["content"]);
    if ((bool) json["done"])
    {
        reply.ended = true;
        // Any done_reason other than "length" counts as a normal end.
        reply.cutOff = json["done_reason"].toString() == "length";
    }
    return true;
}

bool readOpenAI (const juce::var& json, StreamedText& reply)
{
    if (json.hasProperty ("error"))
    {
        reply.errorEvent = json;
        return true;
    }
    const auto choice = firstOf (json["choices"]);
    reply.sawReply = reply.sawReply || isJsonObject (choice);
    addText (reply, choice["delta"]["content"]);
    const auto finish = choice["finish_reason"].toString();
    // Any non-empty finish_reason ends the reply; only "length" marks it cut off.
    if (finish.isNotEmpty())
    {
        reply.ended = true;
        reply.cutOff = finish == "length";
    }
    return true;
}

bool readAnthropic (const juce::var& json, StreamedText& reply)
{
    // Anthropic names each event by its type: only content_block_delta carries text, message_delta
    // carries the stop reason and message_stop the end. Other types change nothing here.
    const auto type = json["type"].toString();
    if (type == "error" || json.hasProperty ("error"))
        reply.errorEvent = json;
    else if (type == "content_block_start")
        reply.sawReply = reply.sawReply || json["content_block"]["type"].toString() == "text";
    else if (type == "content_block_delta")
    {
        reply.sawReply = true;
        addText (reply, json["delta"]["text"]);
    }
    else if (type == "message_delta")
        reply.cutOff = json["delta"]["stop_reason"].toString() == "max_tokens";
    else if (type == "message_stop")
        reply.ended = true;
    return true;
}

bool readGemini (const juce::var& json, StreamedText& reply)
{
    if (json.hasProperty ("error"))
    {
        reply.errorEvent = json;
        return true;
    }
    const auto candidate = firstOf (json["candidates"]);
    const auto* parts = candidate["content"]["parts"].getArray();
    // Only a first candidate with a non-empty parts array counts as reply-shaped. Each part's text
    // is appended in order, so one Gemini event can raise pieces by more than one.
    reply.sawReply = reply.sawReply || (parts != nullptr && !parts->isEmpty());
    if (parts != nullptr)
        for (const auto& part : *parts)
            addText (reply, part["text"]);
    const auto finish = candidate["finishReason"].toString();
    if (finish.isNotEmpty())
    {
        reply.ended = true;
        reply.cutOff = finish == "MAX_TOKENS";
    }
    return true;
}

AIResponse eventTooLarge (const ServiceDescription& service)
{
    // The limit is shown in whole kB, by integer division of the reader's default maximum by 1024.
    return AIResponse::failure ("The reply from " + service.name + " sent a piece larger than " +
                                    juce::String ((int) (StreamEventReader::defaultMaxEventBytes / 1024)) +
                                    " kB and was stopped. Please try again.",
                                "too_large");
}

juce::String faultName (StreamEventReader::Fault fault)
{
    switch (fault)
    {
        case StreamEventReader::Fault::none:
            return "none";
        case StreamEventReader::Fault::junk:
            return "junk";
        case StreamEventReader::Fault::tooLarge:
            return "event_too_large";
        case StreamEventReader::Fault::cutMidEvent:
            return "cut_mid_event";
    }
    // Reached only for a value outside the four enumerators handled above.
    return "unknown";
}
} // namespace

StreamFraming framingOf (StreamDialect dialect)
{
    // Only Ollama sends JSON lines; each other dialect is read as server-sent events.
    return dialect == StreamDialect::ollama ? StreamFraming::jsonLines : StreamFraming::serverSentEvents;
}

bool readStreamEvent (StreamDialect dialect, const StreamEvent& event, StreamedText& reply)
{
    // OpenAI's "[DONE]" marker is not JSON, so it is caught before parsing; it ends the reply and
    // adds no text.
    if (dialect == StreamDialect::openAI && event.data.trim() == "[DONE]")
    {
        reply.ended = true;
        return true;
    }

    juce::var json;
    // Data that is not a JSON object is not an event of this dialect, and reply is left untouched.
    if (!parseGuardedJson (event.data, JsonSources::providerBody, json).wasOk() || !isJsonObject (json))
        return false;

    // Every parsed object becomes lastEvent, bookkeeping included, so a stream without any
    // reply-shaped event can still be judged by the provider's reader at the end.
    reply.lastEvent = json;
    // Both the object and its "message" member are tried, in that order; a candidate qualifies
    // when withPromptCounts reads a non-negative promptTokensProcessed from it. When both qualify,
    // the message member, tried second, is the one kept.
    for (const auto& candidate : { json, json["message"] })
        if (withPromptCounts (AIResponse{}, candidate).promptTokensProcessed >= 0)
            reply.countsEvent = candidate;
    switch (dialect)
    {
        case StreamDialect::ollama:
            return readOllama (json, reply);
        case StreamDialect::openAI:
            return readOpenAI (json, reply);
        case StreamDialect::anthropic:
            return readAnthropic (json, reply);
        case StreamDialect::gemini:
            return readGemini (json, reply);
    }
    // Only a dialect outside the four enumerators reaches this.
    return false;
}

AIResponse runStreamedRequest (CurlRequest request, StreamDialect dialect, const ServiceDescription& service,
                               const ReplyProgressCallback& onProgress,
                               const std::function<AIResponse (const juce::var&)>& readWholeBody)
{
    StreamEventReader reader (framingOf (dialect));
    StreamedText reply;
    ProgressPoster progress (onProgress);

    // Every event, from feed and from finish, lands in the one reply shared by the lambdas below.
    const auto readEvent = [&] (const StreamEvent& event) { return readStreamEvent (dialect, event, reply); };

    request.onBody = [&] (const char* data, size_t size)
    {
        const auto piecesBefore = reply.pieces;
        reader.feed (data, size, readEvent);
        // Progress is posted only for chunks that added text, not for bookkeeping events.
        if (reply.pieces != piecesBefore)
            progress.post (reply);
        // What breaks the stream before its first event may be a body sent whole (an error page, a server that
        // does not stream): it is read on and judged whole at the end. After events, it ends the exchange now.
        return reader.fault() == StreamEventReader::Fault::none || reader.eventCount() == 0;
    };

    const auto result = runCurl (request);
    // Only a finished transfer lets the reader finish its buffered tail, which may still yield a
    // last event or a cut-mid-event fault; after any other outcome the fault so far stands.
    const auto fault = result.outcome == CurlOutcome::finished ? reader.finish (readEvent) : reader.fault();
    writeDiagnosticLine ("stream from " + service.name + ": " + curlOutcomeName (result.outcome) + ", " +
                         juce::String (reader.eventCount()) + " events, " + juce::String (reply.pieces) +
                         " with text, fault " + faultName (fault));

    // An oversized event after real events gets its own message. Before any event it falls through
    // to the whole-body path below.
    if (fault == StreamEventReader::Fault::tooLarge && reader.eventCount() > 0)
        return eventTooLarge (service);
    // After the too-large case, a transfer stopped from onBody is reported as an unreadable
    // stream.
    if (result.outcome == CurlOutcome::readerStopped)
        return unreadableStream (service);

    // The body is parsed as JSON only for a finished transfer; otherwise json is void.
    const auto json = result.outcome == CurlOutcome::finished ? result.parsedJson() : juce::var();
    // No event at all (an empty body, an error page, a plain JSON answer from a server that does not stream):
    // read as the whole body it is.
    const auto sentWhole = result.httpStatus >= 400 || reader.eventCount() == 0;
    // Any unfinished transfer, error status or eventless body goes to transportFailure first, and
    // only when that returns nothing does readWholeBody judge the JSON.
    if (result.outcome != CurlOutcome::finished || sentWhole)
    {
        if (auto failure = transportFailure (result, json, service))
            return *failure;
        return readWholeBody (json);
    }

    // An error event is checked before junk and early close, so the provider's own error text wins
    // over a generic failure.
    if (isJsonObject (reply.errorEvent))
        return readWholeBody (reply.errorEvent);
    if (fault == StreamEventReader::Fault::junk)
        return unreadableStream (service);
    // A stream with no end marker counts as closed early, however much text arrived.
    if (fault == StreamEventReader::Fault::cutMidEvent || !reply.ended)
        return connectionClosedEarly (service);
    // A cut-off reply keeps its partial text, with the prompt counts of the latest event that
    // carried them.
    if (reply.cutOff)
        return withPromptCounts (cutOffReply (reply.text), reply.countsEvent);
    if (!reply.sawReply)
        return readWholeBody (reply.lastEvent); // a stream of bookkeeping only: the provider says what is wrong
    return withPromptCounts (AIResponse::reply (reply.text), reply.countsEvent);
}
