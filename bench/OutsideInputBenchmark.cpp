/*
 * Times how long each outside reader takes to accept or refuse a document built to sit just under
 * that source's size cap: the settings file, patch files and plugin state, provider bodies and
 * model replies, and model lists. The generators below build either one long, valid document or a
 * flat object of many distinct keys, and report times a single call and prints whether it
 * succeeded. HOME is pointed at a fresh temporary directory and XDG_CONFIG_HOME is cleared before
 * anything is written, and that directory is removed at the end.
 */
#include "OutsideInputBenchmark.h"

#include "ai/AIResponseHandler.h"
#include "ai/AiSettings.h"
#include "ai/CurlTransport.h"
#include "ai/OllamaModels.h"
#include "core/GuardedJson.h"
#include "plugin/TembraPluginProcessor.h"

#include <cstdio>
#include <cstdlib>
#include <functional>

namespace
{
// {"k0":0,"k1":0,...} filling about `bytes`.
juce::String objectOfKeys (size_t bytes, const juce::String& prefix = "{", const juce::String& suffix = "}")
{
    // The loop stops once 16 bytes of room remain, leaving space for the last key and the closing
    // suffix; with bytes of 64 and "{" as the prefix, keys are added until the text reaches 48
    // bytes.
    juce::MemoryOutputStream out;
    out << prefix;
    for (int i = 0; out.getDataSize() + 16 < bytes; ++i)
        out << (i > 0 ? "," : "") << "\"k" << i << "\":0";
    out << suffix;
    return out.toUTF8();
}

// The longest conversation a patch can carry: 10,000 accented messages, just under the 8 MB cap.
juce::String longConversationPatch()
{
    // Each message is padded with the accented phrase until it holds at least 755 UTF-8 bytes, and
    // the roles alternate, starting with user on even indices.
    juce::MemoryOutputStream out;
    out << "{\"version\":2,\"name\":\"Long talk\",\"parameters\":{\"filter_cutoff\":1200},\"chat_history\":[";
    for (int i = 0; i < 10000; ++i)
    {
        juce::String text ("Message " + juce::String (i) + ": ");
        while (text.getNumBytesAsUTF8() < 755)
            text << juce::String::fromUTF8 ("d\xc3\xa9j\xc3\xa0 vu, ");
        // The whole entry is written raw, with no escaping, so the padding must contain no quote
        // or backslash.
        out << (i > 0 ? "," : "") << "{\"role\":\"" << (i % 2 == 0 ? "user" : "ai") << "\",\"text\":\"" << text
            << "\",\"timestamp\":\"12:00\",\"param_changes\":[]}";
    }
    out << "]}";
    return out.toUTF8();
}

juce::String modelList (size_t bytes)
{
    juce::MemoryOutputStream out;
    out << "{\"models\":[";
    // The 64-byte margin leaves room for one more model entry, which is about 44 bytes, plus the
    // closing brackets.
    for (int i = 0; out.getDataSize() + 64 < bytes; ++i)
        out << (i > 0 ? "," : "") << "{\"name\":\"model-" << i << ":7b\",\"size\":4000000000}";
    out << "]}";
    return out.toUTF8();
}

// Accepted means read returned true; the size is printed in MiB and the time is the wall time of
// that one call.
void report (const char* kind, const char* input, size_t bytes, const std::function<bool()>& read)
{
    const auto started = juce::Time::getMillisecondCounterHiRes();
    const bool accepted = read();
    const auto elapsed = juce::Time::getMillisecondCounterHiRes() - started;
    std::printf ("  %-11s %-44s %6.2f MB   %-8s %8.1f ms\n", kind, input, (double) bytes / (1024.0 * 1024.0),
                 accepted ? "accepted" : "refused", elapsed);
}

// The file must be written before AiSettings is constructed so that construction reads this text;
// the input counts as accepted when no unreadable-file reason is left.
bool readSettingsFile (const juce::String& text)
{
    AiSettings::getConfigFile().getParentDirectory().createDirectory();
    AiSettings::getConfigFile().replaceWithText (text);
    AiSettings settings;
    return settings.getUnreadableFile().reason.isEmpty();
}
} // namespace

void benchmarkOutsideInputs()
{
    // createTempFile only picks an unused name, and the next line makes it a directory.
    const auto home = juce::File::createTempFile ("tembra-bench-home");
    home.createDirectory();
    ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    ::unsetenv ("XDG_CONFIG_HOME");

    std::printf ("\nOutside input at its size cap (target: each accepted or refused in <= 1000 ms)\n");

    // Each input is built 64 bytes below its source's cap, so it tests the slowest accepted size
    // rather than a refusal for length.
    const auto settingsKeys = objectOfKeys ((size_t) JsonSources::settingsFile.maxBytes - 64);
    report ("settings", "settings.json of distinct keys", settingsKeys.getNumBytesAsUTF8(),
            [&] { return readSettingsFile (settingsKeys); });

    const auto patch = longConversationPatch();
    const auto patchFile = home.getChildFile ("long.json");
    patchFile.replaceWithText (patch);
    const auto patchOfKeys = objectOfKeys ((size_t) JsonSources::patchFile.maxBytes - 64, "{\"parameters\":{", "}}");
    const auto keysFile = home.getChildFile ("keys.json");
    keysFile.replaceWithText (patchOfKeys);
    {
        // Scoped so the processor lives only through the patch and state reads and is destroyed
        // before the reply parsers are timed.
        TembraPluginProcessor instance;
        auto& patches = instance.getInstrument().getPatchManager();
        auto& conversation = instance.getInstrument().getConversation();
        report ("patch", "10,000 messages, just under the cap", patch.getNumBytesAsUTF8(),
                [&] { return patches.loadFromFile (patchFile, conversation).wasOk(); });
        report ("patch", "600k distinct keys", patchOfKeys.getNumBytesAsUTF8(),
                [&] { return patches.loadFromFile (keysFile, conversation).wasOk(); });

        report ("state", "10,000 messages, just under the cap", patch.getNumBytesAsUTF8(),
                [&]
                {
                    instance.setStateInformation (patch.toRawUTF8(), (int) patch.getNumBytesAsUTF8());
                    return instance.getLastRestoreError().isEmpty();
                });
        juce::MemoryBlock saved;
        // Timed after the restore above, so what is saved is the conversation just restored,
        // provided that restore was accepted.
        report ("state", "saving that conversation again", patch.getNumBytesAsUTF8(),
                [&]
                {
                    instance.getStateInformation (saved);
                    return saved.getSize() > 0;
                });
        report ("state", "600k distinct keys", patchOfKeys.getNumBytesAsUTF8(),
                [&]
                {
                    instance.setStateInformation (patchOfKeys.toRawUTF8(), (int) patchOfKeys.getNumBytesAsUTF8());
                    return instance.getLastRestoreError().isEmpty();
                });
    }

    // Filled in by hand with no network request, so only the parsing of the body is timed.
    CurlResult body;
    body.output = objectOfKeys ((size_t) JsonSources::providerBody.maxBytes - 64);
    report ("reply", "provider body of distinct keys", body.output.getNumBytesAsUTF8(),
            [&] { return body.parsedJson().isObject(); });
    const auto replyText = objectOfKeys ((size_t) JsonSources::modelReply.maxBytes - 64,
                                         "{\"explanation\":\"warm\",\"parameters\":{", "}}");
    report ("reply", "reply text of distinct keys", replyText.getNumBytesAsUTF8(),
            [&] { return AIResponseHandler::parseResponse (replyText).success; });
    // Eleven characters repeated 46,000 times make an explanation of 506,000 bytes, plus the
    // wrapper.
    const auto longReply = "{\"explanation\": \"" + juce::String::repeatedString ("a warm pad ", 46 * 1000) + "\"}";
    report ("reply", "reply text of one long lesson", longReply.getNumBytesAsUTF8(),
            [&] { return AIResponseHandler::parseResponse (longReply).success; });

    const auto models = modelList ((size_t) JsonSources::providerBody.maxBytes - 64);
    report ("model list", "/api/tags of 40k models", models.getNumBytesAsUTF8(),
            [&]
            {
                juce::var reply;
                // Counts as accepted only when the guarded parse succeeds and at least one model
                // is read from the list.
                return parseGuardedJson (models, JsonSources::providerBody, reply).wasOk() &&
                       !OllamaModels::parseTags (reply).isEmpty();
            });
    // A single model object padded with distinct keys, testing the parse cost rather than the
    // model count.
    const auto modelKeys = objectOfKeys ((size_t) JsonSources::providerBody.maxBytes - 64, "{\"models\":[{", "}]}");
    report ("model list", "/api/tags of distinct keys", modelKeys.getNumBytesAsUTF8(),
            [&]
            {
                juce::var reply;
                return parseGuardedJson (modelKeys, JsonSources::providerBody, reply).wasOk();
            });

    // Only the directory is removed; HOME stays pointed at it for the rest of the run.
    home.deleteRecursively();
}
