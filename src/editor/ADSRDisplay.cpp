/*
 * Draws an envelope outline in which each stage's width is its time's share of the total and the
 * plateau height is the sustain level's share of the panel height. setValues and setParameterIds
 * only store and repaint. paint reads the stored values and asks ownerColourFor, with the possibly
 * null state manager, for each stage's colour.
 */
#include "editor/ADSRDisplay.h"

#include "state/ParameterStateManager.h"
#include "ui/OwnerColours.h"
#include "ui/Theme.h"

// Values are stored unclamped. Times matter only in their ratios to one another, and sustain is a
// fraction of the height: 0 sits on the bottom edge and 1 on the top.
void ADSRDisplay::setValues (float attackTime, float decayTime, float sustainLevel, float releaseTime)
{
    attack = attackTime;
    decay = decayTime;
    sustain = sustainLevel;
    release = releaseTime;
    repaint();
}

void ADSRDisplay::setParameterIds (const juce::String& attackId, const juce::String& decayId,
                                   const juce::String& sustainId, const juce::String& releaseId)
{
    attackParamId = attackId;
    decayParamId = decayId;
    sustainParamId = sustainId;
    releaseParamId = releaseId;
    repaint();
}

juce::Colour ADSRDisplay::colourFor (const juce::String& paramId) const
{
    return ownerColourFor (stateManager, paramId);
}

void ADSRDisplay::paint (juce::Graphics& g)
{
    const auto area = getLocalBounds().toFloat().reduced (2.0f);
    g.setColour (Theme::panelDark);
    g.fillRoundedRectangle (area, 3.0f);

    // The sustain plateau always gets 0.3 time units, so a zero envelope still has a visible shape.
    constexpr float plateau = 0.3f;
    // With the defaults attack 0.01, decay 0.3 and release 0.5, total is 1.11, so on a 100-pixel
    // width the stages take about 0.9, 27, 27 and 45 pixels. The fixed plateau also keeps total
    // above zero when every time is 0.
    const auto total = attack + decay + plateau + release;
    const auto left = area.getX();
    const auto top = area.getY();
    const auto width = area.getWidth();
    const auto bottom = area.getBottom();
    // A sustain of 0.7 on a 50-pixel height puts the plateau 35 pixels above the bottom.
    const auto sustainY = bottom - sustain * area.getHeight();

    const juce::Point<float> start (left, bottom);
    const juce::Point<float> peak (left + width * attack / total, top);
    const juce::Point<float> decayEnd (peak.x + width * decay / total, sustainY);
    const juce::Point<float> sustainEnd (decayEnd.x + width * plateau / total, sustainY);
    const juce::Point<float> releaseEnd (sustainEnd.x + width * release / total, bottom);

    // Each stage is drawn as a translucent fill from its segment down to the bottom edge, then the
    // segment itself is stroked in the full owner colour.
    const auto drawStage = [&] (juce::Point<float> from, juce::Point<float> to, const juce::String& paramId)
    {
        const auto colour = colourFor (paramId);
        juce::Path under;
        under.startNewSubPath (from.x, bottom);
        under.lineTo (from);
        under.lineTo (to);
        under.lineTo (to.x, bottom);
        under.closeSubPath();
        g.setColour (colour.withAlpha (0.15f));
        g.fillPath (under);

        juce::Path line;
        line.startNewSubPath (from);
        line.lineTo (to);
        g.setColour (colour);
        g.strokePath (line, juce::PathStrokeType (1.5f));
    };

    // Stages are drawn left to right, each segment starting at the point where the previous one
    // ended.
    drawStage (start, peak, attackParamId);
    drawStage (peak, decayEnd, decayParamId);
    drawStage (decayEnd, sustainEnd, sustainParamId);
    drawStage (sustainEnd, releaseEnd, releaseParamId);
}
