#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <optional>

// Two rows of the computer keyboard laid out like a piano: the home row plays white keys, the row above black
// keys. Keeps the note each held key started, so an octave change while holding still releases the right note.
class ComputerKeyboard
{
public:
    // Semitone above the octave's C for a note key (upper-case letter), or nothing for any other key.
    static std::optional<int> semitoneFor (juce::juce_wchar upperCaseKey);

    // MIDI note a key plays at `octave`, limited to 0..127.
    static int noteFor (int semitone, int octave);

    // Returns the note to start, or nothing when the key is not a note key or is already held (auto-repeat).
    std::optional<int> press (juce::juce_wchar key, int octave);

    // Releases every held key the predicate reports as up; returns the notes to stop.
    template <typename IsKeyDown>
    juce::Array<int> releaseKeysThatAreUp (IsKeyDown isKeyDown)
    {
        juce::Array<int> released;
        for (auto it = heldKeys.begin(); it != heldKeys.end();)
        {
            const int upper = it->first;
            if (isKeyDown (upper) || isKeyDown (upper + 32))
            {
                ++it;
                continue;
            }
            released.add (it->second);
            it = heldKeys.erase (it);
        }
        return released;
    }

    bool isHeld (juce::juce_wchar upperCaseKey) const { return heldKeys.count ((int) upperCaseKey) > 0; }

private:
    std::map<int, int> heldKeys; // upper-case character -> note it started
};
