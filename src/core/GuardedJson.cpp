#include "core/GuardedJson.h"

#include "core/ValidUtf8.h"

#include <string_view>
#include <unordered_set>
#include <vector>

namespace
{
// The parser gathers an integer's digits in a 64-bit integer before it looks for a fraction or an exponent, so a
// longer run of leading digits overflows it. No value Tembra reads needs more.
constexpr int maxIntegerDigits = 18;
// It gathers an exponent's digits (leading zeros aside) in an int, which more than nine of them overflow.
constexpr int maxExponentDigits = 9;

juce::String describeSize (juce::int64 bytes)
{
    if (bytes >= 1024 * 1024)
        return juce::String ((double) bytes / (1024.0 * 1024.0), 1) + " MB";
    if (bytes >= 1024)
        return juce::String ((double) bytes / 1024.0, 1) + " KB";
    return juce::String (bytes) + " bytes";
}

juce::Result tooLarge (juce::int64 bytes, const JsonLimits& limits)
{
    return juce::Result::fail ("is too large (" + describeSize (bytes) + "; the limit is " +
                               describeSize (limits.maxBytes) + ")");
}

// One pass over the bytes outside strings: the nesting depth and the longest run of digits that starts a number.
// Every character the parser looks at is ASCII, and the bytes of a multi-byte (or broken) UTF-8 sequence never
// are, so reading bytes sees exactly what the parser sees, even in text that is not valid UTF-8. Both quote
// characters open a string, as they do for the parser, and a backslash hides the character after it.
struct ShapeScan
{
    int deepest = 0;
    int longestInteger = 0;
    int longestExponent = 0;
    // The parser takes whatever character follows a minus sign as the number's first digit, so "-f" followed by
    // eighteen digits overflows it as well. Valid JSON always has a digit there.
    bool minusWithoutDigit = false;
    // Set when a key limit was passed; the scan stops there.
    bool tooManyDistinctKeys = false;
    bool tooManyMembers = false;

    // Without `keyLimits` keys are not looked at.
    ShapeScan (const juce::String& text, int stopAbove, const JsonLimits* keyLimits = nullptr)
    {
        int depth = 0;
        int integerDigits = 0;
        int exponentDigits = -1; // -1: not in an exponent
        bool inInteger = false;
        char quote = 0;
        const char* stringStart = nullptr;
        // Keys as they are written (escapes and all): "a" and "\u0061" count twice, which only errs on the safe side.
        std::unordered_set<std::string_view> keys;
        // For each open container, its member count, or -1 for an array.
        std::vector<int> members;

        for (auto* p = text.toRawUTF8(); *p != 0; ++p)
        {
            const char c = *p;
            if (quote != 0)
            {
                if (c == '\\' && p[1] != 0)
                {
                    ++p;
                }
                else if (c == quote)
                {
                    quote = 0;
                    if (keyLimits != nullptr && isFollowedByColon (p + 1))
                    {
                        keys.emplace (stringStart, (size_t) (p - stringStart));
                        if ((int) keys.size() > keyLimits->maxDistinctKeys)
                        {
                            tooManyDistinctKeys = true;
                            return;
                        }
                    }
                }
                continue;
            }

            const bool digit = c >= '0' && c <= '9';
            if (digit && (inInteger || integerDigits == 0))
            {
                inInteger = true;
                longestInteger = juce::jmax (longestInteger, ++integerDigits);
                continue;
            }
            inInteger = false;
            // A number's fraction and exponent do not pass through the integer accumulator; anything else ends it.
            if (digit || c == '.' || c == 'e' || c == 'E' || c == '+' || (c == '-' && integerDigits > 0))
            {
                if (c == 'e' || c == 'E')
                    exponentDigits = 0;
                else if (c == '.')
                    exponentDigits = -1;
                else if (digit && exponentDigits >= 0 && (exponentDigits > 0 || c != '0'))
                    longestExponent = juce::jmax (longestExponent, ++exponentDigits);
                integerDigits = juce::jmax (integerDigits, 1);
                continue;
            }
            integerDigits = 0;
            exponentDigits = -1;

            if (c == '"' || c == '\'')
            {
                quote = c;
                stringStart = p + 1;
            }
            else if (c == ':' && keyLimits != nullptr && !members.empty() && members.back() >= 0)
            {
                if (++members.back() > keyLimits->maxMembersPerObject)
                {
                    tooManyMembers = true;
                    return;
                }
            }
            else if (c == '-' && !(p[1] >= '0' && p[1] <= '9'))
            {
                minusWithoutDigit = true;
            }
            else if (c == '[' || c == '{')
            {
                deepest = juce::jmax (deepest, ++depth);
                if (deepest > stopAbove)
                    return;
                members.push_back (c == '{' ? 0 : -1);
            }
            else if ((c == ']' || c == '}') && depth > 0)
            {
                --depth;
                members.pop_back();
            }
        }
    }

    static bool isFollowedByColon (const char* p)
    {
        while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n')
            ++p;
        return *p == ':';
    }
};

int hexDigitsValue (const char* p)
{
    int value = 0;
    for (int i = 0; i < 4; ++i)
    {
        const auto digit = juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) (unsigned char) p[i]);
        if (digit < 0)
            return -1;
        value = (value << 4) | digit;
    }
    return value;
}

// The framework writes a character beyond U+FFFF (an emoji in a chat message, say) as a pair of \u escapes, the
// two halves of its UTF-16 form, but reads each escape back as a character of its own, so every save and load
// turned such a character into two broken ones. The pairs are joined into the character itself before parsing;
// a half without its partner becomes U+FFFD. An escaped backslash is skipped whole, so "\\uD83D" stays text.
juce::String withSurrogatePairsJoined (const juce::String& text)
{
    if (!text.contains ("\\u"))
        return text;

    juce::MemoryOutputStream joined ((size_t) text.getNumBytesAsUTF8() + 1);
    for (auto* p = text.toRawUTF8(); *p != 0;)
    {
        if (p[0] != '\\' || p[1] == 0)
        {
            joined.writeByte (*p++);
            continue;
        }
        if (p[1] != 'u')
        {
            joined.write (p, 2);
            p += 2;
            continue;
        }

        const auto high = hexDigitsValue (p + 2);
        if (high < 0xd800 || high > 0xdfff)
        {
            joined.write (p, 2); // the parser reads the four digits (or refuses them) itself
            p += 2;
            continue;
        }
        const auto low = (high <= 0xdbff && p[6] == '\\' && p[7] == 'u') ? hexDigitsValue (p + 8) : -1;
        if (low >= 0xdc00 && low <= 0xdfff)
        {
            joined.appendUTF8Char ((juce::juce_wchar) (0x10000 + ((high - 0xd800) << 10) + (low - 0xdc00)));
            p += 12;
        }
        else
        {
            joined.appendUTF8Char (0xfffd);
            p += 6;
        }
    }
    return joined.toUTF8();
}
} // namespace

int jsonNestingDepth (const juce::String& text, int stopAbove)
{
    return ShapeScan (text, stopAbove).deepest;
}

juce::Result parseGuardedJson (const juce::String& outsideText, const JsonLimits& limits, juce::var& result)
{
    result = juce::var();

    const auto bytes = (juce::int64) outsideText.getNumBytesAsUTF8();
    if (bytes > limits.maxBytes)
        return tooLarge (bytes, limits);

    // The parser's whitespace skipping steps over a whole (supposed) sequence at once, so broken UTF-8 is repaired
    // first.
    const auto text = withSurrogatePairsJoined (withValidUtf8 (outsideText));
    const ShapeScan shape (text, limits.maxDepth, &limits);
    if (shape.deepest > limits.maxDepth)
        return juce::Result::fail ("is nested too deeply (more than " + juce::String (limits.maxDepth) + " levels)");
    if (shape.tooManyDistinctKeys)
        return juce::Result::fail ("holds more than " + juce::String (limits.maxDistinctKeys) +
                                   " different keys, more than it could need");
    if (shape.tooManyMembers)
        return juce::Result::fail ("has an object of more than " + juce::String (limits.maxMembersPerObject) +
                                   " members, more than it could need");
    if (shape.longestInteger > maxIntegerDigits)
        return juce::Result::fail ("holds a number with more than " + juce::String (maxIntegerDigits) + " digits");
    if (shape.minusWithoutDigit)
        return juce::Result::fail ("is not valid JSON (a minus sign without a digit after it)");
    if (shape.longestExponent > maxExponentDigits)
        return juce::Result::fail ("holds a number with an exponent of more than " + juce::String (maxExponentDigits) +
                                   " digits");

    juce::var parsed;
    const auto parse = juce::JSON::parse (text, parsed);
    if (parse.failed())
        return juce::Result::fail ("is not valid JSON (" +
                                   parse.getErrorMessage().replaceCharacters ("\r\n", "  ").trim() + ")");
    if (!parsed.isObject() && !parsed.isArray())
        return juce::Result::fail ("is empty");

    result = parsed;
    return juce::Result::ok();
}

juce::Result readGuardedJsonFile (const juce::File& file, const JsonLimits& limits, juce::var& result)
{
    result = juce::var();
    if (!file.existsAsFile())
        return juce::Result::fail ("does not exist");

    const auto size = file.getSize();
    if (size > limits.maxBytes)
        return tooLarge (size, limits);

    juce::FileInputStream stream (file);
    if (stream.failedToOpen())
        return juce::Result::fail ("could not be read (" + stream.getStatus().getErrorMessage() + ")");

    juce::MemoryBlock bytes;
    stream.readIntoMemoryBlock (bytes);
    return parseGuardedJson (stringFromFileBytes (bytes.getData(), bytes.getSize()), limits, result);
}
