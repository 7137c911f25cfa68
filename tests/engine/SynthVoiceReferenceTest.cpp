/*
 * Checks the synth's voice against a reference written out here that recomputes every frequency,
 * pan and cutoff per sample. A juce::Synthesiser holding one SynthVoice and the reference share
 * one parameter tree, and each scenario is split into segments. Before each segment, its parameter
 * changes go into the tree, its single MIDI event reaches both voices, and both render the same
 * span into their own buffers. The worst sample difference must stay within 1e-5 of the
 * reference's peak.
 */
#include "engine/SynthSound.h"
#include "engine/SynthVoice.h"
#include "engine/TembraAudioProcessor.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>

namespace
{
constexpr double pi = juce::MathConstants<double>::pi;

// The voice written the plain way: every copy's frequency from its own exp2, every pan from its own sin and
// cos, every cutoff from its own exp2, every sample. The voice caches all of these; its output must match this
// one within float rounding.
class ReferenceVoice
{
public:
    // All 16 oscillators get the rate. The filter is prepared for one channel, since processSample
    // is always fed channel 0 one sample at a time.
    ReferenceVoice (juce::AudioProcessorValueTreeState& parameters, double rate) : tree (parameters), sampleRate (rate)
    {
        for (auto* bank : { &osc1, &osc2 })
            for (auto& osc : *bank)
                osc.sampleRate = sampleRate;
        filter.prepare ({ sampleRate, 1, 1 });
        amp.setSampleRate (sampleRate);
        mod.setSampleRate (sampleRate);
    }

    void startNote (int note, float noteVelocity, int wheel)
    {
        // Starting over a sounding note cuts it dead, the same as a steal.
        if (active)
            stopNote (false); // the framework steals a sounding voice without a tail

        const int previous = currentNote;
        currentNote = note;
        velocity = noteVelocity;
        // The wheel maps to ±2 semitones around its centre 8192: 12000 gives 3808 / 8192 * 2 ≈
        // +0.93, and 2000 gives ≈ -1.51.
        bend = (float) (wheel - 8192) / 8192.0f * 2.0f;

        const float portamento = raw ("portamento");
        // Steps are floor(portamento * rate), so 0.3 at 48 kHz is 14400 steps; the floor of 0.0001
        // keeps the step count positive when portamento is 0.
        glide.reset ((int) std::floor (std::max (portamento, 0.0001f) * sampleRate));
        // The glide starts from the previous note only if a note has sounded before and portamento
        // is on; otherwise it starts on the new note and no glide is heard.
        glide.setCurrentAndTargetValue ((float) (hasPlayed && portamento > 0.0f ? previous : note));
        glide.setTargetValue ((float) note);
        hasPlayed = true;

        for (auto* bank : { &osc1, &osc2 })
            for (auto& osc : *bank)
                osc.phase = 0.0;

        // These snapshots let render apply envelope edits only when a field changes.
        ampParameters = { raw ("env_attack"), raw ("env_decay"), raw ("env_sustain"), raw ("env_release") };
        modParameters = { raw ("filter_env_attack"), raw ("filter_env_decay"), raw ("filter_env_sustain"),
                          raw ("filter_env_release") };
        amp.setParameters (ampParameters);
        amp.noteOn();
        mod.setParameters (modParameters);
        mod.noteOn();
        gate = active = true;
        filter.reset();

        // 0.02 * 48000 = 960 steps. Each smoother jumps to the current value at note start, so
        // only changes made during a note are smoothed.
        const int steps = (int) std::floor (0.02 * sampleRate);
        const std::pair<Smoother*, const char*> smoothers[] = { { &cutoff, "filter_cutoff" },
                                                                { &pulseWidth, "pulse_width" },
                                                                { &detune, "unison_detune" },
                                                                { &spread, "unison_spread" } };
        for (auto [smoother, id] : smoothers)
        {
            smoother->reset (steps);
            smoother->setCurrentAndTargetValue (raw (id));
        }
    }

    // tailOff sends both envelopes into release and leaves the voice active until the amp envelope
    // ends; without it the voice stops at once.
    void stopNote (bool tailOff)
    {
        if (tailOff)
        {
            amp.noteOff();
            mod.noteOff();
        }
        else
        {
            amp.reset();
            mod.reset();
            active = false;
        }
        gate = false;
    }

    void pitchWheel (int wheel) { bend = (float) (wheel - 8192) / 8192.0f * 2.0f; }

    // Adds into out rather than writing, so the caller clears the buffer first; out must have at
    // least two channels, since channel 1 is always written.
    void render (juce::AudioBuffer<float>& out, int start, int numSamples)
    {
        if (!active)
            return;

        // Envelope edits reach the envelopes only while the key is held; during release the old
        // settings stay.
        if (gate)
        {
            const juce::ADSR::Parameters a{ raw ("env_attack"), raw ("env_decay"), raw ("env_sustain"),
                                            raw ("env_release") };
            const juce::ADSR::Parameters m{ raw ("filter_env_attack"), raw ("filter_env_decay"),
                                            raw ("filter_env_sustain"), raw ("filter_env_release") };
            if (a.attack != ampParameters.attack || a.decay != ampParameters.decay ||
                a.sustain != ampParameters.sustain || a.release != ampParameters.release)
                amp.setParameters (ampParameters = a);
            if (m.attack != modParameters.attack || m.decay != modParameters.decay ||
                m.sustain != modParameters.sustain || m.release != modParameters.release)
                mod.setParameters (modParameters = m);
        }
        // Targets are set once per call and stepped once per sample below.
        pulseWidth.setTargetValue (raw ("pulse_width"));
        detune.setTargetValue (raw ("unison_detune"));
        spread.setTargetValue (raw ("unison_spread"));
        cutoff.setTargetValue (raw ("filter_cutoff"));

        for (auto& osc : osc1)
            osc.waveform = SynthVoice::indexToWaveform ((int) raw ("osc1_waveform"));
        for (auto& osc : osc2)
            osc.waveform = SynthVoice::indexToWaveform ((int) raw ("osc2_waveform"));
        const int lfoWaveform = SynthVoice::indexToLFOWaveform ((int) raw ("lfo_waveform"));
        const int type = (int) raw ("filter_type");
        filter.setType (type == 1   ? juce::dsp::StateVariableTPTFilterType::highpass
                        : type == 2 ? juce::dsp::StateVariableTPTFilterType::bandpass
                                    : juce::dsp::StateVariableTPTFilterType::lowpass);
        // Resonance 0..1 maps to 0.5..10; 0.7 gives 7.15.
        filter.setResonance (0.5f + 9.5f * raw ("filter_resonance"));

        const int envTarget = (int) raw ("filter_env_target");
        const float envDepth = raw ("filter_env_amount");
        // Target 0 is cutoff, 1 is pitch, 2 is both, and a depth of zero turns both off.
        const bool pitchFromEnv = (envTarget == 1 || envTarget == 2) && envDepth != 0.0f;
        const bool cutoffFromEnv = (envTarget == 0 || envTarget == 2) && envDepth != 0.0f;
        const int voices = (int) raw ("unison_voices");
        // count is clamped to the eight oscillators per bank; stereo also needs at least two
        // requested voices.
        const int count = juce::jlimit (1, 8, voices);
        const bool stereo = out.getNumChannels() >= 2 && voices >= 2;
        const float p1 = raw ("osc1_pitch"), p2 = raw ("osc2_pitch");
        const float d1 = raw ("osc1_detune"), d2 = raw ("osc2_detune");
        const float l1 = raw ("osc1_level"), l2 = raw ("osc2_level"), oscMix = raw ("osc_mix");
        const float tuning = raw ("master_tuning");
        const float depth = raw ("lfo_depth"), lfoRate = raw ("lfo_rate");
        const int lfoTarget = (int) raw ("lfo_target");
        const float velToAmp = raw ("velocity_to_amp"), velToFilter = raw ("velocity_to_filter");
        // velocity_to_amp blends between full level and velocity: at 1 with velocity 0.8 the gain
        // is 0.8, and at 0 it is 1.
        const float velAmp = velocity * velToAmp + (1.0f - velToAmp);
        const float drive = raw ("filter_drive");

        for (int i = 0; i < numSamples; ++i)
        {
            float l = 0.0f;
            // Case 1 is a triangle (1 at phase 0, -1 at 0.5), case 2 a rising ramp, case 3 a
            // square and the default a sine; the phase advances after it is read.
            switch (lfoWaveform)
            {
                case 1:
                    l = (float) (std::abs (lfoPhase - 0.5) * 4.0 - 1.0);
                    break;
                case 2:
                    l = (float) (2.0 * lfoPhase - 1.0);
                    break;
                case 3:
                    l = lfoPhase < 0.5 ? 1.0f : -1.0f;
                    break;
                default:
                    l = (float) std::sin (2.0 * pi * lfoPhase);
            }
            lfoPhase += lfoRate / sampleRate;
            if (lfoPhase >= 1.0)
                lfoPhase -= 1.0;

            float pw = pulseWidth.getNextValue();
            const float m = l * depth;
            float cutoffFactor = 1.0f, lfoSemitones = 0.0f, mix = oscMix;
            // At full depth the LFO moves cutoff ±2 octaves, the osc mix ±1 clamped to 0..1, pitch
            // ±2 semitones, or pulse width ±0.4 before the clamp below.
            if (lfoTarget == 0)
                cutoffFactor = (float) std::exp2 (2.0 * m);
            else if (lfoTarget == 1)
                mix = juce::jlimit (0.0f, 1.0f, oscMix + m);
            else if (lfoTarget == 2)
                lfoSemitones = 2.0f * m;
            else if (lfoTarget == 3)
                pw = pw + 0.4f * m;
            for (int k = 0; k < count; ++k)
                osc1[(size_t) k].pulseWidth = osc2[(size_t) k].pulseWidth = juce::jlimit (0.01f, 0.99f, pw);

            const float envAmount = mod.getNextSample() * envDepth;
            const float envSemitones = pitchFromEnv ? 48.0f * envAmount : 0.0f;
            const float cents = detune.getNextValue();
            const float width = spread.getNextValue();
            // Pitch is counted from note 69, so master_tuning is the A4 frequency: note 57 at 440
            // gives exp2(-12 / 12) * 440 = 220 Hz.
            const float n = glide.getNextValue() - 69.0f;
            const double common = (double) n + lfoSemitones + envSemitones + bend;

            float left = 0.0f, right = 0.0f;
            if (voices >= 2)
            {
                for (int k = 0; k < count; ++k)
                {
                    // Copies spread evenly from -cents to +cents: three copies at 12 give -12, 0,
                    // +12. count is at least 2 here, so the division is never by zero.
                    const double offset = (2.0 * k / (count - 1) - 1.0) * cents;
                    auto& a = osc1[(size_t) k];
                    auto& b = osc2[(size_t) k];
                    a.setFrequency (std::exp2 (((offset + d1) / 100.0 + p1 + common) / 12.0) * tuning);
                    b.setFrequency (std::exp2 (((offset + d2) / 100.0 + p2 + common) / 12.0) * tuning);
                    const float o1 = a.nextSample(), o2 = b.nextSample();
                    // Dividing by count keeps the stack's sum near one copy's level.
                    const float s = (o2 * l2 * mix + o1 * l1 * (1.0f - mix)) / (float) count;
                    // Equal-power pan angle in 0..π/2: width 0 puts every copy at π/4, and width 1
                    // runs from 0 (hard left) to π/2 (hard right).
                    const double theta = (((double) k / (count - 1) - 0.5) * width + 0.5) * pi / 2.0;
                    left += s * (float) std::cos (theta);
                    right += s * (float) std::sin (theta);
                }
            }
            else
            {
                // Without unison, one copy per bank plays and both sides get the same sample.
                osc1[0].setFrequency (std::exp2 ((p1 + d1 / 100.0 + common) / 12.0) * tuning);
                osc2[0].setFrequency (std::exp2 ((p2 + d2 / 100.0 + common) / 12.0) * tuning);
                const float o1 = osc1[0].nextSample(), o2 = osc2[0].nextSample();
                left = right = o2 * l2 * mix + (1.0f - mix) * o1 * l1;
            }

            left *= velAmp;
            right *= velAmp;
            if (drive > 0.0f)
            {
                // Drive 0.4 gives a pre-gain of 3 into tanh. right is only shaped in stereo,
                // because the mono path never reads it.
                left = std::tanh (left * (5.0f * drive + 1.0f));
                if (stereo)
                    right = std::tanh (right * (5.0f * drive + 1.0f));
            }

            // Cutoff is the smoothed value times the LFO factor, the envelope's 2^(4 * env) and
            // the velocity's 2^(4 * velocity * amount); velocity 0.9 at 0.5 multiplies by 2^1.8 ≈
            // 3.48.
            float c = cutoff.getNextValue() * cutoffFactor;
            if (cutoffFromEnv)
                c *= (float) std::exp2 (4.0 * envAmount);
            if (velToFilter > 0.0f)
                c *= (float) std::exp2 (4.0 * velocity * velToFilter);
            // The ceiling is min(20000, 0.49 * rate), which is 20000 at 48 kHz, since 0.49 * 48000
            // = 23520.
            filter.setCutoffFrequency (juce::jlimit (20.0f, std::min (20000.0f, (float) (0.49 * sampleRate)), c));

            float outA, outB;
            // In stereo only the mid signal is filtered; the side is added back unfiltered, so f ±
            // side gives the two channels.
            if (stereo)
            {
                const float f = filter.processSample (0, (left + right) * 0.5f);
                outA = f + (left - right) * 0.5f;
                outB = f - (left - right) * 0.5f;
            }
            else
            {
                outA = outB = filter.processSample (0, left);
            }

            const float e = amp.getNextSample() * 0.4f; // the voice's fixed output gain
            // The sample that ends the release is not written, and the voice goes silent for the
            // rest of the call.
            if (!amp.isActive())
            {
                active = false;
                return;
            }
            out.addSample (0, start + i, outA * e);
            out.addSample (1, start + i, (stereo ? outB : outA) * e);
        }
    }

private:
    using Smoother = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;

    // getRawParameterValue holds the value in the parameter's own units, not its 0..1 form.
    float raw (const char* id) const { return tree.getRawParameterValue (id)->load(); }

    juce::AudioProcessorValueTreeState& tree;
    double sampleRate;
    std::array<PolyBLEPOscillator, 8> osc1, osc2;
    double lfoPhase = 0.0;
    juce::ADSR amp, mod;
    juce::ADSR::Parameters ampParameters, modParameters;
    juce::dsp::StateVariableTPTFilter<float> filter;
    // glide has no initial value; startNote sets its range and start point before it is read.
    Smoother cutoff{ 20000.0f }, pulseWidth{ 0.5f }, detune{ 0.0f }, spread{ 0.5f }, glide;
    int currentNote = -1;
    float velocity = 0.0f, bend = 0.0f;
    bool hasPlayed = false, gate = false, active = false;
};

// One stretch of a scenario: parameter changes, then at most one MIDI event, then `length` samples.
struct Segment
{
    std::vector<std::pair<const char*, float>> changes;
    std::optional<juce::MidiMessage> event;
    // Samples rendered after the event, which is placed at the segment's first sample.
    int length;
};

struct Scenario
{
    const char* name;
    std::vector<Segment> segments;
};

// Both helpers use MIDI channel 1; a note-on defaults to velocity 0.8.
juce::MidiMessage on (int note, float velocity = 0.8f)
{
    return juce::MidiMessage::noteOn (1, note, velocity);
}

juce::MidiMessage off (int note)
{
    return juce::MidiMessage::noteOff (1, note);
}
} // namespace

TEST (SynthVoiceReference, CachedPitchesAndPansMatchThePlainFormulas)
{
    // In the first scenario the 0.05 s release (2400 samples) ends before on (67), which still
    // glides from 60, and on (55) cuts 67 off and glides down from it. The third scenario ends by
    // dropping to one unison voice mid-note, moving the voice onto its mono path.
    const Scenario scenarios[] = {
        { "glide between two notes of the same voice",
          { { { { "portamento", 0.3f }, { "env_release", 0.05f } }, on (60), 3000 },
            { {}, off (60), 3000 },
            { {}, on (67), 12000 },
            { {}, on (55), 8000 } } },
        { "LFO to pitch over a unison stack",
          { { { { "lfo_target", 2.0f },
                { "lfo_depth", 0.7f },
                { "lfo_rate", 6.0f },
                { "unison_voices", 3.0f },
                { "unison_detune", 12.0f },
                { "osc2_pitch", 7.0f },
                { "osc1_detune", -8.0f } },
              on (57),
              9000 },
            { { { "lfo_waveform", 1.0f } }, std::nullopt, 4000 },
            { {}, off (57), 6000 } } },
        { "unison detune, spread and pulse width moving under their smoothing",
          { { { { "unison_voices", 5.0f },
                { "unison_detune", 10.0f },
                { "unison_spread", 0.2f },
                { "osc1_waveform", 1.0f },
                { "osc2_waveform", 3.0f },
                { "pulse_width", 0.3f } },
              on (48),
              5000 },
            { { { "unison_detune", 40.0f }, { "unison_spread", 1.0f }, { "pulse_width", 0.8f } }, std::nullopt, 3000 },
            { { { "unison_voices", 8.0f }, { "master_tuning", 432.0f } }, std::nullopt, 3000 },
            { { { "unison_voices", 1.0f } }, std::nullopt, 2000 } } },
        { "filter envelope to pitch and cutoff, pitch bend, drive and a cutoff LFO",
          { { { { "filter_env_target", 2.0f },
                { "filter_env_amount", -0.4f },
                { "filter_env_decay", 0.2f },
                { "filter_env_sustain", 0.3f },
                { "velocity_to_filter", 0.5f },
                { "filter_drive", 0.4f },
                { "filter_resonance", 0.7f },
                { "filter_cutoff", 900.0f },
                { "lfo_depth", 0.8f },
                { "lfo_rate", 4.0f },
                { "unison_voices", 2.0f },
                { "unison_detune", 25.0f } },
              on (64, 0.9f),
              6000 },
            { {}, juce::MidiMessage::pitchWheel (1, 12000), 5000 },
            { { { "filter_cutoff", 3000.0f } }, juce::MidiMessage::pitchWheel (1, 2000), 5000 } } },
    };

    for (const auto& scenario : scenarios)
    {
        SCOPED_TRACE (scenario.name);
        const double sampleRate = 48000.0;
        TembraAudioProcessor processor; // holds the parameter tree
        juce::Synthesiser synth;
        synth.addSound (new SynthSound());
        auto* voice = new SynthVoice (processor.apvts);
        synth.addVoice (voice);
        synth.setCurrentPlaybackSampleRate (sampleRate);
        // With strict subdivision the synth handles each MIDI event at its own sample, so notes
        // begin where the reference's do.
        synth.setMinimumRenderingSubdivisionSize (1, true);
        voice->resetState();
        ReferenceVoice reference (processor.apvts, sampleRate);

        int total = 0;
        for (const auto& segment : scenario.segments)
            total += segment.length;
        // Both buffers are cleared, because each voice adds into its buffer.
        juce::AudioBuffer<float> actual (2, total), expected (2, total);
        actual.clear();
        expected.clear();

        int start = 0;
        for (const auto& segment : scenario.segments)
        {
            // The changes go into the tree both voices read, before either renders the segment.
            for (auto [id, value] : segment.changes)
            {
                auto* parameter = processor.apvts.getParameter (id);
                parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
            }
            juce::MidiBuffer midi;
            if (segment.event)
            {
                midi.addEvent (*segment.event, start);
                const auto& e = *segment.event;
                // The reference starts each note with the wheel centred; that matches these
                // scenarios, as no wheel event comes before a note-on.
                if (e.isNoteOn())
                    reference.startNote (e.getNoteNumber(), e.getFloatVelocity(), 8192);
                else if (e.isNoteOff())
                    reference.stopNote (true);
                else if (e.isPitchWheel())
                    reference.pitchWheel (e.getPitchWheelValue());
            }
            synth.renderNextBlock (actual, midi, start, segment.length);
            reference.render (expected, start, segment.length);
            start += segment.length;
        }

        float worst = 0.0f, loudest = 0.0f;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < total; ++i)
            {
                worst = std::max (worst, std::abs (actual.getSample (ch, i) - expected.getSample (ch, i)));
                loudest = std::max (loudest, std::abs (expected.getSample (ch, i)));
            }
        std::printf ("%s: largest difference %g of peak %g\n", scenario.name, worst, loudest);
        // Without a minimum level, two silent outputs would pass the difference check.
        EXPECT_GT (loudest, 0.05f);
        // The bound is relative to the peak, so a peak of 0.4 allows a difference of at most 4e-6.
        EXPECT_LE (worst, 1.0e-5f * loudest);
    }
}
