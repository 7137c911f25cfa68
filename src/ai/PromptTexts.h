#pragma once

#include <juce_core/juce_core.h>

// The long teaching texts of the system prompts. Their wording is free to improve; every identifier and number in
// them must match the parameter catalogue and the demo library (the prompt tests check both).
namespace PromptTexts
{
// Source files are UTF-8; juce::String's const char* constructor would read them as ASCII.
inline juce::String utf8 (const char* text)
{
    return juce::String::fromUTF8 (text);
}

juce::String roleDefinition();
juce::String educationalStyle();
juce::String parameterMastery();
juce::String soundClassReference();

// The text with every {{name}} of a sound range (and {{name*amount}}) replaced by the engine's number, so a text
// that tells the model how far a modulation reaches says what the synth does.
juce::String withSoundRanges (const juce::String& text);

// The design guide of one sound class; the generic guide for any other word, the empty one included.
juce::String classGuide (const juce::String& soundClass);
} // namespace PromptTexts
