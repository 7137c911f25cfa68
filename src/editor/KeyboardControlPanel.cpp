/*
 * Drives the keyboard strip. The octave buttons write the keyboard_octave parameter, the selector
 * and play button drive the SequencePlayer, and demo notes are mirrored onto the on-screen
 * keyboard. Parameter, state-manager and player callbacks only trigger one coalesced async update.
 * handleAsyncUpdate then refreshes the play icon and the octave label, and when the player holds a
 * pattern this strip did not pick, it also updates the selector's colour and choice. Note
 * callbacks instead each run on the message thread through onMessageThread. Green marks the user's
 * choices and violet the assistant's.
 */
#include "editor/KeyboardControlPanel.h"

#include "engine/ParameterMetadata.h"
#include "state/ParameterEditScopes.h"
#include "state/ParameterStateManager.h"
#include "ui/Fonts.h"
#include "ui/Theme.h"

namespace
{
// The keys of demo notes are registered on this channel only, so the keyboard can tell them from the user's.
constexpr int mirrorChannel = 16;

// A parameter missing from the catalogue leaves the tooltip as it was.
void setTooltipFromCatalogue (juce::SettableTooltipClient& control, const juce::String& paramId)
{
    if (const auto* info = ParameterMetadata::getParameterInfo (paramId))
        control.setTooltip (info->description);
}
} // namespace

KeyboardControlPanel::KeyboardControlPanel (juce::AudioProcessorValueTreeState& tree, SequencePlayer& player) :
    apvts (tree), sequencePlayer (player)
{
    octaveDownButton.setTooltip ("Move the keyboard down an octave.");
    octaveDownButton.onClick = [this] { octaveChanged (-1); };
    addAndMakeVisible (octaveDownButton);

    // The label's component name is the parameter id, which
    // ControlAccessibility::describeParameterControls looks up to give it a title.
    octaveLabel.setName ("keyboard_octave");
    octaveLabel.setJustificationType (juce::Justification::centred);
    octaveLabel.setColour (juce::Label::textColourId, Theme::accentCyan);
    octaveLabel.setFont (Fonts::bold (14.0f));
    addAndMakeVisible (octaveLabel);

    octaveUpButton.setTooltip ("Move the keyboard up an octave.");
    octaveUpButton.onClick = [this] { octaveChanged (1); };
    addAndMakeVisible (octaveUpButton);

    // The selector is coloured by who chose the pattern (this strip tracks that), not by a parameter owner, so it
    // carries no parameter name for the look and feel to colour it by.
    populateSequenceSelector();
    sequenceSelector.setColour (juce::ComboBox::backgroundColourId, Theme::panelDark);
    sequenceSelector.setColour (juce::ComboBox::textColourId, Theme::textPrimary);
    sequenceSelector.onChange = [this] { sequenceSelected(); };
    addAndMakeVisible (sequenceSelector);

    playButton.onClick = [this] { togglePlay(); };
    addAndMakeVisible (playButton);

    updatePlayButtonAppearance();
    updateOctaveDisplay();
    // Listeners are added after the first display update. The destructor removes them in reverse
    // order and cancels any pending refresh, so none reaches a destroyed panel.
    apvts.addParameterListener ("keyboard_octave", this);
    sequencePlayer.addListener (this);
}

KeyboardControlPanel::~KeyboardControlPanel()
{
    sequencePlayer.removeListener (this);
    apvts.removeParameterListener ("keyboard_octave", this);
    if (stateManager != nullptr)
        stateManager->stateChanges().removeChangeListener (this);
    cancelPendingUpdate();
}

void KeyboardControlPanel::setParameterStateManager (ParameterStateManager* manager)
{
    // The old manager is unregistered first so it never calls back after being replaced. A null
    // manager just detaches, and the octave label then falls back to cyan.
    if (stateManager != nullptr)
        stateManager->stateChanges().removeChangeListener (this);
    stateManager = manager;
    if (stateManager != nullptr)
        stateManager->stateChanges().addChangeListener (this);
    octaveLabel.setParameterInfo (manager, "keyboard_octave");
    sequenceSelector.setParameterInfo (manager, "demo_sequence");
    setTooltipFromCatalogue (octaveLabel, "keyboard_octave");
    setTooltipFromCatalogue (sequenceSelector, "demo_sequence");
    updateOctaveDisplay();
}

void KeyboardControlPanel::paint (juce::Graphics& g)
{
    g.setColour (Theme::panel);
    g.fillRoundedRectangle (getLocalBounds().toFloat().reduced (2.0f), 6.0f);

    g.setColour (Theme::textSecondary.withAlpha (0.3f));
    const int lineHeight = juce::jmax (0, getHeight() - 12);
    // The left divider sits at x 88: the 4-pixel margin, plus the 80-pixel octave group, plus the
    // 4-pixel gap that resized leaves.
    g.fillRect (88, 6, 1, lineHeight);
    g.fillRect (juce::jmax (0, getWidth() - 8) - 30, 6, 1, lineHeight);
}

void KeyboardControlPanel::resized()
{
    auto area = getLocalBounds().reduced (4);

    // Narrow: the octave buttons and the play button on the first row, the pattern list under them.
    if (getWidth() < 260 && area.getHeight() >= 56)
    {
        // With a height of 64 the reduced area is 56 high, so each row is 28 and the play button
        // is 28 pixels square.
        auto top = area.removeFromTop (area.getHeight() / 2);
        octaveDownButton.setBounds (top.removeFromLeft (24));
        octaveLabel.setBounds (top.removeFromLeft (32));
        octaveUpButton.setBounds (top.removeFromLeft (24));
        const int playSize = juce::jmin (top.getHeight(), 28);
        playButton.setBounds (top.removeFromRight (playSize).withSizeKeepingCentre (playSize, playSize));
        sequenceSelector.setBounds (area.reduced (0, 2));
        return;
    }

    auto octaveGroup = area.removeFromLeft (80);
    octaveDownButton.setBounds (octaveGroup.removeFromLeft (24));
    octaveUpButton.setBounds (octaveGroup.removeFromRight (24));
    octaveLabel.setBounds (octaveGroup);
    area.removeFromLeft (4);

    // A 40-pixel height leaves 32 after the margin, so the play button is 28 pixels square,
    // centred in a strip of its own width.
    const int playSize = juce::jmax (0, juce::jmin (area.getHeight(), 32) - 4);
    const auto playStrip = area.removeFromRight (playSize);
    playButton.setBounds (juce::Rectangle<int> (playSize, playSize).withCentre (playStrip.getCentre()));
    area.removeFromRight (4);

    sequenceSelector.setBounds (area.reduced (0, 2));
}

// Maps the selector's item index, which counts items but not headings, back to a pattern by
// walking the classes in the order populateSequenceSelector used. With classes of 3 and 4
// patterns, position 4 is the second class's index 1. A negative index (nothing selected) or one
// past the end gives null.
const DemoSequence* KeyboardControlPanel::sequenceAtPosition (int position)
{
    if (position < 0)
        return nullptr;
    for (const auto& soundClass : DemoSequenceLibrary::getSoundClasses())
    {
        const auto sequences = DemoSequenceLibrary::getSequencesForClass (soundClass);
        if (position < (int) sequences.size())
            return sequences[(size_t) position];
        position -= (int) sequences.size();
    }
    return nullptr;
}

void KeyboardControlPanel::populateSequenceSelector()
{
    sequenceSelector.clear (juce::dontSendNotification);
    // Item ids run from 1 in the same order, so an id is always its item index plus 1, which
    // handleAsyncUpdate relies on.
    int itemId = 1;
    for (const auto& soundClass : DemoSequenceLibrary::getSoundClasses())
    {
        const auto sequences = DemoSequenceLibrary::getSequencesForClass (soundClass);
        // Empty classes get no heading, and because they hold no items they shift no positions.
        if (sequences.empty())
            continue;
        sequenceSelector.addSectionHeading (soundClass.toUpperCase());
        for (const auto* sequence : sequences)
            sequenceSelector.addItem (sequence->displayName, itemId++);
    }
}

void KeyboardControlPanel::updatePlayButtonAppearance()
{
    if (sequencePlayer.isPlaying())
    {
        // Only while playing does the icon show who started the pattern; when stopped it is always
        // the neutral play triangle.
        const auto colour = playColourSource == assistant ? Theme::accentViolet : Theme::accentGreen;
        const auto icon = createStopIcon (colour);
        // setImages keeps its own copies of the drawables, so the local icon may go when this
        // block ends.
        playButton.setImages (icon.get());
        playButton.setColour (juce::DrawableButton::backgroundColourId, colour.withAlpha (0.15f));
    }
    else
    {
        const auto icon = createPlayIcon (Theme::textSecondary);
        playButton.setImages (icon.get());
        playButton.setColour (juce::DrawableButton::backgroundColourId, Theme::panelDark);
    }
}

void KeyboardControlPanel::updateOctaveDisplay()
{
    // The raw value is truncated to an int, so octave 3 reads "C3".
    const int octave = (int) apvts.getRawParameterValue ("keyboard_octave")->load();
    octaveLabel.setText ("C" + juce::String (octave), juce::dontSendNotification);

    auto colour = Theme::accentCyan;
    if (stateManager != nullptr)
    {
        const auto owner = stateManager->getOwner ("keyboard_octave");
        if (owner == ParameterStateManager::Owner::AI)
            colour = Theme::accentViolet;
        else if (owner == ParameterStateManager::Owner::User)
            colour = Theme::accentGreen;
    }
    octaveLabel.setColour (juce::Label::textColourId, colour);
}

void KeyboardControlPanel::octaveChanged (int delta)
{
    auto* parameter = apvts.getParameter ("keyboard_octave");
    if (parameter == nullptr)
        return;

    // One undoable step of the user's, even when the octave is already at its end.
    const UserEditScope userEdit (stateManager);
    const int current = (int) apvts.getRawParameterValue ("keyboard_octave")->load();
    // Clamped to 0 to 7, then converted to the parameter's normalised range before the host is
    // notified.
    const int next = juce::jlimit (0, 7, current + delta);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 ((float) next));
    updateOctaveDisplay();
}

void KeyboardControlPanel::setSelectorColour (juce::Colour colour)
{
    sequenceSelector.setColour (juce::ComboBox::textColourId, colour);
    repaint();
}

void KeyboardControlPanel::sequenceSelected()
{
    // With nothing selected, this maps to null and nothing changes.
    const auto* sequence = sequenceAtPosition (sequenceSelector.getSelectedItemIndex());
    if (sequence == nullptr)
        return;

    sequencePlayer.loadSequence (sequence);
    // Remembered so that the refresh following loadSequence does not take this pattern for someone
    // else's and repaint it violet.
    lastKnownSequence = sequence;
    selectorColourSource = user;
    setSelectorColour (Theme::accentGreen);
}

void KeyboardControlPanel::togglePlay()
{
    if (sequencePlayer.isPlaying())
    {
        sequencePlayer.stop();
    }
    else
    {
        // With nothing chosen yet, the first pattern of the library plays, whatever the selector shows.
        const auto& all = DemoSequenceLibrary::getAllSequences();
        if (sequencePlayer.getCurrentSequence() == nullptr && !all.empty())
            sequencePlayer.loadSequence (all.front());
        // Set before start so the icon drawn below is green. A fallback pattern loaded just above
        // is still marked as the assistant's by the refresh that follows.
        playColourSource = user;
        sequencePlayer.start();
    }
    updatePlayButtonAppearance();
}

void KeyboardControlPanel::forgetChoices()
{
    // Afterwards nobody owns either choice: the selector text returns to the default colour and
    // the play icon is redrawn.
    selectorColourSource = nobody;
    playColourSource = nobody;
    setSelectorColour (Theme::textPrimary);
    updatePlayButtonAppearance();
}

// The octave may be set from any thread the framework allows; the refresh always runs on the message thread.
void KeyboardControlPanel::parameterChanged (const juce::String&, float)
{
    triggerAsyncUpdate();
}

void KeyboardControlPanel::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // State-manager changes can alter who owns the octave, so they also refresh the label through
    // the same coalesced update.
    triggerAsyncUpdate();
}

void KeyboardControlPanel::sequenceStarted()
{
    triggerAsyncUpdate();
}

// Later, not at once: the play button's fallback pattern is loaded just before its start, and the refresh has to
// see both.
void KeyboardControlPanel::sequenceLoaded()
{
    triggerAsyncUpdate();
}

void KeyboardControlPanel::handleAsyncUpdate()
{
    const bool playing = sequencePlayer.isPlaying();
    // The icon is rebuilt only when the playing state actually flips, since many triggers can
    // arrive between refreshes.
    if (playing != lastPlayingState)
    {
        lastPlayingState = playing;
        updatePlayButtonAppearance();
    }

    updateOctaveDisplay();

    // A pattern this strip did not choose: the assistant's, a patch's, or the play button's fallback.
    const auto* sequence = sequencePlayer.getCurrentSequence();
    // With nothing loaded, or with the pattern this strip last saw, the selector's choice is left
    // alone.
    if (sequence == nullptr || sequence == lastKnownSequence)
        return;

    lastKnownSequence = sequence;
    selectorColourSource = assistant;
    if (playing)
        playColourSource = assistant;
    setSelectorColour (Theme::accentViolet);
    updatePlayButtonAppearance();

    // Finds the item id by counting the same way sequenceAtPosition does, so the id is position
    // plus 1. It is selected without notification, so sequenceSelected does not run and claim the
    // pattern for the user.
    int position = 0;
    for (const auto& soundClass : DemoSequenceLibrary::getSoundClasses())
        for (const auto* candidate : DemoSequenceLibrary::getSequencesForClass (soundClass))
        {
            if (candidate == sequence)
            {
                sequenceSelector.setSelectedId (position + 1, juce::dontSendNotification);
                return;
            }
            ++position;
        }
}

// Runs the work at once on the message thread. From any other thread it posts a copy, and the
// SafePointer skips that copy if the panel has been deleted by the time the message runs.
template <typename Work>
void KeyboardControlPanel::onMessageThread (Work&& work)
{
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        work();
        return;
    }
    juce::MessageManager::callAsync (
        [safeThis = juce::Component::SafePointer<KeyboardControlPanel> (this), work]
        {
            if (safeThis != nullptr)
                work();
        });
}

void KeyboardControlPanel::sequenceNoteOn (int note, float velocity)
{
    // Each note becomes its own message-thread call rather than part of the coalesced refresh, so
    // no note-on or note-off is merged away.
    onMessageThread ([this, note, velocity] { mirrorNoteOn (note, velocity); });
}

void KeyboardControlPanel::sequenceNoteOff (int note)
{
    onMessageThread ([this, note] { mirrorNoteOff (note); });
}

void KeyboardControlPanel::sequenceStopped()
{
    // The keys are released through onMessageThread, while the async update separately refreshes
    // the play button and the colours.
    onMessageThread ([this] { mirrorStopped(); });
    triggerAsyncUpdate();
}

// The keys are lit by telling the keyboard state about the note directly rather than through its note-on queue:
// queued notes would also reach the synthesiser, and every demo note would then sound twice.
void KeyboardControlPanel::mirrorNoteOn (int note, float velocity)
{
    // Mirroring does nothing until a keyboard state is attached.
    if (keyboardState == nullptr)
        return;
    keyboardState->processNextMidiEvent (juce::MidiMessage::noteOn (mirrorChannel, note, velocity));
    // Each note is recorded once, so mirrorStopped sends one note-off per lit key.
    if (std::find (displayedNotes.begin(), displayedNotes.end(), note) == displayedNotes.end())
        displayedNotes.push_back (note);
}

void KeyboardControlPanel::mirrorNoteOff (int note)
{
    if (keyboardState == nullptr)
        return;
    keyboardState->processNextMidiEvent (juce::MidiMessage::noteOff (mirrorChannel, note, (juce::uint8) 0));
    // Releasing a key also forgets it, so a later stop does not release it a second time.
    displayedNotes.erase (std::remove (displayedNotes.begin(), displayedNotes.end(), note), displayedNotes.end());
}

void KeyboardControlPanel::mirrorStopped()
{
    if (keyboardState == nullptr)
        return;
    // Releases every key still recorded as lit on the mirror channel, then forgets them all.
    for (const int note : displayedNotes)
        keyboardState->processNextMidiEvent (juce::MidiMessage::noteOff (mirrorChannel, note, (juce::uint8) 0));
    displayedNotes.clear();
}

std::unique_ptr<juce::Drawable> KeyboardControlPanel::createPlayIcon (juce::Colour colour)
{
    juce::Path triangle;
    triangle.addTriangle (2.0f, 1.0f, 2.0f, 9.0f, 9.0f, 5.0f);
    auto icon = std::make_unique<juce::DrawablePath>();
    icon->setPath (triangle);
    icon->setFill (colour);
    return icon;
}

std::unique_ptr<juce::Drawable> KeyboardControlPanel::createStopIcon (juce::Colour colour)
{
    juce::Path square;
    square.addRectangle (2.0f, 2.0f, 6.0f, 6.0f);
    auto icon = std::make_unique<juce::DrawablePath>();
    icon->setPath (square);
    icon->setFill (colour);
    return icon;
}
