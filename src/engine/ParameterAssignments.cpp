#include "engine/ParameterAssignments.h"

#include "engine/ParameterValueConversion.h"

#include "core/GuardedJson.h"

#include <cstdlib>

namespace ParameterAssignments
{
namespace
{
juce::String quoted (const juce::String& text)
{
    return "\"" + text + "\"";
}

juce::String describe (const juce::var& value)
{
    if (value.isString())
        return quoted (value.toString());
    if (value.isBool())
        return (bool) value ? "true" : "false";
    if (value.isVoid() || value.isUndefined())
        return "null";
    if (value.isArray())
        return "a list";
    if (value.isObject())
        return "an object";
    return value.toString();
}

juce::Result failure (const ParameterSpec& spec, const juce::String& problem)
{
    return juce::Result::fail (juce::String (spec.id) + ": " + problem);
}

juce::Result choiceValue (const ParameterSpec& spec, const juce::var& value, float& raw)
{
    const auto names = spec.choiceNames();
    if (value.isString())
    {
        if (const auto index = ParameterValueConversion::choiceIndexOf (names, value.toString()))
        {
            raw = (float) *index;
            return juce::Result::ok();
        }
    }
    return failure (spec, describe (value) + " is not one of " + names.joinIntoString (", "));
}

juce::Result switchValue (const ParameterSpec& spec, const juce::var& value, float& raw)
{
    std::optional<bool> on;
    if (value.isBool())
        on = (bool) value;
    else if (value.isString() && value.toString().trim().equalsIgnoreCase ("true"))
        on = true;
    else if (value.isString() && value.toString().trim().equalsIgnoreCase ("false"))
        on = false;
    else if (value.isInt() || value.isInt64() || value.isDouble())
        if (const auto number = ParameterValueConversion::numberFrom (value))
            on = *number >= 0.5;

    if (!on.has_value())
        return failure (spec, "expected true or false, got " + describe (value));
    raw = *on ? 1.0f : 0.0f;
    return juce::Result::ok();
}

juce::Result numericValue (const ParameterSpec& spec, const juce::var& value, float& raw)
{
    // Clamping keeps every value, infinities included, on the range: nothing non-finite reaches the tree.
    const auto clamped = ParameterValueConversion::clampedRawValue (ParameterValueConversion::rangeOf (spec), value);
    if (!clamped.has_value())
        return failure (spec, "expected a number, got " + describe (value));
    raw = *clamped;
    return juce::Result::ok();
}

// A command-line number must be a number and nothing else ("1200abc" is a typo, not 1200).
std::optional<double> strictNumber (const juce::String& text)
{
    const auto trimmed = text.trim();
    if (trimmed.isEmpty())
        return std::nullopt;
    const auto utf8 = trimmed.toStdString();
    char* end = nullptr;
    const double number = std::strtod (utf8.c_str(), &end);
    if (end != utf8.c_str() + utf8.size())
        return std::nullopt;
    return number;
}
} // namespace

juce::Result fromValue (const juce::String& id, const juce::var& value, ParameterAssignment& result)
{
    const auto* spec = ParameterMetadata::findSpec (id);
    if (spec == nullptr)
        return juce::Result::fail ("unknown parameter " + quoted (id));
    if (!spec->isInTree())
        return juce::Result::fail (quoted (id) + " is not a synth parameter");

    float raw = 0.0f;
    juce::Result read = juce::Result::ok();
    switch (spec->kind)
    {
        case ParameterKind::choice:
            read = choiceValue (*spec, value, raw);
            break;
        case ParameterKind::toggle:
            read = switchValue (*spec, value, raw);
            break;
        case ParameterKind::floating:
        case ParameterKind::integer:
        case ParameterKind::notInTree:
            read = numericValue (*spec, value, raw);
            break;
    }
    if (read.failed())
        return read;

    result = { spec, raw };
    return juce::Result::ok();
}

juce::Result fromText (const juce::String& assignment, ParameterAssignment& result)
{
    if (!assignment.containsChar ('='))
        return juce::Result::fail ("expected id=value, got " + quoted (assignment));

    const auto id = assignment.upToFirstOccurrenceOf ("=", false, false).trim();
    const auto text = assignment.fromFirstOccurrenceOf ("=", false, false).trim();
    const auto* spec = ParameterMetadata::findSpec (id);
    if (spec == nullptr || spec->kind == ParameterKind::choice)
        return fromValue (id, text, result);

    if (const auto number = strictNumber (text))
        return fromValue (id, *number, result);
    if (spec->kind == ParameterKind::toggle || !spec->isInTree())
        return fromValue (id, text, result);
    return failure (*spec, "expected a number, got " + quoted (text));
}

juce::Result fromObject (const juce::var& object, std::vector<ParameterAssignment>& results)
{
    auto* members = object.getDynamicObject();
    if (members == nullptr || object.isArray())
        return juce::Result::fail ("expected a JSON object of parameter id -> value");

    for (const auto& member : members->getProperties())
    {
        ParameterAssignment assignment;
        const auto read = fromValue (member.name.toString(), member.value, assignment);
        if (read.failed())
            return read;
        results.push_back (assignment);
    }
    return juce::Result::ok();
}

juce::Result fromFile (const juce::File& file, std::vector<ParameterAssignment>& results)
{
    const auto name = file.getFullPathName();
    if (!file.existsAsFile())
        return juce::Result::fail ("cannot find parameter file " + quoted (name));

    juce::var parsed;
    const auto parse = readGuardedJsonFile (file, JsonSources::renderParams, parsed);
    if (parse.failed())
        return juce::Result::fail ("parameter file " + quoted (name) + " " + parse.getErrorMessage());

    const auto read = fromObject (parsed, results);
    if (read.failed())
        return juce::Result::fail (quoted (name) + ": " + read.getErrorMessage());
    return juce::Result::ok();
}

void apply (juce::AudioProcessorValueTreeState& tree, const std::vector<ParameterAssignment>& assignments)
{
    for (const auto& assignment : assignments)
        if (auto* parameter = tree.getParameter (assignment.spec->id))
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (assignment.rawValue));
}
} // namespace ParameterAssignments
