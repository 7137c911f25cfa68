/*
 * Splits streamed bytes into lines and lines into events. feed gathers bytes up to each line
 * break, takeLine reads the line by the chosen framing, and dispatch hands a finished event to the
 * callback and resets the gathered fields. Every failure goes through fail, which keeps the first
 * fault; once a fault is set, feed does nothing more and finish reports that fault. finish is
 * called once the stream has ended and judges whatever is left unfinished.
 */
#include "ai/StreamEventReader.h"

#include "core/GuardedJson.h"

namespace
{
bool startsWith (const std::string& text, const char* prefix)
{
    return text.rfind (prefix, 0) == 0;
}

// A field's value: what follows "name:", without the one space the format allows after the colon.
std::string fieldValue (const std::string& line, size_t nameLength)
{
    // nameLength excludes the colon, so "data: x" with 4 gives "x".
    auto value = line.substr (nameLength + 1);
    if (!value.empty() && value.front() == ' ')
        value.erase (0, 1);
    return value;
}

bool isBlank (const std::string& text)
{
    return text.find_first_not_of (" \t") == std::string::npos;
}
} // namespace

StreamEventReader::StreamEventReader (StreamFraming framingToUse, size_t maxBytes) :
    framing (framingToUse), maxEventBytes (maxBytes)
{
}

// Returns false so that callers can end with return fail (...) and stop reading at once.
bool StreamEventReader::fail (Fault why)
{
    if (currentFault == Fault::none)
        currentFault = why;
    return false;
}

bool StreamEventReader::feed (const char* data, size_t size, const std::function<bool (const StreamEvent&)>& onEvent)
{
    if (currentFault != Fault::none)
        return false;

    for (size_t index = 0; index < size; ++index)
    {
        const auto byte = data[index];
        if (byte != '\n')
        {
            line.push_back (byte);
            // The cap covers the unfinished line and the data already gathered for the event
            // together, so an event built from many short data lines is held to the same limit.
            if (line.size() + eventData.size() > maxEventBytes)
                return fail (Fault::tooLarge);
            continue;
        }
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // A moved-from string has no guaranteed contents, so it is cleared before the next byte is
        // appended.
        const auto complete = std::move (line);
        line.clear();
        if (!takeLine (complete, onEvent))
            return false;
    }
    return true;
}

bool StreamEventReader::takeLine (const std::string& text, const std::function<bool (const StreamEvent&)>& onEvent)
{
    if (!juce::CharPointer_UTF8::isValidString (text.data(), (int) text.size()))
        return fail (Fault::junk);

    if (framing == StreamFraming::jsonLines)
    {
        if (isBlank (text))
            return true;
        eventData = text;
        eventHasData = true;
        return dispatch (onEvent);
    }

    if (text.empty())
        return eventHasData ? dispatch (onEvent) : true;
    if (text.front() == ':')
        return true; // a comment: servers send them to keep the connection open
    if (startsWith (text, "data:"))
    {
        // The data lines of one event are joined with a newline between them.
        if (eventHasData)
            eventData.push_back ('\n');
        eventData += fieldValue (text, 4);
        eventHasData = true;
        return true;
    }
    if (startsWith (text, "event:"))
    {
        eventName = fieldValue (text, 5);
        return true;
    }
    if (startsWith (text, "id:") || startsWith (text, "retry:"))
        return true;
    return fail (Fault::junk);
}

bool StreamEventReader::dispatch (const std::function<bool (const StreamEvent&)>& onEvent)
{
    // The fields are reset before the callback runs, so a rejected event leaves nothing behind;
    // events counts only the accepted ones.
    const StreamEvent event{ juce::String::fromUTF8 (eventName.data(), (int) eventName.size()),
                             juce::String::fromUTF8 (eventData.data(), (int) eventData.size()) };
    eventName.clear();
    eventData.clear();
    eventHasData = false;
    if (onEvent != nullptr && !onEvent (event))
        return fail (Fault::junk);
    ++events;
    return true;
}

StreamEventReader::Fault StreamEventReader::finish (const std::function<bool (const StreamEvent&)>& onEvent)
{
    if (currentFault != Fault::none)
        return currentFault;

    if (!line.empty())
    {
        // A last JSON line may lack its line break and still be whole; a server-sent event is over only at its
        // blank line.
        if (framing == StreamFraming::serverSentEvents)
            return currentFault = Fault::cutMidEvent;
        const auto last = std::move (line);
        line.clear();
        juce::var whole;
        parseGuardedJson (juce::String::fromUTF8 (last.data(), (int) last.size()), JsonSources::providerBody, whole);
        if (!whole.isObject())
            return currentFault = Fault::cutMidEvent;
        // A complete last JSON line goes through takeLine like any other line, so a callback that
        // rejects it still marks the stream as junk.
        takeLine (last, onEvent);
        return currentFault;
    }
    if (eventHasData)
        return currentFault = Fault::cutMidEvent;
    return currentFault;
}
