#include "ai/ApiKeyValidator.h"

namespace ApiKeyValidator
{
juce::String cleanKey (const juce::String& pasted)
{
    return pasted.trim();
}

bool isValidGroqPrefix (const juce::String& key)
{
    return key.startsWith (groqKeyPrefix);
}

bool isValidAnthropicPrefix (const juce::String& key)
{
    return key.startsWith (anthropicKeyPrefix);
}

bool usesBuiltInBaseUrl (const juce::String& presetId)
{
    return presetId == "anthropic" || presetId == "gemini";
}

KeyTestEndpoint getKeyTestEndpoint (const juce::String& presetId, const juce::String& baseUrl, const juce::String& key,
                                    const Hosts& hosts)
{
    if (presetId == "anthropic")
        // One output token at most: the cheapest request the messages API accepts.
        return { hosts.anthropicBaseUrl + "/v1/messages", "POST", "x-api-key: " + key,
                 R"({"model":"claude-3-5-haiku-latest","max_tokens":1,"messages":[{"role":"user","content":"hi"}]})" };
    if (presetId == "gemini")
        return { hosts.geminiBaseUrl + "/v1beta/models", "GET", "x-goog-api-key: " + key, {} };

    const auto base = baseUrl.endsWith ("/") ? baseUrl.dropLastCharacters (1) : baseUrl;
    return { base + "/models", "GET", "Authorization: Bearer " + key, {} };
}
} // namespace ApiKeyValidator
