/*
 * Checks that controls are painted in the colour of whoever last set their parameter: cyan for the
 * default, violet for the assistant and green for the user. They also show a gold padlock while
 * locked. Each entry in controlCases builds one control type bound to its parameter and hands back
 * any attachment through an out parameter. The parameterized tests run every entry through the
 * same changes, counting coloured pixels in a painting. Single tests cover an effect switch, knobs
 * without a parameter id or manager, and a combo box's text colour.
 */
#include "EditorFixture.h"
#include "support/PaintedImage.h"

#include "editor/LabeledKnob.h"
#include "editor/LockableControls.h"
#include "editor/OscMixSlider.h"
#include "editor/SegmentedButtons.h"
#include "ui/Theme.h"

#include <functional>
#include <memory>

namespace
{
using Attachments = juce::AudioProcessorValueTreeState;

// One kind of control bound to one parameter, with an assistant value and a different user value.
struct ControlCase
{
    const char* name;
    const char* paramId;
    float assistantValue;
    float userValue;
    // Builds the control and stores any attachment in the out parameter, so the test can own it
    // and destroy it before the control.
    std::function<std::unique_ptr<juce::Component> (juce::AudioProcessorValueTreeState&, ParameterStateManager&,
                                                    std::unique_ptr<juce::Component>& attachment)>
        make;
};

// Lets gtest show a case by its name in failure messages.
void PrintTo (const ControlCase& controlCase, std::ostream* out)
{
    *out << controlCase.name;
}

// A Component only so it fits the test's std::unique_ptr<juce::Component>; it just owns the
// attachments.
struct AttachmentHolder : juce::Component
{
    std::unique_ptr<Attachments::SliderAttachment> slider;
    std::unique_ptr<Attachments::ComboBoxAttachment> combo;
};

// The waveform buttons bind through setParameterInfo alone and leave the attachment holder empty.
const ControlCase controlCases[] = {
    { "knob", "filter_cutoff", 1200.0f, 3000.0f,
      [] (auto& tree, auto& manager, auto& holder)
      {
          auto knob = std::make_unique<LabeledKnob> ("Cutoff");
          knob->setParameterId ("filter_cutoff");
          knob->setStateManager (&manager);
          knob->setSize (80, 96);
          auto attachments = std::make_unique<AttachmentHolder>();
          attachments->slider =
              std::make_unique<Attachments::SliderAttachment> (tree, "filter_cutoff", knob->getSlider());
          holder = std::move (attachments);
          return knob;
      } },
    { "mix slider", "osc_mix", 0.2f, 0.8f,
      [] (auto& tree, auto& manager, auto& holder)
      {
          auto mix = std::make_unique<OscMixSlider>();
          mix->setParameterId ("osc_mix");
          mix->setStateManager (&manager);
          mix->setSize (28, 93);
          auto attachments = std::make_unique<AttachmentHolder>();
          attachments->slider = std::make_unique<Attachments::SliderAttachment> (tree, "osc_mix", *mix);
          holder = std::move (attachments);
          return mix;
      } },
    { "waveform buttons", "osc1_waveform", 0.0f, 3.0f,
      [] (auto&, auto& manager, auto&)
      {
          auto buttons = std::make_unique<SegmentedButtons> (juce::StringArray{ "SIN", "TRI", "SAW", "SQR" });
          buttons->setParameterInfo (&manager, "osc1_waveform");
          buttons->setSize (180, 20);
          return buttons;
      } },
    { "combo box", "lfo_target", 2.0f, 3.0f,
      [] (auto& tree, auto& manager, auto& holder)
      {
          auto box = std::make_unique<LockableComboBox>();
          box->addItemList ({ "Filter Cutoff", "Osc Mix", "Pitch", "Pulse Width" }, 1);
          box->setName ("lfo_target");
          box->setParameterInfo (&manager, "lfo_target");
          box->setSize (140, 22);
          auto attachments = std::make_unique<AttachmentHolder>();
          attachments->combo = std::make_unique<Attachments::ComboBoxAttachment> (tree, "lfo_target", *box);
          holder = std::move (attachments);
          return box;
      } },
};

class OwnerColoursTest : public EditorFixture, public ::testing::WithParamInterface<ControlCase>
{
};

// Which owner colours a painted control shows.
struct OwnerPixels
{
    int cyan, violet, green;
};

// Counts over the whole painted image, so a colour anywhere in the control counts.
OwnerPixels ownerPixels (juce::Component& control)
{
    const auto image = PaintedImage::paint (control);
    return { PaintedImage::countHue (image, Theme::accentCyan), PaintedImage::countHue (image, Theme::accentViolet),
             PaintedImage::countHue (image, Theme::accentGreen) };
}
} // namespace

TEST_P (OwnerColoursTest, ControlIsDrawnInTheColourOfWhoeverSetItsParameterLast)
{
    const auto& testCase = GetParam();
    // The control is declared first so it outlives its attachment, which still talks to it while it is destroyed.
    std::unique_ptr<juce::Component> control;
    std::unique_ptr<juce::Component> attachment;
    control = testCase.make (processor.apvts, manager, attachment);

    // stage labels the step in failure output; the expected colour must exceed 3 pixels, while
    // each of the other two must be absent.
    const auto expectOnly = [&] (const char* stage, int OwnerPixels::*expected)
    {
        const auto pixels = ownerPixels (*control);
        EXPECT_GT (pixels.*expected, 3) << stage;
        for (auto other : { &OwnerPixels::cyan, &OwnerPixels::violet, &OwnerPixels::green })
        {
            if (other != expected)
            {
                EXPECT_EQ (pixels.*other, 0) << stage;
            }
        }
    };

    // Untouched gives cyan, the assistant's batch violet, the user's change green, and a reset
    // cyan again.
    expectOnly ("untouched", &OwnerPixels::cyan);
    setByAssistant (testCase.paramId, testCase.assistantValue);
    expectOnly ("after the assistant's batch", &OwnerPixels::violet);
    setByUser (testCase.paramId, testCase.userValue);
    expectOnly ("after the user's change", &OwnerPixels::green);
    resetToDefault (testCase.paramId);
    expectOnly ("back on the default", &OwnerPixels::cyan);
}

TEST_P (OwnerColoursTest, LockedParameterShowsTheGoldBadgeUntilUnlocked)
{
    const auto& testCase = GetParam();
    // The control is declared first so it outlives its attachment, which still talks to it while it is destroyed.
    std::unique_ptr<juce::Component> control;
    std::unique_ptr<juce::Component> attachment;
    control = testCase.make (processor.apvts, manager, attachment);

    // No gold before locking; more than 20 gold pixels while locked, over 10 of them in the
    // top-left 12 by 12; none again after unlocking.
    EXPECT_EQ (PaintedImage::countHue (PaintedImage::paint (*control), Theme::lockGold), 0);
    manager.setLocked (testCase.paramId, true);
    const auto locked = PaintedImage::paint (*control);
    EXPECT_GT (PaintedImage::countHue (locked, Theme::lockGold), 20);
    // The padlock sits in the top-left corner.
    EXPECT_GT (PaintedImage::countHue (locked, Theme::lockGold, { 0, 0, 12, 12 }), 10);
    manager.setLocked (testCase.paramId, false);
    EXPECT_EQ (PaintedImage::countHue (PaintedImage::paint (*control), Theme::lockGold), 0);
}

// Test names are the case names with spaces removed, so "mix slider" becomes "mixslider".
INSTANTIATE_TEST_SUITE_P (EveryBoundControl, OwnerColoursTest, ::testing::ValuesIn (controlCases),
                          [] (const ::testing::TestParamInfo<ControlCase>& testInfo)
                          { return juce::String (testInfo.param.name).removeCharacters (" ").toStdString(); });

TEST_F (EditorFixture, EffectSwitchShowsItsOwnerWhileOnAndGreysOutWhenDisabled)
{
    LockableToggleButton toggle;
    toggle.setName ("chorus_enabled");
    toggle.setParameterInfo (&manager, "chorus_enabled");
    toggle.setSize (120, 20);
    juce::AudioProcessorValueTreeState::ButtonAttachment attachment (processor.apvts, "chorus_enabled", toggle);

    // While off, the switch shows no cyan even though its value is untouched.
    EXPECT_EQ (ownerPixels (toggle).cyan, 0) << "an off switch is grey";
    setByAssistant ("chorus_enabled", 1.0f);
    EXPECT_TRUE (toggle.getToggleState());
    EXPECT_GT (ownerPixels (toggle).violet, 20);

    // Switched off and back on, so the final on state comes from the user and green replaces
    // violet.
    setByUser ("chorus_enabled", 0.0f);
    setByUser ("chorus_enabled", 1.0f);
    EXPECT_GT (ownerPixels (toggle).green, 20);
    EXPECT_EQ (ownerPixels (toggle).violet, 0);

    // Disabled, the switch shows none of the three owner colours.
    toggle.setEnabled (false);
    const auto disabled = ownerPixels (toggle);
    EXPECT_EQ (disabled.green + disabled.cyan + disabled.violet, 0);
}

TEST_F (EditorFixture, ControlsWithoutManagerOrNameDrawAsDefault)
{
    // The user owns filter_cutoff before either knob is made.
    setByUser ("filter_cutoff", 1200.0f);

    // Without a parameter id the knob draws in cyan, although its parameter was set by the user.
    LabeledKnob unnamed ("Cutoff");
    unnamed.setSize (80, 96);
    unnamed.getSlider().setValue (unnamed.getSlider().getMaximum() / 2);
    EXPECT_GT (ownerPixels (unnamed).cyan, 3);
    EXPECT_EQ (ownerPixels (unnamed).green, 0);

    // Given only the parameter id and no setStateManager call, the knob still turns green, so the
    // owner is looked up through the look and feel's state manager.
    LabeledKnob named ("Cutoff");
    named.setParameterId ("filter_cutoff");
    named.setSize (80, 96);
    named.getSlider().setValue (named.getSlider().getMaximum() / 2);
    EXPECT_GT (ownerPixels (named).green, 3);

    // With that pointer cleared the named knob falls back to cyan; it is restored for the rest of
    // the test.
    lookAndFeel.stateManager = nullptr;
    EXPECT_GT (ownerPixels (named).cyan, 3);
    EXPECT_EQ (ownerPixels (named).green, 0);
    lookAndFeel.stateManager = &manager;

    // A disabled knob shows neither green nor cyan.
    named.setEnabled (false);
    const auto disabled = ownerPixels (named);
    EXPECT_EQ (disabled.green + disabled.cyan, 0);
}

TEST_F (EditorFixture, ComboBoxTextTakesTheOwnerColourAndKeepsItWhenDisabled)
{
    LockableComboBox box;
    box.addItemList ({ "Filter Cutoff", "Osc Mix", "Pitch", "Pulse Width" }, 1);
    box.setName ("lfo_target");
    box.setSize (140, 22);
    juce::AudioProcessorValueTreeState::ComboBoxAttachment attachment (processor.apvts, "lfo_target", box);

    setByAssistant ("lfo_target", 1.0f);
    // The text colour is read after a paint, and the box keeps the violet text when disabled.
    PaintedImage::paint (box);
    EXPECT_EQ (box.findColour (juce::ComboBox::textColourId), Theme::accentViolet);

    box.setEnabled (false);
    EXPECT_GT (ownerPixels (box).violet, 3);
}
