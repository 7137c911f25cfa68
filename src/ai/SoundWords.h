#pragma once

#include "ai/MeasuredReply.h"
#include "engine/ParameterMetadata.h"

#include <optional>
#include <vector>

// The words people use to describe a sound ("warm", "brighter", "more reverb") and what Tembra's built-in
// assistant does for each: which measure the word asks to move and which way, and the knob moves that usually get
// there. One table serves new sounds and changes alike; the measure decides whether a move was heard.
namespace SoundWords
{
enum class MoveKind
{
    scale, // multiply the value (times the strength's power)
    add,   // add the amount (times the strength)
    set    // put the value there whatever the strength
};

struct KnobMove
{
    ParameterKey key;
    MoveKind kind;
    float amount;
};

struct Word
{
    const char* forms;                   // "|"-separated whole words or phrases: "bright|brighter|brighten"
    std::optional<SoundMeasure> measure; // what should move; none for words no single measure captures
    int expectedSign;
    std::vector<KnobMove> moves; // in order of importance: the first is the one the lesson leads with
    ParameterKey nextKnob;       // what the lesson suggests trying next
    const char* why;             // one clause a lesson can use: "less of the upper harmonics reaches the ear"
};

const std::vector<Word>& table();

// The table's rows whose forms appear in `text` as whole words (any letter case), in the order they appear in the
// text; a form inside a longer matched form ("attack" inside "slower attack") counts once, as the longer one.
std::vector<const Word*> wordsIn (const juce::String& text);

// The form of `word` found in `text`, for the lesson to quote; the first form when none is.
juce::String formIn (const Word& word, const juce::String& text);

// The value `move` gives a parameter now at `current`, at `strength` (1 first, larger to push harder), inside the
// catalogue's range.
float moved (const KnobMove& move, float current, int strength);
} // namespace SoundWords
