/*
 * Maps letter keys to semitones by their position in a fixed layout string, converts them to
 * clamped MIDI notes, and records each pressed key's note in heldKeys.
 */
#include "app/ComputerKeyboard.h"

std::optional<int> ComputerKeyboard::semitoneFor (juce::juce_wchar upperCaseKey)
{
    static constexpr const char* layout = "AWSEDFTGYHUJKOLP";
    for (int semitone = 0; layout[semitone] != 0; ++semitone)
        if ((juce::juce_wchar) layout[semitone] == upperCaseKey)
            return semitone;
    return std::nullopt;
}

int ComputerKeyboard::noteFor (int semitone, int octave)
{
    // Octave 0 starts at note 12, so semitone 0 at octave 4 gives 60. Out-of-range results are
    // clamped: semitone 15 at octave 10 gives 147, which becomes 127.
    return juce::jlimit (0, 127, 12 + semitone + 12 * octave);
}

std::optional<int> ComputerKeyboard::press (juce::juce_wchar key, int octave)
{
    const auto upper = juce::CharacterFunctions::toUpperCase (key);
    const auto semitone = semitoneFor (upper);
    if (!semitone.has_value() || isHeld (upper))
        return std::nullopt;

    const int note = noteFor (*semitone, octave);
    heldKeys[(int) upper] = note;
    return note;
}
