// A model server's answer, end to end on our side: the provider body parsed as JSON, then the reply text parsed
// by the response handler and its parameters applied to a real processor's tree.

#include "FuzzSupport.h"

#include "ai/AIResponseHandler.h"
#include "ai/CurlTransport.h"
#include "engine/TembraAudioProcessor.h"

namespace
{
juce::var replyFor (const juce::var& patch)
{
    auto* reply = new juce::DynamicObject();
    reply->setProperty ("explanation", "Lowered the cutoff for a warmer tone.");
    reply->setProperty ("parameters", patch["parameters"]);
    reply->setProperty ("demo_sequence", patch["demo_sequence"]);
    reply->setProperty ("keyboard_octave", 3);
    return reply;
}

void writeSeeds (const juce::File& folder)
{
    int index = 0;
    for (const auto& preset : FactoryPresets::buildAll())
    {
        const auto reply = juce::JSON::toString (replyFor (preset.patch), true);
        const auto name = juce::String (index++);
        FuzzSupport::writeSeed (folder, "reply-" + name + ".json", reply);
        FuzzSupport::writeSeed (folder, "fenced-" + name + ".txt", "```json\n" + reply + "\n```");
        FuzzSupport::writeSeed (folder, "openai-body-" + name + ".json",
                                R"({"choices": [{"message": {"role": "assistant", "content": )" +
                                    juce::JSON::toString (juce::var (reply)) + "}}]}");
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    FuzzSupport::initialise (writeSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static TembraAudioProcessor processor;
    static AIResponseHandler handler (processor.apvts);

    const auto text = FuzzSupport::textFrom (data, size);

    CurlResult body;
    body.output = text;
    // The reply text inside an OpenAI-shaped envelope (var's own [int] must not be used: it does not check).
    juce::String content;
    const auto envelope = body.parsedJson();
    if (const auto* choices = envelope["choices"].getArray(); choices != nullptr && !choices->isEmpty())
        content = choices->getFirst()["message"]["content"].toString();

    for (const auto& replyText : { text, content })
    {
        const auto response = AIResponseHandler::parseResponse (replyText);
        if (!response.success)
            continue;
        const auto changes = handler.applyParameters (response.parameters, "make it warble", nullptr);
        juce::StringArray ids;
        for (const auto& change : changes)
            ids.add (change.paramName);
        handler.ensureEffectsEnabled (ids);
    }
    return 0;
}
