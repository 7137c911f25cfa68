#include "ai/AssistantChoiceNames.h"

juce::StringArray assistantChoiceNames (const ParameterSpec& spec)
{
    auto names = spec.choiceNames();
    if (juce::String (spec.id) == "lfo_target")
        names.removeString ("pulse_width");
    return names;
}
