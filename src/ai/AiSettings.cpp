#include "ai/AiSettings.h"

#include "core/AtomicFileWriter.h"
#include "core/DiagnosticLine.h"
#include "core/GuardedJson.h"
#include "core/JsonValue.h"
#include "core/UnreadableFileAside.h"

#include <cmath>
#include <sstream>

namespace
{
void logLine (const juce::String& line)
{
    writeDiagnosticLine (line);
}

// The one list of settings keys, in file order; loading and saving both walk it, so they cannot drift apart.
template <typename Settings, typename Visitor>
void forEachSetting (Settings& s, Visitor&& visit)
{
    visit ("ai_provider", s.aiProvider);
    visit ("local_model", s.localModel);
    visit ("cloud_preset", s.cloudPreset);
    visit ("cloud_base_url", s.cloudBaseUrl);
    visit ("cloud_api_key", s.cloudApiKey);
    visit ("cloud_model", s.cloudModel);
    visit ("benchmark_run", s.benchmarkRun);
    visit ("benchmark_time", s.benchmarkTime);
    visit ("auto_play_mode", s.autoPlayMode);
    visit ("share_sessions_for_bug_reports", s.shareSessionsForBugReports);
    visit ("bug_report_endpoint", s.bugReportEndpoint);
    visit ("bug_report_auth_token", s.bugReportAuthToken);
    visit ("seen_sharing_consent_modal", s.seenSharingConsentModal);
    visit ("first_launch_onboarding_complete", s.firstLaunchOnboardingComplete);
    visit ("show_tooltips", s.showTooltips);
    visit ("show_visualizer", s.showVisualizer);
    visit ("visualizer_type", s.visualizerType);
    visit ("install_id", s.installId);
    visit ("legacy_backfill_done", s.legacyBackfillDone);
    visit ("ollama_base_url", s.ollamaBaseUrl);
    visit ("measure_changes", s.measureChanges);
    visit ("builtin_when_unreachable", s.builtInWhenUnreachable);
}

// A value of the wrong JSON type counts as unreadable for its key: the key keeps its default and is named, instead
// of a guess at what a hand-edited "true" or 0 was meant to be.
struct SettingReader
{
    const juce::var& json;
    juce::StringArray& wrongTypedKeys;

    template <typename Member>
    void operator() (const char* key, Member& member) const
    {
        const juce::Identifier name (key);
        if (auto* object = json.getDynamicObject(); object != nullptr && object->hasProperty (name))
            if (!read (object->getProperty (name), member))
                wrongTypedKeys.add (key);
    }

    static bool isNumber (const juce::var& value) { return value.isInt() || value.isInt64() || value.isDouble(); }

    static bool read (const juce::var& value, juce::String& member)
    {
        if (!value.isString())
            return false;
        member = value.toString();
        return true;
    }
    static bool read (const juce::var& value, bool& member)
    {
        if (!value.isBool())
            return false;
        member = (bool) value;
        return true;
    }
    static bool read (const juce::var& value, double& member)
    {
        if (!isNumber (value) || !std::isfinite ((double) value))
            return false;
        member = (double) value;
        return true;
    }
    static bool read (const juce::var& value, int& member)
    {
        if (!isNumber (value))
            return false;
        // Range-checked as a double first: converting a hand-edited 1e300 to int would be undefined.
        const double mode = value;
        member = (mode > -1.0 && mode < 3.0) ? (int) mode : 1;
        return true;
    }
};

struct SettingWriter
{
    juce::DynamicObject& object;

    template <typename Member>
    void operator() (const char* key, const Member& member) const
    {
        object.setProperty (key, member);
    }
};

juce::String formatSeconds (double seconds)
{
    std::ostringstream text;
    text << seconds; // six significant digits, like %g
    return text.str();
}
} // namespace

AiSettings::AiSettings()
{
    cloudBaseUrl = getCloudPresets().front().baseUrl;
    load();
}

juce::File AiSettings::getConfigFile()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("Tembra")
        .getChildFile ("settings.json");
}

void AiSettings::load()
{
    const auto file = getConfigFile();
    wrongTypedKeys.clear();
    if (file.isDirectory())
    {
        // Not ours to move or delete; nothing can be saved in its place either, so the run goes on with defaults
        // and says so once.
        unreadableFile.reason = "settings.json is a folder, not a file";
        keepUnreadableFile = true;
        logLine ("Could not read settings: " + file.getFullPathName() + " is a folder; started with default settings");
        return;
    }
    if (!file.existsAsFile())
        return;

    juce::var json;
    auto read = readGuardedJsonFile (file, JsonSources::settingsFile, json);
    if (read.wasOk() && !isJsonObject (json))
        read = juce::Result::fail ("does not hold a JSON object");
    if (read.failed())
    {
        setAsideUnreadableFile (file, read.getErrorMessage());
        return;
    }

    forEachSetting (*this, SettingReader{ json, wrongTypedKeys });
    lastSynced = toVar();
    // The next save writes the defaults over the wrong values, so the notice about them comes once.
    for (const auto& key : wrongTypedKeys)
        lastSynced.getDynamicObject()->removeProperty (key);
    logLine ("Settings loaded: provider=" + aiProvider + ", cloud_preset=" + cloudPreset);
}

void AiSettings::setAsideUnreadableFile (const juce::File& file, const juce::String& reason)
{
    unreadableFile.reason = "settings.json " + reason;
    const auto aside = unreadableFileAsideName (file);
    if (file.moveFileTo (aside))
    {
        unreadableFile.movedTo = aside;
        logLine ("Could not read settings (" + unreadableFile.reason + "); moved the file to " +
                 aside.getFullPathName() + " and started with default settings");
        return;
    }
    // The file stays where it is, and so it must never be written over: it may hold the only copy of the key.
    keepUnreadableFile = true;
    logLine ("Could not read settings (" + unreadableFile.reason + ") and could not move " + file.getFullPathName() +
             " aside; started with default settings and will not save them over it");
}

bool AiSettings::save() const
{
    if (keepUnreadableFile)
    {
        logLine ("Settings not saved: " + getConfigFile().getFullPathName() +
                 " could not be read and is kept as it is");
        return false;
    }

    const auto mine = toVar();
    const auto file = getConfigFile();

    // Another instance may have saved since this one last looked: its values stay unless this one changed them.
    auto merged = mine;
    juce::var onDisk;
    if (file.existsAsFile() && readGuardedJsonFile (file, JsonSources::settingsFile, onDisk).wasOk() &&
        isJsonObject (onDisk))
    {
        merged = onDisk;
        for (const auto& property : mine.getDynamicObject()->getProperties())
        {
            const auto changedHere =
                !isJsonObject (lastSynced) || !lastSynced.hasProperty (property.name) ||
                juce::JSON::toString (lastSynced[property.name]) != juce::JSON::toString (property.value);
            if (changedHere || !onDisk.hasProperty (property.name))
                merged.getDynamicObject()->setProperty (property.name, property.value);
        }
    }

    // The file holds the cloud API key, so it is written for its owner's eyes only.
    if (!writePrivateFileAtomically (file, juce::JSON::toString (merged, true, 15)))
    {
        logLine ("Could not save settings to " + file.getFullPathName());
        return false;
    }
    lastSynced = mine;
    logLine ("Settings saved to " + file.getFullPathName());
    return true;
}

juce::var AiSettings::toVar() const
{
    auto object = juce::DynamicObject::Ptr (new juce::DynamicObject());
    forEachSetting (*this, SettingWriter{ *object });
    return juce::var (object.get());
}

juce::String AiSettings::getInstallId()
{
    if (installId.isEmpty())
    {
        installId = juce::Uuid().toDashedString();
        save();
    }
    return installId;
}

void AiSettings::setCloudPreset (const juce::String& presetId)
{
    cloudPreset = presetId;
    for (auto& preset : getCloudPresets())
    {
        if (preset.id != presetId)
            continue;
        if (preset.baseUrl.isNotEmpty())
            cloudBaseUrl = preset.baseUrl;
        if (preset.defaultModel.isNotEmpty())
            cloudModel = preset.defaultModel;
        return;
    }
}

void AiSettings::setBenchmarkResult (double seconds)
{
    benchmarkRun = true;
    benchmarkTime = seconds;
    // Up to ten seconds per reply is still pleasant to work with; slower machines (or a failed run) go to the cloud.
    aiProvider = (seconds < 0.0 || seconds > 10.0) ? "cloud" : "local";
    logLine ("Benchmark: " + formatSeconds (seconds) + "s -> recommending " + aiProvider);
}

bool AiSettings::isConfiguredForUse (const AiSettings& settings)
{
    if (settings.aiProvider == "local")
        return true;
    return settings.aiProvider == "cloud" && settings.cloudApiKey.isNotEmpty();
}

const std::vector<CloudPreset>& AiSettings::getCloudPresets()
{
    static const std::vector<CloudPreset> presets{
        { "groq", "Groq (free)", "https://api.groq.com/openai/v1", "llama-3.3-70b-versatile" },
        { "openai", "OpenAI", "https://api.openai.com/v1", "gpt-4o-mini" },
        { "openrouter", "OpenRouter", "https://openrouter.ai/api/v1", "" },
        { "custom", "Custom", "", "" },
        { "anthropic", "Anthropic (Claude)", "<built-in>", "claude-3-5-sonnet-latest" },
        { "gemini", "Google Gemini", "<built-in>", "gemini-2.0-flash" },
    };
    return presets;
}
