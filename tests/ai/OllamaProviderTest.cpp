/*
 * Tests OllamaProvider against a ModelServer. The fixture points a provider at the server with a
 * short time limit, and sendAndWait runs one request to its end. Each send first probes GET
 * /api/tags, then POSTs to /api/chat. The tests check the chat body: the messages with the system
 * prompt first, the fixed options, and a JSON schema built from ParameterMetadata and from a
 * demo-id source that is read at every request. They also check how each kind of reply becomes a
 * response, and that with no server the probe ends the request without any curl call.
 */
#include "ai/OllamaProvider.h"
#include "ai/ProviderTestSupport.h"
#include "engine/DemoSequenceLibrary.h"
#include "engine/ParameterMetadata.h"
#include "support/CurlSpy.h"
#include "support/ModelServer.h"

namespace
{
const juce::String chatPath ("/api/chat");
// The text expected when the probe finds no server.
const juce::String notRunning ("Ollama is not running. Please start Ollama and try again.");

class OllamaProviderTest : public ::testing::Test
{
protected:
    ModelServer server;
    // Members are built in the order they are declared, so the server exists and has its address
    // before the provider reads it.
    OllamaProvider provider{ "gemma3:4b", server.getBaseUrl(), shortTimeLimitMs };

    // An ASSERT in SetUp stops the test if the server did not start.
    void SetUp() override { ASSERT_TRUE (server.isRunning()); }

    // Keeps only the chat posts, so the /api/tags probes are not counted.
    std::vector<ModelServer::Request> chatRequests() const
    {
        std::vector<ModelServer::Request> chats;
        for (auto& request : server.getRequests())
            if (request.path == chatPath)
                chats.push_back (request);
        return chats;
    }
};
} // namespace

TEST_F (OllamaProviderTest, ProbesTheServerThenSendsTheChatRequest)
{
    // A fixed demo source makes the demo_sequence enum predictable.
    provider.setDemoIdSource ([] { return juce::StringArray{ "bass_groove", "pad_swell" }; });
    server.setJsonReply ("POST", chatPath, R"({"model":"gemma3:4b","message":{"role":"assistant","content":"{}"}})");

    // The system prompt goes first in "messages", ahead of the given role/content pairs, which
    // keep their order.
    const auto response = sendAndWait (provider, "SYSTEM", { { "user", "state" }, { "assistant", "before" } });

    EXPECT_TRUE (response.success);
    EXPECT_EQ (response.content, "{}");

    const auto requests = server.getRequests();
    ASSERT_EQ (requests.size(), 2u);
    EXPECT_EQ (requests[0].method, "GET");
    EXPECT_EQ (requests[0].path, "/api/tags");
    EXPECT_EQ (requests[1].method, "POST");
    EXPECT_EQ (requests[1].path, chatPath);
    // The request to the local server carries no key.
    EXPECT_FALSE (requests[1].hasHeader ("Authorization"));
    EXPECT_EQ (requests[1].header ("Content-Type"), "application/json");

    const auto body = requests[1].json();
    // memberNames keeps key order, so the body's keys must appear in exactly this order.
    EXPECT_EQ (memberNames (body), juce::StringArray ({ "model", "stream", "format", "messages", "options" }));
    EXPECT_EQ (body["model"].toString(), "gemma3:4b");
    EXPECT_TRUE (body["stream"].isBool());
    EXPECT_TRUE ((bool) body["stream"]) << "the reply is read as it is written";
    EXPECT_EQ (juce::JSON::toString (body["messages"], true),
               R"([{"role": "system", "content": "SYSTEM"}, {"role": "user", "content": "state"}, )"
               R"({"role": "assistant", "content": "before"}])");
    EXPECT_EQ (juce::JSON::toString (body["options"], true),
               R"({"temperature": 0.3, "num_predict": 1024, "num_ctx": 8192})");

    // The format is a JSON schema. Only explanation and parameters are required, and the other
    // three properties may be left out.
    const auto format = body["format"];
    EXPECT_EQ (memberNames (format), juce::StringArray ({ "type", "properties", "required" }));
    EXPECT_EQ (juce::JSON::toString (format["required"], true), R"(["explanation", "parameters"])");
    EXPECT_EQ (memberNames (format["properties"]),
               juce::StringArray ({ "explanation", "parameters", "keyboard_octave", "demo_sequence", "flag_bug" }));
    EXPECT_EQ (format["properties"]["flag_bug"]["type"].toString(), "boolean") << "the parser reads it";
    // The enum lists exactly the two ids returned by the demo source set at 358.
    EXPECT_EQ (juce::JSON::toString (format["properties"]["demo_sequence"], true),
               R"({"type": "string", "enum": ["bass_groove", "pad_swell"]})");
    EXPECT_EQ (juce::JSON::toString (format["properties"]["keyboard_octave"], true),
               R"({"type": "integer", "minimum": 0, "maximum": 7})");
    EXPECT_EQ (juce::JSON::toString (format["properties"]["explanation"], true),
               R"({"type": "string", "maxLength": 1200})");
}

TEST_F (OllamaProviderTest, TheReplySchemaTypesEverySoundParameterFromTheCatalogue)
{
    server.setJsonReply ("POST", chatPath, R"({"message":{"content":"{}"}})");
    sendAndWait (provider);

    const auto parameters = chatRequests().at (0).json()["format"]["properties"]["parameters"];
    EXPECT_EQ (parameters["type"].toString(), "object");
    const auto properties = parameters["properties"];

    int choices = 0, switches = 0, numbers = 0, integers = 0;
    // Walks every catalogue definition. keyboard_octave must be absent here because it is a
    // top-level property of the reply with its own range.
    for (auto* definition : ParameterMetadata::treeDefinitions())
    {
        const juce::String id (definition->id);
        SCOPED_TRACE (id);
        if (id == "keyboard_octave")
        {
            EXPECT_FALSE (properties.hasProperty (id));
            continue;
        }
        const auto property = properties[definition->id];
        // Choice parameters get type string with an enum. Toggles become booleans.
        switch (definition->kind)
        {
            case ParameterKind::choice:
                ++choices;
                EXPECT_EQ (property["type"].toString(), "string");
                break;
            case ParameterKind::toggle:
                ++switches;
                EXPECT_EQ (juce::JSON::toString (property, true), R"({"type": "boolean"})");
                break;
            case ParameterKind::integer:
                // llama.cpp enforces ranges on integers only.
                ++integers;
                // The bounds are the definition's start and end cast to int, so for polyphony 1
                // and 16 become minimum 1 and maximum 16.
                EXPECT_EQ (juce::JSON::toString (property, true),
                           "{\"type\": \"integer\", \"minimum\": " + juce::String ((int) definition->start) +
                               ", \"maximum\": " + juce::String ((int) definition->end) + "}");
                break;
            // Every other kind is a plain number with no bounds.
            default:
                ++numbers;
                EXPECT_EQ (juce::JSON::toString (property, true), R"({"type": "number"})");
        }
    }
    // 6 choices, 4 toggles and 42 numbers or integers make 52. keyboard_octave is not among them.
    EXPECT_EQ (memberNames (properties).size(), 52);
    EXPECT_EQ (choices, 6);
    EXPECT_EQ (switches, 4);
    EXPECT_EQ (numbers + integers, 42);
    EXPECT_EQ (juce::JSON::toString (properties["unison_voices"], true),
               R"({"type": "integer", "minimum": 1, "maximum": 8})");
    EXPECT_EQ (juce::JSON::toString (properties["osc1_pitch"], true),
               R"({"type": "integer", "minimum": -24, "maximum": 24})");
    EXPECT_EQ (juce::JSON::toString (properties["polyphony"], true),
               R"({"type": "integer", "minimum": 1, "maximum": 16})");

    EXPECT_EQ (juce::JSON::toString (properties["osc1_waveform"]["enum"], true),
               R"(["sine", "triangle", "saw", "square"])");
    EXPECT_EQ (juce::JSON::toString (properties["filter_type"]["enum"], true),
               R"(["lowpass", "highpass", "bandpass"])");
    // The pulse-width target has no name a reply could use.
    EXPECT_EQ (juce::JSON::toString (properties["lfo_target"]["enum"], true),
               R"(["filter_cutoff", "osc_mix", "pitch"])");
    EXPECT_EQ (juce::JSON::toString (properties["filter_env_target"]["enum"], true), R"(["cutoff", "pitch", "both"])");
}

TEST_F (OllamaProviderTest, TheDemoEnumFollowsTheRegistryAtEachRequest)
{
    juce::StringArray registry{ "first" };
    // The lambda captures registry by reference, so clearing it between the two sends shows
    // whether the source is read again.
    provider.setDemoIdSource ([&registry] { return registry; });
    server.setJsonReply ("POST", chatPath, R"({"message":{"content":"{}"}})");

    sendAndWait (provider);
    registry = {};
    sendAndWait (provider);

    const auto chats = chatRequests();
    ASSERT_EQ (chats.size(), 2u);
    auto demoEnum = [] (const ModelServer::Request& request)
    { return juce::JSON::toString (request.json()["format"]["properties"]["demo_sequence"]["enum"], true); };
    EXPECT_EQ (demoEnum (chats[0]), R"(["first"])");
    // The second request carries an empty enum, so the ids are read again at each request and not
    // kept from the first.
    EXPECT_EQ (demoEnum (chats[1]), "[]");
}

TEST_F (OllamaProviderTest, MapsEachKindOfServerReply)
{
    // Each entry gives a reply body, whether it succeeds, the content or error text, and the error
    // type. A message without content succeeds with empty content. A "not found" error string
    // becomes model_not_found with a pull hint naming the model. An error object passes on its
    // message, or "Unknown error" when it has none. Any other error value, or a reply with neither
    // message nor error, is an unexpected response.
    expectReplyMappings (server, chatPath, provider,
                         {
                             { R"({"message":{"role":"assistant","content":"hello"}})", true, "hello", "" },
                             { R"({"message":{"role":"assistant"}})", true, "", "" },
                             { R"({"error":"model 'gemma3:4b' not found, try pulling it first"})", false,
                               "The model \"gemma3:4b\" is not installed in Ollama. Get it with `ollama pull "
                               "gemma3:4b`, or choose an installed model in Settings.",
                               "model_not_found" },
                             { R"({"error":{"message":"out of memory"}})", false, "out of memory", "api_error" },
                             { R"({"error":{"code":500}})", false, "Unknown error", "api_error" },
                             { R"({"error":42})", false, "Unexpected response from Ollama.", "api_error" },
                             { R"({"done":true})", false, "Unexpected response from Ollama.", "api_error" },
                         });
}

TEST (OllamaProvider, WithNoServerItReportsNotRunningQuicklyWithoutStartingCurl)
{
    CurlSpy spy;
    // Nothing listens on an unused port, so the probe fails.
    OllamaProvider provider ("gemma3:4b", "http://127.0.0.1:" + juce::String (ModelServer::findUnusedPort()));
    EXPECT_FALSE (provider.isAvailable());
    EXPECT_EQ (provider.getName(), "Local (Ollama)");

    // The answer comes within the wait's bound, a small part of the request's five-minute limit: the absence is
    // found by the quick probe, not by a request that runs into its limit (how quick is a tembra-bench line).
    const auto response = sendAndWait (provider);

    EXPECT_EQ (response.errorMessage, notRunning);
    EXPECT_EQ (response.errorType, "api_error");
    // The spy records no curl call, so the probe's failure ends the request before any chat
    // request starts.
    EXPECT_TRUE (spy.getCalls().empty());
}

TEST (OllamaProvider, TalksToTheLocalServerWithTheSpecifiedLimits)
{
    OllamaProvider provider ("gemma3:4b");
    // With no address given, the provider uses port 11434 on loopback.
    EXPECT_EQ (provider.getBaseUrl(), "http://127.0.0.1:11434");
    EXPECT_EQ (OllamaProvider::defaultTimeLimitMs, 300000);
}

TEST_F (OllamaProviderTest, TheDemoChoicesComeFromTheDemoLibrary)
{
    server.setJsonReply ("POST", chatPath, R"({"message":{"content":"{}"}})");
    sendAndWait (provider);

    // With no source set, the enum comes from DemoSequenceLibrary, in its order.
    const auto demoEnum = chatRequests().at (0).json()["format"]["properties"]["demo_sequence"]["enum"];
    juce::StringArray ids;
    for (auto& id : *demoEnum.getArray())
        ids.add (id.toString());
    EXPECT_EQ (ids, DemoSequenceLibrary::getAllIds());
    EXPECT_FALSE (ids.isEmpty());
}
