/*
 * Start and stop only set the playing flag; process leaves the MIDI buffer unchanged.
 */
#include "performance/SequencePlayer.h"

SequencePlayer::SequencePlayer (juce::AudioProcessorValueTreeState& parameters) : apvts (parameters) {}

void SequencePlayer::process (juce::MidiBuffer&, int, double) {}

void SequencePlayer::start()
{
    playing = true;
}

void SequencePlayer::stop()
{
    playing = false;
}
