/*
 * Binds SynthPanel controls to an AudioProcessorValueTreeState. createParameterAttachments makes
 * the framework attachments and keeps them in the three vectors, which own them for as long as
 * these bindings live. Knobs are attached by their own parameter id, while the mix slider, combo
 * boxes and effect toggles use their component names as ids. setupWaveformButtonCallbacks gives
 * each segmented-button group click handlers that write the button index as the value, and
 * syncButtonGroups re-reads the parameters to move the selection after other changes.
 */
#include "app/SynthPanelBindings.h"

#include "editor/ControlAccessibility.h"

SynthPanelBindings::SynthPanelBindings (Tree& parameterTree, SynthPanel& synthPanel) :
    tree (parameterTree), panel (synthPanel)
{
}

juce::RangedAudioParameter* SynthPanelBindings::parameterOf (const juce::String& id) const
{
    auto* parameter = tree.getParameter (id);
    // An unknown id stops a debug build here; in a release build null is returned and
    // setupWaveformButtonCallbacks skips that group.
    jassert (parameter != nullptr);
    return parameter;
}

void SynthPanelBindings::createParameterAttachments()
{
    for (auto* knob : panel.getKnobs())
        sliderAttachments.push_back (
            std::make_unique<Tree::SliderAttachment> (tree, knob->getParameterId(), knob->getSlider()));
    auto& mix = panel.getMixSlider();
    sliderAttachments.push_back (std::make_unique<Tree::SliderAttachment> (tree, mix.getName(), mix));

    for (auto* box : panel.getComboBoxes())
        comboBoxAttachments.push_back (std::make_unique<Tree::ComboBoxAttachment> (tree, box->getName(), *box));
    for (auto* toggle : panel.getEffectToggles())
        buttonAttachments.push_back (std::make_unique<Tree::ButtonAttachment> (tree, toggle->getName(), *toggle));

    // Runs after the attachments have loaded the controls with the current parameter values.
    panel.refreshEnvelopeDisplays();
    ControlAccessibility::describeParameterControls (panel);
}

void SynthPanelBindings::setupWaveformButtonCallbacks()
{
    for (auto* group : panel.getButtonGroups())
    {
        auto* parameter = parameterOf (group->getParameterId());
        if (parameter == nullptr)
            continue;

        for (int index = 0; index < group->getNumButtons(); ++index)
        {
            auto& button = group->getButton (index);
            // Acts only when the button turns on, so the button switching off as another in its
            // group turns on writes nothing.
            button.onClick = [&button, parameter, index]
            {
                if (button.getToggleState())
                    parameter->setValueNotifyingHost (parameter->convertTo0to1 ((float) index));
            };
        }
        selectCurrentValue (*group);
    }
}

void SynthPanelBindings::selectCurrentValue (SegmentedButtons& group) const
{
    const auto* parameter = tree.getParameter (group.getParameterId());
    if (parameter == nullptr)
        return;

    // The reverse mapping: a normalised 2/3 on a 0 to 3 range gives 2.0, rounded to 2; a value
    // with no matching button leaves the group unchanged.
    const int value = juce::roundToInt (parameter->convertFrom0to1 (parameter->getValue()));
    if (value >= 0 && value < group.getNumButtons())
        group.getButton (value).setToggleState (true, juce::dontSendNotification);
}

void SynthPanelBindings::syncButtonGroups()
{
    for (auto* group : panel.getButtonGroups())
    {
        const auto* parameter = tree.getParameter (group->getParameterId());
        if (parameter == nullptr)
            continue;

        const int value = juce::roundToInt (parameter->convertFrom0to1 (parameter->getValue()));
        // A group with nothing selected reports -1, which counts as button 0 here.
        const int selected = juce::jmax (0, group->getSelectedIndex());
        // Toggles only when the parameter's value differs from the selected button, so an
        // unchanged group is left as it is.
        if (value >= 0 && value < group->getNumButtons() && value != selected)
            group->getButton (value).setToggleState (true, juce::dontSendNotification);
    }
}
