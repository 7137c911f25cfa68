/*
 * Routes Return, Escape and Command+Z before the text editor's usual key handling sees them.
 */
#include "chat/PromptInputEditor.h"

PromptInputEditor::PromptInputEditor()
{
    setMultiLine (true, true);
    // Return is handled in keyPressed, so the editor itself must not turn it into a newline.
    setReturnKeyStartsNewLine (false);
}

bool PromptInputEditor::keyPressed (const juce::KeyPress& key)
{
    const auto modifiers = key.getModifiers();

    if (key.getKeyCode() == juce::KeyPress::returnKey)
    {
        if (modifiers.isShiftDown())
        {
            // Shift+Return inserts the newline by hand, since the editor's own Return handling is
            // off.
            insertTextAtCaret ("\n");
            return true;
        }
        if (onSubmit)
            onSubmit();
        // Return is consumed even when no onSubmit is set.
        return true;
    }

    if (key.getKeyCode() == juce::KeyPress::escapeKey && onEscape && onEscape())
        return true;

    const auto isLetterZ = [] (juce::juce_wchar c) { return c == 'z' || c == 'Z'; };
    // Returning false leaves Command+Z unhandled here, so it passes on to the enclosing
    // components.
    if (modifiers.isCommandDown() && (isLetterZ (key.getTextCharacter()) || isLetterZ (key.getKeyCode())))
        return false;

    return juce::TextEditor::keyPressed (key);
}
