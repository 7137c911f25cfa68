#include "HostedState.h"

namespace HostedState
{
namespace
{
// The framework's LV2 wrapper saves the plugin's bytes as one string property in its own base64 form ("size.data");
// in the host's Turtle that is the one long quoted literal starting with digits and a dot.
bool decodeLv2Property (const juce::String& turtle, juce::MemoryBlock& result)
{
    for (int start = turtle.indexOfChar ('"'); start >= 0; start = turtle.indexOfChar (start + 1, '"'))
    {
        const auto end = turtle.indexOfChar (start + 1, '"');
        if (end < 0)
            return false;
        const auto literal = turtle.substring (start + 1, end);
        if (literal.length() > 16 && literal.upToFirstOccurrenceOf (".", false, false).containsOnly ("0123456789") &&
            result.fromBase64Encoding (literal))
            return true;
        start = end;
    }
    return false;
}
} // namespace

juce::MemoryBlock pluginPartOf (const juce::MemoryBlock& hostState)
{
    const auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
    const auto* component = xml != nullptr ? xml->getChildByName ("IComponent") : nullptr;
    juce::MemoryBlock inner;
    if (component != nullptr && inner.fromBase64Encoding (component->getAllSubText()))
        return inner;
    if (decodeLv2Property (hostState.toString(), inner))
        return inner;
    return hostState;
}

juce::var patchOf (juce::AudioPluginInstance& instance)
{
    juce::MemoryBlock state;
    instance.getStateInformation (state);
    const auto own = pluginPartOf (state);
    return juce::JSON::parse (juce::String::fromUTF8 (static_cast<const char*> (own.getData()), (int) own.getSize()));
}
} // namespace HostedState
