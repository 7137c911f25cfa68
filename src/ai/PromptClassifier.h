#pragma once

#include "core/PromptType.h"

#include <juce_core/juce_core.h>

struct ClassifiedPrompt
{
    // Low means the keyword rules only guessed, and a model should be asked to decide.
    enum class Confidence
    {
        High = 0,
        Low = 1
    };

    PromptType type = PromptType::Refinement;
    juce::String soundClass; // one of the eight class names; only ever set together with Creation
    Confidence confidence = Confidence::High;
};

// Fast keyword rules that type every chat message before anything is sent to a model. Stateless; the word
// tables are built once, on first use, and shared read-only between threads.
class PromptClassifier
{
public:
    // `patchAtDefaults`: the patch has not been touched yet; `assistantSoundExists`: the assistant already applied
    // a reply in this conversation. Both shift the balance between "make a new sound" and "change this one".
    static ClassifiedPrompt classify (const juce::String& text, bool patchAtDefaults, bool assistantSoundExists);
    static ClassifiedPrompt applyOverrides (ClassifiedPrompt classified, const PromptOverrides& overrides);

    static bool isBugReportRequest (const juce::String& text);
    static bool isFastChorusRequest (const juce::String& text);

    // Building blocks of classify, usable alone.
    static juce::String findSoundClass (const juce::String& text);
    static bool hasCreationPhrase (const juce::String& text);
    static bool hasRefinementModifier (const juce::String& text);
    static bool hasCorrectiveLanguage (const juce::String& text);
    static bool hasAcknowledgmentPhrase (const juce::String& text);
    static bool isQuestion (const juce::String& text);
    static int wordCount (const juce::String& text);
};
