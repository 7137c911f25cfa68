#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Screen readers and keyboard users meet the controls by name: every control named after a parameter gets the
// catalogue's display name as its accessible title and the catalogue's description as its accessible description.
namespace ControlAccessibility
{
// Describes `root` and every control inside it that carries a parameter identifier as its component name.
void describeParameterControls (juce::Component& root);
} // namespace ControlAccessibility
