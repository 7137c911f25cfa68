/*
 * Keeps a sound as a vector with one entry per tree parameter, seeded in tree order by complete.
 * Every other function finds entries by the address of the parameter's definition, so entries must
 * point at the catalogue's own definition objects. Writes go through the definition's
 * clampToRange.
 */
#include "ai/BuiltInSound.h"

#include <cmath>

namespace BuiltInSound
{
namespace
{
// Linear search by definition pointer; returns null when the sound has no entry for that exact
// definition object.
ParameterAssignment* find (Sound& sound, const ParameterDefinition& definition)
{
    for (auto& assignment : sound)
        if (assignment.definition == &definition)
            return &assignment;
    return nullptr;
}
} // namespace

Sound complete (const std::vector<ParameterAssignment>& values)
{
    Sound sound;
    for (auto* definition : ParameterMetadata::treeDefinitions())
        sound.push_back ({ definition, definition->defaultValue });
    // Entries with a null definition or one outside the tree are dropped, and a repeated parameter
    // ends at its last value.
    for (const auto& value : values)
        if (value.definition != nullptr)
            if (auto* entry = find (sound, *value.definition))
                entry->rawValue = value.definition->clampToRange (value.rawValue);
    return sound;
}

float valueOf (const Sound& sound, ParameterKey key)
{
    const auto& definition = ParameterMetadata::definitionOf (key);
    for (const auto& assignment : sound)
        if (assignment.definition == &definition)
            return assignment.rawValue;
    return definition.defaultValue;
}

// A key missing from the sound is ignored rather than appended.
void set (Sound& sound, ParameterKey key, float rawValue)
{
    const auto& definition = ParameterMetadata::definitionOf (key);
    if (auto* entry = find (sound, definition))
        entry->rawValue = definition.clampToRange (rawValue);
}

std::vector<ParameterAssignment> differences (const Sound& before, const Sound& after)
{
    std::vector<ParameterAssignment> changed;
    for (const auto& assignment : after)
    {
        const auto old = valueOf (before, assignment.definition->key);
        // Relative tolerance with a floor of 1: old 0.5 counts as changed past 0.000001, old 2000
        // only past 0.002.
        if (std::abs (old - assignment.rawValue) > 1.0e-6f * juce::jmax (1.0f, std::abs (old)))
            changed.push_back (assignment);
    }
    return changed;
}

Sound withLocksKept (Sound candidate, const Sound& current, const std::set<juce::String>& lockedIds)
{
    for (auto& assignment : candidate)
        if (lockedIds.count (assignment.definition->id) > 0)
            assignment.rawValue = valueOf (current, assignment.definition->key);
    return candidate;
}
} // namespace BuiltInSound
