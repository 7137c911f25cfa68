/*
 * Turns already-parsed values into raw parameter assignments, choosing the rule by each
 * definition's kind: a choice matches a name or a whole index, a switch takes a boolean or 0/1,
 * and every other kind is clamped into its range by the shared conversion helpers. readValue is
 * the single point every path goes through; readText adds the "id=value" split and strict number
 * parsing for command lines, and readObject runs a whole parameters object through it, sorting
 * each member into the values read, the unknown names or the unreadable ones. isOutOfRange and the
 * two describe functions do no reading; callers use them to phrase the notices.
 */
#include "patches/PatchValueReader.h"

#include "engine/ParameterValueConversion.h"

#include <cmath>
#include <cstdlib>
#include <optional>

namespace PatchValueReader
{
namespace
{
juce::String quoted (const juce::String& text)
{
    return "\"" + text + "\"";
}

// Spells a value the way the file would show it, for failure lines: text in quotes, booleans and
// null as words, containers named by kind instead of dumped.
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
    // The framework's number formatting converts to int on the way, which is undefined for these.
    if (const auto number = (double) value; value.isDouble() && !std::isfinite (number))
        return std::isnan (number) ? "nan" : (number > 0 ? "inf" : "-inf");
    return value.toString();
}

juce::Result failure (const ParameterDefinition& definition, const juce::String& problem)
{
    return juce::Result::fail (juce::String (definition.id) + ": " + problem);
}

// A number and nothing else: "1200abc" is a typo, not 1200.
std::optional<double> strictNumber (const juce::String& text)
{
    const auto trimmed = text.trim();
    if (trimmed.isEmpty())
        return std::nullopt;
    // strtod parses the UTF-8 bytes, and `end` must land on the last byte: "1200abc" stops at 'a'
    // and fails, while " 1e3 " is trimmed first and gives 1000.
    const auto utf8 = trimmed.toStdString();
    char* end = nullptr;
    const double number = std::strtod (utf8.c_str(), &end);
    if (end != utf8.c_str() + utf8.size())
        return std::nullopt;
    return number;
}

bool isNumber (const juce::var& value)
{
    return value.isInt() || value.isInt64() || value.isDouble();
}

// A whole number inside [0, count): an index a choice or a switch can take.
std::optional<int> indexFrom (const juce::var& value, int count)
{
    // Numbers and numeric text are accepted alike. With count 3: 2.0 gives 2, "1" gives 1, 2.5
    // fails the floor test, 3 fails the upper bound. The finiteness test runs before the int cast,
    // so an infinity never gets cast.
    std::optional<double> number;
    if (isNumber (value))
        number = (double) value;
    else if (value.isString())
        number = strictNumber (value.toString());

    if (!number.has_value() || !std::isfinite (*number) || *number != std::floor (*number) || *number < 0.0 ||
        *number >= (double) count)
        return std::nullopt;
    return (int) *number;
}

juce::Result choiceValue (const ParameterDefinition& definition, const juce::var& value, float& raw)
{
    // Text is tried as a name first and only then as an index, so "saw" picks its choice by name
    // and "2" still works as an index. The failure line lists every name and the index range.
    const auto names = definition.choiceNames();
    std::optional<int> index;
    if (value.isString())
        index = ParameterValueConversion::choiceIndexOf (names, value.toString());
    if (!index.has_value())
        index = indexFrom (value, names.size());

    if (!index.has_value())
        return failure (definition, describe (value) + " is not one of " + names.joinIntoString (", ") + " (or 0 to " +
                                        juce::String (names.size() - 1) + ")");
    raw = (float) *index;
    return juce::Result::ok();
}

juce::Result switchValue (const ParameterDefinition& definition, const juce::var& value, float& raw)
{
    std::optional<bool> on;
    // Only text is trimmed and compared without case, so " TRUE " reads as on. A number or numeric
    // text goes through indexFrom with two slots: 1 is on, 0 is off, 2 or 0.5 fail, and "yes"
    // fails too.
    const auto text = value.isString() ? value.toString().trim() : juce::String();
    if (value.isBool())
        on = (bool) value;
    else if (text.equalsIgnoreCase ("true"))
        on = true;
    else if (text.equalsIgnoreCase ("false"))
        on = false;
    else if (const auto index = indexFrom (value, 2))
        on = *index == 1;

    if (!on.has_value())
        return failure (definition, "expected true or false, got " + describe (value));
    raw = *on ? 1.0f : 0.0f;
    return juce::Result::ok();
}

juce::Result numericValue (const ParameterDefinition& definition, const juce::var& value, float& raw)
{
    // Clamping keeps every value, infinities included, on the range: nothing non-finite reaches the tree.
    const auto clamped =
        ParameterValueConversion::clampedRawValue (ParameterValueConversion::rangeOf (definition), value);
    // The helper gives no value only when `value` cannot be taken as a number at all; a number
    // past either end still succeeds, clamped.
    if (!clamped.has_value())
        return failure (definition, "expected a number, got " + describe (value));
    raw = *clamped;
    return juce::Result::ok();
}

// A null definition means the id is unknown; a known id outside the tree gets the second message,
// so a typo and a non-synth id read differently.
juce::Result notAParameter (const juce::String& id, const ParameterDefinition* definition)
{
    if (definition == nullptr)
        return juce::Result::fail ("unknown parameter " + quoted (id));
    return juce::Result::fail (quoted (id) + " is not a synth parameter");
}
} // namespace

juce::Result readValue (const ParameterDefinition& definition, const juce::var& value, ParameterAssignment& result)
{
    // The tree check is repeated here because callers may hand in any definition, not only one
    // looked up by readText or readObject.
    if (!definition.isInTree())
        return notAParameter (definition.id, &definition);

    float raw = 0.0f;
    juce::Result read = juce::Result::ok();
    switch (definition.kind)
    {
        case ParameterKind::choice:
            read = choiceValue (definition, value, raw);
            break;
        case ParameterKind::toggle:
            read = switchValue (definition, value, raw);
            break;
        case ParameterKind::floating:
        case ParameterKind::integer:
        case ParameterKind::notInTree:
            read = numericValue (definition, value, raw);
            break;
    }
    if (read.failed())
        return read;

    // The result is written only on success, so after a failed read the caller's assignment is
    // still what it was.
    result = { &definition, raw };
    return juce::Result::ok();
}

juce::Result readText (const juce::String& assignment, ParameterAssignment& result)
{
    // The split is at the first '=', so "a=b=c" gives id "a" and value text "b=c"; both sides are
    // trimmed, so "filter_cutoff = 1200" works.
    if (!assignment.containsChar ('='))
        return juce::Result::fail ("expected id=value, got " + quoted (assignment));

    const auto id = assignment.upToFirstOccurrenceOf ("=", false, false).trim();
    const auto text = assignment.fromFirstOccurrenceOf ("=", false, false).trim();
    const auto* definition = ParameterMetadata::findDefinition (id);
    if (definition == nullptr || !definition->isInTree())
        return notAParameter (id, definition);
    // Choices and switches get the text itself, because their readers accept names and true/false;
    // every other kind must parse as a whole number first, so "1200abc" fails here with its own
    // text quoted.
    if (definition->kind == ParameterKind::choice || definition->kind == ParameterKind::toggle)
        return readValue (*definition, text, result);

    if (const auto number = strictNumber (text))
        return readValue (*definition, *number, result);
    return failure (*definition, "expected a number, got " + quoted (text));
}

Reading readObject (const juce::var& parameters)
{
    Reading reading;
    auto* members = parameters.getDynamicObject();
    // Input that is not an object, or is an array, gives an empty Reading that reports nothing.
    if (members == nullptr || parameters.isArray())
        return reading;

    // Members are read in the object's property order, and every skipped member adds exactly one
    // line to `problems`, so the problem lines follow that same order.
    for (const auto& member : members->getProperties())
    {
        const auto id = member.name.toString();
        const auto* definition = ParameterMetadata::findDefinition (id);
        if (definition == nullptr || !definition->isInTree())
        {
            reading.unknown.add (id);
            reading.problems.add (notAParameter (id, definition).getErrorMessage());
            continue;
        }

        ParameterAssignment assignment;
        const auto read = readValue (*definition, member.value, assignment);
        if (read.wasOk())
        {
            reading.values.push_back (assignment);
        }
        else
        {
            reading.unreadable.add (id);
            reading.problems.add (read.getErrorMessage());
        }
    }
    return reading;
}

juce::var parametersOf (const juce::var& patchOrParameters)
{
    // The framework counts arrays as objects too.
    const auto isObject = [] (const juce::var& value) { return value.getDynamicObject() != nullptr; };
    if (!isObject (patchOrParameters))
        return {};
    // A patch whose "parameters" member is not an object is returned whole, and its other keys are
    // then read as parameter ids.
    if (isObject (patchOrParameters["parameters"]))
        return patchOrParameters["parameters"];
    return patchOrParameters;
}

bool isOutOfRange (const ParameterDefinition& definition, const juce::var& value)
{
    // Only number-valued kinds can be out of range; choices and switches never are. Values that
    // are not numbers, and NaN, are not counted here because reading handles them.
    if (definition.kind != ParameterKind::floating && definition.kind != ParameterKind::integer)
        return false;
    std::optional<double> number;
    if (isNumber (value))
        number = (double) value;
    else if (value.isString())
        number = strictNumber (value.toString());
    if (!number.has_value() || std::isnan (*number))
        return false;
    // Beyond what float rounding of a value Tembra wrote itself can explain.
    const auto tolerance = 1.0e-6 * juce::jmax (1.0, std::abs ((double) definition.end - (double) definition.start));
    return *number < (double) definition.start - tolerance || *number > (double) definition.end + tolerance;
}

juce::String describeClamped (const juce::StringArray& ids)
{
    if (ids.isEmpty())
        return {};
    // One id takes the singular sentence; more are counted and joined with ", " in the order
    // given.
    if (ids.size() == 1)
        return "1 value was outside its range and was set to the nearest value it can take: " + ids[0];
    return juce::String (ids.size()) +
           " values were outside their range and were set to the nearest values they "
           "can take: " +
           ids.joinIntoString (", ");
}

juce::String describeUnreadable (const juce::StringArray& ids)
{
    if (ids.isEmpty())
        return {};
    if (ids.size() == 1)
        return "1 value could not be read and was left as it was: " + ids[0];
    return juce::String (ids.size()) +
           " values could not be read and were left as they were: " + ids.joinIntoString (", ");
}
} // namespace PatchValueReader
