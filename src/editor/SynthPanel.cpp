/*
 * Builds the knob panel from eight section components and gives it an optional on-screen keyboard
 * and control strip along the bottom. The keyboard colours a pressed key by whether the note is on
 * the demo channel. Binding calls such as setParameterStateManager and setMidiManager reach every
 * control through the by-kind getters. The parameter state manager's silence-trap callback is
 * routed to a warning label on the message thread. resized splits the height into a fixed strip
 * and three rows that share out any extra height by set proportions.
 */
#include "editor/SynthPanel.h"

#include "engine/ParameterMetadata.h"
#include "state/ParameterStateManager.h"
#include "ui/RefreshPoll.h"
#include "ui/Theme.h"

namespace
{
// Demo playback registers its notes on channel 16, so its keys light cyan while the user's light green.
constexpr int demoChannel = 16;

// Any press draws the key as if it were up, then lays a 60 % tint over it. The tint is cyan when
// channel 16 holds the note and green otherwise, so a note held on both channels shows as demo.
class ChannelColouredKeyboard : public juce::MidiKeyboardComponent
{
public:
    explicit ChannelColouredKeyboard (juce::MidiKeyboardState& stateToShow) :
        juce::MidiKeyboardComponent (stateToShow, juce::MidiKeyboardComponent::horizontalKeyboard),
        keyboardState (&stateToShow),
        // Keys pressed on any thread are redrawn at the next refresh rather than by a 20 Hz timer of its own.
        redrawPoll (RefreshPoll::takeOverTimerOf<juce::MidiKeyboardComponent> (*this, 0.0))
    {
    }

    void drawWhiteNote (int note, juce::Graphics& g, juce::Rectangle<float> area, bool isDown, bool isOver,
                        juce::Colour lineColour, juce::Colour textColour) override
    {
        juce::MidiKeyboardComponent::drawWhiteNote (note, g, area, false, isOver, lineColour, textColour);
        if (isDown)
            fillPressedKey (note, g, area);
    }

    void drawBlackNote (int note, juce::Graphics& g, juce::Rectangle<float> area, bool isDown, bool isOver,
                        juce::Colour noteFillColour) override
    {
        juce::MidiKeyboardComponent::drawBlackNote (note, g, area, false, isOver, noteFillColour);
        if (isDown)
            fillPressedKey (note, g, area);
    }

private:
    void fillPressedKey (int note, juce::Graphics& g, juce::Rectangle<float> area)
    {
        // Only channel 16 is checked; a note held on any other channel counts as the user's.
        const bool fromDemo = keyboardState->isNoteOn (demoChannel, note);
        g.setColour ((fromDemo ? Theme::accentCyan : Theme::accentGreen).withAlpha (0.6f));
        g.fillRect (area);
    }

    juce::MidiKeyboardState* keyboardState;
    std::unique_ptr<RefreshPoll> redrawPoll;
};

// Reads bit (note % 12) of a twelve-bit mask, so the same pattern repeats in every octave. Callers
// pass notes from 0 to 127.
bool isWhiteKey (int note)
{
    return ((0xAB5 >> (note % 12)) & 1) != 0;
}

void setTooltipFromCatalogue (juce::SettableTooltipClient& control, const juce::String& paramId)
{
    // Controls whose id has no catalogue entry keep the tooltip they already had.
    if (const auto* info = ParameterMetadata::getParameterInfo (paramId))
        control.setTooltip (info->description);
}
} // namespace

SynthPanel::SynthPanel()
{
    for (auto* section : sections())
        addAndMakeVisible (section);
}

SynthPanel::~SynthPanel() = default;

std::vector<SynthSection*> SynthPanel::sections()
{
    return { &oscillators, &filter, &ampEnvelope, &modEnvelope, &lfo, &effects, &master, &voice };
}

void SynthPanel::setKeyboardState (juce::MidiKeyboardState* state)
{
    keyboardState = state;
    if (state == nullptr)
        return;

    // A new keyboard replaces the earlier one, and the unique_ptr deletes the old component.
    keyboard = std::make_unique<ChannelColouredKeyboard> (*state);
    keyboard->setMidiChannel (1);
    keyboard->setOctaveForMiddleC (4);
    keyboard->setVelocity (100.0f / 127.0f, false);
    keyboard->setScrollButtonsVisible (false);
    // This matches updateKeyboardRange for octave 3: 3*12+6 = 42 and 3*12+42 = 78.
    keyboard->setAvailableRange (42, 78);
    // The computer keyboard is the main component's: the on-screen keyboard must neither take the focus nor
    // play notes of its own from typed letters.
    keyboard->clearKeyMappings();
    keyboard->setWantsKeyboardFocus (false);
    keyboard->setColour (juce::MidiKeyboardComponent::whiteNoteColourId, Theme::whiteKey);
    keyboard->setColour (juce::MidiKeyboardComponent::blackNoteColourId, Theme::blackKey);
    keyboard->setColour (juce::MidiKeyboardComponent::keySeparatorLineColourId, Theme::keySeparator);
    keyboard->setColour (juce::MidiKeyboardComponent::mouseOverKeyOverlayColourId, Theme::accentCyan.withAlpha (0.3f));
    keyboard->setColour (juce::MidiKeyboardComponent::keyDownOverlayColourId, Theme::accentCyan.withAlpha (0.6f));
    // Resetting the cache to -1 makes the next updateKeyboardRange apply its range and key width
    // to the new keyboard even if the octave and width have not changed.
    cachedLowestNote = cachedHighestNote = cachedKeyboardWidth = -1;
    addAndMakeVisible (*keyboard);
    // Lays out at once so the new keyboard gets bounds within the strip.
    resized();
}

void SynthPanel::setKeyboardControlPanel (std::unique_ptr<juce::Component> strip)
{
    keyboardControlPanel = std::move (strip);
    if (keyboardControlPanel != nullptr)
        addAndMakeVisible (*keyboardControlPanel);
    resized();
}

void SynthPanel::updateKeyboardRange (int octave)
{
    if (keyboard == nullptr)
        return;

    // The window runs from 6 above the octave's C to 42 above it, clamped to MIDI 0..127. Octave 0
    // gives 6..42, octave 3 gives 42..78, and octave 10 gives 126..127.
    const int lowest = juce::jmax (0, octave * 12 + 6);
    const int highest = juce::jmin (127, octave * 12 + 42);
    const int width = keyboard->getWidth();
    if (lowest == cachedLowestNote && highest == cachedHighestNote && width == cachedKeyboardWidth)
        return;
    cachedLowestNote = lowest;
    cachedHighestNote = highest;
    cachedKeyboardWidth = width;

    keyboard->setAvailableRange (lowest, highest);
    int whiteKeys = 0;
    for (int note = lowest; note <= highest; ++note)
        whiteKeys += isWhiteKey (note) ? 1 : 0;
    // Key width is the keyboard width divided by the number of white keys, so they fill it
    // exactly. For example, 420 px over 21 white keys gives 20 px keys. A keyboard with no width
    // yet keeps its old key width.
    if (whiteKeys >= 1 && width > 0)
        keyboard->setKeyWidth ((float) width / (float) whiteKeys);
}

void SynthPanel::setMidiManager (MidiManager* manager)
{
    for (auto* knob : getKnobs())
        knob->setMidiManager (manager);
    // The mix slider is not one of the sections' knobs, so it is bound separately here and in
    // setParameterStateManager.
    oscillators.mixSlider.setMidiManager (manager);
}

void SynthPanel::setParameterStateManager (ParameterStateManager* manager)
{
    for (auto* knob : getKnobs())
        knob->setStateManager (manager);
    oscillators.mixSlider.setStateManager (manager);
    ampEnvelope.display.setStateManager (manager);
    modEnvelope.display.setStateManager (manager);

    // Button groups carry their id in getParameterId, while combo boxes and toggles use their
    // component name as the id.
    for (auto* group : getButtonGroups())
        group->setParameterInfo (manager, group->getParameterId());
    for (auto* box : getComboBoxes())
    {
        box->setParameterInfo (manager, box->getName());
        setTooltipFromCatalogue (*box, box->getName());
    }
    for (auto* toggle : getEffectToggles())
    {
        toggle->setParameterInfo (manager, toggle->getName());
        setTooltipFromCatalogue (*toggle, toggle->getName());
    }

    // With a null manager the controls are still rebound above, but no trap callback is installed.
    if (manager == nullptr)
        return;

    // The manager reports traps from whichever thread changed the parameter; the label is touched only on the
    // message thread, and only while the panel still exists.
    manager->onSilenceTrapChanged = [safePanel = juce::Component::SafePointer<SynthPanel> (this)] (auto trap)
    {
        // Each report posts a message. If the panel is deleted before the message runs, the
        // SafePointer reads null and the message does nothing.
        juce::MessageManager::callAsync (
            [safePanel, trap]
            {
                if (safePanel != nullptr)
                    safePanel->showSilenceTrap ((int) trap);
            });
    };
    repaint();
}

void SynthPanel::showSilenceTrap (int trap)
{
    auto& label = oscillators.silenceWarning;
    juce::String text;
    // Codes 1 to 3 each choose a message, and any other code, 0 included, hides the line and
    // leaves its old text in place.
    switch (trap)
    {
        case 1:
            text = juce::String::fromUTF8 ("\xe2\x9a\xa0 Master volume is 0 \xe2\x80\x94 no sound will play");
            break;
        case 2:
            text = juce::String::fromUTF8 (
                "\xe2\x9a\xa0 Both oscillators silent \xe2\x80\x94 turn up osc1, osc2, or noise");
            break;
        case 3:
            text = juce::String::fromUTF8 (
                "\xe2\x9a\xa0 Mix routes to silent oscillator \xe2\x80\x94 raise the active oscillator's level");
            break;
        default:
            label.setVisible (false);
            return;
    }
    label.setText (text, juce::dontSendNotification);
    label.setVisible (true);
}

std::vector<LabeledKnob*> SynthPanel::getKnobs() const
{
    std::vector<LabeledKnob*> all;
    // sections() is not const, so it is reached through a cast. The result lists the sections in
    // sections() order, each with its knobs in creation order.
    for (auto* section : const_cast<SynthPanel*> (this)->sections())
        for (auto* knob : section->getKnobs())
            all.push_back (knob);
    return all;
}

std::vector<SegmentedButtons*> SynthPanel::getButtonGroups()
{
    return { &oscillators.osc1Waveform, &oscillators.osc2Waveform, &filter.filterType, &lfo.waveform };
}

std::vector<LockableComboBox*> SynthPanel::getComboBoxes()
{
    return { &modEnvelope.target, &lfo.target };
}

std::vector<LockableToggleButton*> SynthPanel::getEffectToggles()
{
    std::vector<LockableToggleButton*> toggles;
    // Iterated by reference so the pointers refer to the effects section's own toggles, not to
    // copies.
    for (auto& toggle : effects.enableToggles)
        toggles.push_back (&toggle);
    return toggles;
}

void SynthPanel::refreshEnvelopeDisplays()
{
    ampEnvelope.updateDisplay();
    modEnvelope.updateDisplay();
}

void SynthPanel::resized()
{
    // Every row has a height below which its knobs, values or titles would no longer read whole; what the window
    // gives beyond those is shared out, so the panel grows evenly from its smallest size.
    constexpr int stripHeight = 88, gap = 4;
    constexpr int oscillatorRowMinimum = 136, middleRowMinimum = 150, effectsRowMinimum = 176;

    // Worked layout for a 700-high panel: 692 after the margin, 88 for the strip and 4 for the gap
    // leaves 600. With 462 of minimums and 8 of gaps, extra is 130. The oscillators get 136+39 =
    // 175, the middle row 150+45 = 195, and effects and voice take the remaining 222.
    auto area = getLocalBounds().reduced (4);
    const int panelWidth = area.getWidth();

    // The strip is capped at the space available, so a very short panel gives it all the height
    // and the rows get none.
    auto strip = area.removeFromBottom (juce::jmin (stripHeight, area.getHeight()));
    // Master takes up to 184 px on the strip's right; the keyboard control panel and then the
    // keyboard fill what remains to its left.
    master.setBounds (strip.removeFromRight (juce::jmin (strip.getWidth(), 184)));
    strip.removeFromRight (gap);
    if (keyboardControlPanel != nullptr)
    {
        // Compact (two rows) in a narrow panel, so the keyboard keeps keys wide enough to hit.
        keyboardControlPanel->setBounds (
            strip.removeFromRight (juce::jmin (strip.getWidth(), juce::jlimit (180, 360, (int) (panelWidth * 0.3)))));
        strip.removeFromRight (gap);
    }
    if (keyboard != nullptr)
        keyboard->setBounds (strip);
    area.removeFromBottom (gap);

    const int minimums = oscillatorRowMinimum + middleRowMinimum + effectsRowMinimum;
    // The 2 * gap counts the gaps after the first two rows; the last row's own gap falls off the
    // bottom of the area.
    const int extra = juce::jmax (0, area.getHeight() - 2 * gap - minimums);
    // Each row is clipped to what is left, so when the panel is smaller than the minimums the
    // later rows shrink first, down to zero.
    const auto takeRow = [&area] (int height)
    {
        auto row = area.removeFromTop (juce::jmin (area.getHeight(), height));
        area.removeFromTop (juce::jmin (area.getHeight(), gap));
        return row;
    };
    oscillators.setBounds (takeRow (oscillatorRowMinimum + extra * 3 / 10));
    auto middle = takeRow (middleRowMinimum + extra * 35 / 100);

    // Widths follow what each section holds: three knobs, five, four, and the LFO's four wave buttons.
    const int middleWidth = juce::jmax (0, middle.getWidth() - 3 * gap);
    // The middle width is split into 32 parts: filter 7, mod envelope 10, amp envelope 8, and the
    // LFO takes the rest. Of 812 px (800 after gaps), that is 175, 250 and 200, leaving 175 for
    // the LFO.
    const auto share = [middleWidth] (int parts) { return middleWidth * parts / 32; };
    filter.setBounds (middle.removeFromLeft (share (7)));
    middle.removeFromLeft (gap);
    modEnvelope.setBounds (middle.removeFromLeft (share (10)));
    middle.removeFromLeft (gap);
    ampEnvelope.setBounds (middle.removeFromLeft (share (8)));
    middle.removeFromLeft (gap);
    lfo.setBounds (middle);

    // Voice takes up to 160 px on the right of the bottom row, and effects fills the rest.
    voice.setBounds (area.removeFromRight (juce::jmin (panelWidth, 160)));
    area.removeFromRight (gap);
    effects.setBounds (area);
}

void SynthPanel::paint (juce::Graphics& g)
{
    // Fills the gaps between sections and around the strip, which no child covers.
    g.fillAll (Theme::background);
}
