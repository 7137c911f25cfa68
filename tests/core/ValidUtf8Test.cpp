#include "core/ValidUtf8.h"

#include <gtest/gtest.h>

#include <string>

using namespace std::string_literals;

TEST (ValidUtf8, BrokenSequencesBecomeReplacementCharactersAndGoodTextIsKept)
{
    const struct
    {
        const char* name;
        std::string input;
        const char* expected;
    } cases[] = {
        { "ASCII", "plain", "plain" },
        { "two, three and four bytes", "\xc3\xa9 \xe2\x86\x92 \xf0\x9f\x8e\xb9",
          "\xc3\xa9 \xe2\x86\x92 \xf0\x9f\x8e\xb9" },
        { "stray continuation bytes", "\x80\x80x", "\xef\xbf\xbd\xef\xbf\xbdx" },
        { "lead byte at the end", "ab\xf0", "ab\xef\xbf\xbd" },
        { "truncated in the middle", "\xe2\x86x", "\xef\xbf\xbd\xef\xbf\xbdx" },
        { "overlong slash", "\xc0\xaf", "\xef\xbf\xbd\xef\xbf\xbd" },
        { "surrogate", "\xed\xa0\x80", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd" },
        { "past U+10FFFF", "\xf4\x90\x80\x80", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        for (const auto& repaired : { withValidUtf8 (juce::String (juce::CharPointer_UTF8 (c.input.c_str()))),
                                      stringFromOutsideBytes (c.input.data(), c.input.size()) })
        {
            EXPECT_STREQ (repaired.toRawUTF8(), c.expected);
            EXPECT_TRUE (juce::CharPointer_UTF8::isValidString (repaired.toRawUTF8(), -1));
        }
    }
}

TEST (ValidUtf8, OutsideBytesKeepWhatFollowsANulAndFilesLoseTheirByteOrderMark)
{
    const struct
    {
        const char* name;
        std::string bytes;
        const char* expected;
    } cases[] = {
        { "NUL in the middle keeps what follows", "{\"a\":\x00 1}"s, "{\"a\":\xef\xbf\xbd 1}" },
        { "UTF-8 byte-order mark", "\xef\xbb\xbf{}", "{}" },
        { "UTF-16 little-endian with its mark", "\xff\xfe{\x00}\x00"s, "{}" },
        { "broken after a mark", "\xef\xbb\xbf{\xff}", "{\xef\xbf\xbd}" },
        { "nothing", "", "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_STREQ (stringFromFileBytes (c.bytes.data(), c.bytes.size()).toRawUTF8(), c.expected);
    }
}
