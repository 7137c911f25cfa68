/*
 * Declares a component that draws an envelope's four stages from the values given to setValues,
 * each stage coloured by the owner of its parameter. The parameter ids start as the env_* ones
 * until setParameterIds replaces them.
 */
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class ParameterStateManager;

// Draws the shape of an envelope; each stage is coloured by the owner of the parameter behind it.
class ADSRDisplay : public juce::Component
{
public:
    ADSRDisplay() = default;

    void setValues (float attackTime, float decayTime, float sustainLevel, float releaseTime);
    void setParameterIds (const juce::String& attackId, const juce::String& decayId, const juce::String& sustainId,
                          const juce::String& releaseId);
    void setStateManager (ParameterStateManager* manager) noexcept { stateManager = manager; }

    void paint (juce::Graphics&) override;

    // Public defaults used until setValues is called; times are only compared with one another,
    // and sustain is a 0 to 1 level.
    float attack = 0.01f;
    float decay = 0.3f;
    float sustain = 0.7f;
    float release = 0.5f;

private:
    juce::Colour colourFor (const juce::String& paramId) const;

    // Optional: null until setStateManager is called, and passed as it is to ownerColourFor.
    ParameterStateManager* stateManager = nullptr;
    juce::String attackParamId{ "env_attack" };
    juce::String decayParamId{ "env_decay" };
    juce::String sustainParamId{ "env_sustain" };
    juce::String releaseParamId{ "env_release" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ADSRDisplay)
};
