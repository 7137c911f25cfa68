// What the built-in assistant reads out of a chat message without a model: the parameters it names, by the
// catalogue's names and everyday words, and the values it gives them.

#include "ai/ParameterMentions.h"
#include "ai/SoundWords.h"

#include <gtest/gtest.h>

namespace
{
// One message and what settingsIn should find in it; rows with a null id expect no setting at all.
struct SettingCase
{
    const char* text;
    const char* id; // expected parameter; nullptr: no setting found
    // The value in the parameter's own units after conversion: "attack 10 ms" expects 0.01 and
    // "reso 40 %" expects 0.4, so times are compared in seconds and percentages as fractions.
    float rawValue;
    // True when the stated value lay outside the range and was pulled to its end: 50 kHz becomes
    // 20000 and -3 s becomes 0.001.
    bool clamped;
};

// Tests compare the definition pointers they get with the addresses of these catalogue entries, so
// a match means the very same stored definition.
const ParameterDefinition& definition (ParameterKey key)
{
    return ParameterMetadata::definitionOf (key);
}
} // namespace

TEST (ParameterMentions, ReadsANamedValueInItsUnitsAndClampsItToTheRange)
{
    // clang-format off
    const SettingCase cases[] = {
        { "cutoff to 2 kHz",                 "filter_cutoff",      2000.0f, false },
        { "set the cutoff to 2k",            "filter_cutoff",      2000.0f, false },
        { "Filter Cutoff = 350 Hz",          "filter_cutoff",      350.0f,  false },
        { "attack 10 ms",                    "env_attack",         0.01f,   false },
        { "release at 1.5 s",                "env_release",        1.5f,    false },
        { "filter env attack to 200 ms",     "filter_env_attack",  0.2f,    false },
        { "reverb off",                      "reverb_enabled",     0.0f,    false },
        { "resonance 0.3",                   "filter_resonance",   0.3f,    false }, // a fraction of a 0-1 knob
        { "turn the delay on",               "delay_enabled",      1.0f,    false },
        { "delay on",                        "delay_enabled",      1.0f,    false },
        { "distortion off",                  "dist_enabled",       0.0f,    false },
        { "reso 40 %",                       "filter_resonance",   0.4f,    false },
        { "cutoff to 50 kHz",                "filter_cutoff",      20000.0f, true },
        { "attack -3 s",                     "env_attack",         0.001f,  true },
        { "osc 1 waveform saw",              "osc1_waveform",      2.0f,    false },
        { "glide 80 ms",                     "portamento",         0.08f,   false },
        { "make it brighter",                nullptr,              0.0f,    false },
        { "cutoff",                          nullptr,              0.0f,    false },
    };
    // clang-format on

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        // Rows mix catalogue names, short forms such as "reso" and everyday words such as "glide";
        // a bare name with no value, or a description with no name, yields nothing.
        const auto settings = ParameterMentions::settingsIn (c.text);
        if (c.id == nullptr)
        {
            EXPECT_TRUE (settings.empty());
            continue;
        }
        // ASSERT ends the whole test on a wrong count, so settings[0] is never read from an empty
        // result.
        ASSERT_EQ (settings.size(), 1u);
        EXPECT_STREQ (settings[0].definition->id, c.id);
        // The tolerance scales with the value and never drops below 1e-4: 20000 Hz may be off by
        // 2, 0.01 s by 0.0001.
        EXPECT_NEAR (settings[0].rawValue, c.rawValue, 1.0e-4f * juce::jmax (1.0f, std::abs (c.rawValue)));
        EXPECT_EQ (settings[0].wasClamped, c.clamped);
    }
}

TEST (ParameterMentions, ReadsSeveralSettingsInOneMessage)
{
    // Three settings joined by a comma and "and" come back one per clause, in the order the
    // message gives them.
    const auto settings = ParameterMentions::settingsIn ("cutoff to 800 Hz, resonance 0.3 and reverb off");
    ASSERT_EQ (settings.size(), 3u);
    EXPECT_EQ (settings[0].definition, &definition (ParameterKey::filterCutoff));
    EXPECT_EQ (settings[1].definition, &definition (ParameterKey::filterResonance));
    EXPECT_EQ (settings[2].definition, &definition (ParameterKey::reverbEnabled));
}

TEST (ParameterMentions, NamesParametersByLongestNameFirst)
{
    // "filter env attack" must resolve as one name rather than leave its last word to match the
    // plain attack as well, so the message names exactly two parameters.
    const auto named = ParameterMentions::namedIn ("what does the filter env attack do, and the attack?");
    ASSERT_EQ (named.size(), 2u);
    EXPECT_EQ (named[0], &definition (ParameterKey::filterEnvAttack));
    EXPECT_EQ (named[1], &definition (ParameterKey::envAttack));

    EXPECT_EQ (ParameterMentions::namedIn ("what does resonance do?").front(),
               &definition (ParameterKey::filterResonance));
    // A complaint with no parameter name names nothing.
    EXPECT_TRUE (ParameterMentions::namedIn ("why does it sound thin?").empty());
}

TEST (SoundWords, FindsDescribingWordsWholeAndLongestFormFirst)
{
    struct Case
    {
        const char* text;
        std::vector<juce::String> forms;
    };
    // clang-format off
    const Case cases[] = {
        { "warm pad",                          { "warm" } },
        { "bright lead with a slow attack",    { "bright", "slow attack" } },
        { "Brighter!",                         { "brighter" } },
        { "less attack",                       { "less attack" } },
        { "more reverb and wider",             { "more reverb", "wider" } },
        { "a pad for a warmup",                {} }, // "warm" inside another word is not the word
        { "plucky bass",                       { "plucky" } },
    };
    // clang-format on
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        // wordsIn returns catalogue entries; formIn gives the form that matched, in lower case
        // even for "Brighter!", and multi-word forms such as "slow attack" are taken whole.
        const auto words = SoundWords::wordsIn (c.text);
        ASSERT_EQ (words.size(), c.forms.size());
        for (size_t i = 0; i < words.size(); ++i)
            EXPECT_EQ (SoundWords::formIn (*words[i], c.text), c.forms[i]);
    }
}
