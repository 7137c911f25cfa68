/*
 * Translates between the parameter tree and a patch's JSON values. Ids are written in a fixed,
 * section-grouped order. Choices are stored as their names, toggles as booleans, integer
 * parameters as whole numbers and the rest as rounded decimals. applyParameters reads values back
 * through PatchValueReader, clamps them into 0..1 and reports ids it could not read or that were
 * out of range. The id lists are built once, as function-local statics.
 */
#include "patches/PatchFormat.h"

#include "engine/ParameterMetadata.h"
#include "engine/ParameterValueConversion.h"
#include "patches/PatchValueReader.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>

namespace PatchFormat
{
namespace
{
// Files group the parameters by what they shape, which is not quite the catalogue's reading order: the filter
// envelope follows the filter, and velocity and unison come before the effects. The section of each catalogue group,
// in the group's order: oscillators and mix share the first, global and master the last.
constexpr int fileSectionOfGroup[] = { 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 8 };
// Adding a catalogue group breaks the build until this table gives it a section.
static_assert (std::size (fileSectionOfGroup) == (size_t) ParameterGroup::count, "a section for every group");

int fileSection (const ParameterDefinition& definition)
{
    return fileSectionOfGroup[(size_t) definition.group];
}

juce::StringArray idsOfKind (ParameterKind kind)
{
    juce::StringArray ids;
    for (const auto& id : allParameterIds())
        if (ParameterMetadata::findDefinition (id)->kind == kind)
            ids.add (id);
    return ids;
}
} // namespace

const juce::StringArray& allParameterIds()
{
    static const juce::StringArray ids = []
    {
        std::vector<const ParameterDefinition*> definitions;
        for (auto* definition : ParameterMetadata::allDefinitions())
            if (definition->isInTree())
                definitions.push_back (definition);
        // The sort is stable, so parameters keep their catalogue order inside a section and only
        // whole sections change place.
        std::stable_sort (definitions.begin(), definitions.end(),
                          [] (const ParameterDefinition* a, const ParameterDefinition* b)
                          { return fileSection (*a) < fileSection (*b); });

        juce::StringArray result;
        for (auto* definition : definitions)
            result.add (definition->id);
        return result;
    }();
    return ids;
}

const juce::StringArray& choiceParamIds()
{
    // Filtered from allParameterIds, so the list keeps the file's order.
    static const juce::StringArray ids = idsOfKind (ParameterKind::choice);
    return ids;
}

const juce::StringArray& boolParamIds()
{
    static const juce::StringArray ids = idsOfKind (ParameterKind::toggle);
    return ids;
}

juce::String choiceParamToString (const juce::String& id, int index)
{
    const auto* definition = ParameterMetadata::findDefinition (id);
    if (definition == nullptr || definition->kind != ParameterKind::choice)
        return {};

    const auto names = definition->choiceNames();
    if (juce::isPositiveAndBelow (index, names.size()))
        return names[index];
    // An index with no name still writes some text, so the file never gets an empty choice.
    return ParameterValueConversion::outOfRangeChoiceName (*definition);
}

int stringToChoiceParam (const juce::String& id, const juce::String& text)
{
    const auto* definition = ParameterMetadata::findDefinition (id);
    if (definition == nullptr || definition->kind != ParameterKind::choice)
        return 0;
    // indexOf gives -1 for an unknown name and jmax turns it into 0, so unknown text reads as the
    // first choice and cannot be told apart from it.
    return juce::jmax (0, definition->choiceNames().indexOf (text));
}

juce::var tidyNumber (float value)
{
    if (!std::isfinite (value))
        return 0.0;

    char text[32];
    // This finds the fewest significant digits, from 1 to 9, whose text reads back as the same
    // float. For 0.1f the first pass gives "0.1", strtof returns 0.1f again and the loop stops. If
    // no pass matches, the 9-digit text is used.
    for (int digits = 1; digits <= 9; ++digits)
    {
        std::snprintf (text, sizeof (text), "%.*g", digits, (double) value);
        if (std::strtof (text, nullptr) == value)
            break;
    }
    return std::strtod (text, nullptr);
}

namespace
{
// Decimal places that write `step` exactly (0.01 -> 2, 0.5 -> 1, 1 -> 0).
int decimalsOf (float step)
{
    // Without this guard the loop below would return 7, because a zero step never passes the
    // relative test.
    if (step == 0.0f)
        return 0;
    for (int places = 0; places < 7; ++places)
    {
        const double scaled = (double) step * std::pow (10.0, places);
        // The tolerance is relative because float steps are not exact. For 0.01f, 1 and 0.1 miss
        // at 0 and 1 places, but at 2 places the scaled value is within about 2e-8 of 1, so the
        // result is 2.
        if (std::abs (scaled - std::round (scaled)) < 1.0e-4 * scaled)
            return places;
    }
    return 7;
}

juce::var numberFromText (const char* text)
{
    return std::strtod (text, nullptr);
}
} // namespace

juce::var roundedForFile (const ParameterDefinition& definition, float realValue)
{
    if (!std::isfinite (realValue))
        return 0.0;

    char text[64];
    if (definition.interval > 0.0f)
    {
        // The grid starts at the range's start, exactly where the parameter snaps its values.
        const double steps =
            std::round (((double) realValue - (double) definition.start) / (double) definition.interval);
        const double onGrid = (double) definition.start + steps * (double) definition.interval;
        // The start's decimals count too. With start 0.5 and interval 1 the grid is 0.5, 1.5 and
        // so on, so one place is kept and 1.5 is not printed as "2".
        const int places = juce::jmax (decimalsOf (definition.interval), decimalsOf (std::abs (definition.start)));
        std::snprintf (text, sizeof (text), "%.*f", places, onGrid);
    }
    else
    {
        // A parameter without an interval keeps 6 significant digits.
        std::snprintf (text, sizeof (text), "%.6g", (double) realValue);
    }
    // Parsing the printed text back stores the double nearest that decimal, not the float's binary
    // value widened.
    return numberFromText (text);
}

juce::var parametersToVar (juce::AudioProcessorValueTreeState& apvts)
{
    auto* object = new juce::DynamicObject();
    for (const auto& id : allParameterIds())
    {
        auto* parameter = apvts.getParameter (id);
        // Ids missing from this tree are skipped and do not appear in the patch.
        if (parameter == nullptr)
            continue;

        const auto realValue = parameter->convertFrom0to1 (parameter->getValue());
        const auto kind = ParameterMetadata::findDefinition (id)->kind;
        if (kind == ParameterKind::choice)
            object->setProperty (id, choiceParamToString (id, (int) realValue));
        else if (kind == ParameterKind::toggle)
            object->setProperty (id, parameter->getValue() >= 0.5f);
        else if (kind == ParameterKind::integer)
            object->setProperty (id, juce::roundToInt (realValue));
        else
            object->setProperty (id, roundedForFile (*ParameterMetadata::findDefinition (id), realValue));
    }
    return object;
}

std::optional<float> normalisedValueFromFile (const juce::String& id, juce::RangedAudioParameter& parameter,
                                              const juce::var& value)
{
    const auto* definition = ParameterMetadata::findDefinition (id);
    ParameterAssignment assignment;
    if (definition == nullptr || PatchValueReader::readValue (*definition, value, assignment).failed())
        return std::nullopt;
    return juce::jlimit (0.0f, 1.0f, parameter.convertTo0to1 (assignment.rawValue));
}

juce::StringArray applyParameters (juce::AudioProcessorValueTreeState& apvts, const juce::var& parameters,
                                   juce::StringArray* outOfRange)
{
    juce::StringArray unreadable;
    auto* object = parameters.getDynamicObject();
    if (object == nullptr)
        return unreadable;

    // Names the synth does not know (a newer version's, a typo) are not values of this sound: they are skipped.
    for (const auto& member : object->getProperties())
    {
        const auto id = member.name.toString();
        auto* parameter = apvts.getParameter (id);
        // The id must also be one of the file's ids, so parameters left out of patches are never
        // set from a file.
        if (parameter == nullptr || !allParameterIds().contains (id))
            continue;

        if (const auto normalised = normalisedValueFromFile (id, *parameter, member.value))
        {
            parameter->setValueNotifyingHost (*normalised);
            // An out-of-range value is still applied, clamped. It is reported only when the caller
            // passes a list to collect such ids.
            if (outOfRange != nullptr &&
                PatchValueReader::isOutOfRange (*ParameterMetadata::findDefinition (id), member.value))
                outOfRange->add (id);
        }
        else
        {
            // An unreadable value leaves its parameter as it was.
            unreadable.add (id);
        }
    }
    return unreadable;
}

juce::String toOneLineJson (const juce::var& patch)
{
    // true writes the whole patch on one line.
    return juce::JSON::toString (patch, true, 15);
}
} // namespace PatchFormat
