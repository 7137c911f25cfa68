#include "ai/ModelTextScrubber.h"

#include "diagnostics/SecretRedactor.h"

// Builds a fresh redactor that knows the settings' cloud key and bug-report token, and runs it
// over the model text.
juce::String withoutSecrets (const juce::String& modelText, const AiSettings& settings)
{
    SecretRedactor redactor;
    redactor.setKnownSecrets ({ settings.cloudApiKey, settings.bugReportAuthToken });
    return redactor.redact (modelText);
}
