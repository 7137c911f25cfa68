#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <functional>
#include <string>

// How a streamed HTTP reply is cut into events: one JSON document per line (Ollama), or server-sent events, whose
// "data:" lines make one event that a blank line ends (OpenAI-compatible services, Anthropic, Gemini).
enum class StreamFraming
{
    jsonLines,
    serverSentEvents
};

// One complete event: its name (the "event:" field of a server-sent event, empty otherwise) and its data.
struct StreamEvent
{
    juce::String name;
    juce::String data;
};

// Cuts the bytes of a streamed reply into events as they arrive, in whatever pieces the pipe hands them over.
// It holds at most one unfinished event, never more than its size cap, so a server that never ends a line cannot
// make it grow without bound. What it cannot read ends the stream; the first such fault is kept.
class StreamEventReader
{
public:
    enum class Fault
    {
        none,
        junk,       // a line that is no part of the framing (a stray text between server-sent events, bad UTF-8)
        tooLarge,   // one event outgrew the cap
        cutMidEvent // the stream ended inside an event
    };

    // Far above any one token's event, even with the usage counts some services add to the last one.
    static constexpr size_t defaultMaxEventBytes = 256 * 1024;

    explicit StreamEventReader (StreamFraming framing, size_t maxEventBytes = defaultMaxEventBytes);

    // Takes the next bytes and calls `onEvent` for every event they complete. `onEvent` returns false when the event
    // makes no sense to its reader (not JSON, say): that counts as junk. False once the stream is faulty; later
    // bytes are ignored.
    bool feed (const char* data, size_t size, const std::function<bool (const StreamEvent&)>& onEvent);

    // The stream has ended: an unfinished event left over means it was cut. A last line without its line break
    // still counts when it is complete in itself.
    Fault finish (const std::function<bool (const StreamEvent&)>& onEvent);

    Fault fault() const noexcept { return currentFault; }
    // Events read and accepted so far.
    int eventCount() const noexcept { return events; }

private:
    bool takeLine (const std::string& line, const std::function<bool (const StreamEvent&)>& onEvent);
    bool dispatch (const std::function<bool (const StreamEvent&)>& onEvent);
    bool fail (Fault why);

    StreamFraming framing;
    size_t maxEventBytes;
    std::string line;      // bytes since the last line break
    std::string eventName; // server-sent events: the fields gathered so far
    std::string eventData;
    bool eventHasData = false;
    Fault currentFault = Fault::none;
    int events = 0;
};
