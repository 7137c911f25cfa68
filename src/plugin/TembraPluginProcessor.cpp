#include "plugin/TembraPluginProcessor.h"

#include "plugin/TembraPluginEditor.h"

TembraPluginProcessor::TembraPluginProcessor()
{
    keyboardState.addListener (this);
    // A host writes automation on its audio thread; it is seen within a fraction of a second.
    instrument.getStateManager().watchAudioThreadChanges();
    instrument.logSettingsInUse();
    MessageThreadHold::release();
}

TembraPluginProcessor::~TembraPluginProcessor()
{
    // Let go by the base's destructor, once the instrument, the parameter tree and the processor are gone.
    MessageThreadHold::hold();
    keyboardState.removeListener (this);
}

void TembraPluginProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    TembraAudioProcessor::prepareToPlay (sampleRate, samplesPerBlock);
    visualizerSlot.setSampleRate (sampleRate);
    // The wrapper listens for values only once the instance is made; a host activates it before it plays.
    announceValuesToHost();
}

void TembraPluginProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    onScreenNotes.drainInto (midi);
    TembraAudioProcessor::processBlock (buffer, midi);
    // After master volume: the displays show exactly what the host hears.
    visualizerSlot.push (buffer, buffer.getNumSamples(), modFrame);
}

void TembraPluginProcessor::handleNoteOn (juce::MidiKeyboardState*, int channel, int note, float velocity)
{
    onScreenNotes.push (juce::MidiMessage::noteOn (channel, note, velocity));
}

void TembraPluginProcessor::handleNoteOff (juce::MidiKeyboardState*, int channel, int note, float velocity)
{
    onScreenNotes.push (juce::MidiMessage::noteOff (channel, note, velocity));
}

bool TembraPluginProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    return layouts.getMainInputChannelSet().isDisabled() &&
           layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo();
}

juce::AudioProcessorEditor* TembraPluginProcessor::createEditor()
{
    return new TembraPluginEditor (*this);
}

void TembraPluginProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    juce::String state;
    whileMessageThreadWaits ([this, &state] { state = instrument.saveState(); });
    destData.replaceAll (state.toRawUTF8(), state.getNumBytesAsUTF8());
}

void TembraPluginProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto text = juce::String::fromUTF8 (static_cast<const char*> (data), juce::jmax (0, sizeInBytes));
    whileMessageThreadWaits (
        [this, &text]
        {
            const auto restored = instrument.restoreState (text);
            lastRestoreError = restored.getErrorMessage();
            // The instrument kept its sound; the conversation says why the project's was not taken.
            if (restored.failed())
                instrument.getConversation().addMessage (
                    ChatMessage::error ("The sound saved in this project could not be restored. " + lastRestoreError));
            else if (const auto notice = instrument.getPatchManager().loadNotice(); notice.isNotEmpty())
                instrument.getConversation().addMessage (
                    ChatMessage::system ("The sound saved in this project was restored. " + notice));
        });
    announceValuesToHost();
}

void TembraPluginProcessor::announceValuesToHost()
{
    // An LV2 host learns a parameter's value only from the plugin's messages, and the framework sends one only for
    // a value that changed: a host would show its own guess (0.0) for every value that never moved. A VST3 host
    // asks for values itself, and there an announcement would read as the user's edit.
    if (wrapperType != wrapperType_LV2)
        return;
    for (auto* parameter : getParameters())
        parameter->sendValueChangedMessageToListeners (parameter->getValue());
}
