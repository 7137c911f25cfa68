/*
 * Tests the sequence player, which turns demo patterns into MIDI note messages in process and
 * reports note, start and stop events to listeners. PlayerDriver calls process block by block and
 * stamps each note message with its absolute sample. That lets tests compare timing across tempos,
 * sample rates and block patterns. RecordingListener logs the callbacks as strings. The fixture
 * ties the player to a processor's parameter state, where keyboard_octave controls transposition.
 * Further tests cover loop ends, re-strikes, stops, pattern switches, allocation-free processing
 * and requests racing the audio thread.
 */
#include "engine/SequencePlayer.h"
#include "engine/DemoSequenceLibrary.h"
#include "engine/TembraAudioProcessor.h"
#include "support/AllocationCounter.h"
#include "support/MessagePump.h"
#include "support/ProcessorHarness.h"
#include "support/SignalAnalysis.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <map>
#include <random>
#include <thread>

namespace
{
// One note-on or note-off as seen by the driver: its absolute sample, and the MIDI note and
// velocity as 0-127 integers. Equality compares all four fields, so whole message lists can be
// matched.
struct NoteMessage
{
    juce::int64 sample;
    bool on;
    int note;
    int velocity;

    bool operator== (const NoteMessage& other) const
    {
        return sample == other.sample && on == other.on && note == other.note && velocity == other.velocity;
    }
};

// Lets gtest print messages in failures, e.g. "on 60 vel 120 @0".
std::ostream& operator<< (std::ostream& out, const NoteMessage& m)
{
    return out << (m.on ? "on " : "off ") << m.note << " vel " << m.velocity << " @" << m.sample;
}

// Runs a player block by block, as the audio thread would, and returns its note messages stamped with their
// sample position since the first block.
class PlayerDriver
{
public:
    PlayerDriver (SequencePlayer& playerToDrive, double rate) : player (playerToDrive), sampleRate (rate) {}

    // Cycles through blockSizes until numSamples are used up, shrinking the last block to what is
    // left. For example, 1100 samples with {512} play blocks of 512, 512 and 76.
    std::vector<NoteMessage> advance (juce::int64 numSamples, std::vector<int> blockSizes = { 512 })
    {
        std::vector<NoteMessage> messages;
        juce::MidiBuffer midi;
        for (size_t block = 0; numSamples > 0; ++block)
        {
            // block % size repeats the pattern, so {1, 100, 7} plays 1, 100, 7, 1, 100, and so on.
            const int size = (int) std::min<juce::int64> (blockSizes[block % blockSizes.size()], numSamples);
            midi.clear();
            player.process (midi, size, sampleRate);
            for (const auto metadata : midi)
            {
                // Every event must fall inside the current block and be on MIDI channel 1.
                EXPECT_GE (metadata.samplePosition, 0);
                EXPECT_LT (metadata.samplePosition, size);
                const auto message = metadata.getMessage();
                EXPECT_EQ (message.getChannel(), 1);
                // Messages other than note-on or note-off are checked above but not recorded.
                if (message.isNoteOnOrOff())
                    messages.push_back ({ position + metadata.samplePosition, message.isNoteOn(),
                                          message.getNoteNumber(), (int) message.getVelocity() });
            }
            position += size;
            numSamples -= size;
        }
        return messages;
    }

    // Counts samples across every advance call on this driver. Tests use position - 512 to name
    // the first sample of the block just played.
    juce::int64 position = 0;

private:
    // Held by reference, so the player must outlive the driver.
    SequencePlayer& player;
    double sampleRate;
};

// Logs callbacks as strings such as "on 60 0.95" or "stopped". The velocity is the float passed to
// the callback, not a MIDI byte.
class RecordingListener : public SequencePlayer::Listener
{
public:
    void sequenceNoteOn (int note, float velocity) override
    {
        events.add ("on " + juce::String (note) + " " + juce::String (velocity));
    }
    void sequenceNoteOff (int note) override { events.add ("off " + juce::String (note)); }
    void sequenceStarted() override { events.add ("started"); }
    void sequenceStopped() override { events.add ("stopped"); }

    // Returns the log and empties it, so each check sees only the events since the last take.
    juce::StringArray takeEvents()
    {
        auto taken = events;
        events.clear();
        return taken;
    }

    juce::StringArray events;
};

// The sample at which an event at `beat` lands: where the accumulated position first reaches the beat, which
// rounding may put one sample later.
::testing::AssertionResult landsOnBeat (juce::int64 sample, double beat, double samplesPerBeat)
{
    // ceil gives the first sample at or past the beat. For example, beat 0.75 at 23040 samples per
    // beat is 17280, so 17279 or 17280 passes.
    const auto exact = (juce::int64) std::ceil (beat * samplesPerBeat);
    if (sample == exact - 1 || sample == exact)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "sample " << sample << " for beat " << beat << ", expected " << exact - 1
                                         << " or " << exact;
}

// A pattern with one note at 120 BPM. At 48 kHz a beat is 24000 samples.
DemoSequence singleNotePattern (int note, float velocity, double startBeat, double lengthBeats, int bars = 1)
{
    return { "test_single", "Test", "fx", 120.0, bars, { { note, velocity, startBeat, lengthBeats } } };
}

class SequencePlayerTest : public ::testing::Test
{
protected:
    // convertTo0to1 maps the octave into the parameter's normalised range, and
    // setValueNotifyingHost applies it as a host edit would.
    void setOctave (int octave)
    {
        auto* parameter = processor.apvts.getParameter ("keyboard_octave");
        parameter->setValueNotifyingHost (parameter->convertTo0to1 ((float) octave));
    }

    void play (const char* id)
    {
        player.loadSequence (DemoSequenceLibrary::getSequence (id));
        player.start();
    }

    TembraAudioProcessor processor;
    // Declared after processor so that processor.apvts already exists when the player is built,
    // because members initialise in declaration order.
    SequencePlayer player{ processor.apvts };
};
} // namespace

TEST_F (SequencePlayerTest, FxStabAt48kHzLandsOnTheExpectedSamples)
{
    play ("fx_stab");
    PlayerDriver driver (player, 48000.0);
    // 384000 samples is 16 beats at 24000 per beat. The extra 100 samples bring in the second
    // pass's first note-on at beat 16.
    const auto messages = driver.advance (384000 + 100);

    const double samplesPerBeat = 24000.0;
    // Each pass holds two notes, on and off at beats 0-0.5 and 8-8.5, followed by the first
    // note-on of pass two.
    ASSERT_EQ (messages.size(), 5u) << ::testing::PrintToString (messages);
    EXPECT_EQ (messages[0], (NoteMessage{ 0, true, 60, 120 }));
    EXPECT_TRUE (landsOnBeat (messages[1].sample, 0.5, samplesPerBeat));
    EXPECT_FALSE (messages[1].on);
    EXPECT_TRUE (landsOnBeat (messages[2].sample, 8.0, samplesPerBeat));
    EXPECT_TRUE (messages[2].on);
    EXPECT_EQ (messages[2].velocity, 114);
    EXPECT_TRUE (landsOnBeat (messages[3].sample, 8.5, samplesPerBeat));
    EXPECT_FALSE (messages[3].on);
    // The second pass starts on the loop-end sample itself.
    EXPECT_TRUE (landsOnBeat (messages[4].sample, 16.0, samplesPerBeat));
    EXPECT_EQ (messages[4].velocity, 120);
}

TEST_F (SequencePlayerTest, EventsLandOnTheSameSamplesWhateverTheBlockSizes)
{
    struct Case
    {
        const char* id;
        double sampleRate;
        juce::int64 samples;
    };
    const Case cases[] = {
        { "fx_stab", 48000.0, 400000 },
        { "bass_sub_groove", 44100.0, 700000 }, // two passes: loop ends, re-strikes
        { "arp_classic_up", 44100.0, 200000 },
    };
    // Single-sample blocks and an irregular mix put events and the loop end at many different
    // offsets within a block.
    const std::vector<std::vector<int>> blockPatterns = { { 17 }, { 512 }, { 4096 }, { 1, 100, 7, 2048, 333, 64 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        auto render = [&] (std::vector<int> blocks)
        {
            // Each render uses a fresh player, so nothing carries over between block patterns. All
            // of them share the fixture's parameter state.
            SequencePlayer fresh (processor.apvts);
            fresh.loadSequence (DemoSequenceLibrary::getSequence (c.id));
            fresh.start();
            PlayerDriver driver (fresh, c.sampleRate);
            return driver.advance (c.samples, std::move (blocks));
        };
        // One sample per block gives the reference timing, which every other block pattern must
        // match message for message.
        const auto reference = render ({ 1 });
        ASSERT_GT (reference.size(), 4u);
        for (const auto& blocks : blockPatterns)
            EXPECT_EQ (render (blocks), reference) << "blocks of " << ::testing::PrintToString (blocks);
    }
}

TEST_F (SequencePlayerTest, ReStrikeOfTheSamePitchEndsTheOldNoteBeforeStartingTheNewOne)
{
    RecordingListener listener;
    player.addListener (&listener);
    play ("bass_sub_groove"); // 60 for 0.75 beats, then 60 again at 0.75
    PlayerDriver driver (player, 48000.0);
    // bass_sub_groove runs at 125 BPM, so a beat at 48 kHz is 23040 samples.
    const double samplesPerBeat = 48000.0 * 60.0 / 125.0;

    const auto messages = driver.advance ((juce::int64) samplesPerBeat); // up to beat 1, inside the second note
    ASSERT_EQ (messages.size(), 3u) << ::testing::PrintToString (messages);
    EXPECT_EQ (messages[0], (NoteMessage{ 0, true, 60, 120 }));
    EXPECT_FALSE (messages[1].on);
    EXPECT_EQ (messages[1].note, 60);
    EXPECT_TRUE (landsOnBeat (messages[1].sample, 0.75, samplesPerBeat));
    EXPECT_TRUE (messages[2].on);
    EXPECT_EQ (messages[2].note, 60);
    // The off and the new on share a sample, with the off listed first, so the old note is
    // released before the same pitch is struck again.
    EXPECT_EQ (messages[2].sample, messages[1].sample);

    // The re-struck note is still known to be sounding: stopping ends it.
    player.stop();
    const auto stopBlock = driver.advance (512);
    // The stop takes effect at the first sample of the next block, as a note-off with velocity 0.
    EXPECT_EQ (stopBlock, (std::vector<NoteMessage>{ { driver.position - 512, false, 60, 0 } }));

    // The listener sees the queued events only once this call hands them over.
    player.deliverPendingNotifications();
    EXPECT_EQ (listener.takeEvents(),
               juce::StringArray ({ "started", "on 60 0.95", "off 60", "on 60 0.7", "off 60", "stopped" }));
    player.removeListener (&listener);
}

TEST_F (SequencePlayerTest, NoteReachingTheLoopEndStopsThereBeforeTheNextPassStrikesIt)
{
    const auto pattern = singleNotePattern (60, 1.0f, 0.0, 4.0); // fills its one-bar loop exactly
    player.loadSequence (&pattern);
    player.start();
    PlayerDriver driver (player, 48000.0);
    // 96000 samples is the four-beat bar at 24000 per beat. The extra 1000 reach into the second
    // pass.
    const auto messages = driver.advance (96000 + 1000);

    ASSERT_EQ (messages.size(), 3u) << ::testing::PrintToString (messages);
    EXPECT_EQ (messages[0], (NoteMessage{ 0, true, 60, 127 }));
    EXPECT_FALSE (messages[1].on);
    EXPECT_TRUE (landsOnBeat (messages[1].sample, 4.0, 24000.0));
    EXPECT_TRUE (messages[2].on);
    EXPECT_EQ (messages[2].sample, messages[1].sample);

    player.stop();
    // The single message is the note-off of the second pass's note, which shows the player still
    // tracks that note after the loop restart.
    EXPECT_EQ (driver.advance (64).size(), 1u) << "the second pass's note must still be held";
}

TEST_F (SequencePlayerTest, TranspositionFollowsTheKeyboardOctaveAndVelocityIsScaledToMidi)
{
    struct Case
    {
        int octave;
        int patternNote;
        float velocity;
        int sentNote;
        int sentVelocity;
    };
    // At octave 4 notes play as written, and each octave step moves them by 12: at octave 5, 60
    // becomes 72, and at octave 3, 64 becomes 52. Results are clamped to 0-127, so 96 at octave 7
    // gives 127 and 40 at octave 0 gives 0. Velocity times 127 is truncated with a floor of 1, so
    // 0.8 gives 101 and 0.0 gives 1.
    const Case cases[] = {
        { 4, 60, 0.8f, 60, 101 }, { 7, 96, 1.0f, 127, 127 }, { 0, 40, 0.005f, 0, 1 },
        { 5, 60, 0.5f, 72, 63 },  { 3, 64, 0.0f, 52, 1 },
    };

    RecordingListener listener;
    player.addListener (&listener);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (::testing::Message() << "octave " << c.octave << ", note " << c.patternNote);
        setOctave (c.octave);
        // getTransposedNote reads the current octave, so it is checked right after setOctave.
        EXPECT_EQ (player.getTransposedNote (c.patternNote), c.sentNote);

        const auto pattern = singleNotePattern (c.patternNote, c.velocity, 0.0, 1.0);
        player.loadSequence (&pattern);
        player.start();
        PlayerDriver driver (player, 44100.0);
        const auto messages = driver.advance (256);
        ASSERT_EQ (messages.size(), 1u);
        EXPECT_EQ (messages[0], (NoteMessage{ 0, true, c.sentNote, c.sentVelocity }));

        player.stop();
        driver.advance (256);
        player.deliverPendingNotifications();
        const auto events = listener.takeEvents();
        // The note-on is expected as the second entry, after the start report.
        ASSERT_GE (events.size(), 2);
        // The listener hears the transposed note number but the pattern's float velocity,
        // unscaled.
        EXPECT_EQ (events[1], "on " + juce::String (c.sentNote) + " " + juce::String (c.velocity));
    }

    // A note that started before an octave change ends under the number it started with.
    setOctave (4);
    const auto pattern = singleNotePattern (60, 0.8f, 0.0, 1.0);
    player.loadSequence (&pattern);
    player.start();
    PlayerDriver driver (player, 44100.0);
    driver.advance (1000);
    // The octave moves to 6 while the note sounds, yet the note-off must still use 60 rather than
    // 84.
    setOctave (6);
    const auto messages = driver.advance (44100);
    ASSERT_FALSE (messages.empty());
    EXPECT_EQ (messages[0].note, 60);
    EXPECT_FALSE (messages[0].on);
    player.removeListener (&listener);
}

TEST_F (SequencePlayerTest, StopEndsEverySoundingNoteOnceAndReportsTheStopOnce)
{
    RecordingListener listener;
    player.addListener (&listener);
    PlayerDriver driver (player, 44100.0);

    driver.advance (512); // the player starts out stopped and says so once
    player.deliverPendingNotifications();
    EXPECT_EQ (listener.takeEvents(), juce::StringArray ({ "stopped" }));

    play ("pad_cinematic_swell");
    EXPECT_TRUE (player.isPlaying());
    // 44100 × 60 / 70 = 37800 samples per beat at the swell's 70 BPM, so this advance is 756000
    // samples.
    driver.advance ((juce::int64) (20.0 * 44100.0 * 60.0 / 70.0)); // beat 20: all six voices have entered
    player.deliverPendingNotifications();
    listener.takeEvents();

    player.stop();
    EXPECT_FALSE (player.isPlaying());
    const auto stopBlock = driver.advance (512);
    std::vector<NoteMessage> expected;
    // All six note-offs come in ascending note order, at the first sample of the stop block.
    for (int note : { 62, 69, 72, 77, 79, 84 })
        expected.push_back ({ driver.position - 512, false, note, 0 });
    EXPECT_EQ (stopBlock, expected);
    // Nothing follows the stop block, so each note is ended exactly once.
    EXPECT_TRUE (driver.advance (4096).empty());

    player.deliverPendingNotifications();
    EXPECT_EQ (listener.takeEvents(),
               juce::StringArray ({ "off 62", "off 69", "off 72", "off 77", "off 79", "off 84", "stopped" }));
    player.removeListener (&listener);
}

// Nobody calls deliverPendingNotifications here: the player hands the audio thread's events over by itself while it
// plays, keeps doing so until the stop and the last note-offs are through, and starts again with the next start.
TEST_F (SequencePlayerTest, EventsReachTheListenersOnTheirOwnUntilTheStopIsThroughAndAgainAfterARestart)
{
    RecordingListener listener;
    player.addListener (&listener);
    PlayerDriver driver (player, 44100.0);
    auto heard = [&] (const char* event) { return listener.events.contains (event); };

    for (int round = 0; round < 2; ++round)
    {
        play ("fx_stab");
        driver.advance (4096);
        // Runs the message loop until the player has delivered at least the start report and one
        // more event on its own, failing once the 2000 limit passes.
        ASSERT_TRUE (pumpMessagesUntil ([&] { return listener.events.size() > 1; }, 2000)) << "round " << round;
        EXPECT_TRUE (listener.events[1].startsWith ("on ")) << listener.events.joinIntoString (", ");

        player.stop();
        driver.advance (512);
        ASSERT_TRUE (pumpMessagesUntil ([&] { return heard ("stopped"); }, 2000)) << "round " << round;
        int ons = 0, offs = 0;
        for (const auto& event : listener.takeEvents())
        {
            ons += event.startsWith ("on ") ? 1 : 0;
            offs += event.startsWith ("off ") ? 1 : 0;
        }
        EXPECT_EQ (ons, offs) << "every lit key is put out, round " << round;
    }
    player.removeListener (&listener);
}

TEST_F (SequencePlayerTest, SwitchingPatternsDuringPlaybackEndsTheOldPatternsNotesAtOnce)
{
    // Tries both ways of switching: loading and then calling start, and loading alone while
    // playing.
    for (const bool restartWithStart : { true, false })
    {
        SCOPED_TRACE (restartWithStart ? "start" : "load while playing");
        // Stopping and playing one block settles the player after the previous round before the
        // swell starts again.
        player.stop();
        PlayerDriver driver (player, 44100.0);
        driver.advance (512);

        play ("pad_cinematic_swell");
        driver.advance ((juce::int64) (20.0 * 44100.0 * 60.0 / 70.0)); // all six voices are sounding

        player.loadSequence (DemoSequenceLibrary::getSequence ("bass_sub_groove"));
        if (restartWithStart)
            player.start();
        const auto switchBlock = driver.advance (512);

        std::vector<int> endedAtOnce;
        for (const auto& m : switchBlock)
            if (!m.on && m.sample == driver.position - 512)
                endedAtOnce.push_back (m.note);
        std::sort (endedAtOnce.begin(), endedAtOnce.end());
        EXPECT_EQ (endedAtOnce, (std::vector<int>{ 62, 69, 72, 77, 79, 84 }));
    }
}

TEST_F (SequencePlayerTest, RequestsFromTheMessageThreadFollowThePlayingRules)
{
    RecordingListener listener;
    player.addListener (&listener);
    PlayerDriver driver (player, 48000.0);
    driver.advance (64);
    player.deliverPendingNotifications();
    listener.takeEvents();

    // Nothing loaded: start does nothing.
    player.start();
    EXPECT_FALSE (player.isPlaying());
    EXPECT_TRUE (listener.takeEvents().isEmpty());

    // Loading while stopped only selects.
    player.loadSequence (DemoSequenceLibrary::getSequence ("perc_kick"));
    EXPECT_FALSE (player.isPlaying());
    EXPECT_EQ (player.getCurrentSequence(), DemoSequenceLibrary::getSequence ("perc_kick"));
    EXPECT_TRUE (driver.advance (4096).empty());

    // Loading a null pattern while playing stops, and the next block ends the sounding note.
    player.start();
    // perc_kick sends one note-on in the first block, and the null load must still end that note.
    EXPECT_EQ (driver.advance (512).size(), 1u);
    player.loadSequence (nullptr);
    EXPECT_FALSE (player.isPlaying());
    const auto ended = driver.advance (512);
    ASSERT_EQ (ended.size(), 1u);
    EXPECT_FALSE (ended[0].on);
    player.deliverPendingNotifications();
    EXPECT_EQ (listener.takeEvents(), juce::StringArray ({ "started", "on 60 0.95", "off 60", "stopped" }));

    // A pattern without notes plays nothing and stops itself.
    const DemoSequence empty{ "empty", "Empty", "fx", 120.0, 1, {} };
    player.loadSequence (&empty);
    player.start();
    EXPECT_TRUE (player.isPlaying());
    // No MIDI comes out, yet isPlaying turns false only after the block has been processed.
    EXPECT_TRUE (driver.advance (512).empty());
    EXPECT_FALSE (player.isPlaying());
    EXPECT_TRUE (driver.advance (512).empty());
    player.deliverPendingNotifications();
    EXPECT_EQ (listener.takeEvents(), juce::StringArray ({ "started", "stopped" }));

    // Switching patterns while playing keeps playing.
    play ("fx_stab");
    driver.advance (512);
    player.loadSequence (DemoSequenceLibrary::getSequence ("perc_kick"));
    EXPECT_TRUE (player.isPlaying());
    EXPECT_EQ (player.getCurrentSequence(), DemoSequenceLibrary::getSequence ("perc_kick"));
    player.removeListener (&listener);
}

TEST_F (SequencePlayerTest, PlaybackNeverAllocatesOnTheAudioThread)
{
    RecordingListener listener;
    player.addListener (&listener);
    juce::MidiBuffer midi;
    // Reserving MIDI space before counting keeps buffer growth out of the allocation count.
    midi.ensureSize (4096);
    size_t allocations = 0;
    const auto runBlocks = [&] (int count)
    {
        for (int i = 0; i < count; ++i)
        {
            midi.clear();
            // The counter covers only the process call, so clearing the buffer and the loop itself
            // are not counted.
            ScopedAllocationCounter counter;
            player.process (midi, 256, 48000.0);
            allocations += counter.count();
        }
    };

    play ("arp_classic_up");
    // 1500 blocks of 256 at 48 kHz is 8 s.
    runBlocks (1500); // past the first loop end
    player.loadSequence (DemoSequenceLibrary::getSequence ("pad_trance"));
    runBlocks (200);
    player.stop();
    runBlocks (2);
    EXPECT_EQ (allocations, 0u);

    player.deliverPendingNotifications();
    // Over 100 queued events show that the counted blocks did play notes.
    EXPECT_GT (listener.events.size(), 100);
    EXPECT_EQ (listener.events[listener.events.size() - 1], "stopped");
    player.removeListener (&listener);
}

// The audio thread plays while the message thread keeps loading, starting, stopping and transposing: nothing
// may crash, and once playback stops every note that went on has gone off, in the MIDI stream and at the
// listener alike.
TEST_F (SequencePlayerTest, ConcurrentRequestsNeverLeaveANoteHanging)
{
    RecordingListener listener;
    player.addListener (&listener);

    std::atomic<bool> running{ true };
    std::atomic<int> blocksPlayed{ 0 };
    std::map<int, int> sounding; // audio thread only until joined
    // Set when a note-off arrives for a note with no matching on, meaning an off sent twice or
    // before its on.
    bool balanceWentNegative = false;
    std::thread audio (
        [&]
        {
            juce::MidiBuffer midi;
            while (running.load())
            {
                midi.clear();
                player.process (midi, 128, 48000.0);
                for (const auto metadata : midi)
                {
                    const auto message = metadata.getMessage();
                    // Each message counts +1 or -1 for its note, so a count left above zero at the
                    // end is a note left hanging.
                    auto& count = sounding[message.getNoteNumber()];
                    count += message.isNoteOn() ? 1 : -1;
                    balanceWentNegative = balanceWentNegative || count < 0;
                }
                ++blocksPlayed;
                std::this_thread::yield();
            }
            for (int i = 0; i < 4; ++i) // let the last stop reach the stream
            {
                midi.clear();
                player.process (midi, 128, 48000.0);
                for (const auto metadata : midi)
                    sounding[metadata.getMessage().getNoteNumber()] += metadata.getMessage().isNoteOn() ? 1 : -1;
            }
        });

    // Waits until the audio thread has played `count` more blocks, so requests land between blocks at varied
    // points of the stream whatever the machine's speed.
    const auto letBlocksPass = [&] (int count)
    {
        // The target is relative to the current count, so a count of 0 returns at once and the
        // next request follows immediately.
        const auto target = blocksPlayed.load() + count;
        while (blocksPlayed.load() < target)
            std::this_thread::yield();
    };

    std::mt19937 random (7);
    const auto& all = DemoSequenceLibrary::getAllSequences();
    for (int request = 0; request < 2000; ++request)
    {
        // Five kinds of request in roughly equal shares: load (a null pattern one time in eight),
        // start, stop, octave change, and delivery of notifications.
        switch (random() % 5)
        {
            case 0:
                player.loadSequence (random() % 8 == 0 ? nullptr : all[random() % all.size()]);
                break;
            case 1:
                player.start();
                break;
            case 2:
                player.stop();
                break;
            case 3:
                // Random octaves from 0 to 7 change the transposition while notes may be sounding.
                setOctave ((int) (random() % 8));
                break;
            default:
                player.deliverPendingNotifications();
                break;
        }
        letBlocksPass ((int) (random() % 3));
    }
    player.stop();
    // The audio thread takes the stop at the start of its next block: let two whole blocks pass before it winds down.
    letBlocksPass (2);
    running = false;
    // Once the thread is joined, its map and flag can be read here without further
    // synchronisation.
    audio.join();

    EXPECT_FALSE (balanceWentNegative);
    for (const auto& [note, count] : sounding)
        EXPECT_EQ (count, 0) << "note " << note;

    // A final delivery flushes the events still queued, so the listener's totals are complete.
    player.deliverPendingNotifications();
    std::map<int, int> heard;
    for (const auto& event : listener.events)
        if (event.startsWith ("on ") || event.startsWith ("off "))
            heard[event.fromFirstOccurrenceOf (" ", false, false).getIntValue()] += event.startsWith ("on ") ? 1 : -1;
    for (const auto& [note, count] : heard)
        EXPECT_EQ (count, 0) << "listener, note " << note;
    EXPECT_EQ (listener.events[listener.events.size() - 1], "stopped");
    player.removeListener (&listener);
}

TEST (SequencePlayerAudio, StopSilencesEveryPatternNoteWithinTheReleaseTime)
{
    ProcessorHarness harness (48000.0, 480);
    // With env_release at 0.3, the test expects silence below 1e-5 from half a second after the
    // stop.
    harness.setParameter ("env_release", 0.3f);
    auto& player = harness.processor.sequencePlayer;
    player.loadSequence (DemoSequenceLibrary::getSequence ("pad_cinematic_swell"));
    player.start();

    const auto playing = harness.render (48000 * 8); // beat 9 and more: four voices of the swell are sounding
    // The last second before the stop must be audible, so the silence checked afterwards comes
    // from the stop and not from the pattern.
    EXPECT_GT (SignalAnalysis::rms (playing.getReadPointer (0) + 48000 * 7, 48000), 0.01f);

    player.stop();
    const auto stopped = harness.render (48000);
    // Only the second half of the post-stop second is checked, which leaves the first 24000
    // samples for the release to die away.
    EXPECT_LT (SignalAnalysis::peak (stopped.getReadPointer (0) + 24000, 24000), 1.0e-5f);
    EXPECT_LT (SignalAnalysis::peak (stopped.getReadPointer (1) + 24000, 24000), 1.0e-5f);
}
