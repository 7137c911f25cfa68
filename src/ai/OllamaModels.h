#pragma once

#include <juce_core/juce_core.h>

#include <optional>

// What the Ollama server at an address has installed, and the words the settings dialog uses about it.
namespace OllamaModels
{
// Models worth suggesting to someone who has none yet, smallest first.
const juce::StringArray& suggestions();

// A model name as Ollama reads it: a name without a tag means its ":latest" tag.
juce::String canonicalName (const juce::String& model);
// Whether `model` is one of `installed`, as Ollama would match it ("tiny" finds "tiny:latest" and back).
bool isInstalled (const juce::StringArray& installed, const juce::String& model);

// Asks the server (GET /api/tags) for its installed models. Nothing when no server answers with a model list; when
// a server did answer but with no list Tembra can read (too large, not JSON), `unreadableList` says why.
// Blocks for at most the time-out; call it off the message thread.
std::optional<juce::StringArray> fetchInstalled (const juce::String& baseUrl, int timeoutMs = 3000,
                                                 juce::String* unreadableList = nullptr);

// The installed models from a /api/tags reply, in the server's order.
juce::StringArray parseTags (const juce::var& reply);

// The suggestions that are not installed, in suggestion order.
juce::StringArray notInstalledSuggestions (const juce::StringArray& installed);

// The status line under the model box: server missing, its list unreadable, model missing (naming what is there),
// or all well.
juce::String statusText (const std::optional<juce::StringArray>& installed, const juce::String& configuredModel,
                         const juce::String& unreadableList = {});

// True for an address on Ollama's own port (11434). Ollama's OpenAI-compatible /v1 address takes no context size,
// so long prompts sent there are silently cut at Ollama's default context: Settings says so and points to the
// Local (Ollama) choice, which sets the size.
bool looksLikeOllama (const juce::String& baseUrl);
juce::String ollamaThroughCustomNote();

// True for a plain http:// address of another computer: prompts would cross the network unencrypted.
bool isUnencryptedRemote (const juce::String& baseUrl);
juce::String unencryptedNote();
} // namespace OllamaModels
