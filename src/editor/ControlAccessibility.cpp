#include "editor/ControlAccessibility.h"

#include "engine/ParameterMetadata.h"

namespace ControlAccessibility
{
void describeParameterControls (juce::Component& root)
{
    if (const auto* info = ParameterMetadata::getParameterInfo (root.getName()))
    {
        // One of several buttons for one choice (the waveform's "Saw", "Square"...) is named by both.
        const auto* choiceButton = dynamic_cast<juce::TextButton*> (&root);
        const bool namesAChoice = choiceButton != nullptr && choiceButton->getButtonText().isNotEmpty();
        root.setTitle (namesAChoice ? info->displayName + ": " + choiceButton->getButtonText() : info->displayName);
        root.setDescription (info->description);
        root.setHelpText (info->description);
    }
    for (auto* child : root.getChildren())
        describeParameterControls (*child);
}
} // namespace ControlAccessibility
