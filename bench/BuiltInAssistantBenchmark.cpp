// What Tembra's built-in assistant costs and how often it hears its way to what was asked: the wall time of a
// reply on this machine (creations with describing words, refinements, a question), and for every word of the
// direction table on every factory patch whether the measure moved the asked way with the other measures held.

#include "BuiltInAssistantBenchmark.h"

#include "ai/BuiltInAssistant.h"
#include "ai/BuiltInSound.h"
#include "engine/DemoSequenceLibrary.h"
#include "patches/FactoryPresets.h"
#include "patches/PatchValueReader.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <map>
#include <memory>

namespace
{
using BuiltInSound::Sound;

// Fills in the classification by hand, always at High confidence, next to the prompt text and the
// sound the reply starts from, so each call here names its own prompt type and sound class.
BuiltInAssistant::Request requestFor (const juce::String& text, PromptType type, const juce::String& soundClass,
                                      const Sound& sound)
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
    // The reply and the done flag sit behind shared pointers that the lambda copies, so the worker
    // thread writes into storage it co-owns with this function.
    auto reply = std::make_shared<BuiltInAssistant::Reply>();
    auto done = std::make_shared<std::atomic<bool>> (false);
    juce::Thread::launch (
        [request, reply, done]
        {
            *reply = BuiltInAssistant::answer (request);
            // The flag is raised only after the reply is written, and the atomic's default
            // ordering makes that write visible once the loop below reads true.
            done->store (true);
        });
    // The dispatch loop runs in 2 ms slices instead of a plain wait, so the message thread stays
    // free to hand its lock to the worker; blocking here would leave the worker waiting on that
    // lock forever.
    while (!done->load())
        juce::MessageManager::getInstance()->runDispatchLoopUntil (2);
    return *reply;
}

// Wall time, not CPU time, so the time spent pumping messages and waiting for the worker thread is
// included.
double secondsFor (const BuiltInAssistant::Request& request)
{
    const auto started = juce::Time::getMillisecondCounterHiRes();
    juce::ignoreUnused (answered (request));
    return (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0;
}

// The note is picked from the sound's own keyboard octave, rounded (3.6 becomes 4), and always
// rendered at 48 kHz.
PatchPreview::Result heard (const Sound& sound)
{
    const auto octave = juce::roundToInt (BuiltInSound::valueOf (sound, ParameterKey::keyboardOctave));
    return PatchPreview::renderAndMeasure (sound, PatchPreview::noteForOctave (octave), 48000.0);
}

// Within ±10 % of where it was (level within 1 dB, times and width within their smallest heard steps too).
bool held (SoundMeasure measure, const SoundFigures& before, const SoundFigures& after)
{
    // Worked bounds: a 2000 Hz centroid may drift 200 Hz; a 0.02 s attack allows 0.005 s, because
    // the floor beats 10 % (0.002 s); a 1 s release allows 0.1 s.
    switch (measure)
    {
        case SoundMeasure::loudness:
            return std::abs (after.loudnessDb - before.loudnessDb) <= 1.0;
        case SoundMeasure::brightness:
            return std::abs (after.centroidHz - before.centroidHz) <= 0.1 * before.centroidHz;
        case SoundMeasure::attack:
            return std::abs (after.attackSeconds - before.attackSeconds) <=
                   juce::jmax (0.005, 0.1 * before.attackSeconds);
        case SoundMeasure::release:
            return std::abs (after.releaseSeconds - before.releaseSeconds) <=
                   juce::jmax (0.02, 0.1 * before.releaseSeconds);
        case SoundMeasure::width:
            return std::abs (after.width - before.width) <= juce::jmax (0.02, 0.1 * before.width);
    }
    // Reached only for a value outside the five listed measures, which then counts as held.
    return true;
}
} // namespace

void benchmarkBuiltInAssistant()
{
    std::printf ("\nBuilt-in assistant (target: one reply <= 1 s wall on 2 cores; refinements move the asked measure "
                 "with the others held in >= 90 %% of direction word x factory patch cases)\n");

    // The sound made from no assignments at all, used as the starting sound for every timed
    // request.
    const auto init = BuiltInSound::complete ({});
    struct Timed
    {
        const char* text;
        PromptType type;
        const char* soundClass;
    };
    const Timed timed[] = {
        { "warm pad", PromptType::Creation, "pad" },
        { "bright lead with a slow attack", PromptType::Creation, "lead" },
        { "plucky bass", PromptType::Creation, "bass" },
        { "wide airy fx", PromptType::Creation, "fx" },
        { "brighter", PromptType::Refinement, "" },
        { "cutoff to 2 kHz", PromptType::Refinement, "" },
        { "what does resonance do?", PromptType::Question, "" },
    };
    double worst = 0.0;
    for (const auto& t : timed)
    {
        // Each prompt keeps its fastest of three runs to damp scheduling noise, and the summary
        // reports the slowest of those best times.
        double best = 1.0e9;
        for (int run = 0; run < 3; ++run)
            best = std::min (best, secondsFor (requestFor (t.text, t.type, t.soundClass, init)));
        worst = std::max (worst, best);
        std::printf ("  %-34s %6.0f ms wall (best of 3)\n", t.text, best * 1000.0);
    }
    std::printf ("  slowest built-in reply            %6.0f ms wall\n", worst * 1000.0);

    // Cases counts only answered refinements; those skipped for having no room go to noRoom and
    // stay out of both percentages.
    int cases = 0, noRoom = 0, moved = 0, movedAndHeld = 0;
    // Keyed by the direction's words, each holding the names of the patches where it moved the
    // wrong way, printed in the map's key order.
    std::map<juce::String, juce::StringArray> misses;
    double slowestRefinement = 0.0;
    for (const auto& file : FactoryPresets::buildAll())
    {
        const auto sound =
            BuiltInSound::complete (PatchValueReader::readObject (PatchValueReader::parametersOf (file.patch)).values);
        // Measured once per patch and reused as the before figures for every direction word.
        const auto before = heard (sound);
        for (const auto& direction : MeasuredReply::directionTable())
        {
            // Skipped when the measure already sits where it can't move the asked way, so an
            // impossible request doesn't count as a miss.
            if (!BuiltInAssistant::hasRoomToMove (direction.measure, direction.expectedSign, before))
            {
                ++noRoom;
                continue;
            }
            const auto request = requestFor (direction.words, PromptType::Refinement, {}, sound);
            // Times the reply alone; the render that judges it comes after and is not included.
            const auto started = juce::Time::getMillisecondCounterHiRes();
            const auto reply = answered (request);
            slowestRefinement =
                std::max (slowestRefinement, (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0);
            auto values = sound;
            // The reply's assignments go after the patch's own, so the completed sound is the
            // patch with the reply's changes applied on top.
            values.insert (values.end(), reply.values.begin(), reply.values.end());
            const auto after = heard (BuiltInSound::complete (values));
            ++cases;
            // A wrong or absent movement is recorded as a miss and skips the held check, so
            // movedAndHeld is never larger than moved.
            if (MeasuredReply::movement (direction.measure, before.figures, after.figures) != direction.expectedSign)
            {
                misses[direction.words].add (file.patch["name"].toString());
                continue;
            }
            ++moved;
            // Every measure other than the asked one must stay within held's tolerance; one
            // failure is enough to drop the case.
            bool othersHeld = true;
            for (auto other : { SoundMeasure::loudness, SoundMeasure::brightness, SoundMeasure::attack,
                                SoundMeasure::release, SoundMeasure::width })
                if (other != direction.measure && !held (other, before.figures, after.figures))
                    othersHeld = false;
            if (othersHeld)
                ++movedAndHeld;
        }
    }
    // jmax (1, cases) keeps the division defined when every case had no room, which prints 0 %.
    std::printf ("  refinement steering: moved the asked way %d of %d (%.0f %%), others held too %d (%.0f %%), "
                 "slowest %.0f ms; %d more cases had no room to move that way\n",
                 moved, cases, 100.0 * moved / juce::jmax (1, cases), movedAndHeld,
                 100.0 * movedAndHeld / juce::jmax (1, cases), slowestRefinement * 1000.0, noRoom);
    for (const auto& [words, patches] : misses)
        std::printf ("    missed \"%s\" on %d: %s\n", words.toRawUTF8(), patches.size(),
                     patches.joinIntoString (", ").toRawUTF8());
}
