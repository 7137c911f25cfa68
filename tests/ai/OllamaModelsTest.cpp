/*
 * Tests the Ollama model helpers against a local ModelServer that is scripted with a reply for
 * each method and path. fetchInstalled reads model names from the /api/tags reply and gives no
 * value when that reply cannot be used, and the third argument collects the reason a reply was
 * unreadable. statusText turns that result, the chosen model and that reason into the status line
 * shown in settings. Name matching and address checks are pure functions tested on tables. The
 * last test saves settings under a TemporaryHome and checks that the AIService's local provider
 * takes its address from them and follows applySettings.
 */
#include "ai/OllamaModels.h"
#include "ai/AIService.h"
#include "engine/TembraAudioProcessor.h"
#include "support/ModelServer.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

TEST (OllamaModels, InstalledModelsComeFromTheServersTagList)
{
    ModelServer server;
    ASSERT_TRUE (server.isRunning());
    server.setJsonReply ("GET", "/api/tags",
                         R"({"models":[{"name":"llama3.2:3b","size":1},{"name":"gemma3:4b"},{"nope":1},{"name":""}]})");

    const auto installed = OllamaModels::fetchInstalled (server.getBaseUrl());
    ASSERT_TRUE (installed.has_value());
    EXPECT_EQ (*installed, juce::StringArray ({ "llama3.2:3b", "gemma3:4b" }));
    // The four suggestions minus the two installed ones leave qwen3:8b and phi4:14b, in suggestion
    // order.
    EXPECT_EQ (OllamaModels::notInstalledSuggestions (*installed), juce::StringArray ({ "qwen3:8b", "phi4:14b" }));

    // A 500 status gives no value even though the body is valid JSON.
    server.setReply ("GET", "/api/tags", { 500, "{}" });
    EXPECT_FALSE (OllamaModels::fetchInstalled (server.getBaseUrl()).has_value()) << "an error is no model list";
    // Nothing listens on an unused port, so the connection fails and there is no value.
    EXPECT_FALSE (
        OllamaModels::fetchInstalled ("http://127.0.0.1:" + juce::String (ModelServer::findUnusedPort())).has_value());
}

// A server that answers with a list Tembra will not read is there all the same: the status says what was wrong
// with its answer instead of telling the user to install Ollama.
TEST (OllamaModels, AnAnswerThatIsNoReadableListIsNotCalledAMissingServer)
{
    ModelServer server;
    ASSERT_TRUE (server.isRunning());
    // Each body breaks one limit of the reader. The first has 301 members in one object, over the
    // 256 allowed. The second repeats a 13-character entry 250000 times, about 3.25 MB, over 2 MB.
    // The last case is the control: a readable list leaves the reason empty, and the status is the
    // plain running one.
    const struct
    {
        const char* name;
        juce::String body;
        const char* status;
    } cases[] = {
        { "a model list of more keys than a list holds",
          "{\"models\":[{" + juce::String::repeatedString ("\"k\":1,", 300) + "\"k\":1}]}",
          "Status: The server answered, but its model list has an object of more than 256 members" },
        { "a list over the size a list could need",
          "{\"models\":[" + juce::String::repeatedString ("{\"name\":\"m\"},", 250000) + "{}]}",
          "Status: The server answered, but its model list is larger than 2 MB" },
        { "a body that is not JSON", "<html>proxy</html>",
          "Status: The server answered, but its model list is not valid JSON" },
        { "a small list", R"({"models":[{"name":"gemma3:4b"}]})", "Status: Running (Ollama detected)" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        server.setJsonReply ("GET", "/api/tags", c.body);
        juce::String unreadable;
        const auto installed = OllamaModels::fetchInstalled (server.getBaseUrl(), 10000, &unreadable);
        // The reason is passed to statusText, so a server that answers badly gets a specific
        // status and not the "Not detected" one.
        EXPECT_TRUE (OllamaModels::statusText (installed, "gemma3:4b", unreadable).startsWith (c.status))
            << OllamaModels::statusText (installed, "gemma3:4b", unreadable);
    }
}

TEST (OllamaModels, StatusLineNamesWhatIsMissingAndWhatIsThere)
{
    // No value means no server. A list holding the model means running. A list without it names
    // the installed models. An empty list offers the pull command for the chosen model.
    EXPECT_EQ (OllamaModels::statusText (std::nullopt, "gemma3:4b"),
               "Status: Not detected. Install Ollama to use local AI.");
    EXPECT_EQ (OllamaModels::statusText (juce::StringArray{ "gemma3:4b" }, "gemma3:4b"),
               "Status: Running (Ollama detected)");
    EXPECT_EQ (OllamaModels::statusText (juce::StringArray{ "llama3.2:3b", "qwen3:7b" }, "gemma3:4b"),
               "Status: Running, but \"gemma3:4b\" is not installed. Installed: llama3.2:3b, qwen3:7b");
    EXPECT_EQ (OllamaModels::statusText (juce::StringArray{}, "gemma3:4b"),
               "Status: Running, but no model is installed. Run: ollama pull gemma3:4b");
}

// Ollama reads a name without a tag as its ":latest" tag, in either direction; other tags stay distinct.
TEST (OllamaModels, NamesMatchAsOllamaMatchesThem)
{
    // The tag is split at the last colon after the final slash, so the registry port in
    // "registry.local:5000" is not read as a tag, and only ":latest" equals a bare name. Matching
    // is on whole names after trimming, so "tinyllama" does not match "tiny".
    const struct
    {
        juce::StringArray installed;
        const char* model;
        bool found;
    } cases[] = {
        { { "tiny:latest" }, "tiny", true },
        { { "tiny" }, "tiny:latest", true },
        { { "tiny:latest" }, " tiny ", true },
        { { "tiny:1b" }, "tiny", false },
        { { "tiny:latest" }, "tiny:1b", false },
        { { "registry.local:5000/team/tiny:latest" }, "registry.local:5000/team/tiny", true },
        { { "registry.local:5000/team/tiny:q4" }, "registry.local:5000/team/tiny", false },
        { { "tinyllama:latest" }, "tiny", false },
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.model) + " in " + c.installed.joinIntoString (","));
        EXPECT_EQ (OllamaModels::isInstalled (c.installed, c.model), c.found);
        // statusText must agree with isInstalled, so the running line appears only when the model
        // is found.
        EXPECT_EQ (OllamaModels::statusText (c.installed, c.model) == "Status: Running (Ollama detected)", c.found);
    }
    using Address = std::pair<const char*, bool>;
    for (auto [url, ollama] : std::initializer_list<Address>{ { "http://localhost:11434/v1", true },
                                                              { "http://10.0.0.5:11434", true },
                                                              { "http://[::1]:11434/v1/", true },
                                                              { "https://api.groq.com/openai/v1", false },
                                                              { "http://localhost:8080/v1", false },
                                                              { "http://host/11434", false } })
        EXPECT_EQ (OllamaModels::looksLikeOllama (url), ollama) << url;

    // Every suggestion is a real tag of the Ollama library, so `ollama pull` works on it.
    for (auto& name : OllamaModels::suggestions())
        EXPECT_TRUE (juce::StringArray ({ "llama3.2:3b", "gemma3:4b", "qwen3:8b", "phi4:14b" }).contains (name))
            << name;
}

TEST (OllamaModels, OnlyPlainHttpToAnotherComputerIsUnencrypted)
{
    // Loopback addresses (127.x, localhost, ::1) and https are not flagged. The scheme is matched
    // in any case. "localhost.evil.com" shows that the host must be exactly localhost, not merely
    // start with it.
    const std::pair<const char*, bool> cases[] = {
        { "http://127.0.0.1:11434", false },    { "http://localhost:11434", false },
        { "http://[::1]:11434", false },        { "http://127.0.1.1:11434/", false },
        { "https://gpu.lan:11434", false },     { "http://192.168.1.20:11434", true },
        { "HTTP://gpu-box.local:11434", true }, { "http://localhost.evil.com", true },
    };
    for (auto [url, unencrypted] : cases)
        EXPECT_EQ (OllamaModels::isUnencryptedRemote (url), unencrypted) << url;
}

TEST (OllamaModels, TheAssistantSendsLocalRequestsToTheAddressInTheSettings)
{
    // The first AiSettings only writes the address. The fresh one read at 314 must bring it back
    // for the provider to be built with it.
    TemporaryHome home;
    ModelServer server;
    ASSERT_TRUE (server.isRunning());
    {
        AiSettings settings;
        settings.ollamaBaseUrl = server.getBaseUrl();
        ASSERT_TRUE (settings.save());
    }

    TembraAudioProcessor processor;
    AiSettings settings;
    AIService service (processor.apvts, settings);
    // The cast fails, and the test stops, unless the active provider is the Ollama one.
    auto* local = dynamic_cast<OllamaProvider*> (service.getActiveProvider());
    ASSERT_NE (local, nullptr);
    EXPECT_EQ (local->getBaseUrl(), server.getBaseUrl());

    // applySettings changes the same provider object in place, so the pointer taken earlier still
    // shows the new address.
    settings.ollamaBaseUrl = "http://192.168.1.20:11434";
    service.applySettings (settings);
    EXPECT_EQ (local->getBaseUrl(), "http://192.168.1.20:11434");
}
