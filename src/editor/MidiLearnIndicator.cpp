/*
 * refresh reads the learning and mapping state from the manager and starts a 30 Hz timer only when
 * learning begins. The timer advances the pulse phase and repaints the owner, whose paint calls
 * paint here.
 */
#include "editor/MidiLearnIndicator.h"

#include "midi/MidiManager.h"
#include "ui/Theme.h"

void MidiLearnIndicator::setMidiManager (MidiManager* manager, const juce::String& id)
{
    midiManager = manager;
    paramId = id;
    refresh();
}

void MidiLearnIndicator::refresh()
{
    const bool waiting =
        midiManager != nullptr && paramId.isNotEmpty() && midiManager->getLearningParameterId() == paramId;
    mapped = midiManager != nullptr && paramId.isNotEmpty() && midiManager->hasMapping (paramId);

    // Reset and start only on the change from not learning to learning, so repeated refreshes
    // don't restart the pulse.
    if (waiting && !learning)
    {
        pulsePhase = 0.0f;
        startTimerHz (30);
    }
    else if (!waiting)
    {
        stopTimer();
    }
    learning = waiting;
    ownerComponent.repaint();
}

void MidiLearnIndicator::timerCallback()
{
    // About one cycle a second at 30 Hz.
    pulsePhase += 0.21f;
    // The wrap keeps the phase within one turn.
    if (pulsePhase > juce::MathConstants<float>::twoPi)
        pulsePhase -= juce::MathConstants<float>::twoPi;
    ownerComponent.repaint();
}

void MidiLearnIndicator::paint (juce::Graphics& g, juce::Rectangle<float> bounds) const
{
    if (learning)
    {
        // As the sine runs from -1 to 1, the alpha runs from 0 to 0.6.
        g.setColour (Theme::accentCyan.withAlpha (0.3f + 0.3f * std::sin (pulsePhase)));
        g.fillRoundedRectangle (bounds, 4.0f);
    }
    if (mapped)
    {
        g.setColour (Theme::accentCyan);
        g.fillEllipse (bounds.getRight() - 10.0f, bounds.getY() + 2.0f, 6.0f, 6.0f);
    }
}
