/*
 * Maps each parameter owner to a theme accent colour; ownerColourFor reads the owner from the
 * manager.
 */
#include "ui/OwnerColours.h"

#include "ui/Theme.h"

juce::Colour ownerColour (ParameterOwner owner)
{
    switch (owner)
    {
        case ParameterOwner::AI:
            return Theme::accentViolet;
        case ParameterOwner::User:
            return Theme::accentGreen;
        case ParameterOwner::Default:
            break;
    }
    // Default, and any value outside the three named cases, falls through to cyan.
    return Theme::accentCyan;
}

juce::Colour ownerColourFor (const ParameterStateManager* manager, const juce::String& parameterId)
{
    return ownerColour (manager != nullptr ? manager->getOwner (parameterId) : ParameterOwner::Default);
}
