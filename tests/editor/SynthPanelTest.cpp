/*
 * Exercises the synth panel through the editor fixture, whose processor, parameter manager,
 * `setByUser`/`setByAssistant` helpers and message pump the tests use. The panel is checked at
 * several window sizes for overlaps, cut-off or unclickable controls and negative child sizes. It
 * is also checked for how a keyboard octave maps to a three-octave key range and key width, and
 * for every control being named after exactly one known parameter. The silence-trap warning is
 * followed as the manager reports, and the painted pixels are checked for the colours marking who
 * set a value and what is locked.
 */
#include "EditorFixture.h"
#include "support/LayoutProperties.h"
#include "support/MessagePump.h"
#include "support/PaintedImage.h"

#include "editor/SynthPanel.h"
#include "engine/ParameterMetadata.h"
#include "ui/Theme.h"

#include <set>

namespace
{
using R = juce::Rectangle<int>;

// Each test gets a fresh panel already wired to a keyboard state and an empty keyboard control
// component, so layout and keyboard calls have something to act on.
class SynthPanelTest : public EditorFixture
{
protected:
    SynthPanelTest()
    {
        panel.setKeyboardState (&keyboardState);
        panel.setKeyboardControlPanel (std::make_unique<juce::Component>());
    }

    // Declared before `panel`, so it is constructed first and destroyed after the panel that holds
    // a pointer to it.
    juce::MidiKeyboardState keyboardState;
    SynthPanel panel;
};

// Counts the white keys in the inclusive range `lowest..highest`; for example 6..42 gives 21 and
// 102..127 gives 15, as asserted below.
int countWhiteKeys (int lowest, int highest)
{
    int count = 0;
    for (int note = lowest; note <= highest; ++note)
        count += juce::MidiMessage::isMidiNoteBlack (note) ? 0 : 1;
    return count;
}
} // namespace

// The panel's size in the smallest window, the window as it opens, and a full-HD screen.
TEST_F (SynthPanelTest, AtEveryWindowSizeNothingOverlapsNothingIsCutAndEveryControlCanBeClicked)
{
    for (const auto size : { R (0, 0, 750, 570), R (0, 0, 937, 670), R (0, 0, 1440, 1050) })
    {
        SCOPED_TRACE (size.toString());
        panel.setBounds (size);
        // Called after every resize, because the key width is only recomputed when the range is
        // updated (the keyboard test shows a new width being picked up at the next call).
        panel.updateKeyboardRange (3);

        // Each problem is one string, so an empty joined string means none was found, and a
        // failure prints them all.
        EXPECT_EQ (LayoutProperties::overlapsAndCuts (panel).joinIntoString ("\n"), "");
        EXPECT_EQ (LayoutProperties::unreachableControls (panel).joinIntoString ("\n"), "");

        // Every control of every parameter is on screen, not just the ones that happen to fit.
        std::vector<juce::Component*> controls{ &panel.getMixSlider(), panel.getKeyboard() };
        for (auto* knob : panel.getKnobs())
            controls.push_back (&knob->getSlider());
        for (auto* group : panel.getButtonGroups())
            for (int i = 0; i < group->getNumButtons(); ++i)
                controls.push_back (&group->getButton (i));
        for (auto* box : panel.getComboBoxes())
            controls.push_back (box);
        for (auto* toggle : panel.getEffectToggles())
            controls.push_back (toggle);
        for (auto* control : controls)
            EXPECT_TRUE (LayoutProperties::canBeClicked (panel, *control)) << LayoutProperties::describe (*control);

        // The sections, the keyboard and its strip fill the panel; only the gaps between them are left.
        EXPECT_GT (LayoutProperties::coveredShare (panel, panel.getLocalBounds().reduced (4)), 0.9);
    }
}

// Includes sizes smaller than any real window, down to zero, where the layout arithmetic can go
// below zero if it is not clamped.
TEST_F (SynthPanelTest, ShortOrNarrowPanelsNeverGetNegativeSizesAndKeepTheirSectionsApart)
{
    for (const auto size : { R (0, 0, 500, 300), R (0, 0, 300, 700), R (0, 0, 40, 20), R (0, 0, 0, 0) })
    {
        SCOPED_TRACE (size.toString());
        panel.setBounds (size);
        EXPECT_EQ (LayoutProperties::overlapsAndCuts (panel, false).joinIntoString ("\n"), "");
        // Visits every showing component and checks each of its direct children, so nested
        // sections are covered too.
        LayoutProperties::forEachShowingComponent (
            panel,
            [] (juce::Component& component)
            {
                for (auto* child : component.getChildren())
                    EXPECT_TRUE (child->getWidth() >= 0 && child->getHeight() >= 0)
                        << LayoutProperties::describe (*child);
            });
    }
}

TEST_F (SynthPanelTest, KeyboardShowsThreeOctavesFromTheCurrentOctave)
{
    panel.setSize (937, 670);
    auto& keyboard = *panel.getKeyboard();
    const auto width = (float) keyboard.getWidth();

    struct Case
    {
        int octave, lowest, highest;
    };
    // The lowest note is 6 + 12 × octave and the highest is 36 above it, clamped to MIDI 127:
    // octave 4 gives 54..90, and octave 8 gives 102..127 instead of 102..138.
    for (const auto& c : { Case{ 0, 6, 42 }, Case{ 4, 54, 90 }, Case{ 7, 90, 126 }, Case{ 8, 102, 127 } })
    {
        panel.updateKeyboardRange (c.octave);
        EXPECT_EQ (keyboard.getRangeStart(), c.lowest) << c.octave;
        EXPECT_EQ (keyboard.getRangeEnd(), c.highest) << c.octave;
        // Key width is the keyboard's width divided by the range's white keys, e.g. 21 for octave
        // 0.
        EXPECT_FLOAT_EQ (keyboard.getKeyWidth(), width / (float) countWhiteKeys (c.lowest, c.highest)) << c.octave;
    }
    EXPECT_EQ (countWhiteKeys (6, 42), 21);
    EXPECT_EQ (countWhiteKeys (102, 127), 15);

    // Nothing changed: the keyboard is left alone.
    keyboard.setKeyWidth (5.0f);
    // Same octave as the last call, so the 5.0 set by hand must survive.
    panel.updateKeyboardRange (8);
    EXPECT_FLOAT_EQ (keyboard.getKeyWidth(), 5.0f);

    // A new width is picked up at the next call.
    panel.setSize (1000, 670);
    panel.updateKeyboardRange (8);
    // Range 102..127 has 15 white keys, so the width is recomputed from the new keyboard width.
    EXPECT_FLOAT_EQ (keyboard.getKeyWidth(), (float) keyboard.getWidth() / 15.0f);
}

TEST_F (SynthPanelTest, EveryControlIsNamedAfterAParameterOnceAndCoversTheSoundParameters)
{
    std::set<juce::String> names;
    // Every name must have a parameter definition and appear only once; `insert` returns false in
    // `.second` for a repeat.
    const auto add = [&names] (const juce::String& name)
    {
        EXPECT_NE (ParameterMetadata::findDefinition (name), nullptr) << name;
        EXPECT_TRUE (names.insert (name).second) << name << " twice";
    };
    for (auto* knob : panel.getKnobs())
    {
        EXPECT_EQ (knob->getSlider().getName(), knob->getParameterId());
        add (knob->getParameterId());
    }
    add (panel.getMixSlider().getName());
    for (auto* group : panel.getButtonGroups())
    {
        for (int i = 0; i < group->getNumButtons(); ++i)
            EXPECT_EQ (group->getButton (i).getName(), group->getParameterId());
        add (group->getParameterId());
    }
    for (auto* box : panel.getComboBoxes())
        add (box->getName());
    for (auto* toggle : panel.getEffectToggles())
        add (toggle->getName());

    // Every tree parameter but the keyboard octave (which the keyboard strip shows) has its control.
    for (auto* definition : ParameterMetadata::treeDefinitions())
        EXPECT_EQ (names.count (definition->id), juce::String (definition->id) == "keyboard_octave" ? 0u : 1u)
            << definition->id;
}

TEST_F (SynthPanelTest, SilenceTrapWarningAppearsAndDisappearsWithTheTrap)
{
    // The panel needs the manager before the manager's reports can reach the warning.
    panel.setParameterStateManager (&manager);
    auto& warning = panel.oscillators.silenceWarning;
    EXPECT_FALSE (warning.isVisible());

    // `showSilenceTrap` can also be called directly, without the manager.
    panel.showSilenceTrap (2);
    EXPECT_TRUE (warning.isVisible());
    EXPECT_EQ (
        warning.getText(),
        juce::String::fromUTF8 ("\xe2\x9a\xa0 Both oscillators silent \xe2\x80\x94 turn up osc1, osc2, or noise"));

    // Through the manager: its first tick arms the trap reports, then master volume at zero is reported.
    pumpMessagesUntil ([] { return false; }, 300);
    setByUser ("master_volume", 0.0f);
    // `ASSERT` stops the test here if the report never comes, so the following step is not checked
    // against a warning that never showed.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return warning.getText().contains ("Master volume is 0"); }));
    setByUser ("master_volume", 0.75f);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return !warning.isVisible(); }));
}

TEST_F (SynthPanelTest, PaintedPanelShowsWhoSetEachValueAndWhatIsLocked)
{
    panel.setSize (937, 670);
    panel.setParameterStateManager (&manager);
    // Binds each knob's slider to its processor parameter, so the painted knobs show the values
    // set below.
    juce::OwnedArray<juce::AudioProcessorValueTreeState::SliderAttachment> attachments;
    for (auto* knob : panel.getKnobs())
        attachments.add (new juce::AudioProcessorValueTreeState::SliderAttachment (
            processor.apvts, knob->getParameterId(), knob->getSlider()));
    // Redrawn after the attachments are made, so the envelope curve reflects the attached values.
    panel.refreshEnvelopeDisplays();

    setByAssistant ("filter_cutoff", 1200.0f);
    setByUser ("env_attack", 1.5f);
    manager.setLocked ("reverb_mix", true);

    const auto image = PaintedImage::paint (panel);
    // The painted image is also written as a PNG in the build's binary directory.
    PaintedImage::writePng (image, juce::File (TEMBRA_BINARY_DIR).getChildFile ("editor-synth-panel.png"));

    // Returns a knob's area in panel coordinates; an unknown id records a failure and gives an
    // empty rectangle, so the colour counts over it are zero.
    const auto areaOf = [this] (const juce::String& id)
    {
        for (auto* knob : panel.getKnobs())
            if (knob->getParameterId() == id)
                return panel.getLocalArea (knob, knob->getLocalBounds());
        ADD_FAILURE() << id;
        return R();
    };
    // A value set by the assistant shows violet and no cyan, a user's value shows green, an
    // untouched one shows cyan, and only the locked knob shows gold; "more than 20" counts pixels
    // of that hue.
    EXPECT_GT (PaintedImage::countHue (image, Theme::accentViolet, areaOf ("filter_cutoff")), 20);
    EXPECT_EQ (PaintedImage::countHue (image, Theme::accentCyan, areaOf ("filter_cutoff")), 0);
    EXPECT_GT (PaintedImage::countHue (image, Theme::accentGreen, areaOf ("env_attack")), 20);
    EXPECT_GT (PaintedImage::countHue (image, Theme::accentCyan, areaOf ("env_decay")), 20);
    EXPECT_GT (PaintedImage::countHue (image, Theme::lockGold, areaOf ("reverb_mix")), 20);
    EXPECT_EQ (PaintedImage::countHue (image, Theme::lockGold, areaOf ("reverb_size")), 0);

    // The attack stage of the amplitude envelope is drawn green, the rest of the curve cyan.
    const auto display = panel.getLocalArea (&panel.ampEnvelope.display, panel.ampEnvelope.display.getLocalBounds());
    EXPECT_GT (PaintedImage::countHue (image, Theme::accentGreen, display), 20);
    EXPECT_GT (PaintedImage::countHue (image, Theme::accentCyan, display), 20);
}
