#pragma once

#include <juce_core/juce_core.h>

// JSON schemas of the replies the assistant asks for. A local engine turns a schema into a grammar, so the model
// can only produce text that fits it: integers stay whole and inside their range, and the explanation cannot run
// on until the token budget is spent.
namespace ReplySchemas
{
// The patch reply: an explanation (at most maxExplanationLength characters), typed values for the synth's
// parameters, a keyboard octave, one of the given demo pattern ids and the bug flag the reply parser reads. Parameters
// come from the catalogue: choices (with their option names), then switches, then numbers (integers with their range).
juce::var patchReply (const juce::StringArray& demoIds);

// The answer to "what kind of sound is this?": {"class": one of the sound classes, "variant": a few words, at
// most maxVariantLength characters, so a runaway model cannot spend the whole token budget on a class name}.
juce::var soundClass();

constexpr int maxExplanationLength = 1200;
constexpr int maxVariantLength = 60;
} // namespace ReplySchemas

// The patch reply schema sent to Ollama as "format".
inline juce::var buildOllamaReplySchema (const juce::StringArray& demoIds)
{
    return ReplySchemas::patchReply (demoIds);
}
