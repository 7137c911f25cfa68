#pragma once

#include "ai/AIProvider.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <optional>
#include <vector>

class SessionLogger;

// Turns a model's reply into values the synth can use: parses the reply JSON, writes its parameter values into
// the tree (converted and clamped by the catalogue), records each real change for the chat, and switches on an
// effect whose settings the reply changed while leaving it bypassed. Runs on the message thread, inside the AI
// service's assistant-change bracket, which is what makes the assistant the owner of what it writes here.
class AIResponseHandler
{
public:
    explicit AIResponseHandler (juce::AudioProcessorValueTreeState& tree);

    // Reads the reply text (bare, or inside a ``` fence) into a response. Pure.
    static AIResponse parseResponse (const juce::String& replyText);

    // The reply text as JSON: the fence stripped and control characters dropped (a model may emit a raw one, or
    // an escaped NUL, inside an explanation; neither may cost the whole reply). Void when it is not JSON. The one
    // place a model's reply text is parsed.
    static juce::var parseReplyObject (const juce::String& replyText);

    // Control characters other than line breaks and tabs removed, both raw and as \u escapes inside JSON
    // strings. Escaped backslashes are respected, so "\\u0000" (a backslash, then "u0000") stays.
    static juce::String withoutControlCharacters (const juce::String& jsonText);

    // Applies the members of a "parameters" object in the reply's order. Unknown identifiers, unknown option
    // names and values that are no number are skipped; numbers are clamped to the parameter's range.
    std::vector<ParameterChange> applyParameters (const juce::var& parameters);

    // The change `value` would make to `paramId` if it were applied now, without making it: the values as the chat
    // shows them and the raw value to write. None when it would change nothing or cannot be read.
    struct ProposedValue
    {
        ParameterChange change;
        float rawValue;
    };
    std::optional<ProposedValue> proposedValue (const juce::String& paramId, const juce::var& value) const;

    // The same, after capping an over-fast chorus: unless the user asked for a fast chorus, a "chorus_rate" above
    // 1.5 is replaced by 1.5 inside `parameters` itself (so the session log shows what was applied), and the
    // clamp is logged when a logger is given.
    std::vector<ParameterChange> applyParameters (const juce::var& parameters, const juce::String& userMessage,
                                                  SessionLogger* logger);

    // Switches on, once each, the effects whose settings appear among `parameterIds` and are off. A switch the
    // reply sets itself (an explicit false included) is left as the reply set it, and one that `mayChange`
    // refuses (locked, or outside the focus) is not touched. Returns the effect names ("dist", "chorus",
    // "delay", "reverb") in the order they were switched on.
    juce::StringArray ensureEffectsEnabled (const juce::StringArray& parameterIds,
                                            const std::function<bool (const juce::String&)>& mayChange = {});

    // The assistant's option name for a choice index; the parameter's fallback name for an index without one,
    // and an empty text for an identifier that is not a choice parameter.
    static juce::String choiceParamToString (const juce::String& paramId, int index);

    // The index of an option name (ignoring case and surrounding spaces); -1 when the name is not one of the
    // assistant's options or the identifier is not a choice parameter.
    static int stringToChoiceParam (const juce::String& paramId, const juce::String& name);

    static constexpr float maxCalmChorusRate = 1.5f;

private:
    juce::AudioProcessorValueTreeState& tree;

    JUCE_DECLARE_NON_COPYABLE (AIResponseHandler)
};
