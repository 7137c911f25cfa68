/*
 * Draws the application's controls in a dark theme and colours each slider, button and combo box
 * by the owner of the parameter it is named after. The constructor sets the stock colour IDs once.
 * At paint time each draw override asks getControlColour or ownerColourFor for its accent, using
 * the shared stateManager pointer, and falls back to cyan when that pointer is null or the control
 * has no name. Disabled sliders and buttons turn grey, but combo boxes keep their owner colour and
 * write it back into the box so its own label matches. Alert boxes place their icon with
 * alertIconArea, so the drawing and the size calculation agree.
 */
#include "editor/TembraLookAndFeel.h"

#include "state/ParameterStateManager.h"
#include "ui/FocusedCaret.h"
#include "ui/Fonts.h"
#include "ui/OwnerColours.h"
#include "ui/Theme.h"

// The dark scheme supplies every colour not set here. These overrides make slider text boxes
// see-through and tie combo boxes, popups and text editors to the theme.
TembraLookAndFeel::TembraLookAndFeel() : juce::LookAndFeel_V4 (juce::LookAndFeel_V4::getDarkColourScheme())
{
    setColour (juce::Slider::textBoxTextColourId, Theme::textPrimary);
    setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
    setColour (juce::Slider::textBoxBackgroundColourId, juce::Colours::transparentBlack);
    setColour (juce::Label::textColourId, Theme::textPrimary);
    setColour (juce::ComboBox::backgroundColourId, Theme::panelDark);
    setColour (juce::ComboBox::textColourId, Theme::textPrimary);
    setColour (juce::ComboBox::outlineColourId, Theme::inactive);
    setColour (juce::ComboBox::arrowColourId, Theme::textSecondary);
    setColour (juce::PopupMenu::backgroundColourId, Theme::panel);
    setColour (juce::PopupMenu::textColourId, Theme::textPrimary);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, Theme::accentCyan.withAlpha (0.3f));
    setColour (juce::PopupMenu::highlightedTextColourId, Theme::textPrimary);
    setColour (juce::TextEditor::backgroundColourId, Theme::panelDark);
    setColour (juce::TextEditor::textColourId, Theme::textPrimary);
    setColour (juce::TextEditor::outlineColourId, Theme::inactive);
    setColour (juce::TextEditor::focusedOutlineColourId, Theme::accentCyan);
    setColour (juce::TextEditor::highlightColourId, Theme::accentCyan.withAlpha (0.3f));
}

// The order of checks matters: disabled comes first, so a disabled control named after a parameter
// still shows grey instead of its owner colour.
juce::Colour TembraLookAndFeel::getControlColour (const juce::Component& control) const
{
    if (!control.isEnabled())
        return Theme::inactive;
    if (stateManager == nullptr || control.getName().isEmpty())
        return Theme::accentCyan;
    return ownerColourFor (stateManager, control.getName());
}

juce::Colour TembraLookAndFeel::getSliderColour (const juce::Slider& slider) const
{
    return getControlColour (slider);
}

juce::Colour TembraLookAndFeel::getButtonColour (const juce::Button& button) const
{
    return getControlColour (button);
}

void TembraLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                          float sliderPosProportional, float rotaryStartAngle, float rotaryEndAngle,
                                          juce::Slider& slider)
{
    // Inset by 4 so the 3-pixel round-capped arc stays inside the component. For example, a 60×60
    // knob gets 52×52 bounds and a radius of 26.
    const auto bounds = juce::Rectangle<int> (x, y, width, height).toFloat().reduced (4.0f);
    const auto radius = juce::jmin (bounds.getWidth(), bounds.getHeight()) / 2.0f;
    const auto centre = bounds.getCentre();
    const auto colour = getSliderColour (slider);
    const juce::PathStrokeType arcStroke (3.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

    juce::Path track;
    track.addCentredArc (centre.x, centre.y, radius, radius, 0.0f, rotaryStartAngle, rotaryEndAngle, true);
    g.setColour (Theme::inactive.withAlpha (0.4f));
    g.strokePath (track, arcStroke);

    // The angle is interpolated linearly between the end angles. A proportional position of 0.25
    // puts it a quarter of the way from the start angle to the end angle.
    const auto angle = rotaryStartAngle + sliderPosProportional * (rotaryEndAngle - rotaryStartAngle);
    // An empty arc with round caps would still leave a dot at the start: at zero there is no value to show.
    if (angle != rotaryStartAngle)
    {
        juce::Path valueArc;
        valueArc.addCentredArc (centre.x, centre.y, radius, radius, 0.0f, rotaryStartAngle, angle, true);
        g.setColour (colour);
        g.strokePath (valueArc, arcStroke);
    }

    // The body fills 70% of the radius, which leaves a ring between it and the arc. The pointer
    // reaches 0.8 of the radius, so its tip shows past the body's edge.
    const auto bodyRadius = radius * 0.7f;
    const auto body = juce::Rectangle<float> (bodyRadius * 2.0f, bodyRadius * 2.0f).withCentre (centre);
    g.setColour (Theme::panelDark);
    g.fillEllipse (body);
    g.setColour (Theme::inactive.withAlpha (0.5f));
    g.drawEllipse (body, 1.0f);

    juce::Path pointer;
    // The pointer is built pointing up from the origin, then rotated by the same angle convention
    // addCentredArc uses and moved to the centre. Angle zero therefore points straight up.
    pointer.addRectangle (-1.25f, -radius * 0.8f, 2.5f, radius * 0.8f);
    pointer.applyTransform (juce::AffineTransform::rotation (angle).translated (centre));
    g.setColour (colour);
    g.fillPath (pointer);
}

void TembraLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                          float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle style,
                                          juce::Slider& slider)
{
    const auto left = (float) x;
    const auto top = (float) y;
    const auto w = (float) width;
    const auto h = (float) height;

    // Here sliderPos is a pixel x position, not a proportion. The fill runs from the left edge to
    // it, and the 14-pixel thumb is centred on it.
    if (style == juce::Slider::LinearHorizontal)
    {
        const auto cy = top + h / 2.0f;
        g.setColour (Theme::inactive.withAlpha (0.4f));
        g.fillRoundedRectangle (left, cy - 2.0f, w, 4.0f, 2.0f);
        g.setColour (getSliderColour (slider));
        g.fillRoundedRectangle (left, cy - 2.0f, sliderPos - left, 4.0f, 2.0f);
        g.setColour (Theme::textPrimary);
        g.fillEllipse (sliderPos - 7.0f, cy - 7.0f, 14.0f, 14.0f);
        return;
    }

    // The value grows upward, so the fill runs from sliderPos down to the bottom. With top 0,
    // height 100 and sliderPos 30, the fill is 70 pixels tall.
    if (style == juce::Slider::LinearVertical)
    {
        const auto cx = left + w / 2.0f;
        g.setColour (Theme::inactive.withAlpha (0.4f));
        g.fillRoundedRectangle (cx - 2.0f, top, 4.0f, h, 2.0f);
        g.setColour (getSliderColour (slider));
        g.fillRoundedRectangle (cx - 2.0f, sliderPos, 4.0f, top + h - sliderPos, 2.0f);
        g.setColour (Theme::textPrimary);
        g.fillEllipse (cx - 6.0f, sliderPos - 6.0f, 12.0f, 12.0f);
        return;
    }

    // Two-value, three-value and bar styles keep the base drawing.
    juce::LookAndFeel_V4::drawLinearSlider (g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style,
                                            slider);
}

void TembraLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button,
                                          bool shouldDrawButtonAsHighlighted, bool)
{
    // The label area excludes the right 44 pixels. The 36-pixel track sits 2 pixels from the right
    // edge, which leaves a 6-pixel gap. jmax keeps the width from going negative on a very narrow
    // button.
    const bool on = button.getToggleState();
    const auto area = button.getLocalBounds().toFloat().reduced (2.0f);
    const auto colour = getButtonColour (button);

    g.setColour (on ? Theme::textPrimary : Theme::textSecondary);
    g.setFont (Fonts::bold (13.0f));
    // A label a little too long for its row is narrowed slightly rather than cut off mid-word.
    g.drawFittedText (button.getButtonText(),
                      juce::Rectangle<float> (area.getX(), area.getY(),
                                              juce::jmax (0.0f, area.getWidth() - (float) toggleTrackWidth),
                                              area.getHeight())
                          .toNearestInt(),
                      juce::Justification::centredLeft, 1, toggleLabelMinimumScale);

    // The track is centred vertically. The 14-pixel thumb sits 2 pixels from the track's left end
    // when off and at 20 when on, so it ends 2 pixels short of the right end.
    const juce::Rectangle<float> track (area.getRight() - 38.0f, area.getCentreY() - 9.0f, 36.0f, 18.0f);
    g.setColour (on ? colour.withAlpha (0.4f) : Theme::inactive.withAlpha (0.3f));
    g.fillRoundedRectangle (track, 9.0f);
    g.setColour (on ? colour : Theme::inactive.withAlpha (0.5f));
    g.drawRoundedRectangle (track, 9.0f, 1.0f);

    g.setColour (on ? colour : Theme::textSecondary);
    g.fillEllipse (track.getX() + (on ? 20.0f : 2.0f), track.getY() + 2.0f, 14.0f, 14.0f);

    // The hover tint is drawn last, as a faint wash over the label and the switch together.
    if (shouldDrawButtonAsHighlighted)
    {
        g.setColour (colour.withAlpha (0.08f));
        g.fillRoundedRectangle (area, 4.0f);
    }
}

void TembraLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                              bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    const auto bounds = button.getLocalBounds().toFloat().reduced (1.0f);
    const auto colour = getButtonColour (button);
    const bool on = button.getToggleState();

    // A pressed or toggled-on button is tinted with its owner colour. Hover only brightens the
    // neutral panel. Only the on state gets a full-colour outline.
    if (shouldDrawButtonAsDown || on)
        g.setColour (colour.withAlpha (0.3f));
    else if (shouldDrawButtonAsHighlighted)
        g.setColour (Theme::panel.brighter (0.1f));
    else
        g.setColour (Theme::panelDark);
    g.fillRoundedRectangle (bounds, 3.0f);

    g.setColour (on ? colour : Theme::inactive.withAlpha (0.5f));
    g.drawRoundedRectangle (bounds, 3.0f, 1.0f);
}

void TembraLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int,
                                      juce::ComboBox& box)
{
    // A disabled box keeps its owner colour: only sliders and buttons grey out.
    auto colour = box.findColour (juce::ComboBox::textColourId);
    // An unnamed box, or any box when there is no manager, keeps whatever text colour it already
    // has.
    if (stateManager != nullptr && box.getName().isNotEmpty())
        colour = ownerColourFor (stateManager, box.getName());

    const auto w = (float) width;
    const auto h = (float) height;
    g.setColour (Theme::panelDark);
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 3.0f);
    g.setColour (colour.withAlpha (0.6f));
    g.drawRoundedRectangle (0.5f, 0.5f, w - 1.0f, h - 1.0f, 3.0f, 1.0f);

    juce::Path arrow;
    // A small downward triangle, 8 pixels wide, near the right edge, with its tip 3 pixels below
    // the vertical centre.
    arrow.addTriangle (w - 24.0f, h / 2.0f - 2.0f, w - 16.0f, h / 2.0f - 2.0f, w - 20.0f, h / 2.0f + 3.0f);
    g.setColour (colour);
    g.fillPath (arrow);

    // The selected item's text is drawn by the box's own label, which takes its colour from the box.
    box.setColour (juce::ComboBox::textColourId, colour);
}

void TembraLookAndFeel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    // The background is filled even while editing. Text is skipped then because the label's text
    // editor draws it.
    g.fillAll (label.findColour (juce::Label::backgroundColourId));
    if (label.isBeingEdited())
        return;

    g.setColour (label.findColour (juce::Label::textColourId));
    g.setFont (getLabelFont (label));
    // A knob's value ("8.00 kHz") may narrow a little in a small cell rather than lose its unit to "...".
    const auto narrowest = dynamic_cast<juce::Slider*> (label.getParentComponent()) != nullptr ? 0.7f : 1.0f;
    // Two pixels are trimmed on each side so the text does not touch the label's edges.
    g.drawFittedText (label.getText(), label.getLocalBounds().withTrimmedLeft (2).withTrimmedRight (2),
                      label.getJustificationType(), 1, narrowest);
}

juce::Font TembraLookAndFeel::getComboBoxFont (juce::ComboBox&)
{
    return Fonts::plain (13.0f);
}

juce::Font TembraLookAndFeel::getLabelFont (juce::Label&)
{
    return Fonts::plain (12.0f);
}

juce::CaretComponent* TembraLookAndFeel::createCaretComponent (juce::Component* keyFocusOwner)
{
    // A new caret is created for each focus owner that asks for one.
    return new FocusedCaret (keyFocusOwner);
}

juce::PopupMenu::Options TembraLookAndFeel::getOptionsForComboBoxPopupMenu (juce::ComboBox& box, juce::Label& label)
{
    // Items take the label's height but are capped at 22. A tall box does not stretch its list,
    // while a short box gets shorter items.
    return juce::LookAndFeel_V4::getOptionsForComboBoxPopupMenu (box, label)
        .withStandardItemHeight (juce::jmin (label.getHeight(), popupItemHeight));
}

juce::Rectangle<float> TembraLookAndFeel::alertIconArea (juce::Rectangle<int> alertBounds)
{
    // The icon is at most 48 pixels, must fit the 80-pixel column with 8-pixel margins (64), and
    // must fit below the 30-pixel top with a margin. For a 200-pixel-tall box this gives min(48,
    // 64, 162) = 48, placed 16 pixels from the left. A 60-pixel-tall box gets 22, placed 29 pixels
    // from the left. The result never goes below zero.
    constexpr float margin = 8.0f, top = 30.0f, column = 80.0f;
    const auto size =
        juce::jmax (0.0f, juce::jmin (48.0f, column - 2.0f * margin, (float) alertBounds.getHeight() - top - margin));
    return { (float) alertBounds.getX() + (column - size) / 2.0f, (float) alertBounds.getY() + top, size, size };
}

void TembraLookAndFeel::drawAlertBox (juce::Graphics& g, juce::AlertWindow& alert, const juce::Rectangle<int>&,
                                      juce::TextLayout& textLayout)
{
    constexpr float cornerSize = 4.0f;
    constexpr int iconColumnWidth = 80; // where the framework starts the message when there is an icon

    g.setColour (alert.findColour (juce::AlertWindow::outlineColourId));
    g.drawRoundedRectangle (alert.getLocalBounds().toFloat(), cornerSize, 2.0f);

    // The 2-pixel outline is centred on the edge, so only its inner pixel lies inside the
    // component. Clipping the fill to an area inset by 1 keeps that pixel visible.
    const auto bounds = alert.getLocalBounds().reduced (1);
    g.reduceClipRegion (bounds);
    g.setColour (alert.findColour (juce::AlertWindow::backgroundColourId));
    g.fillRoundedRectangle (bounds.toFloat(), cornerSize);

    int iconSpaceUsed = 0;
    if (alert.getAlertType() != juce::MessageBoxIconType::NoIcon)
    {
        const auto iconRect = alertIconArea (alert.getLocalBounds());
        const bool warning = alert.getAlertType() == juce::MessageBoxIconType::WarningIcon;

        juce::Path icon;
        if (warning)
        {
            icon.addTriangle (iconRect.getCentreX(), iconRect.getY(), iconRect.getRight(), iconRect.getBottom(),
                              iconRect.getX(), iconRect.getBottom());
            // Rounding the corners turns the sharp triangle into a softer warning sign.
            icon = icon.createPathWithRoundedCorners (5.0f);
        }
        else
        {
            icon.addEllipse (iconRect);
        }

        // Warnings show "!", info boxes show "i", and every other icon type shows "?".
        const auto character = warning ? "!" : alert.getAlertType() == juce::MessageBoxIconType::InfoIcon ? "i" : "?";
        juce::GlyphArrangement glyphs;
        // The warning glyph is moved down 15% and given 85% of the height, so it sits in the wider
        // lower part of the triangle.
        glyphs.addFittedText (Fonts::bold (iconRect.getHeight() * 0.7f), character, iconRect.getX(),
                              iconRect.getY() + (warning ? iconRect.getHeight() * 0.15f : 0.0f), iconRect.getWidth(),
                              iconRect.getHeight() * (warning ? 0.85f : 1.0f), juce::Justification::centred, 1);
        // The glyph outlines are added to the same path. Even-odd filling then cuts them out of
        // the shape as holes instead of painting them on top.
        glyphs.createPath (icon);
        icon.setUsingNonZeroWinding (false);

        // Warnings use their own fixed colour at 60% opacity. Info and question icons use the
        // accent cyan at 50%.
        g.setColour (warning ? juce::Colour (0xffff2a00).withAlpha (0.6f) : Theme::accentCyan.withAlpha (0.5f));
        g.fillPath (icon);
        // The message moves right by the icon column only when an icon was drawn.
        iconSpaceUsed = iconColumnWidth;
    }

    g.setColour (alert.findColour (juce::AlertWindow::textColourId));
    // The text starts 30 pixels down, level with the icon's top, so the icon lines up with the
    // first line. Its height leaves room for the buttons plus 20 pixels.
    const juce::Rectangle<int> textBounds (bounds.getX() + iconSpaceUsed, 30, bounds.getWidth(),
                                           bounds.getHeight() - getAlertWindowButtonHeight() - 20);
    textLayout.draw (g, textBounds.toFloat());
}
