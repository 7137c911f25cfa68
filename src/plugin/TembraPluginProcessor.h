#pragma once

#include "app/PendingMidiQueue.h"
#include "engine/TembraAudioProcessor.h"
#include "instrument/Instrument.h"
#include "plugin/MessageThreadHold.h"
#include "plugin/VisualizerFeedSlot.h"

// Tembra inside a plugin host: the synth the host plays, with the whole instrument beside it (owners, locks,
// the conversation, the patch). The host keeps this for the life of the project and opens windows onto it at
// will; its saved state is the patch file format, so a project, a patch file and a factory patch are one format.
//
// A host may make and end an instance on any thread while another instance plays. The hold is the first base: it
// is taken before anything else of the instance is built and let go only after everything else is gone.
class TembraPluginProcessor : private MessageThreadHold,
                              public TembraAudioProcessor,
                              private juce::MidiKeyboardState::Listener
{
public:
    TembraPluginProcessor();
    ~TembraPluginProcessor() override;

    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using TembraAudioProcessor::processBlock;

    // A synth: no audio input, one stereo output.
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    // The one program a host lists (an LV2 host shows it as the bundle's preset).
    const juce::String getProgramName (int) override { return "Tembra"; }

    bool hasEditor() const override { return true; }
    juce::AudioProcessorEditor* createEditor() override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    // Why the last state the host handed over was not taken; empty when it was.
    const juce::String& getLastRestoreError() const noexcept { return lastRestoreError; }

    Instrument& getInstrument() noexcept { return instrument; }
    // The on-screen keyboard's state; its notes reach the synth through a lock-free queue.
    juce::MidiKeyboardState& getKeyboardState() noexcept { return keyboardState; }
    VisualizerFeedSlot& getVisualizerSlot() noexcept { return visualizerSlot; }

private:
    // The instrument is the message thread's; a host that saves or restores from another thread waits for it.
    template <typename Work>
    void whileMessageThreadWaits (Work&& work)
    {
        if (!mustWaitForMessageThread (getActiveEditor() != nullptr))
        {
            work();
            return;
        }
        const juce::MessageManagerLock messageThreadWaits;
        work();
    }

    // Tells the host every parameter's value, as if each had just changed.
    void announceValuesToHost();

    void handleNoteOn (juce::MidiKeyboardState*, int channel, int note, float velocity) override;
    void handleNoteOff (juce::MidiKeyboardState*, int channel, int note, float velocity) override;

    Instrument instrument{ *this, Instrument::Home::plugin };
    juce::MidiKeyboardState keyboardState;
    PendingMidiQueue onScreenNotes;
    VisualizerFeedSlot visualizerSlot;
    juce::String lastRestoreError;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TembraPluginProcessor)
};
