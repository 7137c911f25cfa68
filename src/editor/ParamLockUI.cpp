/*
 * Implements the lock badge and three context-menu families: a lock menu for buttons and boxes, a
 * value menu for sliders with copy, paste and MIDI items, and a segment menu for radio segments.
 * Each menu is built from the ParameterStateManager's current state and shown asynchronously. Its
 * integer result is routed to a handler that calls the manager, the clipboard, the MidiManager or
 * the process-wide ask callback. Handlers recheck for null because the choice arrives later. The
 * slider and segment shows also capture a SafePointer, so a control deleted while its menu is open
 * is left untouched.
 */
#include "editor/ParamLockUI.h"

#include "editor/LabeledKnob.h"
#include "engine/ValueFormatter.h"
#include "midi/MidiManager.h"
#include "state/ParameterStateManager.h"
#include "ui/Theme.h"

namespace ParamLockUI
{
void paintBadge (juce::Graphics& g, juce::Rectangle<float> bounds, ParameterStateManager* manager,
                 const juce::String& paramId)
{
    // No manager, no id, or an unlocked parameter means nothing is drawn.
    if (manager == nullptr || paramId.isEmpty() || !manager->isLocked (paramId))
        return;

    const auto x = bounds.getX();
    const auto y = bounds.getY();
    g.setColour (Theme::lockGold);
    // The frame is inset 1 px, and jmax keeps its size from going negative when the bounds are
    // under 2 px.
    g.drawRoundedRectangle (x + 1.0f, y + 1.0f, juce::jmax (bounds.getWidth() - 2.0f, 0.0f),
                            juce::jmax (bounds.getHeight() - 2.0f, 0.0f), 4.0f, 1.5f);
    // Padlock body: 7 by 5 px, spanning x+3 to x+10, so the shackle's centre at x+6.5 sits over
    // its middle.
    g.fillRoundedRectangle (x + 3.0f, y + 5.0f, 7.0f, 5.0f, 1.0f);

    juce::Path shackle;
    // JUCE measures angles clockwise from twelve o'clock, so -halfPi to halfPi is the upper half
    // circle. That gives a 2.2 px radius loop standing on the body's top edge at y+5.
    shackle.addCentredArc (x + 6.5f, y + 5.0f, 2.2f, 2.2f, 0.0f, -juce::MathConstants<float>::halfPi,
                           juce::MathConstants<float>::halfPi, true);
    g.strokePath (shackle, juce::PathStrokeType (1.2f));
}

std::function<void (const juce::String&)>& askTembraCallback()
{
    // One callback shared by every control. It stays empty until something assigns it, and an
    // empty std::function tests false.
    static std::function<void (const juce::String&)> callback;
    return callback;
}

juce::String revertItemText (ParameterStateManager& manager, const juce::String& paramId)
{
    const auto previous = manager.getFormattedPreviousValue (paramId);
    // Only an assistant-owned value gets the "Reject" wording; every other owner gets "Revert
    // Edit".
    if (manager.getOwner (paramId) == ParameterStateManager::Owner::AI)
        return "Reject Tembra's Change (was " + previous + ")";
    return "Revert Edit (was " + previous + ")";
}

juce::String lockItemText (ParameterStateManager& manager, const juce::String& paramId)
{
    return manager.isLocked (paramId) ? "Unlock (let Tembra change it)" : "Lock (Tembra can't change it)";
}

juce::PopupMenu buildLockMenu (ParameterStateManager* manager, const juce::String& paramId)
{
    juce::PopupMenu menu;
    if (manager == nullptr || paramId.isEmpty())
        return menu;

    // In the lock menu, reset is offered only together with revert. The value menu, by contrast,
    // always offers reset.
    if (manager->canRevert (paramId))
    {
        menu.addItem (lockRevert, revertItemText (*manager, paramId));
        menu.addItem (lockReset, "Reset to Default");
        menu.addSeparator();
    }
    menu.addItem (lockLock, lockItemText (*manager, paramId));
    // The ask item appears only while the callback is assigned.
    if (askTembraCallback())
    {
        menu.addSeparator();
        menu.addItem (lockAsk, "Ask Tembra about this parameter");
    }
    return menu;
}

void handleLockMenuResult (ParameterStateManager* manager, const juce::String& paramId, int result)
{
    if (manager == nullptr || paramId.isEmpty())
        return;

    switch (result)
    {
        case lockRevert:
            manager->revertParameter (paramId);
            break;
        case lockReset:
            manager->resetParameterToDefault (paramId);
            break;
        case lockLock:
            // The lock item toggles, so one menu item serves both to lock and to unlock.
            manager->setLocked (paramId, !manager->isLocked (paramId));
            break;
        case lockAsk:
            // The callback is checked again because it may have been cleared between opening the
            // menu and the choice.
            if (auto& ask = askTembraCallback())
                ask (paramId);
            break;
        default:
            break;
    }
}

void showMenu (ParameterStateManager* manager, const juce::String& paramId)
{
    if (manager == nullptr || paramId.isEmpty())
        return;

    // The manager outlives every control (the main component owns both), so the callback may hold it.
    buildLockMenu (manager, paramId)
        .showMenuAsync (juce::PopupMenu::Options(),
                        [manager, paramId] (int result) { handleLockMenuResult (manager, paramId, result); });
}

// Checks come in order: no digits means nothing to paste; a knob with a definition parses units;
// otherwise the leading number and then the slider's own parse must both lie in range. For a 0 to
// 1 slider, "1.5" fails at the leading-number step. Parsing alone could clamp it to 1 and let it
// pass.
std::optional<double> pastableValue (const juce::Slider& slider, const juce::String& clipboardText)
{
    const auto text = clipboardText.trim();
    // Text without a digit is not a value; parsing it would quietly give 0.
    if (text.isEmpty() || !text.containsAnyOf ("0123456789"))
        return std::nullopt;

    // A knob reads its own readouts ("8.00 kHz", "50 %"), units and all, without clamping.
    if (auto* knob = dynamic_cast<const MidiLearnSlider*> (&slider); knob != nullptr && knob->definition != nullptr)
    {
        // The parsed value must also fall in the slider's range. "8.00 kHz" on a knob topping out
        // lower is refused rather than clamped.
        const auto value = ValueFormatter::parse (*knob->definition, text);
        if (!value.has_value() || *value < slider.getMinimum() || *value > slider.getMaximum())
            return std::nullopt;
        return value;
    }

    // A slider bound to a parameter clamps what it parses, so a number the text starts with is checked as typed.
    const auto leadingNumber = text.initialSectionContainingOnly ("0123456789.-+");
    // Text that does not start with a number, such as "OSC1 70% / OSC2 30%", skips this check and
    // goes straight to the slider's own parser.
    if (leadingNumber.containsAnyOf ("0123456789"))
    {
        const auto typed = leadingNumber.getDoubleValue();
        if (typed < slider.getMinimum() || typed > slider.getMaximum())
            return std::nullopt;
    }

    // getValueFromText is a non-const virtual, so a slider that overrides it, like the mix slider,
    // parses its own readout here.
    const auto value = const_cast<juce::Slider&> (slider).getValueFromText (text);
    // A final range check on whatever the slider's parser returned.
    if (value < slider.getMinimum() || value > slider.getMaximum())
        return std::nullopt;
    return value;
}

// Revert needs a manager that can revert this parameter; reset is always added. With a null
// manager the reset item still shows, but handleValueMenuResult then does nothing with it.
static void addRevertAndReset (juce::PopupMenu& menu, ParameterStateManager* manager, const juce::String& paramId)
{
    if (manager != nullptr && manager->canRevert (paramId))
    {
        menu.addItem (knobRevert, revertItemText (*manager, paramId));
        menu.addSeparator();
    }
    menu.addItem (knobReset, "Reset to Default");
}

static void addAsk (juce::PopupMenu& menu, ParameterStateManager* manager)
{
    if (manager != nullptr && askTembraCallback())
        menu.addItem (knobAsk, "Ask Tembra about this parameter");
}

juce::PopupMenu buildValueMenu (ParameterStateManager* manager, const juce::String& paramId, const juce::Slider& slider,
                                const juce::String& clipboardText, MidiManager* midiManager)
{
    juce::PopupMenu menu;
    addRevertAndReset (menu, manager, paramId);
    menu.addItem (knobCopy, "Copy Value");
    // The paste item is greyed out unless pastableValue accepts the clipboard text captured when
    // the menu was built.
    menu.addItem (knobPaste, "Paste Value", pastableValue (slider, clipboardText).has_value());
    if (manager != nullptr)
    {
        menu.addSeparator();
        menu.addItem (knobLock, lockItemText (*manager, paramId));
        addAsk (menu, manager);
    }
    // The MIDI items need both a MIDI manager and a parameter id to act on.
    if (midiManager != nullptr && paramId.isNotEmpty())
    {
        menu.addSeparator();
        addMidiItems (menu, *midiManager, paramId);
    }
    return menu;
}

void addMidiItems (juce::PopupMenu& menu, MidiManager& midiManager, const juce::String& paramId)
{
    // "Cancel MIDI Learn" shows only while this parameter is the one learning. If another
    // parameter is learning, this one still offers "MIDI Learn".
    if (midiManager.getLearningParameterId() == paramId)
        menu.addItem (midiCancelLearn, "Cancel MIDI Learn");
    else
        menu.addItem (midiLearn, "MIDI Learn");
    if (midiManager.hasMapping (paramId))
        menu.addItem (midiClear, "Clear MIDI Mapping");
}

// Returns false for codes outside 1 to 3 and when there is no manager or id, so the caller knows
// to handle the choice itself.
bool handleMidiMenuResult (MidiManager* midiManager, const juce::String& paramId, int result)
{
    if (midiManager == nullptr || paramId.isEmpty())
        return false;
    switch (result)
    {
        case midiLearn:
            midiManager->startLearn (paramId);
            return true;
        case midiClear:
            midiManager->clearMapping (paramId);
            return true;
        case midiCancelLearn:
            midiManager->cancelLearn();
            return true;
        default:
            return false;
    }
}

// A segment menu uses the knob codes, so handleValueMenuResult serves both; it has no copy or
// paste items.
juce::PopupMenu buildSegmentMenu (ParameterStateManager* manager, const juce::String& paramId)
{
    juce::PopupMenu menu;
    if (manager == nullptr || paramId.isEmpty())
        return menu;

    addRevertAndReset (menu, manager, paramId);
    menu.addSeparator();
    menu.addItem (knobLock, lockItemText (*manager, paramId));
    addAsk (menu, manager);
    return menu;
}

// Each case rechecks its own target. A null manager or slider makes that choice a no-op, and a
// result of 0 (the menu dismissed) falls to default.
void handleValueMenuResult (ParameterStateManager* manager, const juce::String& paramId, juce::Slider* slider,
                            int result, const juce::String& clipboardText)
{
    switch (result)
    {
        case knobRevert:
            if (manager != nullptr)
                manager->revertParameter (paramId);
            break;
        case knobReset:
            if (manager != nullptr)
                manager->resetParameterToDefault (paramId);
            break;
        case knobCopy:
            if (slider != nullptr)
                juce::SystemClipboard::copyTextToClipboard (slider->getTextFromValue (slider->getValue()));
            break;
        case knobPaste:
            if (slider != nullptr)
                if (const auto value = pastableValue (*slider, clipboardText))
                    slider->setValue (*value, juce::sendNotificationSync);
            break;
        case knobLock:
            if (manager != nullptr)
                manager->setLocked (paramId, !manager->isLocked (paramId));
            break;
        case knobAsk:
            if (auto& ask = askTembraCallback(); ask && manager != nullptr)
                ask (paramId);
            break;
        default:
            break;
    }
}

void showValueMenu (juce::Slider& slider, ParameterStateManager* manager, const juce::String& paramId,
                    MidiManager* midiManager, std::function<bool (int)> handleMidiChoice)
{
    // The clipboard is read once, at open time. That same text enables "Paste Value" and is what
    // gets pasted, even if the clipboard changes while the menu is open.
    const auto clipboardText = juce::SystemClipboard::getTextFromClipboard();
    juce::Component::SafePointer<juce::Slider> safeSlider (&slider);
    buildValueMenu (manager, paramId, slider, clipboardText, midiManager)
        .showMenuAsync (juce::PopupMenu::Options(),
                        [safeSlider, manager, paramId, clipboardText, handleMidiChoice] (int result)
                        {
                            // A deleted slider ends it here. Otherwise the MIDI handler sees the
                            // choice first, and only the choices it declines reach the value
                            // handler.
                            if (safeSlider == nullptr || (handleMidiChoice && handleMidiChoice (result)))
                                return;
                            handleValueMenuResult (manager, paramId, safeSlider.getComponent(), result, clipboardText);
                        });
}

void showSegmentMenu (juce::Component& segment, ParameterStateManager* manager, const juce::String& paramId)
{
    juce::Component::SafePointer<juce::Component> safeSegment (&segment);
    buildSegmentMenu (manager, paramId)
        .showMenuAsync (juce::PopupMenu::Options(),
                        [safeSegment, manager, paramId] (int result)
                        {
                            // If the segment is still alive, the choice is applied with no slider,
                            // since a segment offers no copy or paste.
                            if (safeSegment != nullptr)
                                handleValueMenuResult (manager, paramId, nullptr, result, {});
                        });
}
} // namespace ParamLockUI
