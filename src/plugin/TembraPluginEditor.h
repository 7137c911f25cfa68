#pragma once

#include "app/InstrumentView.h"

#include <juce_audio_processors/juce_audio_processors.h>

class TembraPluginProcessor;

// The plugin's window: the same view of the instrument as the app's window. It may be closed and opened again any
// number of times; everything it shows lives in the processor's instrument.
class TembraPluginEditor : public juce::AudioProcessorEditor
{
public:
    explicit TembraPluginEditor (TembraPluginProcessor&);
    ~TembraPluginEditor() override;

    void resized() override;
    bool keyPressed (const juce::KeyPress&) override;

    InstrumentView& getView() noexcept { return view; }

private:
    void openSettings (std::function<void()> closed);

    TembraPluginProcessor& processor;
    InstrumentView view;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TembraPluginEditor)
};
