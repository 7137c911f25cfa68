/*
 * Turns raw parameter values into readable text and typed text back into raw values, and renders
 * recorded parameter changes. format() first dispatches on the parameter's kind (toggle, choice,
 * demo pattern) and only then on its unit; parse() has the same shape, and parseNumber() accepts
 * the unit suffixes that format() writes. Recorded changes go through recordedValue(), which reads
 * values in the parameter's own units, and are then formatted. Pattern values are indices into
 * DemoSequenceLibrary::getAllIds().
 */
#include "engine/ValueFormatter.h"

#include "engine/DemoSequenceLibrary.h"

#include <cmath>

namespace
{
// Separator that describeChange() places between the old and the new value, with a space on each
// side.
const juce::String arrow = juce::String (juce::CharPointer_UTF8 (" \xe2\x86\x92 "));

// Three significant figures, the precision a knob can be set to by hand: 8.00, 20.0, 440.
int decimalsForThreeFigures (double magnitude)
{
    // A magnitude that would round up to the next power of ten gets one decimal fewer. For
    // example, 99.96 gives "100" instead of "100.0", and 9.996 gives "10.0" instead of "10.00".
    if (magnitude >= 99.95)
        return 0;
    if (magnitude >= 9.995)
        return 1;
    return 2;
}

juce::String fixed (double value, int decimals)
{
    // With zero decimals the value is rounded to an int, so 439.6 reads "440".
    if (decimals <= 0)
        return juce::String (juce::roundToInt (value) == 0 ? 0 : juce::roundToInt (value));
    const auto text = juce::String (value, decimals);
    // "-0.00" reads as a value below zero.
    return text.removeCharacters ("-0.").isEmpty() ? juce::String (0.0, decimals) : text;
}

juce::String withoutTrailingZeros (juce::String text)
{
    // Without a point, zeros are significant: "100" must keep them.
    if (!text.containsChar ('.'))
        return text;
    // "2.50" becomes "2.5", and "3.00" becomes "3." and then "3".
    text = text.trimCharactersAtEnd ("0");
    return text.endsWithChar ('.') ? text.dropLastCharacters (1) : text;
}

juce::String signedText (const juce::String& magnitude, double value)
{
    // A magnitude that reads as zero gets no sign, so the text is "0" rather than "+0" or "-0".
    if (magnitude.removeCharacters ("0.").isEmpty())
        return magnitude;
    return (value < 0 ? "-" : "+") + magnitude;
}

juce::String percentText (double value)
{
    // The value is a fraction, shown as a whole percent: 0.456 reads "46 %".
    return juce::String (juce::roundToInt (value * 100.0)) + " %";
}

juce::String plainNumber (double value)
{
    return fixed (value, decimalsForThreeFigures (std::abs (value)));
}

// Whole numbers as they are, anything finer with one decimal: a master tuning of 440.5 Hz must not read 441.
juce::String hundredsText (double value)
{
    // Values within 0.05 of a whole number drop the decimal: 440.04 reads "440", while 440.5 reads
    // "440.5".
    const auto whole = std::abs (value - std::round (value)) < 0.05;
    return fixed (value, whole ? 0 : 1);
}

juce::String patternName (const juce::String& id)
{
    // An empty id reads "None"; an id the library doesn't know is shown as the id itself.
    if (id.isEmpty())
        return "None";
    if (const auto* sequence = DemoSequenceLibrary::getSequence (id))
        return sequence->displayName;
    return id;
}

struct SplitText
{
    double number;
    juce::String suffix;
};

// A leading number and what follows it, lower-cased without spaces: "8.5 kHz" -> 8.5, "khz".
std::optional<SplitText> splitNumber (const juce::String& text)
{
    const auto compact = text.removeCharacters (" \t").toLowerCase();
    // This holds only signs, digits and points. In "8.5khz" the number part is "8.5" and the rest
    // is the suffix.
    const auto numberPart = compact.initialSectionContainingOnly ("+-0123456789.");
    // Rejects text with no digit ("-"), a sign after the first character ("5-3") or more than one
    // point ("1.2.3").
    if (!numberPart.containsAnyOf ("0123456789") || numberPart.lastIndexOfAnyOf ("+-") > 0 ||
        numberPart.indexOfChar ('.') != numberPart.lastIndexOfChar ('.'))
        return std::nullopt;
    return SplitText{ numberPart.getDoubleValue(), compact.substring (numberPart.length()) };
}

bool isOneOf (const juce::String& suffix, std::initializer_list<const char*> accepted)
{
    for (auto* word : accepted)
        if (suffix == word)
            return true;
    return false;
}

std::optional<double> parseNumber (const ParameterDefinition& definition, const juce::String& text)
{
    auto trimmed = text.trim();
    // Octave readouts look like "C3", so a leading C is dropped and "C3" parses back as 3.
    if (ParameterMetadata::unitOf (definition) == ParameterUnit::octave && trimmed.startsWithIgnoreCase ("c"))
        trimmed = trimmed.substring (1);

    const auto split = splitNumber (trimmed);
    if (!split.has_value())
        return std::nullopt;
    const auto [number, suffix] = *split;

    switch (ParameterMetadata::unitOf (definition))
    {
        case ParameterUnit::percent:
        case ParameterUnit::signedPercent:
            // Percent text is divided by 100 to match percentText(): "25 %" gives 0.25.
            return isOneOf (suffix, { "", "%" }) ? std::optional<double> (number / 100.0) : std::nullopt;
        case ParameterUnit::hertz:
            if (isOneOf (suffix, { "", "hz" }))
                return number;
            // "8.5 kHz" gives 8500.
            return isOneOf (suffix, { "k", "khz" }) ? std::optional<double> (number * 1000.0) : std::nullopt;
        case ParameterUnit::seconds:
            if (isOneOf (suffix, { "", "s", "sec", "secs", "second", "seconds" }))
                return number;
            // "250 ms" gives 0.25 seconds.
            return isOneOf (suffix, { "ms" }) ? std::optional<double> (number / 1000.0) : std::nullopt;
        case ParameterUnit::semitones:
            return isOneOf (suffix, { "", "st", "semitone", "semitones" }) ? std::optional<double> (number)
                                                                           : std::nullopt;
        case ParameterUnit::cents:
            return isOneOf (suffix, { "", "ct", "cent", "cents" }) ? std::optional<double> (number) : std::nullopt;
        case ParameterUnit::voices:
            return isOneOf (suffix, { "", "voice", "voices" }) ? std::optional<double> (number) : std::nullopt;
        case ParameterUnit::octave:
        case ParameterUnit::none:
            // Octave and unitless parameters accept only a bare number.
            return suffix.isEmpty() ? std::optional<double> (number) : std::nullopt;
    }
    // Reached only for a unit value outside the enumerators handled above.
    return std::nullopt;
}

// A value as a change record carries it, turned back into a raw value of the parameter.
std::optional<double> recordedValue (const ParameterDefinition& definition, const juce::String& text)
{
    const auto trimmed = text.trim();
    // Toggles are recorded as "true" or "false". Any other text falls through to parse(), which
    // also accepts words such as on/off/yes/no and 1/0.
    if (definition.kind == ParameterKind::toggle)
    {
        if (trimmed.equalsIgnoreCase ("true"))
            return 1.0;
        if (trimmed.equalsIgnoreCase ("false"))
            return 0.0;
    }
    if (definition.kind == ParameterKind::choice || definition.kind == ParameterKind::toggle)
        return ValueFormatter::parse (definition, trimmed);

    // Numbers are recorded in the parameter's own units, whatever the readout's unit is.
    const auto split = splitNumber (trimmed);
    // Recorded numbers carry no unit and are used as they are. A percent parameter recorded as
    // "0.25" stays 0.25 and is not divided by 100.
    if (!split.has_value() || split->suffix.isNotEmpty())
        return std::nullopt;
    return split->number;
}
} // namespace

namespace ValueFormatter
{
juce::String seconds (double value)
{
    // Below 0.9995 s the value shows in milliseconds, because 0.9996 would round to "1000 ms". So
    // 0.25 reads "250 ms" and 1.5 reads "1.5 s".
    if (std::abs (value) < 0.9995)
        return juce::String (juce::roundToInt (value * 1000.0)) + " ms";
    return withoutTrailingZeros (plainNumber (value)) + " s";
}

juce::String hertz (double value)
{
    // From 999.5 Hz the value shows in kHz, so 999.6 reads "1.00 kHz" and 8500 reads "8.50 kHz".
    if (std::abs (value) >= 999.5)
        return plainNumber (value / 1000.0) + " kHz";
    // Between 100 Hz and 1 kHz, fractions keep one decimal, so 440.5 reads "440.5 Hz".
    if (std::abs (value) >= 99.95)
        return hundredsText (value) + " Hz";
    return plainNumber (value) + " Hz";
}

juce::String rangeText (const ParameterDefinition& definition)
{
    // Only numeric parameters have a range; toggles, choices and patterns get an empty string.
    if (definition.kind != ParameterKind::floating && definition.kind != ParameterKind::integer)
        return {};
    return "From " + format (definition, definition.start) + " to " + format (definition, definition.end) +
           ", default " + format (definition, definition.defaultValue) + ".";
}

juce::String choiceLabel (const juce::String& choiceName)
{
    juce::StringArray words;
    // Underscores become word breaks and each word is capitalised: "band_pass" becomes "Band
    // Pass".
    words.addTokens (choiceName.replaceCharacter ('_', ' '), " ", "");
    words.removeEmptyStrings();
    for (auto& word : words)
        word = word.substring (0, 1).toUpperCase() + word.substring (1);
    return words.joinIntoString (" ");
}

juce::String nameOf (const ParameterDefinition& definition)
{
    const juce::String name (definition.displayName);
    // A trailing " On" is dropped from toggle names, so describeChange() reads "<name> on" or
    // "<name> off".
    if (definition.kind == ParameterKind::toggle && name.endsWith (" On"))
        return name.dropLastCharacters (3);
    return name;
}

juce::String format (const ParameterDefinition& definition, double rawValue)
{
    if (!std::isfinite (rawValue))
        return "-";

    switch (definition.kind)
    {
        case ParameterKind::toggle:
            return rawValue >= 0.5 ? "On" : "Off";
        case ParameterKind::choice:
        {
            const auto names = definition.choiceNames();
            // The rounded index is clamped to the list, so an out-of-range value shows the first
            // or the last choice.
            const auto index = juce::jlimit (0, juce::jmax (0, names.size() - 1), juce::roundToInt (rawValue));
            return choiceLabel (names[index]);
        }
        case ParameterKind::notInTree:
            // The raw value is rounded to an index into the library's list of pattern ids.
            return patternName (DemoSequenceLibrary::getAllIds()[juce::roundToInt (rawValue)]);
        case ParameterKind::integer:
        case ParameterKind::floating:
            break;
    }

    switch (ParameterMetadata::unitOf (definition))
    {
        case ParameterUnit::percent:
            return percentText (rawValue);
        case ParameterUnit::signedPercent:
            // The sign comes from the raw value and the magnitude is rounded on its own: -0.254
            // reads "-25 %", and -0.001 reads "0 %".
            return signedText (juce::String (std::abs (juce::roundToInt (rawValue * 100.0))), rawValue) + " %";
        case ParameterUnit::hertz:
            return hertz (rawValue);
        case ParameterUnit::seconds:
            return seconds (rawValue);
        case ParameterUnit::semitones:
            return signedText (juce::String (std::abs (juce::roundToInt (rawValue))), rawValue) + " st";
        case ParameterUnit::cents:
            // Cents keep at most one decimal: 12.50 reads "+12.5 ct".
            return signedText (withoutTrailingZeros (fixed (std::abs (rawValue), 1)), rawValue) + " ct";
        case ParameterUnit::voices:
        {
            const auto count = juce::roundToInt (rawValue);
            return juce::String (count) + (count == 1 ? " voice" : " voices");
        }
        case ParameterUnit::octave:
            // parseNumber() strips the "C" again when this text is read back.
            return "C" + juce::String (juce::roundToInt (rawValue));
        case ParameterUnit::none:
            break;
    }
    // Unitless values: integers are rounded, floating values get three significant figures.
    return definition.kind == ParameterKind::integer ? juce::String (juce::roundToInt (rawValue))
                                                     : plainNumber (rawValue);
}

std::optional<double> parse (const ParameterDefinition& definition, const juce::String& text)
{
    const auto trimmed = text.trim();
    switch (definition.kind)
    {
        case ParameterKind::toggle:
            // Matching is case-insensitive, so "ON" and "Yes" both count.
            for (auto* word : { "on", "true", "yes", "1" })
                if (trimmed.equalsIgnoreCase (word))
                    return 1.0;
            for (auto* word : { "off", "false", "no", "0" })
                if (trimmed.equalsIgnoreCase (word))
                    return 0.0;
            return std::nullopt;
        case ParameterKind::choice:
        {
            const auto names = definition.choiceNames();
            for (int index = 0; index < names.size(); ++index)
                if (trimmed.equalsIgnoreCase (names[index]) || trimmed.equalsIgnoreCase (choiceLabel (names[index])))
                    return (double) index;
            // A string of digits counts as an index if it is below the number of choices; signed
            // or decimal text never passes containsOnly().
            if (trimmed.containsOnly ("0123456789") && trimmed.isNotEmpty() && trimmed.getIntValue() < names.size())
                return (double) trimmed.getIntValue();
            return std::nullopt;
        }
        case ParameterKind::notInTree:
        {
            const auto& ids = DemoSequenceLibrary::getAllIds();
            // A pattern matches by its exact id or, ignoring case, by its display name.
            for (int index = 0; index < ids.size(); ++index)
                if (trimmed == ids[index] || trimmed.equalsIgnoreCase (patternName (ids[index])))
                    return (double) index;
            return std::nullopt;
        }
        case ParameterKind::integer:
        case ParameterKind::floating:
            break;
    }
    return parseNumber (definition, trimmed);
}

juce::String formatRecorded (const ParameterDefinition& definition, const juce::String& recorded)
{
    // Pattern changes are recorded as ids and shown by their display names.
    if (definition.kind == ParameterKind::notInTree)
        return patternName (recorded.trim());
    const auto value = recordedValue (definition, recorded);
    // Recorded text that can't be read as a value is shown as it was recorded.
    return value.has_value() ? format (definition, *value) : recorded;
}

juce::String describeChange (const juce::String& id, const juce::String& oldValue, const juce::String& newValue)
{
    const auto* definition = ParameterMetadata::findDefinition (id);
    if (definition == nullptr)
        return id + " " + oldValue + arrow + newValue;

    const auto name = nameOf (*definition);
    if (definition->kind == ParameterKind::notInTree)
        return name + " " + patternName (oldValue.trim()) + arrow + patternName (newValue.trim());

    const auto before = recordedValue (*definition, oldValue);
    const auto after = recordedValue (*definition, newValue);
    // A toggle change reads as the name and its new state only; the old value is not shown.
    if (definition->kind == ParameterKind::toggle && after.has_value())
        return name + (*after >= 0.5 ? " on" : " off");

    // Each side falls back to its own recorded text, so one unreadable value doesn't hide the
    // other.
    const auto text = [definition] (const std::optional<double>& value, const juce::String& recorded)
    { return value.has_value() ? format (*definition, *value) : recorded; };
    return name + " " + text (before, oldValue) + arrow + text (after, newValue);
}
} // namespace ValueFormatter
