#pragma once

#include <juce_core/juce_core.h>

// The rules for cloud API keys: the prefixes vendors issue, which presets have a fixed endpoint, and the cheapest
// request that proves a key works. The key always travels in a header, never in the URL.
namespace ApiKeyValidator
{
inline constexpr const char* groqKeyPrefix = "gsk_";
inline constexpr const char* anthropicKeyPrefix = "sk-ant-";
inline constexpr const char* groqKeysPage = "https://console.groq.com/keys";
inline constexpr const char* groqConsoleHost = "console.groq.com";

// Where the fixed-endpoint providers live; tests point these at a local server.
struct Hosts
{
    juce::String anthropicBaseUrl{ "https://api.anthropic.com" };
    juce::String geminiBaseUrl{ "https://generativelanguage.googleapis.com" };
};

struct KeyTestEndpoint
{
    juce::String url;
    juce::String method; // "POST" or "GET"
    juce::String header; // one header line carrying the key
    juce::String body;   // empty for GET
};

// A pasted key often brings a space or a line break along; none is ever part of a key.
juce::String cleanKey (const juce::String& pasted);

bool isValidGroqPrefix (const juce::String& key);
bool isValidAnthropicPrefix (const juce::String& key);
bool usesBuiltInBaseUrl (const juce::String& presetId);

KeyTestEndpoint getKeyTestEndpoint (const juce::String& presetId, const juce::String& baseUrl, const juce::String& key,
                                    const Hosts& hosts = {});
} // namespace ApiKeyValidator
