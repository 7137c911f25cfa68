#pragma once

#include "editor/EffectsSection.h"
#include "editor/OscillatorsSection.h"
#include "editor/SynthSections.h"

#include <juce_audio_utils/juce_audio_utils.h>

#include <memory>
#include <vector>

class MidiManager;
class ParameterStateManager;

// The knob panel: eight framed sections that edit every sound parameter, the on-screen keyboard and the
// keyboard control strip beside it. It holds no parameter logic of its own; it builds the controls, names each
// after its parameter and lays them out.
class SynthPanel : public juce::Component
{
public:
    SynthPanel();
    ~SynthPanel() override;

    // Creates the on-screen keyboard on this state (replacing any earlier one); null leaves the panel without.
    void setKeyboardState (juce::MidiKeyboardState*);
    // The panel takes the strip over and shows it beside the keyboard.
    void setKeyboardControlPanel (std::unique_ptr<juce::Component>);
    // Fits the keyboard to the octave; cheap when neither the octave nor the keyboard's width changed.
    void updateKeyboardRange (int octave);
    void setParameterStateManager (ParameterStateManager*);
    // Gives the knobs and the mix slider their MIDI learn items; calling it again refreshes what they show.
    void setMidiManager (MidiManager*);

    // Shows the warning line for a silence trap (1 to 3), hides it for anything else.
    void showSilenceTrap (int trap);

    // The controls, by kind, for binding them to the parameters. Every one carries its parameter's id as name.
    std::vector<LabeledKnob*> getKnobs() const;
    std::vector<SegmentedButtons*> getButtonGroups();
    std::vector<LockableComboBox*> getComboBoxes();
    std::vector<LockableToggleButton*> getEffectToggles();
    OscMixSlider& getMixSlider() noexcept { return oscillators.mixSlider; }
    // Brings both envelope drawings up to date with their knobs.
    void refreshEnvelopeDisplays();

    juce::MidiKeyboardComponent* getKeyboard() const noexcept { return keyboard.get(); }
    juce::Component* getKeyboardControlPanel() const noexcept { return keyboardControlPanel.get(); }

    void resized() override;
    void paint (juce::Graphics&) override;

    OscillatorsSection oscillators;
    FilterSection filter;
    EnvelopeSection ampEnvelope;
    FilterEnvelopeSection modEnvelope;
    LFOSection lfo;
    EffectsSection effects;
    MasterSection master;
    VoiceSection voice;

private:
    std::vector<SynthSection*> sections();

    std::unique_ptr<juce::Component> keyboardControlPanel;
    std::unique_ptr<juce::MidiKeyboardComponent> keyboard;
    juce::MidiKeyboardState* keyboardState = nullptr;
    int cachedLowestNote = -1;
    int cachedHighestNote = -1;
    int cachedKeyboardWidth = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SynthPanel)
};
