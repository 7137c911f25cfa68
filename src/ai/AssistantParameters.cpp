#include "ai/AssistantParameters.h"

namespace
{
// The LFO can modulate the pulse width, but the assistant is not offered that target: the knob-side option stays a
// manual one.
bool isHiddenFromAssistant (const ParameterSpec& spec, const juce::String& choice)
{
    return juce::String (spec.id) == "lfo_target" && choice == "pulse_width";
}
} // namespace

namespace AssistantParameters
{
const std::vector<const ParameterSpec*>& patchParameters()
{
    static const std::vector<const ParameterSpec*> specs = []
    {
        std::vector<const ParameterSpec*> rows;
        for (auto* spec : ParameterMetadata::allSpecs())
            if (spec->isInTree() && juce::String (spec->id) != keyboardOctaveId)
                rows.push_back (spec);
        return rows;
    }();
    return specs;
}

juce::StringArray choiceNames (const juce::String& id)
{
    auto* spec = ParameterMetadata::findSpec (id);
    if (spec == nullptr || spec->kind != ParameterKind::choice)
        return {};

    juce::StringArray names;
    for (auto& choice : spec->choiceNames())
    {
        if (isHiddenFromAssistant (*spec, choice))
            break; // hidden choices sit at the end, so the remaining names keep their indices
        names.add (choice);
    }
    return names;
}

juce::String fallbackChoiceName (const juce::String& id)
{
    auto* spec = ParameterMetadata::findSpec (id);
    if (spec == nullptr || spec->kind != ParameterKind::choice)
        return {};
    return spec->choiceNames()[(int) spec->defaultValue];
}

juce::String choiceName (const juce::String& id, int index)
{
    const auto names = choiceNames (id);
    return juce::isPositiveAndBelow (index, names.size()) ? names[index] : fallbackChoiceName (id);
}
} // namespace AssistantParameters
