#include "core/GuardedJson.h"

#include "support/UniqueTempFolder.h"

#include <gtest/gtest.h>

namespace
{
juce::String repeated (const char* piece, int times)
{
    return juce::String::repeatedString (piece, times);
}

constexpr JsonLimits smallLimits{ 4096, 8 };
} // namespace

TEST (GuardedJson, AcceptsWhatFitsAndRejectsWhatDoesNotWithAClearMessage)
{
    const struct
    {
        const char* name;
        juce::String text;
        const char* messageStart; // nullptr: parses
    } cases[] = {
        { "object", R"({"a": [1, 2, {"b": "c"}]})", nullptr },
        { "array at the limit", repeated ("[", 8) + repeated ("]", 8), nullptr },
        { "brackets inside strings do not count", "[\"" + repeated ("[{", 100) + "\"]", nullptr },
        { "an escaped quote keeps the string open", "[\"\\\"" + repeated ("[", 100) + "\"]", nullptr },
        { "single-quoted strings hide brackets too", "['" + repeated ("[", 100) + "']", nullptr },
        { "a double quote inside a single-quoted string", "['\"', " + repeated ("[", 9) + repeated ("]", 9) + "]",
          "is nested too deeply" },
        { "one level too deep", repeated ("[", 9) + repeated ("]", 9), "is nested too deeply" },
        { "unclosed brackets", repeated ("[", 2000), "is nested too deeply" },
        { "objects count like arrays", repeated ("{\"a\":", 9) + "1" + repeated ("}", 9), "is nested too deeply" },
        { "over the size cap", "[\"" + repeated ("x", 5000) + "\"]", "is too large" },
        { "an integer the parser would overflow", "[1234567890123456789]", "holds a number" },
        { "a long fraction is fine", "[0.1234567890123456789012345, 1e-123456, -12345678.9e+300]", nullptr },
        { "an exponent the parser would overflow", "[105e9292499999]", "holds a number" },
        { "a negative one too", "[1.5E-1234567890]", "holds a number" },
        { "a letter after a minus sign, which the parser would take for a digit (found by fuzzing)",
          R"([{"i":-f988088088888777760}])", "is not valid JSON" },
        { "a minus sign alone", "[-]", "is not valid JSON" },
        { "a space after a minus sign", "[- 5]", "is not valid JSON" },
        { "an exponent's leading zeros do not count", "[2e0000000000005, 3e+999999999]", nullptr },
        { "broken JSON", R"({"a": )", "is not valid JSON" },
        { "a bare string", "\"text\"", "is not valid JSON" },
        { "nothing", "   ", "is empty" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::var result ("stale");
        const auto parse = parseGuardedJson (c.text, smallLimits, result);
        if (c.messageStart == nullptr)
        {
            EXPECT_TRUE (parse.wasOk()) << parse.getErrorMessage();
            EXPECT_TRUE (result.isObject() || result.isArray());
        }
        else
        {
            EXPECT_TRUE (parse.getErrorMessage().startsWith (c.messageStart)) << parse.getErrorMessage();
            EXPECT_TRUE (result.isVoid());
        }
    }
}

// The inputs that used to kill the process: a megabyte of "[" and the same inside a model's reply text.
TEST (GuardedJson, CharactersBeyondTheBasicPlaneSurviveASaveAndLoad)
{
    // The framework writes these as two \u escapes and once read them back as two broken characters.
    const juce::String keys (juce::CharPointer_UTF8 ("\xf0\x9f\x8e\xb9 keys"));
    juce::var result;
    ASSERT_TRUE (
        parseGuardedJson (juce::JSON::toString (juce::var (juce::Array<juce::var>{ keys })), smallLimits, result)
            .wasOk());
    EXPECT_EQ (result[0].toString(), keys);

    const struct
    {
        const char* json;
        const char* expected; // UTF-8
    } cases[] = {
        { R"(["\uD83C\uDFB9"])", "\xf0\x9f\x8e\xb9" },
        { R"(["\\uD83D"])", "\\uD83D" },                 // an escaped backslash, then plain text
        { R"(["\uD83D alone"])", "\xef\xbf\xbd alone" }, // half a pair
        { R"(["\uDFB9\uD83C"])", "\xef\xbf\xbd\xef\xbf\xbd" },
        { R"(["\u00e9\n"])", "\xc3\xa9\n" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.json);
        ASSERT_TRUE (parseGuardedJson (c.json, smallLimits, result).wasOk());
        EXPECT_EQ (result[0].toString(), juce::String (juce::CharPointer_UTF8 (c.expected)));
    }
}

TEST (GuardedJson, HugeNestingFailsQuicklyForEverySource)
{
    const auto brackets = repeated ("[", 1000 * 1000);
    for (const auto& limits : { JsonSources::providerBody, JsonSources::modelReply, JsonSources::settingsFile,
                                JsonSources::patchFile, JsonSources::renderParams, JsonSources::midiMappings })
    {
        juce::var result;
        const auto parse = parseGuardedJson (brackets, limits, result);
        EXPECT_TRUE (parse.failed());
        EXPECT_TRUE (parse.getErrorMessage().startsWith ("is nested too deeply") ||
                     parse.getErrorMessage().startsWith ("is too large"))
            << parse.getErrorMessage();
    }
    EXPECT_EQ (jsonNestingDepth (brackets, 64), 65);
}

namespace
{
// {"k0":0,"k1":0,...}: `count` members, all different.
juce::String objectOfDistinctKeys (int count, int firstKey = 0)
{
    juce::MemoryOutputStream out;
    out << "{";
    for (int i = 0; i < count; ++i)
        out << (i > 0 ? "," : "") << "\"k" << (firstKey + i) << "\":0";
    out << "}";
    return out.toUTF8();
}

double millisecondsToParse (const juce::String& text, const JsonLimits& limits, juce::Result& parse)
{
    juce::var result;
    const auto started = juce::Time::getMillisecondCounterHiRes();
    parse = parseGuardedJson (text, limits, result);
    return juce::Time::getMillisecondCounterHiRes() - started;
}
} // namespace

// Objects of many members and documents of many distinct keys once took minutes to parse (the parser's work grows
// with the square of their number): each is refused before parsing, quickly, for every source.
TEST (GuardedJson, ManyKeysAreRefusedBeforeParsing)
{
    juce::MemoryOutputStream spread; // distinct keys, one per small object, so no single object is large
    spread << "[";
    for (int i = 0; i < 100 * 1000; ++i)
        spread << (i > 0 ? "," : "") << "{\"key" << i << "\":0}";
    spread << "]";

    const struct
    {
        const char* name;
        juce::String text;
        JsonLimits limits;
        const char* message;
    } cases[] = {
        { "100k keys", objectOfDistinctKeys (100 * 1000), JsonSources::patchFile, "has an object of more than 256" },
        { "200k keys", objectOfDistinctKeys (200 * 1000), JsonSources::patchFile, "has an object of more than 256" },
        { "a 7 MB state with 600k keys", "{\"parameters\":" + objectOfDistinctKeys (600 * 1000) + "}",
          JsonSources::patchFile, "has an object of more than 256" },
        { "a 2 MB provider reply of keys", objectOfDistinctKeys (160 * 1000), JsonSources::providerBody,
          "has an object of more than 256" },
        { "distinct keys spread over small objects", spread.toUTF8(), JsonSources::patchFile, "holds more than" },
        { "one object repeating one key", "{" + repeated ("\"a\":0,", 300 * 1000) + "\"a\":0}", JsonSources::patchFile,
          "has an object of more than 256 members" },
        { "a reply text of keys", objectOfDistinctKeys (40 * 1000), JsonSources::modelReply, "holds more than 256" },
        { "a settings file of keys", objectOfDistinctKeys (20 * 1000), JsonSources::settingsFile,
          "holds more than 128" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ASSERT_LE ((juce::int64) c.text.getNumBytesAsUTF8(), c.limits.maxBytes) << "the size cap alone would refuse it";
        juce::Result parse = juce::Result::ok();
        const auto elapsed = millisecondsToParse (c.text, c.limits, parse);
        EXPECT_TRUE (parse.getErrorMessage().startsWith (c.message)) << parse.getErrorMessage();
        // Refusing takes milliseconds; the bound only catches the minutes it once took.
        EXPECT_LT (elapsed, 5000.0);
    }
}

// Each source's limits sit above anything it legitimately holds: an object with exactly as many members as the
// source allows parses, one more is refused.
TEST (GuardedJson, KeyLimitsAreExactForEverySource)
{
    for (const auto& limits : { JsonSources::providerBody, JsonSources::modelReply, JsonSources::settingsFile,
                                JsonSources::patchFile, JsonSources::renderParams, JsonSources::midiMappings })
    {
        SCOPED_TRACE (limits.maxMembersPerObject);
        juce::var result;
        EXPECT_TRUE (parseGuardedJson (objectOfDistinctKeys (limits.maxMembersPerObject), limits, result).wasOk());
        EXPECT_TRUE (parseGuardedJson (objectOfDistinctKeys (limits.maxMembersPerObject + 1), limits, result).failed());

        // Distinct keys across several objects, up to the document's limit.
        juce::String atLimit ("[");
        for (int first = 0; first < limits.maxDistinctKeys; first += limits.maxMembersPerObject)
            atLimit << (first > 0 ? "," : "")
                    << objectOfDistinctKeys (juce::jmin (limits.maxMembersPerObject, limits.maxDistinctKeys - first),
                                             first);
        EXPECT_TRUE (parseGuardedJson (atLimit + "]", limits, result).wasOk());
        EXPECT_TRUE (
            parseGuardedJson (atLimit + "," + objectOfDistinctKeys (1, limits.maxDistinctKeys) + "]", limits, result)
                .failed());
    }
}

TEST (GuardedJson, FilesAreCheckedBeforeTheyAreRead)
{
    const auto folder = createUniqueTempFolder ("tembra-guarded-json");
    const auto file = folder.getChildFile ("big.json");

    ASSERT_TRUE (file.replaceWithText ("[\"" + repeated ("x", 5000) + "\"]"));
    juce::var result;
    EXPECT_EQ (readGuardedJsonFile (file, smallLimits, result).getErrorMessage(),
               "is too large (4.9 KB; the limit is 4.0 KB)");

    ASSERT_TRUE (file.replaceWithText (R"({"ok": true})"));
    EXPECT_TRUE (readGuardedJsonFile (file, smallLimits, result).wasOk());
    EXPECT_TRUE ((bool) result["ok"]);

    EXPECT_EQ (readGuardedJsonFile (folder.getChildFile ("missing.json"), smallLimits, result).getErrorMessage(),
               "does not exist");
    folder.deleteRecursively();
}
