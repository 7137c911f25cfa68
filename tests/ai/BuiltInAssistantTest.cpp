// Tembra's built-in assistant judged by the sound it makes: every sound class with describing words, rendered
// offline and measured (never by which knobs moved), its refinements' steering rate over the direction table,
// and its answers to questions and to what it cannot do.

#include "ai/BuiltInAssistant.h"
#include "ai/BuiltInSound.h"
#include "engine/DemoSequenceLibrary.h"
#include "engine/ValueFormatter.h"
#include "patches/FactoryPresets.h"
#include "patches/PatchValueReader.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <map>
#include <memory>

namespace
{
using BuiltInSound::Sound;

BuiltInAssistant::Request requestFor (const juce::String& text, PromptType type, const juce::String& soundClass = {},
                                      const Sound& sound = BuiltInSound::complete ({}))
{
    BuiltInAssistant::Request request;
    request.text = text;
    request.classified = { type, soundClass, ClassifiedPrompt::Confidence::High };
    request.sound = sound;
    return request;
}

// As the app runs it: on a thread of its own while the message thread runs (the renderers it steers with take the
// message thread's lock for a moment to make their engines).
BuiltInAssistant::Reply answered (const BuiltInAssistant::Request& request)
{
    auto reply = std::make_shared<BuiltInAssistant::Reply>();
    auto done = std::make_shared<std::atomic<bool>> (false);
    juce::Thread::launch (
        [request, reply, done]
        {
            *reply = BuiltInAssistant::answer (request);
            done->store (true);
        });
    EXPECT_TRUE (pumpMessagesUntil ([&] { return done->load(); }, 60000)) << "no answer to " << request.text;
    return *reply;
}

Sound applied (const Sound& sound, const BuiltInAssistant::Reply& reply)
{
    auto values = sound;
    values.insert (values.end(), reply.values.begin(), reply.values.end());
    return BuiltInSound::complete (values);
}

PatchPreview::Result heard (const Sound& sound)
{
    const auto octave = juce::roundToInt (BuiltInSound::valueOf (sound, ParameterKey::keyboardOctave));
    return PatchPreview::renderAndMeasure (sound, PatchPreview::noteForOctave (octave), 48000.0);
}

struct ClassCase
{
    const char* soundClass;
    const char* words[3];
};

// clang-format off
const ClassCase classCases[] = {
    { "bass",       { "warm", "gritty", "punchy" } },
    { "pad",        { "warm", "airy", "wide" } },
    { "lead",       { "bright", "gritty", "soft" } },
    { "pluck",      { "bright", "short", "wide" } },
    { "arp",        { "dark", "punchy", "airy" } },
    { "keys",       { "warm", "soft", "long" } },
    { "fx",         { "dark", "wide", "gritty" } },
    { "percussion", { "punchy", "bright", "short" } },
};
// clang-format on

struct Heard
{
    juce::String soundClass, word;
    PatchPreview::Result result;
};

// The first factory patch of each class, as a user who loaded it would have it.
std::map<juce::String, Sound> factorySoundPerClass()
{
    std::map<juce::String, Sound> sounds;
    for (const auto& file : FactoryPresets::buildAll())
    {
        auto* sequence = DemoSequenceLibrary::getSequence (file.patch["demo_sequence"].toString());
        if (sequence == nullptr || sounds.count (sequence->soundClass) > 0)
            continue;
        sounds[sequence->soundClass] =
            BuiltInSound::complete (PatchValueReader::readObject (PatchValueReader::parametersOf (file.patch)).values);
    }
    return sounds;
}
} // namespace

TEST (BuiltInAssistant, EverySoundClassWithDescribingWordsSoundsLikeItsClassAndKeepsHeadroom)
{
    std::vector<Heard> heardSounds;
    std::printf ("%-11s %-8s %9s %9s %9s %9s %8s  %s\n", "class", "word", "centre", "attack", "release", "peak dB",
                 "reached", "starting patch");
    for (const auto& c : classCases)
        for (auto* word : c.words)
        {
            const auto text = juce::String (word) + " " + c.soundClass;
            SCOPED_TRACE (text);
            const auto request = requestFor (text, PromptType::Creation, c.soundClass);
            const auto reply = answered (request);
            ASSERT_EQ (reply.kind, BuiltInAssistant::Kind::creation);
            ASSERT_EQ (reply.words.size(), 1u);
            EXPECT_TRUE (reply.explanation.contains (reply.startingPatch));

            const auto result = heard (applied (request.sound, reply));
            const auto peak = BuiltInAssistant::peakBeforeLimiterDb (result);
            std::printf ("%-11s %-8s %9s %9s %9s %9.1f %8s  %s\n", c.soundClass, word,
                         ValueFormatter::hertz (result.figures.centroidHz).toRawUTF8(),
                         ValueFormatter::seconds (result.figures.attackSeconds).toRawUTF8(),
                         ValueFormatter::seconds (result.figures.releaseSeconds).toRawUTF8(), peak,
                         reply.words[0].reached ? "yes" : "NO", reply.startingPatch.toRawUTF8());
            EXPECT_FALSE (result.figures.isSilent());
            EXPECT_LE (peak, -1.0);
            heardSounds.push_back ({ c.soundClass, word, result });
        }

    auto figuresOf = [&] (const char* soundClass)
    {
        std::vector<SoundFigures> figures;
        for (const auto& sound : heardSounds)
            if (sound.soundClass == soundClass)
                figures.push_back (sound.result.figures);
        return figures;
    };
    const auto lowest = [] (const std::vector<SoundFigures>& all, double SoundFigures::*measure)
    {
        double value = 1.0e9;
        for (const auto& figures : all)
            value = std::min (value, figures.*measure);
        return value;
    };
    const auto highest = [] (const std::vector<SoundFigures>& all, double SoundFigures::*measure)
    {
        double value = -1.0e9;
        for (const auto& figures : all)
            value = std::max (value, figures.*measure);
        return value;
    };

    const auto pads = figuresOf ("pad");
    EXPECT_LT (highest (figuresOf ("bass"), &SoundFigures::centroidHz), lowest (pads, &SoundFigures::centroidHz))
        << "every bass is darker than every pad";
    EXPECT_LT (highest (figuresOf ("pluck"), &SoundFigures::releaseSeconds),
               lowest (pads, &SoundFigures::releaseSeconds))
        << "every pluck rings shorter than every pad";
    EXPECT_LT (highest (figuresOf ("percussion"), &SoundFigures::releaseSeconds),
               lowest (pads, &SoundFigures::releaseSeconds));
    EXPECT_GT (lowest (pads, &SoundFigures::attackSeconds),
               highest (figuresOf ("pluck"), &SoundFigures::attackSeconds) + 0.1)
        << "a pad swells in, a pluck starts at once";
}

TEST (BuiltInAssistant, RefinementsMoveTheAskedMeasureTheAskedWay)
{
    // Every word of the direction table on one factory patch of each class: the measure the word names must move
    // the asked way, judged on the rendered sound before and after. A sound with no room to move that way (a mono
    // sound asked to get narrower) is counted apart: no steering can do it.
    int cases = 0, possible = 0, moved = 0;
    juce::StringArray misses, impossible;
    for (const auto& [soundClass, sound] : factorySoundPerClass())
    {
        const auto before = heard (sound);
        for (const auto& direction : MeasuredReply::directionTable())
        {
            ++cases;
            const auto name = soundClass + ": " + direction.words;
            if (!BuiltInAssistant::hasRoomToMove (direction.measure, direction.expectedSign, before))
            {
                impossible.add (name);
                continue;
            }
            ++possible;
            const auto reply = answered (requestFor (direction.words, PromptType::Refinement, {}, sound));
            const auto after = heard (applied (sound, reply));
            if (MeasuredReply::movement (direction.measure, before.figures, after.figures) == direction.expectedSign)
                ++moved;
            else
                misses.add (name);
        }
    }

    const double rate = (double) moved / (double) juce::jmax (1, possible);
    std::printf ("built-in refinement steering: %d of %d possible cases moved the asked way (%.0f %%); %d of %d "
                 "had no room to move\n  missed: %s\n  no room: %s\n",
                 moved, possible, rate * 100.0, cases - possible, cases, misses.joinIntoString (", ").toRawUTF8(),
                 impossible.joinIntoString (", ").toRawUTF8());
    EXPECT_GE (possible, cases * 3 / 4) << "most cases must be possible, or the rate says little";
    // The target rate (90 %) is a tembra-bench line; this bound only catches a steering that stopped working.
    EXPECT_GE (rate, 0.75) << misses.joinIntoString (", ");
}

TEST (BuiltInAssistant, SetsNamedValuesDirectlyAndLeavesLockedOnesAlone)
{
    auto request = requestFor ("cutoff to 2 kHz, reverb off and attack 10 ms", PromptType::Refinement);
    BuiltInSound::set (request.sound, ParameterKey::reverbEnabled, 1.0f);
    request.lockedIds.insert ("env_attack");

    const auto reply = answered (request);
    ASSERT_EQ (reply.kind, BuiltInAssistant::Kind::refinement);
    const auto after = applied (request.sound, reply);
    EXPECT_FLOAT_EQ (BuiltInSound::valueOf (after, ParameterKey::filterCutoff), 2000.0f);
    EXPECT_FLOAT_EQ (BuiltInSound::valueOf (after, ParameterKey::reverbEnabled), 0.0f);
    EXPECT_FLOAT_EQ (BuiltInSound::valueOf (after, ParameterKey::envAttack),
                     ParameterMetadata::definitionOf (ParameterKey::envAttack).defaultValue);
    EXPECT_TRUE (reply.explanation.contains ("Amp Attack is locked")) << reply.explanation;
}

TEST (BuiltInAssistant, AnswersAQuestionWithTheDescriptionTheCurrentValueAndASuggestion)
{
    auto sound = BuiltInSound::complete ({});
    BuiltInSound::set (sound, ParameterKey::filterResonance, 0.35f);
    const auto reply = answered (requestFor ("what does resonance do?", PromptType::Question, {}, sound));
    ASSERT_EQ (reply.kind, BuiltInAssistant::Kind::question);
    EXPECT_TRUE (reply.values.empty());
    EXPECT_TRUE (reply.explanation.contains ("Emphasizes the cutoff frequency")) << reply.explanation;
    EXPECT_TRUE (reply.explanation.contains ("35 %")) << reply.explanation;
    EXPECT_TRUE (reply.explanation.contains ("Try 0.1-0.5")) << reply.explanation;

    const auto why = answered (requestFor ("why does it sound thin?", PromptType::Question, {}, sound));
    EXPECT_EQ (why.kind, BuiltInAssistant::Kind::question);
    EXPECT_TRUE (why.explanation.contains ("Unison Voices (now 1 voice)")) << why.explanation;
}

TEST (BuiltInAssistant, SaysPlainlyWhatNeedsALanguageModel)
{
    for (auto* text : { "write me a song about the sea", "what is the meaning of life?", "hmm" })
    {
        SCOPED_TRACE (text);
        for (auto type : { PromptType::Refinement, PromptType::Question, PromptType::Creation })
        {
            const auto reply = answered (requestFor (text, type));
            EXPECT_EQ (reply.kind, BuiltInAssistant::Kind::needsModel);
            EXPECT_TRUE (reply.values.empty());
            EXPECT_TRUE (reply.explanation.startsWith ("This needs a language model")) << reply.explanation;
        }
    }
}
