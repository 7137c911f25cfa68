/*
 * Finds a hosted instance's parameter by catalogue identifier and reads or writes it in the
 * catalogue's raw units. find first compares each hosted parameter's ID with the identifier, its
 * VST3 hash number, or the part after the last '#', ':' or '/'. Only when none of these match does
 * it compare display names with the catalogue's framework name. setRaw and getRaw convert through
 * the definition's range, and snapshot copies normalised values in instance order.
 */
#include "HostedParameters.h"

#include "engine/ParameterMetadata.h"
#include "engine/ParameterValueConversion.h"

#include <limits>

namespace
{
// The number a JUCE VST3 plugin gives a parameter: the hash of its identifier, top bit cleared (some hosts cannot
// take negative numbers).
juce::String vst3NumberFor (const juce::String& id)
{
    // Masking with 0x7fffffff keeps the number in 0..2147483647, so its decimal text never carries
    // a minus sign.
    const auto hash = static_cast<juce::uint32> (id.hashCode()) & 0x7fffffffu;
    return juce::String (hash);
}

bool identifierNames (const juce::String& hostedId, const juce::String& id)
{
    if (hostedId == id || hostedId == vst3NumberFor (id))
        return true;
    // Only the text after the last separator is compared, so a hosted ID ending in "#cutoff" names
    // the catalogue's "cutoff".
    for (auto separator : { '#', ':', '/' })
        if (hostedId.fromLastOccurrenceOf (juce::String::charToString (separator), false, false) == id)
            return true;
    return false;
}
} // namespace

namespace HostedParameters
{
juce::AudioProcessorParameter* find (juce::AudioPluginInstance& instance, const juce::String& id)
{
    for (auto* parameter : instance.getParameters())
        if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (parameter))
            if (identifierNames (hosted->getParameterID(), id))
                return parameter;

    // The display-name search runs only when no hosted ID matched; getName is asked for at most
    // 256 characters.
    if (const auto* definition = ParameterMetadata::findDefinition (id))
        for (auto* parameter : instance.getParameters())
            if (parameter->getName (256) == definition->frameworkName)
                return parameter;
    return nullptr;
}

juce::String setRaw (juce::AudioPluginInstance& instance, const juce::String& id, float rawValue)
{
    const auto* definition = ParameterMetadata::findDefinition (id);
    if (definition == nullptr || !definition->isInTree())
        return "no parameter '" + id + "' in the catalogue";
    auto* parameter = find (instance, id);
    if (parameter == nullptr)
        return "the plugin shows no parameter '" + id + "'";

    const auto range = ParameterValueConversion::rangeOf (*definition);
    // Snapping to a legal value before normalising keeps the written value on a valid step of the
    // range; an empty return means success.
    parameter->setValue (range.convertTo0to1 (range.snapToLegalValue (rawValue)));
    return {};
}

float getRaw (juce::AudioPluginInstance& instance, const juce::String& id)
{
    const auto* definition = ParameterMetadata::findDefinition (id);
    auto* parameter = find (instance, id);
    if (definition == nullptr || !definition->isInTree() || parameter == nullptr)
        return std::numeric_limits<float>::quiet_NaN();
    // NaN lets callers tell an unknown parameter from any real value, because NaN compares unequal
    // even to itself.
    return ParameterValueConversion::rangeOf (*definition).convertFrom0to1 (parameter->getValue());
}

std::vector<float> snapshot (juce::AudioPluginInstance& instance)
{
    std::vector<float> values;
    for (auto* parameter : instance.getParameters())
        values.push_back (parameter->getValue());
    return values;
}
} // namespace HostedParameters
