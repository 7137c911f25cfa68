#include "editor/EffectsSection.h"

#include "editor/PanelLayout.h"
#include "ui/Theme.h"

namespace
{
constexpr const char* enableIds[] = { "dist_enabled", "chorus_enabled", "delay_enabled", "reverb_enabled" };
} // namespace

// The section as a whole has no title of its own: each column carries one.
EffectsSection::EffectsSection() : SynthSection ({})
{
    for (size_t i = 0; i < columnHeaders.size(); ++i)
    {
        addAndMakeVisible (columnHeaders[i]);
        enableToggles[i].setName (enableIds[i]);
        addAndMakeVisible (enableToggles[i]);
    }

    addKnob ("Amount", "dist_amount");
    addKnob ("Rate", "chorus_rate");
    addKnob ("Depth", "chorus_depth");
    addKnob ("Mix", "chorus_mix");
    addKnob ("Time", "delay_time");
    addKnob ("Fdbk", "delay_feedback");
    addKnob ("Mix", "delay_mix");
    addKnob ("Size", "reverb_size");
    addKnob ("Damp", "reverb_damping");
    addKnob ("Mix", "reverb_mix");
}

void EffectsSection::resized()
{
    // Distortion has one knob but the longest title, which must read whole.
    constexpr int narrowestDistortionColumn = 124;
    const int usableWidth = juce::jmax (0, getWidth() - 12);
    const int distortionWidth =
        juce::jmin (usableWidth, juce::jmax (narrowestDistortionColumn, (int) (0.6 * usableWidth / 3.6)));
    const int modulationWidth = (usableWidth - distortionWidth) / 3;

    auto area = getLocalBounds();
    columns[0] = area.removeFromLeft (distortionWidth);
    area.removeFromLeft (4);
    columns[1] = area.removeFromLeft (modulationWidth);
    area.removeFromLeft (4);
    columns[2] = area.removeFromLeft (modulationWidth);
    area.removeFromLeft (4);
    columns[3] = area;

    for (size_t i = 0; i < columns.size(); ++i)
    {
        auto column = columns[i].reduced (6);
        columnHeaders[i].setBounds (column.removeFromTop (20));
        enableToggles[i].setBounds (column.removeFromTop (20));
        column.removeFromTop (4);

        if (i == 0)
        {
            knobs[0]->setBounds (column);
            continue;
        }
        // Chorus, delay and reverb: the column's mix knob on top, its two other knobs side by side below; all three
        // in one row when two rows would not read whole.
        const int firstKnob = 1 + 3 * ((int) i - 1);
        if (column.getHeight() < 2 * LabeledKnob::minimumHeight)
        {
            PanelLayout::layoutRow (
                column, std::vector<LabeledKnob*>{ knobs[firstKnob], knobs[firstKnob + 1], knobs[firstKnob + 2] });
            continue;
        }
        knobs[firstKnob + 2]->setBounds (column.removeFromTop ((int) (0.55 * column.getHeight())));
        PanelLayout::layoutRow (column, std::vector<LabeledKnob*>{ knobs[firstKnob], knobs[firstKnob + 1] });
    }
}

void EffectsSection::paint (juce::Graphics& g)
{
    for (const auto& column : columns)
        PanelLayout::paintSectionBackground (g, column);

    g.setColour (Theme::textSecondary.withAlpha (0.3f));
    for (const auto& column : columns)
    {
        const int lineWidth = juce::jmax (0, juce::jmax (0, column.getWidth() - 12) - 8);
        g.fillRect (column.getX() + 10, column.getY() + 48, lineWidth, 1);
    }
}
