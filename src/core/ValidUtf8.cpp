#include "core/ValidUtf8.h"

#include <cstring>
#include <string>

namespace
{
bool isContinuation (unsigned char byte)
{
    return (byte & 0xc0) == 0x80;
}

// The length of the well-formed sequence starting at `bytes[0]` (of `available` bytes), or 0 when it is broken:
// a stray continuation byte, a truncated sequence, an overlong form, a surrogate or a value past U+10FFFF.
size_t sequenceLength (const unsigned char* bytes, size_t available)
{
    const auto lead = bytes[0];
    if (lead < 0x80)
        return 1;

    size_t length = 0;
    unsigned char secondMin = 0x80, secondMax = 0xbf;
    if (lead >= 0xc2 && lead <= 0xdf)
        length = 2;
    else if (lead >= 0xe0 && lead <= 0xef)
    {
        length = 3;
        if (lead == 0xe0)
            secondMin = 0xa0;
        if (lead == 0xed)
            secondMax = 0x9f;
    }
    else if (lead >= 0xf0 && lead <= 0xf4)
    {
        length = 4;
        if (lead == 0xf0)
            secondMin = 0x90;
        if (lead == 0xf4)
            secondMax = 0x8f;
    }
    else
        return 0;

    if (available < length || bytes[1] < secondMin || bytes[1] > secondMax)
        return 0;
    for (size_t i = 2; i < length; ++i)
        if (!isContinuation (bytes[i]))
            return 0;
    return length;
}
} // namespace

juce::String withValidUtf8 (const juce::String& text)
{
    const auto* bytes = reinterpret_cast<const unsigned char*> (text.toRawUTF8());
    const auto size = std::strlen (text.toRawUTF8());

    std::string repaired;
    bool changed = false;
    for (size_t i = 0; i < size;)
    {
        const auto length = sequenceLength (bytes + i, size - i);
        if (length == 0)
        {
            if (!changed)
                repaired.assign (reinterpret_cast<const char*> (bytes), i);
            changed = true;
            repaired += "\xef\xbf\xbd";
            ++i;
            continue;
        }
        if (changed)
            repaired.append (reinterpret_cast<const char*> (bytes + i), length);
        i += length;
    }
    return changed ? juce::String::fromUTF8 (repaired.data(), (int) repaired.size()) : text;
}
