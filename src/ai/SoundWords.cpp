/*
 * Matches the describing words of a request against one table and turns a row's knob moves into
 * new parameter values. Text is normalised to lower-case words between single spaces, so each form
 * is looked up as a whole word or phrase. wordsIn keeps one longest form per row and drops a row
 * whose match lies inside a longer match from another row; formIn quotes the form found. moved
 * applies one move at a given strength and keeps the result inside the parameter's catalogue
 * range.
 */
#include "ai/SoundWords.h"

#include <algorithm>
#include <cmath>

namespace SoundWords
{
namespace
{
using K = ParameterKey;
using M = MoveKind;
using S = SoundMeasure;

// Lower-cases the text, turns every character that is not a letter or digit into a space, and pads
// both ends with one space. "Brighter, please!" becomes " brighter please ": the comma's space and
// the space after it fold into one.
juce::String normalisedText (const juce::String& text)
{
    juce::String out;
    for (auto c : text.toLowerCase())
        out << (juce::CharacterFunctions::isLetterOrDigit (c) ? juce::String::charToString (c) : juce::String (" "));
    return " " + out.trim().replace ("  ", " ") + " ";
}

// Searching with a space on each side finds only whole words: "bright" is not found in " brighter
// ", and a phrase form matches only with one space between its words.
int positionOfForm (const juce::String& paddedText, const juce::String& form)
{
    return paddedText.indexOf (" " + form + " ");
}
} // namespace

// Built on the first call and shared by every caller afterwards. Each row gives its forms, the
// measure and sign of the change it expects, its moves in order, the knob to suggest next and the
// clause the lesson uses.
const std::vector<Word>& table()
{
    // clang-format off
    static const std::vector<Word> words{
        { "bright|brighter|brighten|brightness|crisp|crisper", S::brightness, +1,
          { { K::filterCutoff, M::scale, 1.8f }, { K::filterResonance, M::add, 0.05f } }, K::filterEnvAmount,
          "opening the filter lets more of the upper harmonics through" },
        { "dark|darker|duller|dull|muffled", S::brightness, -1,
          { { K::filterCutoff, M::scale, 0.5f } }, K::reverbDamping,
          "closing the filter takes away the upper harmonics" },
        { "warm|warmer", S::brightness, -1,
          { { K::filterCutoff, M::scale, 0.65f }, { K::filterDrive, M::add, 0.1f } }, K::osc2Detune,
          "a lower cutoff softens the top while a touch of drive thickens the low harmonics" },
        { "airy|airier|breathy", S::brightness, +1,
          { { K::filterCutoff, M::scale, 1.5f }, { K::noiseLevel, M::add, 0.04f }, { K::reverbEnabled, M::set, 1.0f },
            { K::reverbMix, M::add, 0.1f } },
          K::reverbSize, "a little noise and an open filter add breath on top of the tone" },
        { "gritty|grittier|dirty|dirtier|distorted|crunchy", S::brightness, +1,
          { { K::filterDrive, M::add, 0.25f }, { K::distEnabled, M::set, 1.0f }, { K::distAmount, M::add, 0.2f } },
          K::filterResonance, "saturation adds new harmonics that read as grit" },
        { "clean|cleaner", S::brightness, -1,
          { { K::distAmount, M::scale, 0.3f }, { K::filterDrive, M::scale, 0.3f }, { K::filterCutoff, M::scale, 0.85f } },
          K::filterCutoff, "less saturation leaves only the oscillators' own harmonics" },
        { "punchy|punchier|snappy|snappier|tight|tighter|less attack|faster attack|shorter attack", S::attack, -1,
          { { K::envAttack, M::scale, 0.25f }, { K::filterEnvAmount, M::add, 0.1f } }, K::filterEnvDecay,
          "a fast attack makes the note start at full strength" },
        { "slow attack|slower attack|longer attack|more attack|swell|swelling", S::attack, +1,
          { { K::envAttack, M::scale, 3.0f } }, K::filterEnvAttack,
          "a slower attack lets the note fade in" },
        { "soft|softer|gentle|gentler|quieter|quiet", S::loudness, -1,
          { { K::masterVolume, M::scale, 0.7f }, { K::filterCutoff, M::scale, 0.85f } }, K::velocityToAmp,
          "a lower level and a slightly closed filter take the edge off" },
        { "loud|louder|bigger", S::loudness, +1,
          { { K::masterVolume, M::scale, 1.3f } }, K::filterDrive, "more level makes it sit further forward" },
        { "wide|wider|stereo|spacious", S::width, +1,
          { { K::unisonVoices, M::add, 2.0f }, { K::unisonDetune, M::add, 8.0f }, { K::unisonSpread, M::add, 0.3f },
            { K::chorusEnabled, M::set, 1.0f } },
          K::chorusDepth, "detuned unison copies spread across left and right" },
        { "narrow|narrower|mono|focused", S::width, -1,
          { { K::unisonSpread, M::scale, 0.3f }, { K::chorusMix, M::scale, 0.3f }, { K::unisonDetune, M::scale, 0.5f },
            { K::reverbMix, M::scale, 0.6f } },
          K::unisonVoices, "pulling the copies to the centre narrows the image" },
        { "long|longer|longer release|longer tail|sustained", S::release, +1,
          { { K::envRelease, M::scale, 2.0f }, { K::envDecay, M::scale, 1.4f } }, K::reverbMix,
          "a longer release (and decay) lets the note ring on" },
        { "short|shorter|shorter release|shorter tail|staccato|plucky", S::release, -1,
          { { K::envRelease, M::scale, 0.4f }, { K::reverbMix, M::scale, 0.6f }, { K::delayMix, M::scale, 0.6f },
            { K::delayFeedback, M::scale, 0.7f } },
          K::envDecay, "a shorter release stops the note soon after the key" },
        { "more reverb|roomy|spacey|ambient|lush", S::release, +1,
          { { K::reverbEnabled, M::set, 1.0f }, { K::reverbMix, M::add, 0.15f }, { K::reverbSize, M::add, 0.15f } },
          K::reverbDamping, "more reverb adds a longer tail of reflections" },
        { "less reverb|drier|dry", S::release, -1,
          { { K::reverbMix, M::scale, 0.4f }, { K::reverbSize, M::scale, 0.7f } }, K::delayMix,
          "less reverb shortens the tail of reflections" },
        { "more delay|echoey|echo", S::release, +1,
          { { K::delayEnabled, M::set, 1.0f }, { K::delayMix, M::add, 0.15f }, { K::delayFeedback, M::add, 0.1f } },
          K::delayTime, "echoes repeat the note after it ends" },
        { "less delay", S::release, -1,
          { { K::delayMix, M::scale, 0.4f }, { K::delayFeedback, M::scale, 0.6f } }, K::reverbMix,
          "fewer, quieter echoes" },
        { "fat|fatter|thick|thicker|full|fuller", S::width, +1,
          { { K::osc2Detune, M::add, 6.0f }, { K::unisonVoices, M::add, 2.0f }, { K::unisonDetune, M::add, 6.0f } },
          K::osc2Pitch, "slightly detuned copies beat against each other and thicken the tone" },
        { "thin|thinner", S::brightness, +1,
          { { K::unisonVoices, M::set, 1.0f }, { K::filterCutoff, M::scale, 1.3f } }, K::pulseWidth,
          "a single voice with more top end sounds thinner" },
    };
    // clang-format on
    return words;
}

// Only a row's longest form found in the text counts, at the first place that form occurs, so a
// row is reported once however often its words appear. A position of -1 marks a row with no form
// found.
std::vector<const Word*> wordsIn (const juce::String& text)
{
    const auto padded = normalisedText (text);
    struct Found
    {
        const Word* word;
        int position;
        int length;
    };
    std::vector<Found> found;
    for (const auto& word : table())
    {
        Found best{ &word, -1, 0 };
        for (const auto& form : juce::StringArray::fromTokens (word.forms, "|", {}))
            if (const int at = positionOfForm (padded, form); at >= 0 && form.length() > best.length)
                best = { &word, at, form.length() };
        if (best.position >= 0)
            found.push_back (best);
    }

    // A form lying inside a longer one that matched ("attack" of "slower attack") is that longer one's.
    std::vector<const Word*> words;
    // Each position is that of the space before its form in the padded text. The offset is the
    // same for every form, so the ordering and the containment test below compare like with like.
    std::sort (found.begin(), found.end(), [] (const Found& a, const Found& b) { return a.position < b.position; });
    for (const auto& candidate : found)
    {
        // Example: "shorter attack" matches the attack row at "shorter attack" (14 characters) and
        // the release row at "shorter" (7 characters) in the same place. The shorter match lies
        // wholly inside the longer one, so only the attack row is kept.
        const bool inside =
            std::any_of (found.begin(), found.end(),
                         [&] (const Found& other)
                         {
                             // Only a strictly longer match can swallow another, so two matches of
                             // equal length never remove each other.
                             return &other != &candidate && other.length > candidate.length &&
                                    candidate.position >= other.position &&
                                    candidate.position + candidate.length <= other.position + other.length;
                         });
        if (!inside)
            words.push_back (candidate.word);
    }
    return words;
}

// Picks the longest form present, as wordsIn does. For the bright row, "make it brighter" gives
// "brighter"; a text with none of its forms gives "bright".
juce::String formIn (const Word& word, const juce::String& text)
{
    const auto padded = normalisedText (text);
    juce::String best;
    for (const auto& form : juce::StringArray::fromTokens (word.forms, "|", {}))
        if (positionOfForm (padded, form) >= 0 && form.length() > best.length())
            best = form;
    return best.isNotEmpty() ? best : juce::StringArray::fromTokens (word.forms, "|", {})[0];
}

float moved (const KnobMove& move, float current, int strength)
{
    const auto& definition = ParameterMetadata::definitionOf (move.key);
    float value = current;
    switch (move.kind)
    {
        // A cutoff of 1000 with a factor of 1.8 at strength 2 becomes 1000 × 1.8² = 3240. A value
        // of 0 stays 0 whatever the factor, and strength 0 leaves any value unchanged.
        case MoveKind::scale:
            value = current * std::pow (move.amount, (float) strength);
            break;
        // A resonance of 0.2 with an add of 0.05 at strength 3 becomes 0.35.
        case MoveKind::add:
            value = current + move.amount * (float) strength;
            break;
        // Strength plays no part: a toggle set to 1 is switched on at every strength.
        case MoveKind::set:
            value = move.amount;
            break;
    }
    // Discrete parameters are rounded before clamping. Adding 2 unison voices at strength 1 to 3
    // voices gives exactly 5 before the range limits it.
    if (definition.kind == ParameterKind::integer || definition.kind == ParameterKind::choice ||
        definition.kind == ParameterKind::toggle)
        value = std::round (value);
    return definition.clampToRange (value);
}
} // namespace SoundWords
