// A streamed reply as the pipe from curl hands it over: cut into events in pieces of any size, each event read by
// its service's dialect, the text so far shown as the waiting bubble's lesson. The first byte picks the dialect and
// how the rest is split into pieces.

#include "FuzzSupport.h"

#include "ai/StreamEventReader.h"
#include "ai/StreamedLessonPreview.h"
#include "ai/StreamedReply.h"

namespace
{
juce::String openAIEvent (const juce::String& text)
{
    return "data: {\"choices\": [{\"delta\": {\"content\": " + juce::JSON::toString (text) + "}}]}\n\n";
}

void writeSeeds (const juce::File& folder)
{
    const juce::String lesson ("{\"explanation\": \"Lowered the cutoff \\u00e9 for warmth.\", \"parameters\": {}}");
    juce::String ollama ("\x01"), openAI ("\x02"), anthropic ("\x03"), gemini ("\x04");
    for (auto& word : juce::StringArray::fromTokens (lesson, " ", {}))
    {
        ollama << "{\"message\": {\"content\": " << juce::JSON::toString (word + " ") << "}, \"done\": false}\n";
        openAI << openAIEvent (word + " ");
        anthropic << "event: content_block_delta\ndata: {\"type\": \"content_block_delta\", \"delta\": {\"type\": "
                     "\"text_delta\", \"text\": "
                  << juce::JSON::toString (word + " ") << "}}\n\n";
        gemini << "data: {\"candidates\": [{\"content\": {\"parts\": [{\"text\": " << juce::JSON::toString (word + " ")
               << "}]}}]}\n\n";
    }
    ollama << "{\"done\": true, \"done_reason\": \"stop\"}\n";
    openAI << "data: [DONE]\n\n";
    anthropic << ": ping\n\nevent: message_stop\ndata: {\"type\": \"message_stop\"}\n\n";
    gemini << "data: {\"candidates\": [{\"finishReason\": \"STOP\"}]}\n\n";
    FuzzSupport::writeSeed (folder, "ollama.ndjson", ollama);
    FuzzSupport::writeSeed (folder, "openai.sse", openAI);
    FuzzSupport::writeSeed (folder, "anthropic.sse", anthropic);
    FuzzSupport::writeSeed (folder, "gemini.sse", gemini);
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    FuzzSupport::initialise (writeSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;

    constexpr StreamDialect dialects[] = { StreamDialect::ollama, StreamDialect::openAI, StreamDialect::anthropic,
                                           StreamDialect::gemini };
    const auto dialect = dialects[data[0] % 4];
    const auto pieceSize = (size_t) 1 + (data[0] >> 2); // 1 to 64 bytes at a time
    ++data;
    --size;

    // A small cap, so inputs the fuzzer can reach also hit the size limit.
    StreamEventReader reader (framingOf (dialect), 4096);
    StreamedText reply;
    const auto readEvent = [&] (const StreamEvent& event) { return readStreamEvent (dialect, event, reply); };
    for (size_t at = 0; at < size; at += pieceSize)
    {
        reader.feed (reinterpret_cast<const char*> (data) + at, juce::jmin (pieceSize, size - at), readEvent);
        StreamedLessonPreview::waitingText ({ reply.text, reply.pieces }, ReplyKind::patch);
    }
    reader.finish (readEvent);
    StreamedLessonPreview::lessonSoFar (reply.text);
    return 0;
}
