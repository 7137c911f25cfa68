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
            if (!LayoutProperties::isControl (component) || !component.isAccessible())
                return;
            const auto path = LayoutProperties::describe (component);
            auto* handler = component.getAccessibilityHandler();
            ASSERT_NE (handler, nullptr) << path;
            EXPECT_TRUE (handler->getTitle().isNotEmpty() || handler->getDescription().isNotEmpty()) << path;

            const auto* info = ParameterMetadata::getParameterInfo (component.getName());
            if (info == nullptr)
                return;
            ++parameterControls;
            EXPECT_TRUE (component.getTitle().startsWith (info->displayName)) << path << ": " << component.getTitle();
            EXPECT_EQ (handler->getDescription(), info->description) << path;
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
