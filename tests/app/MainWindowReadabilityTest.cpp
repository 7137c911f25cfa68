#include "app/AppTestHome.h"
#include "app/MainComponent.h"
#include "engine/ParameterMetadata.h"
#include "support/LayoutProperties.h"
#include "support/PaintedImage.h"

#include <gtest/gtest.h>

namespace
{
// A software renderer that notes whether it drew an ellipsis: the framework cuts a text that does not fit by
// ending it in three dots, whichever way the text is drawn (label, fitted text, header).
class EllipsisSpottingRenderer : public juce::LowLevelGraphicsSoftwareRenderer
{
public:
    using juce::LowLevelGraphicsSoftwareRenderer::LowLevelGraphicsSoftwareRenderer;

    void drawGlyph (int glyphNumber, const juce::AffineTransform& transform) override
    {
        juce::Array<int> glyphs;
        juce::Array<float> offsets;
        getFont().getGlyphPositions (".", glyphs, offsets);
        dotsInARow = (!glyphs.isEmpty() && glyphNumber == glyphs.getFirst()) ? dotsInARow + 1 : 0;
        sawEllipsis = sawEllipsis || dotsInARow >= 3;
        juce::LowLevelGraphicsSoftwareRenderer::drawGlyph (glyphNumber, transform);
    }

    bool sawEllipsis = false;

private:
    int dotsInARow = 0;
};

// Paints the component's own drawing (its children apart), so a cut text is traced to the component that drew it.
bool drawsAnEllipsis (juce::Component& component)
{
    juce::Image image (juce::Image::ARGB, component.getWidth(), component.getHeight(), true);
    EllipsisSpottingRenderer renderer (image);
    juce::Graphics g (renderer);
    component.paint (g);
    component.paintOverChildren (g);
    return renderer.sawEllipsis;
}

using LayoutProperties::describe;

template <typename Visit>
void forEachShowingComponent (juce::Component& root, Visit&& visit)
{
    for (auto* child : root.getChildren())
    {
        if (!child->isVisible() || child->getWidth() <= 0 || child->getHeight() <= 0)
            continue;
        visit (*child);
        forEachShowingComponent (*child, visit);
    }
}

// The diameter of the knob as the look and feel draws it: its rotary area, less the arc's margin.
int knobDiameter (juce::Slider& slider)
{
    const auto area = slider.getLookAndFeel().getSliderLayout (slider).sliderBounds;
    return juce::jmin (area.getWidth(), area.getHeight()) - 8;
}
} // namespace

TEST (MainWindowReadability, EveryTextReadsWholeAndEveryKnobIsLargeEnoughAtTheMinimumAndDefaultSizes)
{
    constexpr int smallestKnob = 28;
    constexpr int smallestWhiteKey = 14;

    AppTestHome home;
    MainComponent window;
    const auto defaultSize = window.getBounds();

    for (const auto size :
         { juce::Rectangle<int> (MainComponent::minimumWidth, MainComponent::minimumHeight), defaultSize })
    {
        SCOPED_TRACE (size.toString());
        window.setBounds (size);
        // The keyboard takes its key width from the octave on the window's timer; do it at once here.
        window.getSynthPanel().updateKeyboardRange (3);
        int knobs = 0;
        forEachShowingComponent (window,
                                 [&] (juce::Component& component)
                                 {
                                     // A text editor scrolls its text instead of cutting it; only its
                                     // placeholder ("Describe a sound...") ends in dots.
                                     if (dynamic_cast<juce::TextEditor*> (&component) == nullptr)
                                     {
                                         EXPECT_FALSE (drawsAnEllipsis (component)) << describe (component);
                                     }
                                     auto* slider = dynamic_cast<juce::Slider*> (&component);
                                     if (slider == nullptr || !slider->isRotary())
                                         return;
                                     ++knobs;
                                     EXPECT_GE (knobDiameter (*slider), smallestKnob) << describe (component);
                                 });
        EXPECT_EQ (knobs, (int) window.getSynthPanel().getKnobs().size()) << "every knob was on screen and measured";

        auto* keyboard = window.getSynthPanel().getKeyboard();
        ASSERT_NE (keyboard, nullptr);
        EXPECT_GE (keyboard->getKeyWidth(), (float) smallestWhiteKey);
        EXPECT_GE (keyboard->getWidth(), 21 * smallestWhiteKey) << "three octaves of white keys";

        PaintedImage::writePng (PaintedImage::paint (window),
                                juce::File (TEMBRA_BINARY_DIR)
                                    .getChildFile ("main-window-" + juce::String (size.getWidth()) + "x" +
                                                   juce::String (size.getHeight()) + ".png"));
    }
}

// In the smallest window every knob's caption reads whole, the VOICE knobs' captions tell them apart (the
// catalogue's full name is in the caption's tooltip); in a maximised window Cutoff is the largest knob.
TEST (MainWindowReadability, CaptionsStayDistinctWhenSmallAndCutoffStaysLargestWhenMaximised)
{
    AppTestHome home;
    MainComponent window;
    auto& panel = window.getSynthPanel();
    const auto defaultSize = window.getBounds();

    window.setBounds (0, 0, MainComponent::minimumWidth, MainComponent::minimumHeight);
    for (auto* section : std::initializer_list<SynthSection*>{ &panel.oscillators, &panel.filter, &panel.ampEnvelope,
                                                               &panel.modEnvelope, &panel.lfo, &panel.effects,
                                                               &panel.master, &panel.voice })
    {
        juce::StringArray captions;
        for (auto* knob : section->getKnobs())
        {
            auto& label = knob->getLabel();
            const auto text = label.getText();
            SCOPED_TRACE (knob->getParameterId());
            EXPECT_LE (label.getLookAndFeel().getLabelFont (label).getStringWidthFloat (text),
                       (float) label.getWidth() - 4.0f)
                << text;
            // The oscillators and effects repeat captions under headings of their own; VOICE has one heading.
            if (section == &panel.voice)
            {
                EXPECT_FALSE (captions.contains (text)) << "two knobs read " << text;
            }
            captions.add (text);
            EXPECT_EQ (label.getTooltip(), ParameterMetadata::getParameterInfo (knob->getParameterId())->displayName);
        }
    }

    const auto diameterOf = [&panel] (const juce::String& id)
    {
        for (auto* knob : panel.getKnobs())
            if (knob->getParameterId() == id)
                return knobDiameter (knob->getSlider());
        return 0;
    };
    window.setBounds (defaultSize);
    const int cutoffAtDefault = diameterOf ("filter_cutoff");
    window.setBounds (0, 0, 1920, 1080);
    const int cutoffMaximised = diameterOf ("filter_cutoff");
    EXPECT_GT (cutoffMaximised, cutoffAtDefault);
    for (auto* knob : panel.getKnobs())
        EXPECT_GE (cutoffMaximised, knobDiameter (knob->getSlider())) << knob->getParameterId();
}
