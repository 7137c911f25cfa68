#include "ai/AIResponseHandler.h"

#include "ai/AssistantParameters.h"
#include "ai/PromptClassifier.h"
#include "core/GuardedJson.h"
#include "core/ValidUtf8.h"
#include "diagnostics/SessionLogger.h"
#include "engine/DemoSequenceLibrary.h"
#include "engine/ParameterMetadata.h"
#include "engine/ParameterValueConversion.h"

#include <cmath>

namespace
{
const juce::String parametersUpdated ("Parameters updated.");
const juce::String invalidFormatMessage ("Invalid response format. Try rephrasing your request.");
constexpr double sameValueTolerance = 0.000001;

const ParameterDefinition* choiceDefinition (const juce::String& paramId)
{
    auto* definition = ParameterMetadata::findDefinition (paramId);
    return definition != nullptr && definition->kind == ParameterKind::choice ? definition : nullptr;
}

// Effect switches in the catalogue's order ("dist_enabled", "chorus_enabled", ...), each with its prefix.
struct EffectSwitch
{
    juce::String prefix;   // "dist_"
    juce::String switchId; // "dist_enabled"
};

const std::vector<EffectSwitch>& effectSwitches()
{
    static const std::vector<EffectSwitch> switches = []
    {
        std::vector<EffectSwitch> found;
        for (auto* definition : ParameterMetadata::allDefinitions())
        {
            const juce::String id (definition->id);
            if (definition->kind == ParameterKind::toggle && id.endsWith ("_enabled"))
                found.push_back ({ id.dropLastCharacters (juce::String ("enabled").length()), id });
        }
        return found;
    }();
    return switches;
}

juce::String stripCodeFence (const juce::String& replyText)
{
    auto text = withValidUtf8 (replyText).trim();
    if (!text.startsWith ("```"))
        return text;

    const auto lineBreak = text.indexOfChar ('\n');
    if (lineBreak >= 0)
        text = text.substring (lineBreak + 1);
    if (text.endsWith ("```"))
        text = text.dropLastCharacters (3);
    return text.trim();
}

juce::String explanationFrom (const juce::var& value)
{
    if (value.isObject() || value.isArray())
        return parametersUpdated;

    const auto text = value.toString().trim();
    if (text.isEmpty() || text.startsWithChar ('{') || text.startsWithChar ('['))
        return parametersUpdated;
    return text;
}

int keyboardOctaveFrom (const juce::var& value)
{
    const auto number = ParameterValueConversion::numberFrom (value);
    if (!number.has_value() || !std::isfinite (*number))
        return -1;

    const auto octave = std::trunc (*number);
    return octave >= 0.0 && octave <= 7.0 ? (int) octave : -1;
}

juce::String twoDecimals (float value)
{
    return juce::String (value, 2);
}

juce::String switchText (bool on)
{
    return on ? "true" : "false";
}
} // namespace

AIResponseHandler::AIResponseHandler (juce::AudioProcessorValueTreeState& treeToUse) : tree (treeToUse) {}

juce::String AIResponseHandler::withoutControlCharacters (const juce::String& jsonText)
{
    auto isUnwanted = [] (juce::juce_wchar c)
    { return (c < 0x20 && c != '\n' && c != '\r' && c != '\t') || c == 0x7f; };

    // Collected as bytes: appending character by character to a juce::String measures the whole string each
    // time, which made a reply of a few hundred kilobytes take seconds.
    juce::MemoryOutputStream result ((size_t) jsonText.getNumBytesAsUTF8() + 1);
    auto p = jsonText.getCharPointer();
    bool inString = false;
    while (!p.isEmpty())
    {
        const auto c = p.getAndAdvance();
        if (isUnwanted (c))
            continue;

        if (c == '"')
            inString = !inString;

        if (c == '\\' && inString)
        {
            // An escape: keep it whole, unless it is a \u escape of a control character.
            auto escape = p;
            const auto kind = escape.getAndAdvance();
            if (kind == 'u')
            {
                juce::String hex;
                auto digits = escape;
                for (int i = 0; i < 4 && !digits.isEmpty(); ++i)
                    hex << juce::String::charToString (digits.getAndAdvance());
                if (hex.length() == 4 && hex.containsOnly ("0123456789abcdefABCDEF") &&
                    isUnwanted ((juce::juce_wchar) hex.getHexValue32()) && hex.getHexValue32() < 0x80)
                {
                    p = digits;
                    continue;
                }
            }
            result.appendUTF8Char (c);
            if (kind != 0)
            {
                result.appendUTF8Char (kind);
                p = escape;
            }
            continue;
        }
        result.appendUTF8Char (c);
    }
    return result.toUTF8();
}

juce::var AIResponseHandler::parseReplyObject (const juce::String& replyText)
{
    juce::var reply;
    parseGuardedJson (withoutControlCharacters (stripCodeFence (replyText)), JsonSources::modelReply, reply);
    return reply;
}

AIResponse AIResponseHandler::parseResponse (const juce::String& replyText)
{
    AIResponse response;

    const auto reply = parseReplyObject (replyText);
    auto* object = reply.getDynamicObject();
    if (object == nullptr)
    {
        response.errorMessage = invalidFormatMessage;
        response.errorType = "parse_fail";
        return response;
    }

    response.explanation = explanationFrom (object->getProperty ("explanation"));
    response.parameters = object->getProperty ("parameters");

    if (object->hasProperty ("keyboard_octave"))
        response.keyboardOctave = keyboardOctaveFrom (object->getProperty ("keyboard_octave"));

    const auto demo = object->getProperty ("demo_sequence");
    const auto demoId = demo.isObject() || demo.isArray() ? juce::String() : demo.toString();
    if (demoId.isNotEmpty())
    {
        if (DemoSequenceLibrary::getSequence (demoId) != nullptr)
            response.demoSequence = demoId;
        else
            response.rejectedDemoSequence = demoId;
    }

    if (object->hasProperty ("flag_bug"))
        response.flagBug = (bool) object->getProperty ("flag_bug");

    response.success = true;
    return response;
}

std::optional<AIResponseHandler::ProposedValue> AIResponseHandler::proposedValue (const juce::String& paramId,
                                                                                  const juce::var& value) const
{
    auto* parameter = tree.getParameter (paramId);
    auto* definition = ParameterMetadata::findDefinition (paramId);
    if (parameter == nullptr || definition == nullptr)
        return std::nullopt;

    const auto currentNormalised = parameter->getValue();
    if (definition->kind == ParameterKind::choice)
    {
        const auto currentIndex = (int) parameter->convertFrom0to1 (currentNormalised);
        const auto newIndex = stringToChoiceParam (paramId, value.toString());
        if (newIndex < 0 || newIndex == currentIndex)
            return std::nullopt;
        return ProposedValue{ { paramId, choiceParamToString (paramId, currentIndex),
                                choiceParamToString (paramId, newIndex) },
                              (float) newIndex };
    }
    if (definition->kind == ParameterKind::toggle)
    {
        const auto wasOn = currentNormalised >= 0.5f;
        const auto turnOn = (bool) value;
        if (turnOn == wasOn)
            return std::nullopt;
        return ProposedValue{ { paramId, switchText (wasOn), switchText (turnOn) }, turnOn ? 1.0f : 0.0f };
    }

    const auto oldValue = parameter->convertFrom0to1 (currentNormalised);
    const auto newValue = ParameterValueConversion::clampedRawValue (parameter->getNormalisableRange(), value);
    if (!newValue.has_value() || std::abs ((double) *newValue - (double) oldValue) < sameValueTolerance)
        return std::nullopt;
    return ProposedValue{ { paramId, twoDecimals (oldValue), twoDecimals (*newValue) }, *newValue };
}

std::vector<ParameterChange> AIResponseHandler::applyParameters (const juce::var& parameters)
{
    std::vector<ParameterChange> changes;
    if (auto* object = parameters.getDynamicObject())
        for (auto& member : object->getProperties())
            if (auto proposed = proposedValue (member.name.toString(), member.value))
            {
                auto* parameter = tree.getParameter (proposed->change.paramName);
                parameter->setValueNotifyingHost (parameter->convertTo0to1 (proposed->rawValue));
                changes.push_back (std::move (proposed->change));
            }
    return changes;
}

std::vector<ParameterChange> AIResponseHandler::applyParameters (const juce::var& parameters,
                                                                 const juce::String& userMessage, SessionLogger* logger)
{
    if (auto* object = parameters.getDynamicObject())
    {
        const auto requestedRate = ParameterValueConversion::numberFrom (object->getProperty ("chorus_rate"));
        if (requestedRate.has_value() && *requestedRate > maxCalmChorusRate &&
            !PromptClassifier::isFastChorusRequest (userMessage))
        {
            object->setProperty ("chorus_rate", maxCalmChorusRate);
            if (logger != nullptr)
                logger->logChorusRateClamped ((float) *requestedRate, maxCalmChorusRate);
        }
    }
    return applyParameters (parameters);
}

juce::StringArray AIResponseHandler::ensureEffectsEnabled (const juce::StringArray& parameterIds,
                                                           const std::function<bool (const juce::String&)>& mayChange)
{
    juce::StringArray switchedOn;
    juce::StringArray switchesSeen;

    // A switch the reply sets itself has been decided already.
    for (auto& effect : effectSwitches())
        if (parameterIds.contains (effect.switchId))
            switchesSeen.add (effect.switchId);

    for (auto& paramId : parameterIds)
    {
        for (auto& effect : effectSwitches())
        {
            if (!paramId.startsWith (effect.prefix))
                continue;

            if (paramId != effect.switchId && !switchesSeen.contains (effect.switchId))
            {
                switchesSeen.add (effect.switchId);
                auto* toggle = tree.getParameter (effect.switchId);
                if (toggle != nullptr && toggle->getValue() < 0.5f && (!mayChange || mayChange (effect.switchId)))
                {
                    toggle->setValueNotifyingHost (1.0f);
                    switchedOn.add (effect.prefix.dropLastCharacters (1));
                }
            }
            break; // only the first matching prefix counts
        }
    }
    return switchedOn;
}

juce::String AIResponseHandler::choiceParamToString (const juce::String& paramId, int index)
{
    auto* definition = choiceDefinition (paramId);
    if (definition == nullptr)
        return {};

    const auto names = AssistantParameters::choiceNames (definition->id);
    return juce::isPositiveAndBelow (index, names.size())
               ? names[index]
               : ParameterValueConversion::outOfRangeChoiceName (*definition);
}

int AIResponseHandler::stringToChoiceParam (const juce::String& paramId, const juce::String& name)
{
    auto* definition = choiceDefinition (paramId);
    if (definition == nullptr)
        return -1;
    return ParameterValueConversion::choiceIndexOf (AssistantParameters::choiceNames (definition->id), name)
        .value_or (-1);
}
