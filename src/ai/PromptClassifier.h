#pragma once

#include <juce_core/juce_core.h>

#include <optional>

// What a chat message asks of the assistant. The numeric values are stable: they appear in session logs.
enum class PromptType
{
    Creation = 0,
    Refinement = 1,
    Question = 2,
    Acknowledgment = 3
};

// "Creation", "Refinement", "Question", "Acknowledgment"; "Unknown" for any other value.
juce::String getPromptTypeName (PromptType type);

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

// Choices the user forced in the chat panel; they win over the keyword rules.
struct PromptOverrides
{
    juce::String soundClass;        // empty for none
    std::optional<PromptType> type; // absent for none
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
