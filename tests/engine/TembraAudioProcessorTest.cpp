/*
 * Tests the audio processor as a whole: which voice a note past the polyphony limit takes, that
 * monophonic and stolen notes neither mix in old tails nor click, when the output-silence watchdog
 * raises reports and how one reaches the session log, the master-volume gain ramp, the modulation
 * frame, and allocation-free rendering. ProcessorRig wraps ProcessorHarness, renders only in whole
 * blocks, and after each block moves a shared simulated clock that the processor's watchdog reads
 * instead of real time. Every rig writes the same global clock, so its value follows whichever rig
 * rendered last.
 */
#include "engine/TembraAudioProcessor.h"
#include "diagnostics/SessionLogger.h"
#include "instrument/SessionLogLinks.h"
#include "support/AllocationCounter.h"
#include "support/MessagePump.h"
#include "support/ProcessorHarness.h"
#include "support/SignalAnalysis.h"
#include "support/SoundMeasures.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <utility>
#include <vector>

namespace
{
using Settings = std::initializer_list<std::pair<const char*, float>>;

// A simulated wall clock that the watchdog reads instead of the real one, moved on with the rendered audio.
juce::uint32 simulatedNowMs = 0;
// Handed to the watchdog as a plain function pointer, so it can only read the file-level global
// rather than any rig's own state.
juce::uint32 simulatedClock()
{
    return simulatedNowMs;
}

// The processor driven block by block as the audio device does, with a few conveniences for these tests.
struct ProcessorRig : ProcessorHarness
{
    // Installs the simulated clock before anything renders, so every watchdog timing in these
    // tests follows rendered audio rather than how fast the test machine runs.
    explicit ProcessorRig (double sampleRate = 48000.0, int blockSizeToUse = 512) :
        ProcessorHarness (sampleRate, blockSizeToUse), blockSize (blockSizeToUse)
    {
        processor.silenceWatchdog.setClock (&simulatedClock);
    }

    // Settings are applied in list order, so when an id appears twice the later value wins.
    void set (Settings settings)
    {
        for (const auto& [id, value] : settings)
            setParameter (id, value);
    }

    // samplesRendered() is the first sample of the next render, so the event lands at the very
    // start of the next block.
    void pressNow (int note) { noteOn (samplesRendered(), note); }
    void releaseNow (int note) { noteOff (samplesRendered(), note); }

    // Renders whole blocks for about `seconds`; onBlock sees each finished block. Returns the last one.
    template <typename OnBlock>
    juce::AudioBuffer<float> renderSeconds (double seconds, OnBlock&& onBlock)
    {
        juce::AudioBuffer<float> block;
        // Rounds up to whole blocks and renders at least one: 0.05 s at 48 kHz in 512-sample
        // blocks is 2400 / 512 = 4.69, so 5 blocks (2560 samples, about 53 ms); zero or negative
        // seconds still render one block.
        const int blocks = juce::jmax (1, (int) std::ceil (seconds * sampleRate() / blockSize));
        for (int b = 0; b < blocks; ++b)
        {
            block = render (blockSize);
            // Milliseconds of audio rendered so far, counted from 1,000,000; after 48000 samples
            // at 48 kHz it reads 1001000. It is set before onBlock runs, so a callback sees the
            // time at the end of its block.
            simulatedNowMs = 1000000u + (juce::uint32) (samplesRendered() * 1000.0 / sampleRate());
            onBlock (block);
        }
        return block;
    }

    juce::AudioBuffer<float> renderSeconds (double seconds)
    {
        return renderSeconds (seconds, [] (const juce::AudioBuffer<float>&) {});
    }

    double renderedSeconds() const { return (double) samplesRendered() / sampleRate(); }

    // One entry per synth voice in index order; -1 marks an inactive voice, and a voice still in
    // its release tail counts as active and shows its note.
    std::vector<int> playingNotesByVoice() const
    {
        std::vector<int> notes;
        for (int i = 0; i < processor.synth.getNumVoices(); ++i)
        {
            auto* voice = processor.synth.getVoice (i);
            notes.push_back (voice->isVoiceActive() ? voice->getCurrentlyPlayingNote() : -1);
        }
        return notes;
    }

    int blockSize;
};

// Pads the listed voices with -1 up to 16 entries, so the equality checks below also fail if the
// synth does not have exactly 16 voices.
std::vector<int> idleVoicesAfter (std::vector<int> notes)
{
    notes.resize (16, -1);
    return notes;
}

// Equal temperament around note 69: note 57 at a 442 Hz tuning gives 442 * 2^(-12/12) = 221 Hz,
// and note 67 at 440 Hz about 392 Hz.
double noteHz (int note, double tuning = 440.0)
{
    return tuning * std::exp2 ((note - 69) / 12.0);
}
} // namespace

TEST (TembraAudioProcessor, NoteOverThePolyphonyStealsAReleasedVoiceFirstThenTheOldestHeld)
{
    struct Step
    {
        bool press;
        int note;
    };
    struct Case
    {
        const char* name;
        std::vector<Step> steps; // each followed by 50 ms of sound
        std::vector<int> expected;
    };
    // In the third case 67 is released before 60, yet 60's voice is the one taken, so among tails
    // the note pressed first goes first.
    const Case cases[] = {
        // The stolen voice takes the new note. After the first steal voice 0 holds the newest note, so the
        // second steal must pass it over for the oldest.
        { "the oldest held note goes, not the lowest voice",
          { { true, 60 }, { true, 64 }, { true, 67 }, { true, 72 }, { true, 76 } },
          { 72, 76, 67 } },
        { "a releasing tail goes before any held note",
          { { true, 60 }, { true, 64 }, { true, 67 }, { false, 64 }, { true, 72 } },
          { 60, 72, 67 } },
        { "the older of two tails goes first",
          { { true, 60 }, { true, 64 }, { true, 67 }, { false, 67 }, { false, 60 }, { true, 72 } },
          { 72, 64, 67 } },
    };
    for (const auto& c : cases)
    {
        ProcessorRig rig;
        // Three voices make the fourth note steal, and a 2 s release keeps a released note as an
        // active tail through the 50 ms steps that follow.
        rig.set ({ { "polyphony", 3.0f }, { "env_release", 2.0f } });
        for (const auto& step : c.steps)
        {
            if (step.press)
                rig.pressNow (step.note);
            else
                rig.releaseNow (step.note);
            rig.renderSeconds (0.05);
        }
        EXPECT_EQ (rig.playingNotesByVoice(), idleVoicesAfter (c.expected)) << c.name;
    }
}

TEST (TembraAudioProcessor, MonophonicNoteFadesTheReleaseTailOutWithinMilliseconds)
{
    ProcessorRig rig;
    rig.set ({ { "polyphony", 1.0f }, { "env_release", 2.0f }, { "osc1_waveform", 0.0f }, { "osc_mix", 0.0f } });
    rig.pressNow (48);
    rig.renderSeconds (0.2);
    rig.releaseNow (48);
    rig.renderSeconds (0.1);
    // 0.1 s into a 2 s release the only voice is still active with the old note, so the next note
    // has to reuse a sounding voice.
    ASSERT_EQ (rig.playingNotesByVoice(), idleVoicesAfter ({ 48 })) << "the first note should still be in its tail";

    rig.pressNow (67);
    rig.renderSeconds (0.05);
    EXPECT_EQ (rig.playingNotesByVoice(), idleVoicesAfter ({ 67 })) << "the new note restarts the same voice";
    // Only the new note is heard: the tail of the old one is gone, not mixed in underneath.
    const auto heard = rig.render (4096);
    // With the sine settings used here, an estimate within 1 Hz of note 67 (about 392 Hz) means
    // note 48's tail is not playing underneath.
    EXPECT_NEAR (SignalAnalysis::estimatePitchHz (heard.getReadPointer (0), heard.getNumSamples(), rig.sampleRate()),
                 noteHz (67), 1.0);
}

TEST (TembraAudioProcessor, StealingAVoiceAddsNoClick)
{
    // The high band (8 kHz up) around the steal stays within 6 dB of the steady sound on either side of it.
    struct Case
    {
        const char* name;
        Settings settings;
        bool releaseOldestFirst;
    };
    const Case cases[] = {
        { "init patch, a held note stolen", {}, false },
        { "init patch, a releasing tail stolen", {}, true },
        { "bright saw, open filter", { { "osc_mix", 0.0f }, { "filter_cutoff", 20000.0f } }, false },
        { "wide unison stack",
          { { "unison_voices", 4.0f }, { "unison_detune", 20.0f }, { "unison_spread", 1.0f } },
          false },
    };
    for (const auto& c : cases)
    {
        // 64-sample blocks at 44.1 kHz put the steal into a short block of its own.
        ProcessorRig rig (44100.0, 64);
        // Four held notes fill all four voices, so note 67 must steal; a full sustain keeps the
        // level steady on either side of the steal.
        rig.set ({ { "polyphony", 4.0f }, { "env_sustain", 1.0f }, { "env_release", 1.0f } });
        rig.set (c.settings);
        for (int note : { 48, 55, 60, 64 })
            rig.pressNow (note);
        rig.renderSeconds (0.4);
        if (c.releaseOldestFirst)
            rig.releaseNow (48);
        // The steal falls 4410 samples (0.1 s) into the next render, well inside its 22050
        // samples.
        const auto stealAt = (int) rig.samplesRendered() + 4410;
        rig.noteOn (stealAt, 67, 0.8f);
        const auto out = rig.render (22050);

        const double rate = rig.sampleRate();
        for (int ch = 0; ch < 2; ++ch)
        {
            const auto band = SoundMeasures::highPassed (out.getReadPointer (ch), out.getNumSamples(), rate, 8000.0);
            // Turns the absolute event time into an index into out; here it is always 4410, so the
            // windows are before 410 to 4210, during 4210 to 5910 and after 8410 to 16410.
            const int steal = stealAt - (int) (rig.samplesRendered() - out.getNumSamples());
            const double before = SoundMeasures::highBandPeakWindowDb (band, steal - 4000, steal - 200, rate);
            const double after = SoundMeasures::highBandPeakWindowDb (band, steal + 4000, steal + 12000, rate);
            const double during = SoundMeasures::highBandPeakWindowDb (band, steal - 200, steal + 1500, rate);
            std::printf ("  steal, %s, channel %d: %+5.1f dB over the steady high band\n", c.name, ch,
                         during - std::max (before, after));
            EXPECT_LE (during, std::max (before, after) + 6.0)
                << c.name << ", channel " << ch << ": before " << before << " dB, after " << after << " dB";
        }
    }
}

TEST (TembraAudioProcessor, SilenceWatchdogReportsOnlySilenceWhileNotesSoundWithAnEffectOn)
{
    struct Case
    {
        const char* name;
        Settings settings;
        double holdSeconds;
        double afterReleaseSeconds;
        std::vector<double> expectedReportTimes;
    };
    // Master volume 0 stands for any setting that swallows the sound while notes play (its 20 ms fade delays the
    // silence by two blocks). A voice that stopped less than 0.5 s ago still counts as playing.
    const Case cases[] = {
        { "all effects off", { { "master_volume", 0.0f } }, 10.0, 0.0, {} },
        { "distortion on, held", { { "master_volume", 0.0f }, { "dist_enabled", 1.0f } }, 63.0, 0.0, { 2.0, 62.0 } },
        { "reverb on, released after 1 s", { { "master_volume", 0.0f }, { "reverb_enabled", 1.0f } }, 1.0, 10.0, {} },
        { "delay on, released after 1.6 s",
          { { "master_volume", 0.0f }, { "delay_enabled", 1.0f } },
          1.6,
          10.0,
          { 2.0 } },
        { "chorus on, audible", { { "chorus_enabled", 1.0f } }, 5.0, 0.0, {} },
    };

    for (const auto& c : cases)
    {
        ProcessorRig rig;
        // A 1 ms release ends the voice almost as soon as the key is let go, so the 0.5 s grace
        // after a voice stops starts at the release time.
        rig.set ({ { "env_release", 0.001f } });
        rig.set (c.settings);

        std::vector<double> reportTimes;
        // Polled once per finished block, so a report time is only as exact as one block, about
        // 10.7 ms at 48 kHz with 512 samples, well within the 0.05 s tolerance.
        const auto collect = [&] (const juce::AudioBuffer<float>&)
        {
            if (rig.processor.silenceWatchdog.takePendingReport())
                reportTimes.push_back (rig.renderedSeconds());
        };
        // Against the cases: distortion held 63 s expects reports near 2 s and 62 s; delay
        // released at 1.6 s still reports at 2 s inside the grace; reverb released at 1 s stops
        // counting as playing near 1.5 s and never reports; chorus at full volume is not silent.
        rig.pressNow (60);
        rig.renderSeconds (c.holdSeconds, collect);
        rig.releaseNow (60);
        rig.renderSeconds (c.afterReleaseSeconds, collect);

        ASSERT_EQ (reportTimes.size(), c.expectedReportTimes.size()) << c.name;
        for (size_t i = 0; i < reportTimes.size(); ++i)
            EXPECT_NEAR (reportTimes[i], c.expectedReportTimes[i], 0.05) << c.name << ", report " << i;
    }
}

TEST (TembraAudioProcessor, SilenceReportReachesTheSessionLogFromTheMessageThread)
{
    TemporaryHome home;
    SessionLogger logger (home.tembraFolder().getChildFile ("sessions"), "install-1");
    ProcessorRig rig;
    // From here the watchdog's reports are meant to reach this logger's file.
    linkSessionLog (&logger, rig.processor);
    rig.set ({ { "master_volume", 0.0f },
               { "chorus_enabled", 1.0f },
               { "chorus_rate", 2.5f },
               { "delay_time", 0.5f },
               { "reverb_size", 0.9f } });
    rig.pressNow (48);
    rig.renderSeconds (2.1);
    // 2.1 s of silent output with effects on raises a report, yet no messages have been pumped, so
    // the log file must not hold the event yet.
    ASSERT_TRUE (rig.processor.silenceWatchdog.hasPendingReport());
    EXPECT_FALSE (logger.getLogFile().loadFileAsString().contains ("effect_silent_output"))
        << "the audio thread must leave the writing to the message thread";

    juce::var event;
    // Pumps the message loop for up to 3000 until some log line carries the event, then keeps the
    // parsed JSON of the last such line.
    ASSERT_TRUE (pumpMessagesUntil (
        [&]
        {
            juce::StringArray lines;
            lines.addLines (logger.getLogFile().loadFileAsString());
            for (const auto& line : lines)
                if (line.contains ("\"effect_silent_output\""))
                    event = juce::JSON::parse (line);
            return event.isObject();
        },
        3000));

    EXPECT_EQ (event["effect"].toString(), "master_output");
    auto* settings = event["params"].getDynamicObject();
    ASSERT_NE (settings, nullptr);
    const auto& properties = settings->getProperties();
    // The params object must hold exactly one property per reported setting, in the same order,
    // each named by its parameter id and equal to the value now set on the rig.
    ASSERT_EQ ((size_t) properties.size(), OutputSilenceWatchdog::reportedSettings.size());
    for (int i = 0; i < properties.size(); ++i)
    {
        const juce::String id =
            ParameterMetadata::definitionOf (OutputSilenceWatchdog::reportedSettings[(size_t) i]).id;
        EXPECT_EQ (properties.getName (i).toString(), id);
        EXPECT_NEAR ((double) properties.getValueAt (i), rig.getParameter (id), 1.0e-6) << id;
    }
    EXPECT_NEAR ((double) event["params"]["chorus_rate"], 2.5, 1.0e-6);
    EXPECT_EQ ((double) event["params"]["master_volume"], 0.0);
    // Delivering the report to the log clears the pending one.
    EXPECT_FALSE (rig.processor.silenceWatchdog.hasPendingReport());
}

TEST (TembraAudioProcessor, MasterVolumeChangeFadesLinearlyOverTwentyMilliseconds)
{
    // Two identical engines play the same note; one has its volume pulled to 0 between two blocks. The ratio of
    // their outputs is the gain ramp itself.
    for (const double sampleRate : { 44100.0, 48000.0 })
    {
        ProcessorRig steady (sampleRate), faded (sampleRate);
        for (auto* rig : { &steady, &faded })
        {
            rig->pressNow (45);
            rig->renderSeconds (0.3);
        }
        faded.set ({ { "master_volume", 0.0f } });
        const auto reference = steady.render (4096);
        const auto output = faded.render (4096);

        // 882 samples at 44.1 kHz and 960 at 48 kHz.
        const int rampSamples = (int) std::floor (0.02 * sampleRate);
        int compared = 0;
        for (int i = 0; i < output.getNumSamples(); ++i)
        {
            // The first sample of the ramp is already one step down: at 44.1 kHz sample 0 expects
            // 1 - 1/882 and sample 881 expects 0.
            const float expectedGain = juce::jmax (0.0f, 1.0f - (float) (i + 1) / (float) rampSamples);
            const float ref = reference.getSample (0, i);
            // From the end of the ramp on the output must be exactly zero; inside it, samples
            // whose reference is near zero are skipped because the ratio there would be mostly
            // noise.
            if (i >= rampSamples)
                ASSERT_EQ (output.getSample (0, i), 0.0f) << sampleRate << " Hz, sample " << i;
            else if (std::abs (ref) > 0.02f)
            {
                ASSERT_NEAR (output.getSample (0, i) / ref, expectedGain, 1.0e-3f) << sampleRate << " Hz, sample " << i;
                ++compared;
            }
        }
        // Guards against a waveform too quiet to test the ramp at all.
        EXPECT_GT (compared, rampSamples / 2) << "too little signal to measure the ramp";
    }
}

TEST (TembraAudioProcessor, ModFrameFollowsTheNewestVoiceAndItsEnvelopeStages)
{
    ProcessorRig rig;
    rig.set ({ { "master_tuning", 442.0f },
               { "env_attack", 0.1f },
               { "env_decay", 0.2f },
               { "env_sustain", 0.5f },
               { "env_release", 0.3f },
               { "filter_env_attack", 0.05f },
               { "filter_env_decay", 0.1f },
               { "filter_env_release", 0.6f } });

    rig.renderSeconds (0.05);
    // Before any note the frame is invalid and reports no pitch.
    EXPECT_FALSE (rig.processor.modFrame.valid);
    EXPECT_EQ (rig.processor.modFrame.noteFrequencyHz, 0.0f);

    struct Step
    {
        double atSeconds; // time since the note started
        int ampStage;
        int filterStage;
    };
    // The expected stages read as 1 attack, 2 decay, 3 sustain: the amp envelope is still
    // attacking at 0.08 s and sustaining by 0.45 s (past 0.1 + 0.2), and the filter envelope is
    // decaying at 0.08 s and sustaining by 0.2 s (past 0.05 + 0.1).
    rig.pressNow (57);
    double elapsed = 0.0;
    for (const auto& step : { Step{ 0.02, 1, 1 }, Step{ 0.08, 1, 2 }, Step{ 0.2, 2, 3 }, Step{ 0.45, 3, 3 } })
    {
        // Rendering in whole blocks makes each step land slightly after its nominal time, which
        // the step times leave room for.
        rig.renderSeconds (step.atSeconds - elapsed);
        elapsed = step.atSeconds;
        const auto frame = rig.processor.modFrame;
        ASSERT_TRUE (frame.valid) << step.atSeconds;
        EXPECT_EQ (frame.ampStage, step.ampStage) << step.atSeconds;
        EXPECT_EQ (frame.filterStage, step.filterStage) << step.atSeconds;
        EXPECT_NEAR (frame.noteFrequencyHz, noteHz (57, 442.0), 1.0e-3) << step.atSeconds;
    }

    rig.releaseNow (57);
    rig.renderSeconds (0.1);
    // Both envelopes report stage 4 while the released note is still in its tail.
    EXPECT_EQ (rig.processor.modFrame.ampStage, 4);
    EXPECT_EQ (rig.processor.modFrame.filterStage, 4);

    // A later note on a higher voice index takes over; so does a still later one that reuses voice 0.
    rig.pressNow (64);
    rig.renderSeconds (0.05);
    EXPECT_NEAR (rig.processor.modFrame.noteFrequencyHz, noteHz (64, 442.0), 1.0e-3);
    // Note 57 was released 0.55 s ago, longer than its 0.3 s release, so voice 0 is free.
    rig.renderSeconds (0.4); // the first note's release ends, voice 0 is free
    ASSERT_EQ (rig.playingNotesByVoice(), idleVoicesAfter ({ -1, 64 }));
    // The new note fills the free voice 0, below note 64's voice 1, so the frame must follow the
    // newest note rather than the highest voice index.
    rig.pressNow (52);
    rig.renderSeconds (0.05);
    ASSERT_EQ (rig.playingNotesByVoice(), idleVoicesAfter ({ 52, 64 }));
    EXPECT_NEAR (rig.processor.modFrame.noteFrequencyHz, noteHz (52, 442.0), 1.0e-3);
}

TEST (TembraAudioProcessor, ModFrameLevelsTrackEffectTailsAfterTheLastVoice)
{
    ProcessorRig rig;
    rig.set ({ { "env_release", 0.001f },
               { "delay_enabled", 1.0f },
               { "delay_time", 0.25f },
               { "delay_feedback", 0.5f },
               { "reverb_enabled", 1.0f } });
    rig.pressNow (60);
    rig.renderSeconds (0.2);
    EXPECT_TRUE (rig.processor.modFrame.valid);
    EXPECT_GT (rig.processor.modFrame.fxInputRms, 0.01f);

    rig.releaseNow (60);
    rig.renderSeconds (0.1);
    const auto frame = rig.processor.modFrame;
    // 0.1 s after a 1 ms release no voice plays, so every voice-derived field is zeroed, while the
    // 0.25 s delay with feedback and the reverb keep their own levels up.
    EXPECT_FALSE (frame.valid);
    EXPECT_EQ (frame.ampStage, 0);
    EXPECT_EQ (frame.noteFrequencyHz, 0.0f);
    EXPECT_EQ (frame.fxInputRms, 0.0f);
    EXPECT_GT (frame.fxPreReverbRms, 0.001f) << "the echoes of the delay";
    EXPECT_GT (frame.fxOutputRms, 0.001f) << "the echoes and the reverb tail";
}

TEST (TembraAudioProcessor, RendersWithoutHeapAllocationOnceWarm)
{
    ProcessorRig rig (44100.0, 256);
    rig.set ({ { "unison_voices", 8.0f },
               { "polyphony", 16.0f },
               { "filter_drive", 0.5f },
               { "dist_enabled", 1.0f },
               { "chorus_enabled", 1.0f },
               { "delay_enabled", 1.0f },
               { "reverb_enabled", 1.0f },
               { "master_volume", 0.0f } });
    // Eight held notes of eight unison copies each, with every effect and the drive on, exercise
    // the heaviest rendering path during warm-up.
    for (int note = 48; note < 56; ++note)
        rig.pressNow (note);
    // Long enough that the silence report (master volume 0, effects on) falls inside the counted blocks.
    rig.renderSeconds (1.5);

    // Prepare every MIDI event outside the counted scope: filling a MIDI buffer is the caller's allocation.
    std::vector<juce::MidiBuffer> events (200);
    for (auto& e : events)
        e.ensureSize (256);
    for (int note = 56; note < 64; ++note)
        events[10].addEvent (juce::MidiMessage::noteOn (1, note, 0.9f), 17);
    for (int note = 48; note < 64; note += 2)
        events[60].addEvent (juce::MidiMessage::noteOff (1, note), 100);
    events[90].addEvent (juce::MidiMessage::pitchWheel (1, 12000), 0);
    events[120].addEvent (juce::MidiMessage::allNotesOff (1), 3);
    juce::AudioBuffer<float> block (2, 256);

    // processBlock is called directly on one reused 256-sample buffer, 200 times, about 1.16 s of
    // audio.
    size_t allocations = 0;
    {
        ScopedAllocationCounter counter;
        for (auto& e : events)
            rig.processor.processBlock (block, e);
        allocations = counter.count();
    }
    EXPECT_EQ (allocations, 0u);
    // The counted blocks carry the run from 1.5 s to about 2.66 s, past the 2 s at which the
    // watchdog case above reports, so raising the report must not allocate either.
    EXPECT_TRUE (rig.processor.silenceWatchdog.hasPendingReport());
}
