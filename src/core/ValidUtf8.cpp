#include "core/ValidUtf8.h"

#include <climits>
#include <cstring>
#include <string>

namespace
{
bool isContinuation (unsigned char byte)
{
    return (byte & 0xc0) == 0x80;
}

// The length of the well-formed sequence starting at `bytes[0]` (of `available` bytes), or 0 when it is broken:
// a NUL, a stray continuation byte, a truncated sequence, an overlong form, a surrogate or a value past U+10FFFF.
size_t sequenceLength (const unsigned char* bytes, size_t available)
{
    const auto lead = bytes[0];
    if (lead == 0)
        return 0; // not text: inside a string it would end the text early, without a trace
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

// The bytes with every broken sequence replaced; `repaired` is left empty when there was nothing to replace.
bool repairUtf8 (const unsigned char* bytes, size_t size, std::string& repaired)
{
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
    return changed;
}
} // namespace

juce::String withValidUtf8 (const juce::String& text)
{
    const auto* bytes = reinterpret_cast<const unsigned char*> (text.toRawUTF8());
    std::string repaired;
    if (!repairUtf8 (bytes, std::strlen (text.toRawUTF8()), repaired))
        return text;
    return juce::String::fromUTF8 (repaired.data(), (int) repaired.size());
}

juce::String stringFromOutsideBytes (const void* data, size_t size)
{
    if (data == nullptr || size == 0)
        return {};
    const auto* bytes = static_cast<const unsigned char*> (data);
    std::string repaired;
    if (!repairUtf8 (bytes, size, repaired))
        repaired.assign (reinterpret_cast<const char*> (bytes), size);
    return juce::String::fromUTF8 (repaired.data(), (int) juce::jmin (repaired.size(), (size_t) INT_MAX));
}

juce::String stringFromFileBytes (const void* data, size_t size)
{
    const auto* bytes = static_cast<const unsigned char*> (data);
    if (bytes == nullptr || size == 0)
        return {};

    const bool utf16 = size >= 2 && ((bytes[0] == 0xff && bytes[1] == 0xfe) || (bytes[0] == 0xfe && bytes[1] == 0xff));
    if (utf16)
        return withValidUtf8 (juce::String::createStringFromData (data, (int) juce::jmin (size, (size_t) INT_MAX)));

    const bool utf8Mark = size >= 3 && bytes[0] == 0xef && bytes[1] == 0xbb && bytes[2] == 0xbf;
    return utf8Mark ? stringFromOutsideBytes (bytes + 3, size - 3) : stringFromOutsideBytes (bytes, size);
}
