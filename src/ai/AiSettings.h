#pragma once

#include <juce_core/juce_core.h>

#include <vector>

// One row of the fixed table of cloud providers. An empty base URL or model means choosing the preset keeps the
// current value; "<built-in>" marks providers whose endpoint lives inside their provider class.
struct CloudPreset
{
    juce::String id;
    juce::String displayName;
    juce::String baseUrl;
    juce::String defaultModel;
};

// The user's preferences that outlive a run, stored as "settings.json" in Tembra's data folder. Each instrument
// owns one live instance and lends it to the assistant, the views and the diagnostics; the onboarding and the
// settings dialog change it in place and then call save(). Message thread only.
class AiSettings
{
public:
    AiSettings(); // defaults, then whatever the settings file holds

    static juce::File getConfigFile();

    // A missing file leaves the current values alone. A value of the wrong type leaves its key at the default and
    // is named in getWrongTypedKeys(). A file that cannot be read (malformed, too large, too deeply
    // nested, not an object) is moved aside to "settings.json.unreadable-<time>" so the user's values, the key
    // among them, are never lost; the current values stay and getUnreadableFile() says where the file went.
    void load();

    // Writes the settings this instance changed since it last loaded or saved, owner-only and atomically (a failed
    // write keeps the previous file). The app and every plugin instance share the one file, so it is read again
    // first and what this instance did not change keeps whatever another instance wrote there meanwhile. Returns
    // whether the file now holds these settings. Never writes over a file that could not be read and could not be
    // moved.
    bool save() const;

    // What load() found when the settings file could not be read: why, and where the file now is (no file when
    // it could not be moved). Empty reason: the file was read, or there was none.
    struct UnreadableFile
    {
        juce::String reason;
        juce::File movedTo;
    };
    const UnreadableFile& getUnreadableFile() const noexcept { return unreadableFile; }
    // Whether the unreadable file had to stay where it is (a folder in its place, a file that could not be moved):
    // nothing is saved this run, and the run is not a first launch.
    bool isUnreadableFileKept() const noexcept { return keepUnreadableFile; }
    // Keys whose values in the file had the wrong type and were left at their defaults, in file order.
    const juce::StringArray& getWrongTypedKeys() const noexcept { return wrongTypedKeys; }

    // The installation's random identifier, created and saved on the first call.
    juce::String getInstallId();

    // Selects a preset by id and copies its base URL and model where the table gives them. Never touches the key.
    void setCloudPreset (const juce::String& presetId);

    // Records a benchmark (seconds; negative when it did not complete) and recommends local or cloud.
    void setBenchmarkResult (double seconds);

    static bool isConfiguredForUse (const AiSettings& settings);
    static const std::vector<CloudPreset>& getCloudPresets();

    juce::String aiProvider = "local"; // "local" (Ollama) or "cloud"
    juce::String localModel = "gemma3:4b";
    // Where the local Ollama server listens; another computer on the network may serve the model.
    juce::String ollamaBaseUrl = "http://127.0.0.1:11434";
    juce::String cloudPreset = "groq";
    juce::String cloudBaseUrl;
    juce::String cloudApiKey;
    juce::String cloudModel = "llama-3.3-70b-versatile";
    bool benchmarkRun = false;
    double benchmarkTime = 0.0;
    int autoPlayMode = 1; // 0 off, 1 only for a new sound, 2 always
    bool shareSessionsForBugReports = true;
    juce::String bugReportEndpoint;  // where session logs go; empty: no uploads and no update check
    juce::String bugReportAuthToken; // sent with every upload, in a header
    bool seenSharingConsentModal = false;
    bool firstLaunchOnboardingComplete = false;
    bool showTooltips = true;
    bool showVisualizer = true;
    // After a reply changes the sound, preview it before and after and add the measured difference to the lesson.
    bool measureChanges = true;
    // When the model set up cannot be reached (no connection, time-out, rate limit, key rejected), Tembra's
    // built-in assistant answers instead of the error; off: the error is shown.
    bool builtInWhenUnreachable = true;
    juce::String visualizerType = "waveform";
    juce::String installId;
    bool legacyBackfillDone = false;

private:
    void setAsideUnreadableFile (const juce::File& file, const juce::String& reason);

    juce::var toVar() const;

    UnreadableFile unreadableFile;
    bool keepUnreadableFile = false;
    juce::StringArray wrongTypedKeys;
    // The values as this instance last read or wrote them: what save() compares against to find its own changes.
    mutable juce::var lastSynced;
};
