#include "ai/AssistantParameters.h"

namespace
{
// The LFO can modulate the pulse width, but the assistant is not offered that target: the knob-side option stays a
// manual one.
bool isHiddenFromAssistant (const ParameterDefinition& definition, const juce::String& choice)
{
    return juce::String (definition.id) == "lfo_target" && choice == "pulse_width";
}
} // namespace

namespace AssistantParameters
{
const std::vector<const ParameterDefinition*>& patchParameters()
{
    static const std::vector<const ParameterDefinition*> definitions = []
    {
        std::vector<const ParameterDefinition*> rows;
        for (auto* definition : ParameterMetadata::allDefinitions())
            if (definition->isInTree() && juce::String (definition->id) != keyboardOctaveId)
                rows.push_back (definition);
        return rows;
    }();
    return definitions;
}

juce::StringArray choiceNames (const juce::String& id)
{
    auto* definition = ParameterMetadata::findDefinition (id);
    if (definition == nullptr || definition->kind != ParameterKind::choice)
        return {};

    juce::StringArray names;
    for (auto& choice : definition->choiceNames())
    {
        if (isHiddenFromAssistant (*definition, choice))
            break; // hidden choices sit at the end, so the remaining names keep their indices
        names.add (choice);
    }
    return names;
}

juce::String fallbackChoiceName (const juce::String& id)
{
    auto* definition = ParameterMetadata::findDefinition (id);
    if (definition == nullptr || definition->kind != ParameterKind::choice)
        return {};
    return definition->choiceNames()[(int) definition->defaultValue];
}

juce::String choiceName (const juce::String& id, int index)
{
    const auto names = choiceNames (id);
    return juce::isPositiveAndBelow (index, names.size()) ? names[index] : fallbackChoiceName (id);
}
} // namespace AssistantParameters
