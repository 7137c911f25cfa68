/*
 * Turns a PromptType into its English name with one switch.
 */
#include "core/PromptType.h"

juce::String getPromptTypeName (PromptType type)
{
    switch (type)
    {
        case PromptType::Creation:
            return "Creation";
        case PromptType::Refinement:
            return "Refinement";
        case PromptType::Question:
            return "Question";
        case PromptType::Acknowledgment:
            return "Acknowledgment";
    }
    // Reached only by a value cast from outside the four enumerators, since each named case
    // returns.
    return "Unknown";
}
