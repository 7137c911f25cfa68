#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <optional>

// What the diagnostics service names as the newest release.
struct UpdateInfo
{
    juce::String latestVersion;
    juce::String downloadUrl; // always an https:// address
};

namespace UpdateCheckerUtil
{
// The body of a /version answer: a JSON object with non-empty "latest" and "download_url" texts, the address an
// https:// one. Anything else is none.
std::optional<UpdateInfo> parseLatestVersionResponse (const juce::String& body);

// Whether `latest` is a newer version than `current`. Versions are dotted numbers with an optional leading "v" and
// an optional "-suffix" that marks a pre-release: 1.0.10 > 1.0.9, 1.0.2 > 1.0.2-beta > 1.0.1, and beta < rc
// between pre-releases of one number. A text that is not such a version is never newer.
bool isUpdateAvailable (const juce::String& current, const juce::String& latest);
} // namespace UpdateCheckerUtil

// Asks the diagnostics service once per run whether a newer release exists. The question goes to "/version" on the
// host of the configured diagnostics endpoint; without an allowed endpoint nothing is asked.
class UpdateChecker
{
public:
    using Callback = std::function<void (std::optional<UpdateInfo>)>;

    static constexpr int connectTimeoutMs = 5000;

    // The version this build calls itself.
    static juce::String runningVersion();

    explicit UpdateChecker (const juce::String& diagnosticsEndpoint,
                            const juce::String& currentVersion = runningVersion());

    // Checks on a worker thread and returns at once. `onResult` is called exactly once, on the message thread:
    // with the update when there is one, empty otherwise (every failure included; those also write a line to
    // stderr).
    void checkAsync (Callback onResult);

    // The check itself, on the calling thread.
    std::optional<UpdateInfo> checkNow() const;

private:
    const juce::String versionAddress;
    const juce::String currentVersion;
};
