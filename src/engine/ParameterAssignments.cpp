/*
 * Writes each assignment through the parameter's own range conversion and notifies the host; ids
 * missing from the tree are skipped.
 */
#include "engine/ParameterAssignments.h"

namespace ParameterAssignments
{
void apply (juce::AudioProcessorValueTreeState& tree, const std::vector<ParameterAssignment>& assignments)
{
    for (const auto& assignment : assignments)
        if (auto* parameter = tree.getParameter (assignment.definition->id))
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (assignment.rawValue));
}
} // namespace ParameterAssignments
