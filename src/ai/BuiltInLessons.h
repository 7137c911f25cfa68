#pragma once

#include "ai/BuiltInAssistant.h"

// The texts of the built-in assistant's replies, written from the catalogue's descriptions, the teaching blocks
// of the system prompts and the measured figures, never from a model.
namespace BuiltInLessons
{
using BuiltInAssistant::Reply;

juce::String creationLesson (const Reply& reply, const juce::String& soundClass);
juce::String refinementLesson (const Reply& reply);
juce::String parameterAnswer (const ParameterDefinition& definition, float currentValue);
juce::String wordAnswer (const SoundWords::Word& word, const juce::String& form,
                         const std::vector<ParameterAssignment>& sound);

// The one suggestion the teaching blocks give for a parameter ("0.1-0.5; above 0.8: piercing whistle"), and the
// interaction they name it in; empty when they give none.
juce::String teachingRange (const ParameterDefinition& definition);
juce::String teachingInteraction (const ParameterDefinition& definition);
} // namespace BuiltInLessons
