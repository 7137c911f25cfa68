#pragma once

#include "editor/OscMixSlider.h"
#include "editor/SegmentedButtons.h"
#include "editor/SynthSection.h"

// Both oscillators with their wave shapes, the mix between them, noise and pulse width, and the warning line
// that tells the user when the patch cannot make a sound.
class OscillatorsSection : public SynthSection
{
public:
    OscillatorsSection();

    void resized() override;

    SegmentedButtons osc1Waveform{ { "SIN", "TRI", "SAW", "SQR" } };
    SegmentedButtons osc2Waveform{ { "SIN", "TRI", "SAW", "SQR" } };
    OscMixSlider mixSlider;
    juce::Label silenceWarning;

private:
    juce::Label osc1Caption, osc2Caption, mixCaption, mixTopEnd, mixBottomEnd;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OscillatorsSection)
};
