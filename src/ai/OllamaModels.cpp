/*
 * Helpers for a local Ollama server: suggested model tags, comparing model names, fetching and
 * reading the installed list, the status line and notes about the server address. fetchInstalled
 * asks /api/tags with a size cap and hands a readable reply to parseTags. statusText takes its
 * optional list and its unreadable-list message. isInstalled compares names in canonical form, so
 * a name with no tag matches its ":latest" form.
 */
#include "ai/OllamaModels.h"

#include "core/GuardedJson.h"
#include "core/JsonValue.h"

#include <set>

namespace OllamaModels
{
const juce::StringArray& suggestions()
{
    // Tags that exist in the Ollama library: `ollama pull` fails on any other.
    static const juce::StringArray names{ "llama3.2:3b", "gemma3:4b", "qwen3:8b", "phi4:14b" };
    return names;
}

juce::String canonicalName (const juce::String& model)
{
    const auto name = model.trim();
    if (name.isEmpty())
        return name;
    // A tag follows the last colon that comes after the last slash ("host:port/library/model:tag").
    const auto lastSlash = name.lastIndexOfChar ('/');
    const auto lastColon = name.lastIndexOfChar (':');
    // "llama3.2" becomes "llama3.2:latest" and "qwen3:8b" stays; in "host:11434/library/model" the
    // only colon is before the last slash, so ":latest" is appended.
    return lastColon > lastSlash ? name : name + ":latest";
}

bool isInstalled (const juce::StringArray& installed, const juce::String& model)
{
    // "gemma3" matches an installed "gemma3:latest", because both sides are made canonical.
    const auto wanted = canonicalName (model);
    for (auto& name : installed)
        if (canonicalName (name) == wanted)
            return true;
    return false;
}

juce::StringArray parseTags (const juce::var& reply)
{
    juce::StringArray names;
    // A reply that is not an object, or has no "models" array, gives an empty list.
    if (!isJsonObject (reply) || !reply["models"].isArray())
        return names;
    // Looked up in a set: searching the list for every name took 25 s for a list at its 2 MB cap.
    std::set<juce::String> seen;
    for (auto& model : *reply["models"].getArray())
    {
        const auto name = isJsonObject (model) ? model["name"].toString().trim() : juce::String();
        // Entries with no name are skipped, and a repeated name is kept once, in the position it
        // first had.
        if (name.isNotEmpty() && seen.insert (name).second)
            names.add (name);
    }
    return names;
}

std::optional<juce::StringArray> fetchInstalled (const juce::String& baseUrl, int timeoutMs,
                                                 juce::String* unreadableList)
{
    int status = 0;
    const auto options = juce::URL::InputStreamOptions (juce::URL::ParameterHandling::inAddress)
                             .withConnectionTimeoutMs (timeoutMs)
                             .withStatusCode (&status);
    const auto stream = juce::URL (baseUrl + "/api/tags").createInputStream (options);
    // No stream or any status but 200 gives no list and leaves unreadableList untouched, so
    // statusText reports the server as not detected.
    if (stream == nullptr || status != 200)
        return std::nullopt;
    // A server's answer is outside text: read no more of it than a model list could need.
    juce::MemoryBlock body;
    const auto limit = JsonSources::providerBody.maxBytes;
    // Reading one byte past the limit lets a body of exactly the limit pass, while anything longer
    // shows up as larger than it.
    stream->readIntoMemoryBlock (body, (ssize_t) limit + 1);
    auto parse = juce::Result::ok();
    juce::var reply;
    if ((juce::int64) body.getSize() > limit)
        parse = juce::Result::fail ("is larger than " + juce::String (limit / (1024 * 1024)) +
                                    " MB, more than a model list could need");
    else
        parse = parseGuardedJson (body.toString(), JsonSources::providerBody, reply);
    // Valid JSON that is not an object, such as an array, still counts as unreadable.
    if (parse.wasOk() && !isJsonObject (reply))
        parse = juce::Result::fail ("is not a model list");
    if (parse.failed())
    {
        // The out-parameter is optional; without it the reason is dropped and only the missing
        // list remains.
        if (unreadableList != nullptr)
            *unreadableList = parse.getErrorMessage();
        return std::nullopt;
    }
    return parseTags (reply);
}

juce::StringArray notInstalledSuggestions (const juce::StringArray& installed)
{
    juce::StringArray missing;
    // Missing suggestions come back in the order of the suggestion list.
    for (auto& name : suggestions())
        if (!isInstalled (installed, name))
            missing.add (name);
    return missing;
}

juce::String statusText (const std::optional<juce::StringArray>& installed, const juce::String& configuredModel,
                         const juce::String& unreadableList)
{
    // The order matters: a list that was unreadable is reported before "not detected", and the
    // configured model is checked before an empty list.
    if (!installed.has_value() && unreadableList.isNotEmpty())
        return "Status: The server answered, but its model list " + unreadableList + ".";
    if (!installed.has_value())
        return "Status: Not detected. Install Ollama to use local AI.";
    if (isInstalled (*installed, configuredModel))
        return "Status: Running (Ollama detected)";
    if (installed->isEmpty())
        return "Status: Running, but no model is installed. Run: ollama pull " + configuredModel;
    return "Status: Running, but " + configuredModel.quoted() +
           " is not installed. Installed: " + installed->joinIntoString (", ");
}

bool isUnencryptedRemote (const juce::String& baseUrl)
{
    const auto url = baseUrl.trim();
    // Only plain http counts; an https address is never flagged.
    if (!url.startsWithIgnoreCase ("http://"))
        return false;
    auto host = url.fromFirstOccurrenceOf ("://", false, false).upToFirstOccurrenceOf ("/", false, false);
    if (host.startsWith ("["))
        host = host.fromFirstOccurrenceOf ("[", false, false).upToFirstOccurrenceOf ("]", false, false);
    else
        host = host.upToFirstOccurrenceOf (":", false, false);
    host = host.toLowerCase();
    // Only localhost, ::1 and 127.* addresses count as local.
    return !(host == "localhost" || host == "::1" || host.startsWith ("127."));
}

bool looksLikeOllama (const juce::String& baseUrl)
{
    const auto url = baseUrl.trim();
    auto authority = url.fromFirstOccurrenceOf ("://", false, false).upToFirstOccurrenceOf ("/", false, false);
    // An address without a scheme has nothing after "://", so the authority is taken from the
    // start up to the first slash.
    if (!url.contains ("://"))
        authority = url.upToFirstOccurrenceOf ("/", false, false);
    const auto port = authority.fromLastOccurrenceOf ("]", false, false).fromLastOccurrenceOf (":", false, false);
    return authority.contains (":") && port == "11434";
}

juce::String ollamaThroughCustomNote()
{
    return "This looks like an Ollama server. Choose Local (Ollama) with its address instead: through this "
           "OpenAI-compatible address Ollama cuts long prompts at its default context size.";
}

juce::String unencryptedNote()
{
    return "This address is another computer reached over plain http: prompts travel unencrypted.";
}
} // namespace OllamaModels
