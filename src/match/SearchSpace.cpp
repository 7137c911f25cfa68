/*
 * Maps each searched parameter onto one coordinate of the unit cube through a NormalisableRange
 * built from its catalogue start, end, interval and skew. The ranges are kept in step with the
 * parameter list, so index i names both. A point becomes values through valueAt (clamp,
 * denormalise, snap, clamp to the definition). Values go back to a point through valueIn and
 * unitOf. soundAt appends its assignments after the given sound, so valueIn, which reads from the
 * back, finds them first.
 */
#include "match/SearchSpace.h"

#include <algorithm>

namespace
{
bool isOneOf (const ParameterDefinition* definition, std::initializer_list<ParameterKey> keys)
{
    return std::find (keys.begin(), keys.end(), definition->key) != keys.end();
}

// Keeps the order allDefinitions gives, so a space built from this list numbers its dimensions in
// that order.
std::vector<const ParameterDefinition*> treeParametersExcept (std::initializer_list<ParameterKey> left)
{
    std::vector<const ParameterDefinition*> chosen;
    for (const auto* definition : ParameterMetadata::allDefinitions())
        if (definition->isInTree() && !isOneOf (definition, left))
            chosen.push_back (definition);
    return chosen;
}
} // namespace

SearchSpace::SearchSpace (std::vector<const ParameterDefinition*> searched) : parameters (std::move (searched))
{
    for (const auto* definition : parameters)
    {
        jassert (definition != nullptr && definition->isInTree());
        // Built in the same order as `parameters`, so `ranges[i]` always belongs to
        // `parameters[i]`.
        juce::NormalisableRange<float> range (definition->start, definition->end, definition->interval);
        range.skew = definition->skew;
        ranges.push_back (range);
    }
}

std::vector<const ParameterDefinition*> SearchSpace::soundParameters()
{
    using K = ParameterKey;
    return treeParametersExcept (
        { K::masterVolume, K::masterTuning, K::polyphony, K::portamento, K::keyboardOctave, K::velocityToAmp });
}

std::vector<const ParameterDefinition*> SearchSpace::steerableParameters()
{
    using K = ParameterKey;
    return treeParametersExcept ({ K::masterTuning, K::polyphony, K::portamento, K::keyboardOctave });
}

float SearchSpace::valueAt (int index, double unit) const
{
    const auto& range = ranges[(size_t) index];
    // Clamping the unit first lets a point outside the cube land on a range end rather than past
    // it.
    const float raw = range.convertFrom0to1 ((float) juce::jlimit (0.0, 1.0, unit));
    return parameters[(size_t) index]->clampToRange (range.snapToLegalValue (raw));
}

double SearchSpace::unitOf (int index, float rawValue) const
{
    const auto& range = ranges[(size_t) index];
    // A stored value outside the range is clamped first, so the point stays inside 0..1.
    return (double) range.convertTo0to1 (juce::jlimit (range.start, range.end, rawValue));
}

std::vector<double> SearchSpace::pointOf (const std::vector<ParameterAssignment>& sound) const
{
    std::vector<double> point;
    // A parameter the sound never sets reads as its default, so every dimension gets a coordinate.
    for (int i = 0; i < size(); ++i)
        point.push_back (unitOf (i, valueIn (sound, *parameters[(size_t) i])));
    return point;
}

std::vector<ParameterAssignment> SearchSpace::assignmentsAt (const std::vector<double>& point) const
{
    jassert ((int) point.size() == size());
    std::vector<ParameterAssignment> values;
    for (int i = 0; i < size(); ++i)
        values.push_back ({ parameters[(size_t) i], valueAt (i, point[(size_t) i]) });
    return values;
}

std::vector<ParameterAssignment> SearchSpace::soundAt (const std::vector<ParameterAssignment>& sound,
                                                       const std::vector<double>& point) const
{
    // The old assignments of the searched parameters stay in the copy; for example, a sound
    // setting one parameter to 0.3 and a point giving 0.7 yields both entries, and valueIn returns
    // 0.7.
    auto result = sound;
    const auto values = assignmentsAt (point);
    result.insert (result.end(), values.begin(), values.end());
    return result;
}

float valueIn (const std::vector<ParameterAssignment>& sound, const ParameterDefinition& definition)
{
    // Matches by address, so the definition must be the same catalogue object the assignment
    // points to.
    for (auto it = sound.rbegin(); it != sound.rend(); ++it)
        if (it->definition == &definition)
            return it->rawValue;
    return definition.defaultValue;
}
