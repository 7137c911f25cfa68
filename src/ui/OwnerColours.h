#pragma once

#include "state/ParameterStateManager.h"

#include <juce_graphics/juce_graphics.h>

// The colour that tells who set a value: cyan for the default, violet for the assistant, green for the user.
juce::Colour ownerColour (ParameterOwner owner);

// The owner colour of one parameter; an unknown id, or no manager at all, reads as a default.
juce::Colour ownerColourFor (const ParameterStateManager* manager, const juce::String& parameterId);
