#include "EditorFixture.h"
#include "support/MessagePump.h"
#include "support/PaintedImage.h"

#include "editor/SynthPanel.h"
#include "engine/ParameterMetadata.h"
#include "ui/Theme.h"

#include <set>

namespace
{
using R = juce::Rectangle<int>;

class SynthPanelTest : public EditorFixture
{
protected:
    SynthPanelTest()
    {
        panel.setKeyboardState (&keyboardState);
        panel.setKeyboardControlPanel (std::make_unique<juce::Component>());
    }

    juce::MidiKeyboardState keyboardState;
    SynthPanel panel;
};

int countWhiteKeys (int lowest, int highest)
{
    int count = 0;
    for (int note = lowest; note <= highest; ++note)
        count += juce::MidiMessage::isMidiNoteBlack (note) ? 0 : 1;
    return count;
}
} // namespace

TEST_F (SynthPanelTest, SectionsFillThePanelAsInTheMainWindow)
{
    // The synth panel's size in a 1250 x 700 window.
    panel.setSize (937, 670);

    struct Case
    {
        const char* name;
        juce::Component* component;
        R expected;
    };
    const Case cases[] = {
        { "oscillators", &panel.oscillators, { 4, 4, 929, 166 } },
        { "filter", &panel.filter, { 4, 174, 200, 185 } },
        { "mod envelope", &panel.modEnvelope, { 208, 174, 286, 185 } },
        { "amp envelope", &panel.ampEnvelope, { 498, 174, 229, 185 } },
        { "lfo", &panel.lfo, { 731, 174, 202, 185 } },
        { "effects", &panel.effects, { 4, 363, 765, 211 } },
        { "voice", &panel.voice, { 773, 363, 160, 211 } },
        { "master", &panel.master, { 749, 578, 184, 88 } },
        { "keyboard strip", panel.getKeyboardControlPanel(), { 467, 578, 278, 88 } },
        { "keyboard", panel.getKeyboard(), { 4, 578, 459, 88 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (c.component->getBounds(), c.expected) << c.name << ": " << c.component->getBounds().toString();
}

TEST_F (SynthPanelTest, SectionsLayOutTheirControlsInRowsAndColumns)
{
    panel.setSize (937, 670);
    auto& osc = panel.oscillators;
    auto& effects = panel.effects;
    const auto oscKnobs = osc.getKnobs();
    const auto effectKnobs = effects.getKnobs();

    struct Case
    {
        const char* name;
        juce::Component* component;
        R expected;
    };
    const Case cases[] = {
        { "osc 1 waveform", &osc.osc1Waveform, { 8, 40, 378, 20 } },
        { "osc 1 pitch", oscKnobs[0], { 8, 62, 126, 98 } },
        { "osc 2 level takes the remainder", oscKnobs[5], { 642, 62, 127, 98 } },
        { "mix slider", &osc.mixSlider, { 773, 51, 28, 98 } },
        { "noise", oscKnobs[6], { 803, 26, 60, 134 } },
        { "pulse width", oscKnobs[7], { 863, 26, 60, 134 } },
        { "silence warning", &osc.silenceWarning, { 563, 6, 360, 20 } },
        { "reverb switch", &effects.enableToggles[3], { 561, 26, 198, 20 } },
        { "reverb mix", effectKnobs[9], { 561, 50, 198, 85 } },
        { "reverb size", effectKnobs[7], { 561, 135, 99, 70 } },
        { "distortion amount", effectKnobs[0], { 6, 50, 113, 155 } },
        { "amp display", &panel.ampEnvelope.display, { 6, 104, 217, 75 } },
        { "lfo target", &panel.lfo.target, { 56, 157, 138, 22 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (c.component->getBounds(), c.expected) << c.name << ": " << c.component->getBounds().toString();

    EXPECT_EQ (effects.getColumns()[0], R (0, 0, 125, 211)) << effects.getColumns()[0].toString();
    EXPECT_EQ (effects.getColumns()[3], R (555, 0, 210, 211)) << effects.getColumns()[3].toString();
}

TEST_F (SynthPanelTest, ShortOrNarrowPanelsNeverGetNegativeSizes)
{
    panel.setSize (500, 300);
    EXPECT_EQ (panel.getKeyboard()->getWidth(), 120);
    EXPECT_EQ (panel.oscillators.getHeight(), 136);
    EXPECT_EQ (panel.filter.getHeight(), 60) << "the middle row takes what is left";
    EXPECT_EQ (panel.effects.getHeight(), 0);

    for (auto* child : panel.getChildren())
        EXPECT_TRUE (child->getWidth() >= 0 && child->getHeight() >= 0);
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
    for (const auto& c : { Case{ 0, 6, 42 }, Case{ 4, 54, 90 }, Case{ 7, 90, 126 }, Case{ 8, 102, 127 } })
    {
        panel.updateKeyboardRange (c.octave);
        EXPECT_EQ (keyboard.getRangeStart(), c.lowest) << c.octave;
        EXPECT_EQ (keyboard.getRangeEnd(), c.highest) << c.octave;
        EXPECT_FLOAT_EQ (keyboard.getKeyWidth(), width / (float) countWhiteKeys (c.lowest, c.highest)) << c.octave;
    }
    EXPECT_EQ (countWhiteKeys (6, 42), 21);
    EXPECT_EQ (countWhiteKeys (102, 127), 15);

    // Nothing changed: the keyboard is left alone.
    keyboard.setKeyWidth (5.0f);
    panel.updateKeyboardRange (8);
    EXPECT_FLOAT_EQ (keyboard.getKeyWidth(), 5.0f);

    // A new width is picked up at the next call.
    panel.setSize (1000, 670);
    panel.updateKeyboardRange (8);
    EXPECT_FLOAT_EQ (keyboard.getKeyWidth(), (float) keyboard.getWidth() / 15.0f);
}

TEST_F (SynthPanelTest, EveryControlIsNamedAfterAParameterOnceAndCoversTheSoundParameters)
{
    std::set<juce::String> names;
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
    panel.setParameterStateManager (&manager);
    auto& warning = panel.oscillators.silenceWarning;
    EXPECT_FALSE (warning.isVisible());

    panel.showSilenceTrap (2);
    EXPECT_TRUE (warning.isVisible());
    EXPECT_EQ (
        warning.getText(),
        juce::String::fromUTF8 ("\xe2\x9a\xa0 Both oscillators silent \xe2\x80\x94 turn up osc1, osc2, or noise"));

    // Through the manager: its first tick arms the trap reports, then master volume at zero is reported.
    pumpMessagesUntil ([] { return false; }, 300);
    setByUser ("master_volume", 0.0f);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return warning.getText().contains ("Master volume is 0"); }));
    setByUser ("master_volume", 0.75f);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return !warning.isVisible(); }));
}

TEST_F (SynthPanelTest, PaintedPanelShowsWhoSetEachValueAndWhatIsLocked)
{
    panel.setSize (937, 670);
    panel.setParameterStateManager (&manager);
    juce::OwnedArray<juce::AudioProcessorValueTreeState::SliderAttachment> attachments;
    for (auto* knob : panel.getKnobs())
        attachments.add (new juce::AudioProcessorValueTreeState::SliderAttachment (
            processor.apvts, knob->getParameterId(), knob->getSlider()));
    panel.refreshEnvelopeDisplays();

    setByAssistant ("filter_cutoff", 1200.0f);
    setByUser ("env_attack", 1.5f);
    manager.setLocked ("reverb_mix", true);

    const auto image = PaintedImage::paint (panel);
    PaintedImage::writePng (image, juce::File (TEMBRA_BINARY_DIR).getChildFile ("editor-synth-panel.png"));

    const auto areaOf = [this] (const juce::String& id)
    {
        for (auto* knob : panel.getKnobs())
            if (knob->getParameterId() == id)
                return panel.getLocalArea (knob, knob->getLocalBounds());
        ADD_FAILURE() << id;
        return R();
    };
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
