#pragma once

#include "editor/SynthPanel.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <vector>

// Ties the knob panel's controls to the parameter tree: the framework's attachments for knobs, the mix slider,
// the combo boxes and the effect switches (each found by its parameter id), and click handlers for the
// waveform and filter-type buttons, which write their index like a knob move so the user becomes the owner.
class SynthPanelBindings
{
public:
    using Tree = juce::AudioProcessorValueTreeState;

    SynthPanelBindings (Tree&, SynthPanel&);

    // Binds every slider, combo box and effect switch, then brings both envelope drawings up to date.
    void createParameterAttachments();
    // Each button writes its index when clicked on; the button of the current value starts selected.
    void setupWaveformButtonCallbacks();
    // Selects the button of each group's current value, after changes made by anything but a click.
    void syncButtonGroups();

private:
    juce::RangedAudioParameter* parameterOf (const juce::String& id) const;
    void selectCurrentValue (SegmentedButtons&) const;

    Tree& tree;
    SynthPanel& panel;
    std::vector<std::unique_ptr<Tree::SliderAttachment>> sliderAttachments;
    std::vector<std::unique_ptr<Tree::ComboBoxAttachment>> comboBoxAttachments;
    std::vector<std::unique_ptr<Tree::ButtonAttachment>> buttonAttachments;
};
