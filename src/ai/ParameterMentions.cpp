#include "ai/ParameterMentions.h"

#include "engine/ValueFormatter.h"

#include <algorithm>

namespace ParameterMentions
{
namespace
{
using K = ParameterKey;

struct CommonWord
{
    const char* word;
    ParameterKey key;
};

// What people type for a parameter when they do not use its panel name. The catalogue's names and identifiers
// are added to these on first use.
// clang-format off
constexpr CommonWord commonWords[] = {
    { "cutoff", K::filterCutoff }, { "filter", K::filterCutoff }, { "filter frequency", K::filterCutoff },
    { "resonance", K::filterResonance }, { "reso", K::filterResonance }, { "res", K::filterResonance },
    { "q", K::filterResonance }, { "drive", K::filterDrive }, { "saturation", K::filterDrive },
    { "attack", K::envAttack }, { "decay", K::envDecay }, { "sustain", K::envSustain }, { "release", K::envRelease },
    { "envelope amount", K::filterEnvAmount }, { "env amount", K::filterEnvAmount },
    { "reverb", K::reverbMix }, { "room", K::reverbSize }, { "room size", K::reverbSize },
    { "delay", K::delayMix }, { "echo", K::delayMix }, { "echoes", K::delayMix }, { "feedback", K::delayFeedback },
    { "chorus", K::chorusMix }, { "distortion", K::distAmount }, { "dist", K::distAmount },
    { "volume", K::masterVolume }, { "level", K::masterVolume }, { "gain", K::masterVolume },
    { "glide", K::portamento }, { "portamento", K::portamento }, { "vibrato", K::lfoDepth },
    { "lfo", K::lfoDepth }, { "lfo speed", K::lfoRate }, { "noise", K::noiseLevel },
    { "unison", K::unisonVoices }, { "detune", K::unisonDetune }, { "spread", K::unisonSpread },
    { "stereo width", K::unisonSpread }, { "pulse width", K::pulseWidth }, { "pw", K::pulseWidth },
    { "voices", K::polyphony }, { "tuning", K::masterTuning }, { "octave", K::keyboardOctave },
    { "mix", K::oscMix }, { "filter type", K::filterType },
};
// clang-format on

// Words between a name and its value that carry no value themselves.
const juce::StringArray linkWords{ "to", "at", "=", "of", "is", "around", "about", "be", "on", "should", "set" };

struct Name
{
    juce::String words; // lower case, single spaces
    const ParameterDefinition* definition;
};

juce::String spaced (juce::String text)
{
    return text.toLowerCase().replaceCharacter ('_', ' ').trim();
}

const std::vector<Name>& names()
{
    static const auto all = []
    {
        std::vector<Name> list;
        for (auto* definition : ParameterMetadata::allDefinitions())
        {
            list.push_back ({ spaced (definition->id), definition });
            // A switch's display name ends in "On" ("Delay On"), which would swallow the "on" of "delay on".
            if (definition->kind != ParameterKind::toggle)
                list.push_back ({ spaced (definition->displayName), definition });
            list.push_back ({ spaced (ValueFormatter::nameOf (*definition)), definition });
        }
        for (const auto& common : commonWords)
            list.push_back ({ common.word, &ParameterMetadata::definitionOf (common.key) });
        // Longest first, so "filter env attack" is found before "attack".
        std::stable_sort (list.begin(), list.end(),
                          [] (const Name& a, const Name& b) { return a.words.length() > b.words.length(); });
        return list;
    }();
    return all;
}

// The text as lower-case tokens; numbers keep their point and unit letters ("2.5khz" stays one token), and "="
// stands alone.
juce::StringArray tokensOf (const juce::String& text)
{
    juce::String cleaned;
    for (auto c : text.toLowerCase())
    {
        if (juce::CharacterFunctions::isLetterOrDigit (c) || c == '.' || c == '-' || c == '+' || c == '%')
            cleaned << juce::String::charToString (c);
        else if (c == '=')
            cleaned << " = ";
        else
            cleaned << " ";
    }
    auto tokens = juce::StringArray::fromTokens (cleaned, " ", {});
    for (auto& token : tokens)
        token = token.trimCharactersAtEnd (".");
    tokens.removeEmptyStrings();
    return tokens;
}

struct Match
{
    int start = -1;
    int length = 0;
    const ParameterDefinition* definition = nullptr;
};

std::vector<Match> matchesIn (const juce::StringArray& tokens)
{
    std::vector<Match> matches;
    std::vector<bool> taken ((size_t) tokens.size(), false);
    for (const auto& name : names())
    {
        const auto nameTokens = juce::StringArray::fromTokens (name.words, " ", {});
        for (int start = 0; start + nameTokens.size() <= tokens.size(); ++start)
        {
            bool same = true;
            for (int i = 0; i < nameTokens.size() && same; ++i)
                same = !taken[(size_t) (start + i)] && tokens[start + i] == nameTokens[i];
            if (!same)
                continue;
            for (int i = 0; i < nameTokens.size(); ++i)
                taken[(size_t) (start + i)] = true;
            matches.push_back ({ start, nameTokens.size(), name.definition });
        }
    }
    std::sort (matches.begin(), matches.end(), [] (const Match& a, const Match& b) { return a.start < b.start; });
    return matches;
}

// The switch of an effect one of whose parameters is `definition` ("reverb_mix" -> "reverb_enabled").
const ParameterDefinition* switchOf (const ParameterDefinition& definition)
{
    if (definition.kind == ParameterKind::toggle)
        return &definition;
    const auto prefix = juce::String (definition.id).upToFirstOccurrenceOf ("_", true, false);
    for (auto* candidate : ParameterMetadata::allDefinitions())
        if (candidate->kind == ParameterKind::toggle && juce::String (candidate->id).startsWith (prefix))
            return candidate;
    return nullptr;
}

std::optional<Setting> valueAfter (const Match& match, const juce::StringArray& tokens, int end)
{
    int at = match.start + match.length;
    while (at < end && linkWords.contains (tokens[at]) && !(tokens[at] == "on" && at + 1 >= end))
        ++at;
    if (at >= end)
        return std::nullopt;

    if (tokens[at] == "on" || tokens[at] == "off")
        if (auto* toggle = switchOf (*match.definition))
            return Setting{ toggle, tokens[at] == "on" ? 1.0f : 0.0f, false, tokens[at] };

    // A number with its unit in the next token ("2 khz") or in its own ("2khz"), or a choice's name.
    for (int count = juce::jmin (2, end - at); count >= 1; --count)
    {
        const auto text = tokens.joinIntoString (" ", at, count);
        if (count == 2 && !juce::CharacterFunctions::isDigit (text[0]) && text[0] != '.' && text[0] != '-' &&
            text[0] != '+')
            continue;
        // People type "resonance 0.3" for 30 %: a bare fraction on a knob that runs from 0 to 1 is its raw value.
        const bool bareFraction = count == 1 && match.definition->start == 0.0f && match.definition->end == 1.0f &&
                                  text.containsOnly ("0123456789.") && text.getDoubleValue() <= 1.0;
        if (bareFraction)
            return Setting{ match.definition, (float) text.getDoubleValue(), false, text };
        if (auto value = ValueFormatter::parse (*match.definition, text))
        {
            const auto clamped = match.definition->clampToRange ((float) *value);
            return Setting{ match.definition, clamped, std::abs (clamped - (float) *value) > 1.0e-6f, text };
        }
    }
    return std::nullopt;
}
} // namespace

std::vector<const ParameterDefinition*> namedIn (const juce::String& text)
{
    std::vector<const ParameterDefinition*> named;
    for (const auto& match : matchesIn (tokensOf (text)))
        if (std::find (named.begin(), named.end(), match.definition) == named.end())
            named.push_back (match.definition);
    return named;
}

std::vector<Setting> settingsIn (const juce::String& text)
{
    const auto tokens = tokensOf (text);
    const auto matches = matchesIn (tokens);
    std::vector<Setting> settings;
    for (size_t i = 0; i < matches.size(); ++i)
    {
        const int end = i + 1 < matches.size() ? matches[i + 1].start : tokens.size();
        if (auto setting = valueAfter (matches[i], tokens, end))
            settings.push_back (*setting);
    }
    return settings;
}
} // namespace ParameterMentions
