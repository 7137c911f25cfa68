#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class MidiManager;

// What a knob or the mix slider shows about MIDI: a cyan pulse while it waits for a controller to move, and a
// small cyan dot while a controller drives it. It reads both from the MIDI manager whenever it is refreshed, so a
// learn completed, retargeted, cancelled or cleared anywhere shows on the next refresh.
class MidiLearnIndicator : private juce::Timer
{
public:
    explicit MidiLearnIndicator (juce::Component& owner) : ownerComponent (owner) {}
    ~MidiLearnIndicator() override { stopTimer(); }

    void setMidiManager (MidiManager*, const juce::String& paramId);
    MidiManager* getMidiManager() const noexcept { return midiManager; }
    void refresh();

    bool isLearning() const noexcept { return learning; }
    bool isMapped() const noexcept { return mapped; }

    // The pulse over the whole bounds, then the mapping dot in the top right corner.
    void paint (juce::Graphics&, juce::Rectangle<float> bounds) const;

private:
    void timerCallback() override;

    juce::Component& ownerComponent;
    MidiManager* midiManager = nullptr;
    juce::String paramId;
    bool learning = false;
    bool mapped = false;
    float pulsePhase = 0.0f;
};
