#pragma once

#include "app/ComputerKeyboard.h"
#include "app/PendingMidiQueue.h"
#include "diagnostics/AudioDeviceResumeHandler.h"
#include "engine/TembraAudioProcessor.h"
#include "state/ParameterStateManager.h"

#include <juce_audio_utils/juce_audio_utils.h>

// The window's content: drives the synth processor from the audio device and routes the computer keyboard,
// the on-screen keyboard and MIDI input into it.
class MainComponent : public juce::AudioAppComponent,
                      public juce::KeyListener,
                      public juce::MidiInputCallback,
                      private juce::Timer
{
public:
    MainComponent();
    ~MainComponent() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    void prepareToPlay (int samplesPerBlockExpected, double sampleRate) override;
    void getNextAudioBlock (const juce::AudioSourceChannelInfo&) override;
    void releaseResources() override;

    bool keyPressed (const juce::KeyPress&, juce::Component* originatingComponent) override;
    bool keyStateChanged (bool isKeyDown, juce::Component* originatingComponent) override;
    using juce::Component::keyPressed;
    using juce::Component::keyStateChanged;

    void handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage&) override;

    TembraAudioProcessor& getProcessor() noexcept { return processor; }
    ParameterStateManager& getParameterStateManager() noexcept { return paramStateManager; }

private:
    void timerCallback() override;
    void shiftOctave (int delta);
    void queueMidi (const juce::MidiMessage&);

    TembraAudioProcessor processor;
    ParameterStateManager paramStateManager{ processor.apvts };
    juce::MidiKeyboardState keyboardState;
    PendingMidiQueue pendingMidi;
    juce::MidiBuffer blockMidi; // reused every block so the audio thread never allocates
    std::unique_ptr<AudioDeviceResumeHandler> resumeHandler;
    ComputerKeyboard computerKeyboard;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainComponent)
};
