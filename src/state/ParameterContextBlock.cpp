/*
 * Writes the text block that lists non-default parameters, with who set them, followed by the
 * locked ids. Each section is left out when it has nothing to show.
 */
#include "state/ParameterContextBlock.h"

namespace
{
// In normalised units, the same tolerance the state manager uses to decide that a value is at its
// default.
constexpr float defaultTolerance = 0.0001f;

const char* const lockedHeader =
    "[LOCKED parameters - you MUST NOT change these. If the requested sound needs one of them, tell the user you "
    "cannot change it because it is locked, explain why it matters, then do your best with the remaining "
    "parameters]\n";

// Choices appear as the chosen item's name, booleans as true or false, and anything else as its
// real value with three decimals.
juce::String contextValueText (const juce::RangedAudioParameter& parameter)
{
    const float normalised = parameter.getValue();
    if (auto* choice = dynamic_cast<const juce::AudioParameterChoice*> (&parameter))
    {
        // The normalised value is converted to an index, rounded, and clamped to the list so that
        // an edge value cannot index past it.
        const int index = juce::roundToInt (parameter.convertFrom0to1 (normalised));
        return choice->choices[juce::jlimit (0, choice->choices.size() - 1, index)];
    }
    if (dynamic_cast<const juce::AudioParameterBool*> (&parameter) != nullptr)
        return normalised >= 0.5f ? "true" : "false";
    return juce::String (parameter.convertFrom0to1 (normalised), 3);
}
} // namespace

juce::String buildParameterContextBlock (const juce::AudioProcessorValueTreeState& tree,
                                         const std::map<juce::String, ParameterState>& states,
                                         const std::set<juce::String>& lockedIds)
{
    juce::StringArray lines;
    for (const auto& [id, state] : states)
    {
        // Owner Default is skipped even when the value differs.
        if (state.owner == ParameterOwner::Default)
            continue;
        const auto* parameter = tree.getParameter (id);
        // A parameter that is missing from the tree, or back within tolerance of its default, is
        // left out whatever its recorded owner.
        if (parameter == nullptr || std::abs (parameter->getValue() - parameter->getDefaultValue()) < defaultTolerance)
            continue;
        // A line reads like "id=0.750 (ai)". Any owner other than AI is marked user-edited.
        lines.add (id + "=" + contextValueText (*parameter) +
                   (state.owner == ParameterOwner::AI ? " (ai)" : " (user-edited)"));
    }

    juce::String block;
    if (!lines.isEmpty())
        block = "[Current non-default parameters]\n" + lines.joinIntoString ("\n");

    // Locked ids are listed even when they sit at their defaults. They come in the set's sorted
    // order, after a blank line when the first section is present.
    if (!lockedIds.empty())
    {
        if (block.isNotEmpty())
            block << "\n\n";
        juce::StringArray locked;
        for (const auto& id : lockedIds)
            locked.add (id);
        block << lockedHeader << locked.joinIntoString (", ");
    }
    return block;
}
