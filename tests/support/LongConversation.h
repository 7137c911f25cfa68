#pragma once

#include <juce_core/juce_core.h>

// A patch holding the longest conversation users sent us: 10,000 messages in a file of about 7.9 MB, just under
// the reader's 8 MB cap. Its text is accented, which the file format writes as six-byte escapes, so a save that
// kept every message would come out far larger than the file it read.
namespace LongConversation
{
inline constexpr int messageCount = 10000;

inline juce::String messageText (int index)
{
    juce::String text ("Message " + juce::String (index) + ": ");
    while (text.getNumBytesAsUTF8() < 755)
        text << juce::String::fromUTF8 ("d\xc3\xa9j\xc3\xa0 vu, ");
    return text;
}

inline juce::String patchText()
{
    juce::MemoryOutputStream out;
    out << "{\"version\":2,\"name\":\"Long talk\",\"parameters\":{\"filter_cutoff\":1200},\"chat_history\":[";
    for (int i = 0; i < messageCount; ++i)
    {
        if (i > 0)
            out << ",";
        out << "{\"role\":\"" << (i % 2 == 0 ? "user" : "ai") << "\",\"text\":\"" << messageText (i)
            << "\",\"timestamp\":\"12:00\",\"param_changes\":[]}";
    }
    out << "]}";
    return out.toUTF8();
}
} // namespace LongConversation
