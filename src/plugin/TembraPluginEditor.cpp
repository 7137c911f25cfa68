/*
 * Builds the plugin's window around the processor's instrument, keyboard state and visualizer
 * slot, and routes the settings dialog's closing back into the view. The constructor connects the
 * view's sound displays to the processor's visualizer slot and marks the instrument's window open.
 * The destructor undoes both, and it detaches before the view's members are destroyed.
 */
#include "plugin/TembraPluginEditor.h"

#include "app/MainComponent.h"
#include "editor/SettingsDialog.h"
#include "plugin/TembraPluginProcessor.h"

TembraPluginEditor::TembraPluginEditor (TembraPluginProcessor& owner) :
    juce::AudioProcessorEditor (owner), processor (owner),
    view (owner.getInstrument(), owner.getKeyboardState(),
          InstrumentView::Links{ [this] (auto closed) { openSettings (std::move (closed)); }, nullptr })
{
    addAndMakeVisible (view);
    setResizable (true, true);
    setResizeLimits (MainComponent::minimumWidth, MainComponent::minimumHeight, 2560, 1440);
    setSize (MainComponent::defaultWidth, MainComponent::defaultHeight);
    setWantsKeyboardFocus (true);
    // The feed starts at the rate the processor last played at, so the displays are right before
    // the next prepareToPlay.
    processor.getVisualizerSlot().attach (view.getVisualizerFeed(), processor.getCurrentSampleRate());
    processor.getInstrument().setWindowOpen (true);
}

TembraPluginEditor::~TembraPluginEditor()
{
    processor.getInstrument().setWindowOpen (false);
    // Before the view and its displays go: the audio thread must be done with them.
    processor.getVisualizerSlot().detach();
}

void TembraPluginEditor::resized()
{
    view.setBounds (getLocalBounds());
}

bool TembraPluginEditor::keyPressed (const juce::KeyPress& key)
{
    return view.handleShortcut (key);
}

void TembraPluginEditor::openSettings (std::function<void()> closed)
{
    // The host owns the audio device and the MIDI inputs, so the dialog has neither tab.
    auto& instrument = processor.getInstrument();
    SettingsDialog::showDialog (
        instrument.getSettings(), nullptr, nullptr, this, instrument.getSessionLogger(),
        [safeThis = juce::Component::SafePointer<TembraPluginEditor> (this), closed = std::move (closed)]
        {
            // The close is deferred to the message loop and checks the SafePointer, because the
            // window may have closed while the dialog was up. The view takes the new settings
            // before the caller's callback runs.
            juce::MessageManager::callAsync (
                [safeThis, closed]
                {
                    if (safeThis == nullptr)
                        return;
                    safeThis->view.applySettings();
                    if (closed)
                        closed();
                });
        });
}
