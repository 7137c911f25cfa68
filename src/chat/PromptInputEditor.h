#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The prompt box. Return sends, Shift+Return starts a new line, and Cmd+Z is left to the main window so that
// undo always means "undo the last synth change" rather than "undo my typing".
class PromptInputEditor : public juce::TextEditor
{
public:
    PromptInputEditor();

    std::function<void()> onSubmit;
    // Esc: true when the key was used (a pending request stopped); otherwise the editor's usual handling.
    std::function<bool()> onEscape;

    bool keyPressed (const juce::KeyPress&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PromptInputEditor)
};
