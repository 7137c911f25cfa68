#pragma once

#include <juce_core/juce_core.h>

// Scrubs credentials out of texts before they are written to disk. Knows the keys it has been handed, and
// recognises the shapes of the providers' keys and of the places where keys travel (an Authorization bearer,
// an API-key header, a "key=" query parameter), so a key echoed back inside an error message, a URL or a
// chat message never reaches the session log in the clear.
class SecretRedactor
{
public:
    static constexpr const char* mask = "[redacted]";

    // Replaces the set of known secrets. Empty and implausibly short entries are ignored, so that masking
    // cannot garble ordinary words.
    void setKnownSecrets (const juce::StringArray& secrets);

    juce::String redact (const juce::String& text) const;

    // A copy of `value` with every string inside it (array elements and object property values, at any
    // depth) redacted. Other values are copied as they are.
    juce::var redact (const juce::var& value) const;

private:
    juce::StringArray knownSecrets;
};
