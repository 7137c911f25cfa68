/*
 * Builds the parameter tree from the metadata definitions and sixteen voices that share it and one
 * note-start counter. Each block clears the buffer, lets the sequence player add its MIDI, renders
 * the synth, then runs effects, the master gain ramp, the optional safety limiter and the silence
 * watchdog, and finally publishes a modulation frame describing the newest active voice. A 250 ms
 * timer on the message thread forwards any pending silence report to onSilentOutput. The plugin
 * state is saved and restored as the tree's XML.
 */
#include "engine/TembraAudioProcessor.h"

#include "engine/RealtimeThread.h"

#include "engine/ParameterMetadata.h"
#include "engine/SoundRanges.h"
#include "engine/SynthSound.h"
#include "engine/SynthVoice.h"

#include <cmath>

namespace
{
constexpr int voiceCount = 16;
constexpr int silenceReportPollMs = 250;

// A whole-number parameter (semitones, voices, octaves) that tells hosts it moves in steps, so a host's control
// snaps to them and a value it sets between two steps is not read back as a different number.
class SteppedParameter : public juce::AudioParameterInt
{
public:
    using juce::AudioParameterInt::AudioParameterInt;
    // Reports the parameter as stepped, so hosts snap their controls to whole numbers.
    bool isDiscrete() const override { return true; }
};

std::unique_ptr<juce::RangedAudioParameter> makeParameter (const ParameterDefinition& definition)
{
    // Every parameter ID carries version hint 1.
    const juce::ParameterID id{ definition.id, 1 };
    switch (definition.kind)
    {
        case ParameterKind::floating:
            return std::make_unique<juce::AudioParameterFloat> (
                id, definition.frameworkName,
                juce::NormalisableRange<float>{ definition.start, definition.end, definition.interval,
                                                definition.skew },
                definition.defaultValue);
        case ParameterKind::integer:
            // The float bounds are truncated to int, so a range of -24.0 to 24.0 becomes -24 to
            // 24.
            return std::make_unique<SteppedParameter> (id, definition.frameworkName, (int) definition.start,
                                                       (int) definition.end, (int) definition.defaultValue);
        case ParameterKind::choice:
            return std::make_unique<juce::AudioParameterChoice> (id, definition.frameworkName, definition.choiceNames(),
                                                                 (int) definition.defaultValue);
        case ParameterKind::toggle:
            // A toggle starts on only when its stored default is above 0.5.
            return std::make_unique<juce::AudioParameterBool> (id, definition.frameworkName,
                                                               definition.defaultValue > 0.5f);
        // Definitions of this kind are not meant to reach this function; they fall through to the
        // assertion and yield null.
        case ParameterKind::notInTree:
            break;
    }
    jassertfalse;
    return nullptr;
}
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout TembraAudioProcessor::createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    // Parameters are added in the order treeDefinitions() lists them.
    for (auto* definition : ParameterMetadata::treeDefinitions())
        layout.add (makeParameter (*definition));
    return layout;
}

// The two raw atomic pointers let the audio thread read master volume and master tuning without
// going through the tree.
TembraAudioProcessor::TembraAudioProcessor() :
    juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
    apvts (*this, nullptr, "Parameters", createParameterLayout()), synth (apvts), effectsChain (apvts),
    sequencePlayer (apvts), silenceWatchdog (apvts),
    masterVolume (apvts.getRawParameterValue (ParameterMetadata::definitionOf (ParameterKey::masterVolume).id)),
    masterTuning (apvts.getRawParameterValue (ParameterMetadata::definitionOf (ParameterKey::masterTuning).id))
{
    initVoices();
    // Notes must land on their exact sample whatever the block size, not on the framework's 32-sample grid.
    synth.setMinimumRenderingSubdivisionSize (1, true);
    startTimer (silenceReportPollMs);
}

TembraAudioProcessor::~TembraAudioProcessor()
{
    stopTimer();
}

void TembraAudioProcessor::initVoices()
{
    // Voices and sounds are cleared first, so calling this again replaces the sixteen voices
    // instead of adding more.
    synth.clearVoices();
    synth.clearSounds();
    synth.addSound (new SynthSound());
    synthVoices.clear();
    for (int i = 0; i < voiceCount; ++i)
        synthVoices.push_back (static_cast<SynthVoice*> (synth.addVoice (new SynthVoice (apvts, noteStarts))));
}

void TembraAudioProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    // A new buffer size at the same rate (the user changing the sound card's settings) keeps held notes sounding;
    // only a first preparation (the synthesiser's rate is still 0) or a new rate starts the voices afresh.
    const bool restartVoices = sampleRate != synth.getSampleRate();
    currentSampleRate = sampleRate;
    synth.setCurrentPlaybackSampleRate (sampleRate);
    if (restartVoices)
        for (auto* voice : synthVoices)
            voice->resetState();

    effectsChain.prepare (sampleRate, samplesPerBlock, 2);

    safetyLimiter.prepare (sampleRate);

    masterGain.reset (sampleRate, SoundRanges::smoothingSeconds);
    // Snaps the ramp to its target so that preparing never starts a fade; the next line then jumps
    // straight to the current volume when that parameter exists.
    masterGain.setCurrentAndTargetValue (masterGain.getTargetValue());
    if (masterVolume != nullptr)
        masterGain.setCurrentAndTargetValue (masterVolume->load());

    silenceWatchdog.reset();
}

void TembraAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    RealtimeThread::markCurrent();
    juce::ScopedNoDenormals noDenormals;
    // The synth adds into the buffer, so stale samples must be cleared first.
    buffer.clear();
    // Sequenced MIDI is merged into the buffer before the synth renders, so its notes sound in
    // this same block.
    sequencePlayer.process (midi, buffer.getNumSamples(), currentSampleRate);
    synth.renderNextBlock (buffer, midi, 0, buffer.getNumSamples());
    effectsChain.process (buffer);
    applyMasterVolume (buffer);
    if (safetyLimiterEnabled)
        safetyLimiter.process (buffer);
    silenceWatchdog.update (buffer, anyVoiceActive(), currentSampleRate);
    updateModFrame();
}

void TembraAudioProcessor::applyMasterVolume (juce::AudioBuffer<float>& buffer)
{
    const float target = masterVolume->load();
    // The target is set only when it really changes, because setting a near-identical target would
    // restart the linear ramp's step count.
    if (!juce::approximatelyEqual (target, masterGain.getTargetValue()))
        masterGain.setTargetValue (target);

    const int channels = buffer.getNumChannels();
    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        // One gain value per sample is shared by every channel, keeping the two sides matched
        // during a ramp.
        const float gain = masterGain.getNextValue();
        for (int ch = 0; ch < channels; ++ch)
            buffer.getWritePointer (ch)[i] *= gain;
    }
}

bool TembraAudioProcessor::anyVoiceActive() const
{
    // A voice still fading out a stolen note already counts as free, so it does not count as
    // active here.
    for (int i = 0; i < synth.getNumVoices(); ++i)
        if (synth.getVoice (i)->isVoiceActive())
            return true;
    return false;
}

namespace
{
// The envelope stage a voice's timers imply: its nominal progress through the times the note started with,
// not a reading of the envelope itself.
EnvelopeStage nominalStage (const VoiceDisplayState& voice, float attack, float decay, float release)
{
    using Stage = EnvelopeStage;
    // A negative time since start marks a display slot that has no note.
    if (voice.timeSinceStart < 0.0)
        return Stage::idle;
    if (voice.gateOn)
    {
        const double held = voice.timeSinceStart;
        // For example, with attack 0.01 s and decay 0.2 s, a key held 0.1 s reads as decay and one
        // held 0.3 s reads as sustain.
        return held < attack ? Stage::attack : held < (double) attack + decay ? Stage::decay : Stage::sustain;
    }
    return voice.timeSinceRelease < release ? Stage::release : Stage::idle;
}
} // namespace

const SynthVoice* TembraAudioProcessor::mostRecentlyStartedVoice() const
{
    const SynthVoice* newest = nullptr;
    for (const auto* voice : synthVoices)
        if (voice->isVoiceActive() &&
            (newest == nullptr || voice->getDisplayState().startSerial > newest->getDisplayState().startSerial))
            newest = voice;
    return newest;
}

void TembraAudioProcessor::updateModFrame()
{
    VoiceModFrame frame;
    // With no active voice the frame keeps its defaults and stays invalid, but the effects levels
    // below are still filled in.
    if (const auto* newest = mostRecentlyStartedVoice())
    {
        const auto& voice = newest->getDisplayState();
        const auto& times = voice.envelopeTimes;
        frame.valid = true;
        frame.lfoAmount = voice.lfoAmount;
        frame.lfoTarget = voice.lfoTarget;
        frame.modulatedCutoffHz = voice.modulatedCutoffHz;
        frame.baseCutoffHz = voice.baseCutoffHz;
        frame.glideActive = voice.glideActive ? 1.0f : 0.0f;
        frame.ampStage = (int32_t) nominalStage (voice, times.ampAttack, times.ampDecay, times.ampRelease);
        frame.filterStage = (int32_t) nominalStage (voice, times.filterAttack, times.filterDecay, times.filterRelease);
        const int note = voice.note;
        frame.noteFrequencyHz =
            note >= 0 ? (float) (std::exp2 ((note - 69) / 12.0) * (double) masterTuning->load()) : 0.0f;
    }
    frame.fxInputRms = effectsChain.getInputRms();
    frame.fxPreReverbRms = effectsChain.getPreReverbRms();
    frame.fxOutputRms = effectsChain.getOutputRms();
    modFrame = frame;
}

void TembraAudioProcessor::timerCallback()
{
    // This runs on the message thread, so the callback is never invoked from the audio thread.
    if (auto report = silenceWatchdog.takePendingReport())
        if (onSilentOutput)
            onSilentOutput (*report);
}

void TembraAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    if (auto xml = apvts.copyState().createXml())
        copyXmlToBinary (*xml, destData);
}

void TembraAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (auto xml = getXmlFromBinary (data, sizeInBytes))
        if (xml->hasTagName (apvts.state.getType()))
            apvts.replaceState (juce::ValueTree::fromXml (*xml));
}
