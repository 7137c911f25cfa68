#pragma once

#include "engine/CappedSynthesiser.h"
#include "engine/EffectsChain.h"
#include "engine/OutputSilenceWatchdog.h"
#include "engine/SafetyLimiter.h"
#include "engine/SequencePlayer.h"
#include "engine/VoiceDisplayState.h"
#include "engine/VoiceModFrame.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <vector>

class SynthVoice;

// The synth engine as one object: parameter tree, sixteen voices under a polyphony cap, effects, demo player
// and master volume. Driven directly from the audio device callback; there is no plug-in host.
//
// Threading contract: the processor takes no lock of its own. prepareToPlay() resizes and resets what
// processBlock() uses, so the CALLER must make sure the two never overlap. The audio device already holds its
// callback lock around both; anyone else who re-prepares while the device may be running (the device-resume
// handler, on the message thread) must hold deviceManager.getAudioCallbackLock() for the whole call.
// Construct and destroy it on the message thread: a timer there forwards the silence reports.
class TembraAudioProcessor : public juce::AudioProcessor, private juce::Timer
{
public:
    TembraAudioProcessor();
    ~TembraAudioProcessor() override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    // Never concurrently with processBlock(): see the threading contract above.
    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;

    const juce::String getName() const override { return "Tembra"; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    bool hasEditor() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    double getTailLengthSeconds() const override { return 0.0; }

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    // Called on the message thread, a moment after the watchdog found the output silent while something should
    // sound. The engine only reports it; whoever keeps a log decides what to write.
    std::function<void (const OutputSilenceWatchdog::Report&)> onSilentOutput;
    double getCurrentSampleRate() const noexcept { return currentSampleRate; }

    // The safety limiter on the master is always on in the app. The offline renderer can switch it off to measure
    // the engine's own headroom.
    void setSafetyLimiterEnabled (bool shouldLimit) noexcept { safetyLimiterEnabled = shouldLimit; }
    // The limiter's gain after the last block (1 when it is out of the signal). Read on the thread that renders.
    float getSafetyLimiterGain() const noexcept { return safetyLimiter.getCurrentGain(); }

    juce::AudioProcessorValueTreeState apvts;
    CappedSynthesiser synth;
    EffectsChain effectsChain;
    SequencePlayer sequencePlayer;
    OutputSilenceWatchdog silenceWatchdog;

    // Written at the end of every block on the audio thread; read on the same thread right after processBlock.
    VoiceModFrame modFrame;

private:
    void initVoices();
    void applyMasterVolume (juce::AudioBuffer<float>&);
    bool anyVoiceActive() const;
    const SynthVoice* mostRecentlyStartedVoice() const; // null when no voice sounds; ties go to the lower index
    void updateModFrame();

    // Message thread: collects a parked silence report and hands it to onSilentOutput.
    void timerCallback() override;

    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> masterGain{ 0.75f };
    SafetyLimiter safetyLimiter;
    bool safetyLimiterEnabled = true;
    NoteStartCounter noteStarts;          // this processor's own: two processors never share an order of note starts
    std::vector<SynthVoice*> synthVoices; // the synthesiser's voices, typed once instead of cast every block
    std::atomic<float>* masterVolume = nullptr;
    std::atomic<float>* masterTuning = nullptr;
    double currentSampleRate = 44100.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TembraAudioProcessor)
};
