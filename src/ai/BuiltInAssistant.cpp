#include "ai/BuiltInAssistant.h"

#include "ai/BuiltInLessons.h"
#include "ai/BuiltInSound.h"
#include "ai/ParameterMentions.h"
#include "engine/DemoSequenceLibrary.h"
#include "engine/ParameterMetadata.h"
#include "patches/FactoryPresets.h"
#include "patches/PatchValueReader.h"

#include <algorithm>
#include <cmath>

namespace BuiltInAssistant
{
namespace
{
using BuiltInSound::Sound;

// A word's moves are pushed at most this many times harder before the built-in assistant settles for the last.
constexpr int strongestPush = 3;
// Where a sound that came too close to full scale is brought back to: just below the limit, so a sound asked to
// get louder keeps most of what it gained.
constexpr double levelTargetDb = -1.5;
constexpr double highestPeakDb = -1.0;
constexpr int levelCorrections = 3;
// A word that is not about level may move it this much before the master volume takes it back.
constexpr double levelDriftDb = 0.8;

struct StartingPatch
{
    juce::String name;
    Sound sound;
    int keyboardOctave = -1;
    juce::String demoSequence;
};

juce::String soundClassOfPatch (const juce::var& patch)
{
    if (auto* sequence = DemoSequenceLibrary::getSequence (patch["demo_sequence"].toString()))
        return sequence->soundClass;
    return {};
}

// The factory patch of `soundClass` whose name shares the most words with the request; the first of the class on
// a tie, so a plain "pad" starts from the class's best-known patch.
std::optional<StartingPatch> startingPatchFor (const juce::String& soundClass, const juce::String& text)
{
    const auto requestWords = juce::StringArray::fromTokens (text.toLowerCase(), " ,.!?;:-", {});
    std::optional<StartingPatch> best;
    int bestScore = -1;
    for (const auto& file : FactoryPresets::buildAll())
    {
        if (soundClassOfPatch (file.patch) != soundClass)
            continue;
        const auto name = file.patch["name"].toString();
        int score = 0;
        for (const auto& word : juce::StringArray::fromTokens (name.toLowerCase(), " ", {}))
            if (requestWords.contains (word))
                ++score;
        if (score <= bestScore)
            continue;
        bestScore = score;
        const auto reading = PatchValueReader::readObject (PatchValueReader::parametersOf (file.patch));
        best =
            StartingPatch{ name, BuiltInSound::complete (reading.values), -1, file.patch["demo_sequence"].toString() };
        best->keyboardOctave = juce::roundToInt (BuiltInSound::valueOf (best->sound, ParameterKey::keyboardOctave));
    }
    return best;
}

PatchPreview::Result preview (const Sound& sound, double sampleRate)
{
    const auto octave = juce::roundToInt (BuiltInSound::valueOf (sound, ParameterKey::keyboardOctave));
    return PatchPreview::renderAndMeasure (sound, PatchPreview::noteForOctave (octave), sampleRate);
}

Sound pushed (const Sound& sound, const SoundWords::Word& word, int strength, const std::set<juce::String>& locked)
{
    auto candidate = sound;
    for (const auto& move : word.moves)
        BuiltInSound::set (candidate, move.key,
                           SoundWords::moved (move, BuiltInSound::valueOf (sound, move.key), strength));
    return BuiltInSound::withLocksKept (candidate, sound, locked);
}

bool reached (const SoundWords::Word& word, const PatchPreview::Result& before, const PatchPreview::Result& after)
{
    if (after.figures.isSilent())
        return false;
    if (!word.measure.has_value())
        return true;
    return MeasuredReply::movement (*word.measure, before.figures, after.figures) == word.expectedSign;
}

std::vector<ParameterAssignment> movedKnobs (const SoundWords::Word& word, const Sound& sound)
{
    std::vector<ParameterAssignment> knobs;
    for (const auto& move : word.moves)
        knobs.push_back ({ &ParameterMetadata::definitionOf (move.key), BuiltInSound::valueOf (sound, move.key) });
    return knobs;
}

// A word that asks for anything but level should not change the level as it goes (opening a filter lets more
// harmonics through, unison adds voices): the master volume takes back what the moves added or removed, as long as
// the asked measure stays where the word took it.
void keepLevel (Sound& sound, PatchPreview::Result& measured, const PatchPreview::Result& start,
                const SoundWords::Word& word, const Request& request)
{
    if (word.measure == SoundMeasure::loudness || measured.figures.isSilent() || start.figures.isSilent())
        return;
    const auto drift = measured.figures.loudnessDb - start.figures.loudnessDb;
    if (std::abs (drift) <= levelDriftDb)
        return;
    if (request.lockedIds.count (ParameterMetadata::definitionOf (ParameterKey::masterVolume).id) > 0)
        return;
    auto candidate = sound;
    BuiltInSound::set (candidate, ParameterKey::masterVolume,
                       BuiltInSound::valueOf (sound, ParameterKey::masterVolume) *
                           (float) juce::Decibels::decibelsToGain (-drift));
    const auto levelled = preview (candidate, request.sampleRate);
    if (levelled.figures.isSilent() || (reached (word, start, measured) && !reached (word, start, levelled)))
        return;
    sound = candidate;
    measured = levelled;
}

// Steers `sound` by ear towards what `word` asks: the word's moves at growing strength, each candidate rendered and
// measured, until the measure has moved the asked way. A candidate that falls silent is never kept.
WordOutcome steer (Sound& sound, PatchPreview::Result& current, const SoundWords::Word& word, const juce::String& form,
                   const Request& request)
{
    WordOutcome outcome;
    outcome.word = &word;
    outcome.form = form;
    outcome.valuesBefore = movedKnobs (word, sound);
    outcome.before = current;

    Sound best = sound;
    PatchPreview::Result bestPreview = current;
    outcome.reached = false;
    for (int strength = 1; strength <= strongestPush; ++strength)
    {
        const auto candidate = pushed (sound, word, strength, request.lockedIds);
        if (BuiltInSound::differences (sound, candidate).empty())
            break; // locked, or already at the end of every range
        const auto measured = preview (candidate, request.sampleRate);
        if (measured.figures.isSilent())
            break;
        best = candidate;
        bestPreview = measured;
        if (reached (word, current, measured))
        {
            outcome.reached = true;
            break;
        }
    }

    keepLevel (best, bestPreview, current, word, request);
    outcome.reached = reached (word, current, bestPreview);
    sound = best;
    current = bestPreview;
    outcome.valuesAfter = movedKnobs (word, sound);
    outcome.after = bestPreview;
    return outcome;
}

// Brings a sound whose peak comes within a decibel of full scale (before the safety limiter) back to a few
// decibels below it with the master volume.
void keepHeadroom (Sound& sound, PatchPreview::Result& current, const Request& request)
{
    for (int attempt = 0; attempt < levelCorrections; ++attempt)
    {
        const auto peak = peakBeforeLimiterDb (current);
        if (current.figures.isSilent() || peak <= highestPeakDb)
            return;
        const auto volume = BuiltInSound::valueOf (sound, ParameterKey::masterVolume);
        if (request.lockedIds.count (ParameterMetadata::definitionOf (ParameterKey::masterVolume).id) > 0)
            return;
        BuiltInSound::set (sound, ParameterKey::masterVolume,
                           volume * (float) juce::Decibels::decibelsToGain (levelTargetDb - peak));
        current = preview (sound, request.sampleRate);
    }
}

void steerWords (Reply& reply, Sound& sound, PatchPreview::Result& current, const Request& request)
{
    for (auto* word : SoundWords::wordsIn (request.text))
        reply.words.push_back (steer (sound, current, *word, SoundWords::formIn (*word, request.text), request));
}

Reply creation (const Request& request, const juce::String& soundClass)
{
    Reply reply;
    reply.kind = Kind::creation;
    const auto current = BuiltInSound::complete (request.sound);
    auto start = startingPatchFor (soundClass, request.text);
    if (!start.has_value())
        return {};

    auto sound = BuiltInSound::withLocksKept (start->sound, current, request.lockedIds);
    reply.startingPatch = start->name;
    reply.keyboardOctave = start->keyboardOctave;
    reply.demoSequence = start->demoSequence;

    auto measured = preview (sound, request.sampleRate);
    steerWords (reply, sound, measured, request);
    keepHeadroom (sound, measured, request);
    reply.finalPreview = measured;
    reply.values = BuiltInSound::differences (current, sound);
    reply.explanation = BuiltInLessons::creationLesson (reply, soundClass);
    return reply;
}

Reply refinement (const Request& request)
{
    Reply reply;
    reply.kind = Kind::refinement;
    const auto current = BuiltInSound::complete (request.sound);
    auto sound = current;

    for (const auto& setting : ParameterMentions::settingsIn (request.text))
    {
        if (!setting.definition->isInTree())
            continue;
        DirectSetting direct{
            setting.definition, BuiltInSound::valueOf (sound, setting.definition->key), setting.rawValue,
            setting.wasClamped, request.lockedIds.count (setting.definition->id) > 0,   setting.asked
        };
        if (!direct.locked)
            BuiltInSound::set (sound, setting.definition->key, setting.rawValue);
        reply.direct.push_back (direct);
    }

    if (SoundWords::wordsIn (request.text).empty() && reply.direct.empty())
        return {};

    if (!SoundWords::wordsIn (request.text).empty())
    {
        auto measured = preview (sound, request.sampleRate);
        steerWords (reply, sound, measured, request);
        keepHeadroom (sound, measured, request);
        reply.finalPreview = measured;
    }
    reply.values = BuiltInSound::differences (current, sound);
    reply.explanation = BuiltInLessons::refinementLesson (reply);
    return reply;
}

Reply question (const Request& request)
{
    Reply reply;
    reply.kind = Kind::question;
    const auto sound = BuiltInSound::complete (request.sound);
    const auto named = ParameterMentions::namedIn (request.text);
    for (auto* definition : named)
        if (definition->isInTree())
        {
            reply.explanation =
                BuiltInLessons::parameterAnswer (*definition, BuiltInSound::valueOf (sound, definition->key));
            return reply;
        }

    const auto words = SoundWords::wordsIn (request.text);
    if (words.empty())
        return {};
    reply.explanation =
        BuiltInLessons::wordAnswer (*words.front(), SoundWords::formIn (*words.front(), request.text), sound);
    return reply;
}
} // namespace

Reply answer (const Request& request)
{
    Reply reply;
    switch (request.classified.type)
    {
        case PromptType::Creation:
            reply = request.classified.soundClass.isNotEmpty() ? creation (request, request.classified.soundClass)
                                                               : refinement (request);
            break;
        case PromptType::Question:
            reply = question (request);
            break;
        case PromptType::Refinement:
        case PromptType::Acknowledgment:
            reply = refinement (request);
            break;
    }
    if (reply.kind == Kind::needsModel)
        reply.explanation = needsModelText();
    return reply;
}

juce::String asModelReply (const Reply& reply)
{
    juce::DynamicObject::Ptr parameters (new juce::DynamicObject());
    int keyboardOctave = reply.keyboardOctave;
    for (const auto& value : reply.values)
    {
        const auto& definition = *value.definition;
        // The octave travels in the reply's own field, as a model sends it.
        if (definition.key == ParameterKey::keyboardOctave)
            keyboardOctave = keyboardOctave >= 0 ? keyboardOctave : juce::roundToInt (value.rawValue);
        else if (definition.kind == ParameterKind::toggle)
            parameters->setProperty (definition.id, value.rawValue > 0.5f);
        else if (definition.kind == ParameterKind::choice)
            parameters->setProperty (definition.id, definition.choiceNames()[juce::roundToInt (value.rawValue)]);
        else
            parameters->setProperty (definition.id, value.rawValue);
    }

    juce::DynamicObject::Ptr object (new juce::DynamicObject());
    object->setProperty ("explanation", reply.explanation);
    object->setProperty ("parameters", parameters.get());
    if (keyboardOctave >= 0)
        object->setProperty ("keyboard_octave", keyboardOctave);
    if (reply.demoSequence.isNotEmpty())
        object->setProperty ("demo_sequence", reply.demoSequence);
    return juce::JSON::toString (juce::var (object.get()), true);
}

juce::String needsModelText()
{
    return "This needs a language model: the built-in assistant makes sounds from a sound type and describing words "
           "(\"warm pad\", \"bright pluck\"), changes them (\"brighter\", \"cutoff to 2 kHz\", \"reverb off\") and "
           "answers questions about a knob (\"what does resonance do?\"). Set up a model in Settings (AI tab) for "
           "anything else.";
}

bool hasRoomToMove (SoundMeasure measure, int sign, const PatchPreview::Result& preview)
{
    const auto& figures = preview.figures;
    switch (measure)
    {
        case SoundMeasure::loudness:
            return sign < 0 || peakBeforeLimiterDb (preview) < highestPeakDb - 1.0;
        case SoundMeasure::brightness:
            return true;
        case SoundMeasure::attack:
            return sign > 0 || figures.attackSeconds > 0.012;
        case SoundMeasure::release:
            return sign < 0 ? figures.releaseSeconds > 0.05 : figures.releaseEnded;
        case SoundMeasure::width:
            return sign > 0 || figures.width > 0.03;
    }
    return true;
}

double peakBeforeLimiterDb (const PatchPreview::Result& preview)
{
    return preview.figures.peakDb + juce::jmax (0.0, preview.limiterReductionDb);
}
} // namespace BuiltInAssistant
