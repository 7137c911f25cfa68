#pragma once

#include "ai/AiSettings.h"

// A model's text (a lesson, an acknowledgment, an error a service sent back) is shown in the chat and saved with
// patches, and patches are shared: a key the model or the service echoed must not travel with them. Masks every
// key-shaped string and each secret the settings hold.
juce::String withoutSecrets (const juce::String& modelText, const AiSettings& settings);
