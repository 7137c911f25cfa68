#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// Every text Tembra sends to a model as a system prompt, plus the rendering of the live patch. Built from fixed
// teaching texts and two live sources only: the parameter catalogue and the demo-pattern library. The reply parser
// and the demo and octave handling depend on the JSON shape and the identifiers these texts ask for.
class SystemPromptBuilder
{
public:
    // The one system prompt every request begins with. A local server keeps the processed prompt of the last
    // request and reuses its unchanged beginning, so every request kind shares this text and the conversation
    // that follows it; what a kind asks for comes last, in its task block.
    static juce::String buildSharedSystemPrompt();

    // The task blocks, sent after the conversation and the patch state.
    static juce::String creationInstructions (const juce::String& soundClass);
    static juce::String refinementInstructions();
    static juce::String questionInstructions();
    static juce::String parameterQuestionInstructions (const juce::StringArray& parameterIds);
    static juce::String acknowledgmentInstructions();
    static juce::String soundClassInstructions();
    static juce::String requestTypeInstructions();
    static juce::String summaryInstructions();

    // The shared prompt and one task block as a single text: what one request of that kind amounts to, for the
    // benchmark and the prompt-size checks.
    static juce::String buildCreationPrompt (const juce::String& soundClass);
    static juce::String buildRefinementPrompt();
    static juce::String buildQuestionPrompt();
    static juce::String buildParameterQuestionPrompt (const juce::StringArray& parameterIds);
    static juce::String buildAcknowledgmentPrompt();
    static juce::String buildClassificationPrompt();
    static juce::String buildSummarizationPrompt();

    // The general prompt the local benchmark sends.
    static juce::String buildCompactSystemPrompt();

    // "Current patch state:" and the patch as one line of JSON: choices by name, switches as booleans, other
    // parameters as numbers in their own units. The keyboard octave is not part of it.
    static juce::String buildPatchStateMessage (const juce::AudioProcessorValueTreeState& tree);

    // Building blocks, public for the prompts' tests. The overloads taking demo ids exist so the fallbacks for an
    // empty or partial pattern list can be exercised; the others use the demo library.
    static juce::String getResponseFormatBlock (const juce::String& soundClass);
    static juce::String getResponseFormatBlock (const juce::String& soundClass, const juce::StringArray& demoIds);
    static juce::String getCompactParameterTable();
    static juce::String getCreationDataForClass (const juce::String& soundClass);
    static juce::String getRules();
    static juce::String getRules (const juce::StringArray& demoIds);

    // The demo-id prefix of a sound class ("percussion" -> "perc_"); empty for anything else.
    static juce::String getDemoPrefix (const juce::String& soundClass);

    SystemPromptBuilder() = delete;

private:
    static juce::String standalone (const juce::String& instructions);
};
