#include "app/AppTestHome.h"
#include "app/MainComponent.h"
#include "engine/ParameterMetadata.h"
#include "support/LayoutProperties.h"

#include <gtest/gtest.h>

// A screen reader names every control: a parameter's control by the catalogue's name and description, every
// other control by its text or title.
TEST (ControlAccessibility, EveryControlHasAnAccessibleNameAndParametersUseTheCatalogue)
{
    AppTestHome home;
    MainComponent window;
    window.setBounds (0, 0, MainComponent::defaultWidth, MainComponent::defaultHeight);

    int parameterControls = 0;
    LayoutProperties::forEachShowingComponent (
        window,
        [&] (juce::Component& component)
        {
            if (!LayoutProperties::isControl (component) || !LayoutProperties::takesClicks (component) ||
                !component.isAccessible())
                return;
            const auto path = LayoutProperties::describe (component);
            if (const auto* info = ParameterMetadata::getParameterInfo (component.getName()))
            {
                ++parameterControls;
                EXPECT_TRUE (component.getTitle().startsWith (info->displayName))
                    << path << ": " << component.getTitle();
                EXPECT_EQ (component.getDescription(), info->description) << path;
                return;
            }
            // What a screen reader reads out: the title, else the button's or box's own text.
            auto name = component.getTitle();
            if (auto* button = dynamic_cast<juce::Button*> (&component); button != nullptr && name.isEmpty())
                name = button->getButtonText();
            if (auto* box = dynamic_cast<juce::ComboBox*> (&component); box != nullptr && name.isEmpty())
                name = box->getText() + box->getDescription();
            EXPECT_TRUE (name.isNotEmpty()) << path;
        });
    EXPECT_GE (parameterControls, (int) window.getSynthPanel().getKnobs().size());
}

// Tab reaches a knob, and the arrow keys then move it one step at a time, each step undoable like a drag.
TEST (ControlAccessibility, ArrowKeysStepAFocusedKnobAndEachStepIsUndoable)
{
    AppTestHome home;
    MainComponent window;
    LabeledKnob* cutoffKnob = nullptr;
    for (auto* knob : window.getSynthPanel().getKnobs())
        if (knob->getParameterId() == "filter_cutoff")
            cutoffKnob = knob;
    ASSERT_NE (cutoffKnob, nullptr);
    auto& slider = cutoffKnob->getSlider();
    EXPECT_TRUE (slider.getWantsKeyboardFocus());

    const auto before = slider.getValue();
    const auto proportion = slider.valueToProportionOfLength (before);
    EXPECT_TRUE (slider.keyPressed (juce::KeyPress (juce::KeyPress::upKey)));
    EXPECT_NEAR (slider.valueToProportionOfLength (slider.getValue()), proportion + 0.01, 1e-6)
        << "one step is a hundredth of the knob's travel";
    EXPECT_TRUE (slider.keyPressed (juce::KeyPress (juce::KeyPress::downKey)));
    EXPECT_TRUE (slider.keyPressed (juce::KeyPress (juce::KeyPress::downKey)));
    EXPECT_FALSE (slider.keyPressed (juce::KeyPress ('a', {}, 'a'))) << "letters still play notes";

    auto& states = window.getParameterStateManager();
    EXPECT_EQ (states.getOwner ("filter_cutoff"), ParameterStateManager::Owner::User);
    int steps = 0;
    while (states.undo())
        ++steps;
    EXPECT_EQ (steps, 3);
    EXPECT_NEAR (slider.getValue(), before, 1e-3);
}
