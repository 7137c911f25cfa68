#pragma once

#include "editor/LockableControls.h"
#include "editor/SynthSection.h"

#include <array>

// Four effect columns (distortion, chorus, delay, reverb), each with its own title, an enable switch and its
// knobs. The columns are painted as separate panels, so the section keeps where it last put them.
class EffectsSection : public SynthSection
{
public:
    EffectsSection();

    void resized() override;
    void paint (juce::Graphics&) override;

    std::array<LockableToggleButton, 4> enableToggles;
    const std::array<juce::Rectangle<int>, 4>& getColumns() const noexcept { return columns; }

private:
    std::array<SectionHeader, 4> columnHeaders{ SectionHeader ("DISTORTION"), SectionHeader ("CHORUS"),
                                                SectionHeader ("DELAY"), SectionHeader ("REVERB") };
    std::array<juce::Rectangle<int>, 4> columns;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EffectsSection)
};
