// A streamed reply arrives in whatever pieces the pipe hands over. The reader must find the same events however
// the bytes are split, and end a broken stream (cut inside an event, junk between events, one event too large)
// with a fault instead of a half-read reply.

#include "ai/StreamEventReader.h"
#include "ai/StreamedReply.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using Fault = StreamEventReader::Fault;

struct ReadOutcome
{
    std::vector<juce::String> events; // "name|data"
    Fault fault = Fault::none;
};

// Feeds `bytes` in pieces of `pieceSize` (0: all at once).
ReadOutcome readAll (StreamFraming framing, const std::string& bytes, size_t pieceSize, size_t cap = 64)
{
    StreamEventReader reader (framing, cap);
    ReadOutcome outcome;
    const auto onEvent = [&] (const StreamEvent& event)
    {
        outcome.events.push_back (event.name + "|" + event.data);
        return event.data != "reject me";
    };
    const auto step = pieceSize == 0 ? juce::jmax<size_t> (1, bytes.size()) : pieceSize;
    for (size_t at = 0; at < bytes.size(); at += step)
        reader.feed (bytes.data() + at, juce::jmin (step, bytes.size() - at), onEvent);
    outcome.fault = reader.finish (onEvent);
    return outcome;
}

struct ReaderCase
{
    const char* name;
    StreamFraming framing;
    std::string bytes;
    std::vector<juce::String> events;
    Fault fault;
};

const auto lines = StreamFraming::jsonLines;
const auto sse = StreamFraming::serverSentEvents;
} // namespace

TEST (StreamEventReaderTest, FindsTheSameEventsHoweverTheBytesAreSplitAndNamesWhatBrokeAStream)
{
    const std::vector<ReaderCase> cases{
        { "lines, whole", lines, "{\"a\":1}\n\n{\"b\":2}\r\n", { "|{\"a\":1}", "|{\"b\":2}" }, Fault::none },
        { "lines, last one without its break",
          lines,
          "{\"a\":1}\n{\"b\":2}",
          { "|{\"a\":1}", "|{\"b\":2}" },
          Fault::none },
        { "lines, cut inside an event", lines, "{\"a\":1}\n{\"b\":", { "|{\"a\":1}" }, Fault::cutMidEvent },
        { "events, whole, with comments, names, ids and CRLF",
          sse,
          ": hello\r\nevent: delta\r\nid: 7\r\ndata: {\"a\":1}\r\n\r\ndata:{\"b\":2}\n\n",
          { "delta|{\"a\":1}", "|{\"b\":2}" },
          Fault::none },
        { "events, several data lines make one", sse, "data: x\ndata: y\n\n", { "|x\ny" }, Fault::none },
        { "events, cut before the blank line",
          sse,
          "data: {\"a\":1}\n\ndata: {\"b\":2}\n",
          { "|{\"a\":1}" },
          Fault::cutMidEvent },
        { "events, cut inside a line", sse, "data: {\"a\":1}\n\ndata: {\"b\"", { "|{\"a\":1}" }, Fault::cutMidEvent },
        { "events, junk between events",
          sse,
          "data: {\"a\":1}\n\n<html>oops</html>\n\ndata: {\"b\":2}\n\n",
          { "|{\"a\":1}" },
          Fault::junk },
        { "events, an event its reader rejects",
          sse,
          "data: reject me\n\ndata: {\"b\":2}\n\n",
          { "|reject me" },
          Fault::junk },
        { "lines, bytes that are not UTF-8", lines, "{\"a\":\"\xff\xfe\"}\n", {}, Fault::junk },
        { "lines, one event over the cap",
          lines,
          "{\"a\":1}\n{\"b\":\"" + std::string (100, 'x') + "\"}\n",
          { "|{\"a\":1}" },
          Fault::tooLarge },
        { "events, data lines that together pass the cap",
          sse,
          "data: " + std::string (40, 'x') + "\ndata: " + std::string (40, 'y') + "\n\n",
          {},
          Fault::tooLarge },
        { "an endless line with no break at all", lines, std::string (1000, 'z'), {}, Fault::tooLarge },
        { "nothing at all", sse, "", {}, Fault::none },
    };

    for (const auto& c : cases)
        for (const size_t pieceSize : { (size_t) 0, (size_t) 1, (size_t) 5 })
        {
            SCOPED_TRACE (juce::String (c.name) + ", pieces of " + juce::String ((int) pieceSize));
            const auto outcome = readAll (c.framing, c.bytes, pieceSize);
            EXPECT_EQ (outcome.events, c.events);
            EXPECT_EQ (outcome.fault, c.fault);
        }
}

TEST (StreamEventReaderTest, EachDialectCollectsTheTextAndKnowsWhenTheReplyEnded)
{
    struct DialectCase
    {
        const char* name;
        StreamDialect dialect;
        std::vector<StreamEvent> events;
        juce::String text;
        bool ended, cutOff, error;
    };
    const std::vector<DialectCase> cases{
        { "Ollama",
          StreamDialect::ollama,
          { { {}, R"({"message":{"content":"Warm "},"done":false})" },
            { {}, R"({"message":{"content":"pad."},"done":false})" },
            { {}, R"({"message":{"content":""},"done":true,"done_reason":"stop"})" } },
          "Warm pad.",
          true,
          false,
          false },
        { "Ollama at its length limit",
          StreamDialect::ollama,
          { { {}, R"({"message":{"content":"Warm"},"done":false})" },
            { {}, R"({"done":true,"done_reason":"length"})" } },
          "Warm",
          true,
          true,
          false },
        { "Ollama error line",
          StreamDialect::ollama,
          { { {}, R"({"error":"model 'x' not found"})" } },
          {},
          false,
          false,
          true },
        { "OpenAI-compatible",
          StreamDialect::openAI,
          { { {}, R"({"choices":[{"delta":{"role":"assistant"},"finish_reason":null}]})" },
            { {}, R"({"choices":[{"delta":{"content":"Warm pad."},"finish_reason":null}]})" },
            { {}, R"({"choices":[{"delta":{},"finish_reason":"stop"}]})" },
            { {}, "[DONE]" } },
          "Warm pad.",
          true,
          false,
          false },
        { "OpenAI-compatible without its finish event",
          StreamDialect::openAI,
          { { {}, R"({"choices":[{"delta":{"content":"Warm"},"finish_reason":null}]})" } },
          "Warm",
          false,
          false,
          false },
        { "Anthropic",
          StreamDialect::anthropic,
          { { "message_start", R"({"type":"message_start","message":{}})" },
            { "ping", R"({"type":"ping"})" },
            { "content_block_delta", R"({"type":"content_block_delta","delta":{"type":"text_delta","text":"Warm "}})" },
            { "content_block_delta", R"({"type":"content_block_delta","delta":{"type":"text_delta","text":"pad."}})" },
            { "message_delta", R"({"type":"message_delta","delta":{"stop_reason":"max_tokens"}})" },
            { "message_stop", R"({"type":"message_stop"})" } },
          "Warm pad.",
          true,
          true,
          false },
        { "Anthropic error event",
          StreamDialect::anthropic,
          { { "error", R"({"type":"error","error":{"type":"overloaded_error","message":"Overloaded"}})" } },
          {},
          false,
          false,
          true },
        { "Gemini",
          StreamDialect::gemini,
          { { {}, R"({"candidates":[{"content":{"parts":[{"text":"Warm "}]}}]})" },
            { {}, R"({"candidates":[{"content":{"parts":[{"text":"pad."}]},"finishReason":"STOP"}]})" } },
          "Warm pad.",
          true,
          false,
          false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        StreamedText reply;
        for (const auto& event : c.events)
            EXPECT_TRUE (readStreamEvent (c.dialect, event, reply));
        EXPECT_EQ (reply.text, c.text);
        EXPECT_EQ (reply.ended, c.ended);
        EXPECT_EQ (reply.cutOff, c.cutOff);
        EXPECT_EQ (reply.errorEvent.isObject(), c.error);
    }

    for (const auto dialect :
         { StreamDialect::ollama, StreamDialect::openAI, StreamDialect::anthropic, StreamDialect::gemini })
    {
        StreamedText reply;
        EXPECT_FALSE (readStreamEvent (dialect, { {}, "Internal Server Error" }, reply)) << "junk is no event";
        EXPECT_FALSE (readStreamEvent (dialect, { {}, "[1, 2]" }, reply)) << "an array is no event";
    }
}
