/*
 * Checks how AiSettings loads, saves and guards its one-line JSON settings file, each test inside
 * a TemporaryHome. Construction reads the file and falls back to defaults for a missing,
 * unreadable or wrongly typed file. It records what it found in getUnreadableFile,
 * getWrongTypedKeys and isUnreadableFileKept, which StartupDialogs turns into notices and a
 * start-up plan. save writes the values with owner-only permissions, leaves the old file whole
 * when a write fails, and keeps changes saved by other instances. The rest covers cloud presets,
 * the benchmark's choice of provider, the auto-play range and the install id.
 */
#include "ai/AiSettings.h"
#include "app/StartupDialogs.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

namespace
{
// Writes raw text as the settings file after creating its folder; the text need not be valid JSON,
// which the unreadable-file cases rely on.
void writeSettingsFile (const juce::String& text)
{
    auto file = AiSettings::getConfigFile();
    ASSERT_TRUE (file.getParentDirectory().createDirectory().wasOk());
    ASSERT_TRUE (file.replaceWithText (text));
}

// Keeps only the permission bits of the mode, so 0600 compares directly; a failed stat gives 0,
// which matches no expected mode.
unsigned int permissionsOf (const juce::File& file)
{
    struct stat info
    {
    };
    if (::stat (file.getFullPathName().toRawUTF8(), &info) != 0)
        return 0;
    return info.st_mode & 0777u;
}

// The values a fresh instance holds when there is no usable file; every fallback case compares
// against them.
void expectDefaults (const AiSettings& s)
{
    EXPECT_EQ (s.aiProvider, "local");
    EXPECT_EQ (s.localModel, "gemma3:4b");
    EXPECT_EQ (s.ollamaBaseUrl, "http://127.0.0.1:11434");
    EXPECT_EQ (s.cloudPreset, "groq");
    EXPECT_EQ (s.cloudBaseUrl, "https://api.groq.com/openai/v1");
    EXPECT_EQ (s.cloudApiKey, "");
    EXPECT_EQ (s.cloudModel, "llama-3.3-70b-versatile");
    EXPECT_FALSE (s.benchmarkRun);
    EXPECT_EQ (s.benchmarkTime, 0.0);
    EXPECT_EQ (s.autoPlayMode, 1);
    EXPECT_TRUE (s.shareSessionsForBugReports);
    EXPECT_EQ (s.bugReportEndpoint, "") << "no built-in diagnostics endpoint";
    EXPECT_EQ (s.bugReportAuthToken, "") << "no built-in token";
    EXPECT_TRUE (s.showTooltips);
    EXPECT_TRUE (s.measureChanges);
    EXPECT_EQ (s.visualizerType, "waveform");
    EXPECT_EQ (s.installId, "");
    EXPECT_FALSE (s.legacyBackfillDone);
}
} // namespace

TEST (AiSettings, SavedSettingsLoadBackInAFreshInstanceWithKeysInFileOrder)
{
    TemporaryHome home;
    {
        // The inner scope ends this instance before a new one loads, so the values checked below
        // come from the file alone.
        AiSettings s;
        s.aiProvider = "cloud";
        s.localModel = "llama3.2:3b";
        // Choosing a preset also fills in its base URL and model, as the loaded values show.
        s.setCloudPreset ("openai");
        // The quotes inside the key check that string values are escaped when written and read
        // back intact.
        s.cloudApiKey = "sk-test-\"quoted\"-key";
        // 12.25 s is above the 10 s limit, so this also picks the cloud provider, which agrees
        // with aiProvider set above.
        s.setBenchmarkResult (12.25);
        s.autoPlayMode = 2;
        s.shareSessionsForBugReports = false;
        s.bugReportEndpoint = "https://example.invalid/upload";
        s.bugReportAuthToken = "0f8fad5b-token";
        s.seenSharingConsentModal = true;
        s.firstLaunchOnboardingComplete = true;
        s.showTooltips = false;
        s.showVisualizer = false;
        s.visualizerType = "spectrum";
        s.installId = "0f8fad5b-d9cb-469f-a165-70867728950e";
        s.legacyBackfillDone = true;
        s.ollamaBaseUrl = "http://192.168.1.20:11434";
        s.measureChanges = false;
        s.builtInWhenUnreachable = false;
        ASSERT_TRUE (s.save());
    }

    AiSettings loaded;
    EXPECT_EQ (loaded.aiProvider, "cloud");
    EXPECT_EQ (loaded.localModel, "llama3.2:3b");
    EXPECT_EQ (loaded.cloudPreset, "openai");
    EXPECT_EQ (loaded.cloudBaseUrl, "https://api.openai.com/v1");
    EXPECT_EQ (loaded.cloudApiKey, "sk-test-\"quoted\"-key");
    EXPECT_EQ (loaded.cloudModel, "gpt-4o-mini");
    EXPECT_TRUE (loaded.benchmarkRun);
    EXPECT_EQ (loaded.benchmarkTime, 12.25);
    EXPECT_EQ (loaded.autoPlayMode, 2);
    EXPECT_FALSE (loaded.shareSessionsForBugReports);
    EXPECT_EQ (loaded.bugReportEndpoint, "https://example.invalid/upload");
    EXPECT_EQ (loaded.bugReportAuthToken, "0f8fad5b-token");
    EXPECT_TRUE (loaded.seenSharingConsentModal);
    EXPECT_TRUE (loaded.firstLaunchOnboardingComplete);
    EXPECT_FALSE (loaded.showTooltips);
    EXPECT_FALSE (loaded.showVisualizer);
    EXPECT_EQ (loaded.visualizerType, "spectrum");
    EXPECT_EQ (loaded.installId, "0f8fad5b-d9cb-469f-a165-70867728950e");
    EXPECT_TRUE (loaded.legacyBackfillDone);
    EXPECT_EQ (loaded.ollamaBaseUrl, "http://192.168.1.20:11434");
    EXPECT_FALSE (loaded.measureChanges);
    EXPECT_FALSE (loaded.builtInWhenUnreachable);

    // The written text is one line with keys in a fixed order from ai_provider to
    // builtin_when_unreachable, the file's name for builtInWhenUnreachable.
    const auto text = AiSettings::getConfigFile().loadFileAsString();
    EXPECT_FALSE (text.containsChar ('\n')) << "one line";
    EXPECT_TRUE (text.startsWith ("{\"ai_provider\": \"cloud\", \"local_model\""));
    EXPECT_TRUE (text.contains ("\"auto_play_mode\": 2, \"share_sessions_for_bug_reports\": false"));
    EXPECT_TRUE (text.endsWith ("\"legacy_backfill_done\": true, \"ollama_base_url\": \"http://192.168.1.20:11434\", "
                                "\"measure_changes\": false, \"builtin_when_unreachable\": false}"));
}

TEST (AiSettings, MissingFileLeavesTheDefaultsAndIsNotCreated)
{
    TemporaryHome home;
    AiSettings s;
    expectDefaults (s);
    EXPECT_TRUE (s.getUnreadableFile().reason.isEmpty());
    EXPECT_FALSE (AiSettings::getConfigFile().exists()) << "loading never creates the file";
}

// One typo used to cost every setting, the key included: the defaults were saved over the file at start-up.
TEST (AiSettings, UnreadableFileIsMovedAsideIntactAndTheRunUsesDefaults)
{
    // Each case is a file the loader must refuse, with the start of the reason it should give
    // after the file name; the typo case holds a key that would be lost if the file were written
    // over.
    const struct
    {
        const char* name;
        juce::String text;
        const char* reason;
    } cases[] = {
        { "typo", "{\"cloud_api_key\": \"sk-precious\", \"ai_provider\": \"cloud\"", "is not valid JSON" },
        { "array", "[1, 2, 3]", "does not hold a JSON object" },
        { "bare text", "\"cloud\"", "is not valid JSON" },
        { "empty", "", "is empty" },
        { "100 KB of brackets", juce::String::repeatedString ("[", 100 * 1000), "is nested too deeply" },
        { "too large", "{\"install_id\": \"" + juce::String::repeatedString ("x", 300 * 1024) + "\"}", "is too large" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TemporaryHome home;
        writeSettingsFile (c.text);
        // Read before loading, to show that the moved copy is exactly what was written.
        const auto original = AiSettings::getConfigFile().loadFileAsString();

        AiSettings s;
        expectDefaults (s);
        const auto& unreadable = s.getUnreadableFile();
        EXPECT_TRUE (unreadable.reason.startsWith (juce::String ("settings.json ") + c.reason)) << unreadable.reason;
        EXPECT_TRUE (unreadable.movedTo.getFileName().startsWith ("settings.json.unreadable-"));
        EXPECT_EQ (unreadable.movedTo.getParentDirectory(), AiSettings::getConfigFile().getParentDirectory());
        EXPECT_EQ (unreadable.movedTo.loadFileAsString(), original);
        // The bad file is moved, not copied, so its place stays empty until something saves.
        EXPECT_FALSE (AiSettings::getConfigFile().exists());

        // Start-up saves (the install id); the old file stays where the user was told it is.
        s.getInstallId();
        // getInstallId makes and saves an id when none is held, which writes a new file in the old
        // one's place.
        EXPECT_TRUE (AiSettings::getConfigFile().existsAsFile());
        EXPECT_EQ (unreadable.movedTo.loadFileAsString(), original);

        // The next start reads the new file and has nothing to report.
        AiSettings next;
        EXPECT_TRUE (next.getUnreadableFile().reason.isEmpty());
        // Equal ids show the new file holds the id made above.
        EXPECT_EQ (next.installId, s.installId);
    }
}

// A file saved by another tool in another encoding: the broken bytes are replaced and every other setting kept.
TEST (AiSettings, BrokenUtf8InTheFileIsReplacedAndTheRestIsRead)
{
    TemporaryHome home;
    auto file = AiSettings::getConfigFile();
    ASSERT_TRUE (file.getParentDirectory().createDirectory().wasOk());
    // Both string values hold bytes that are not valid UTF-8, and the key between them is plain
    // text.
    const char bytes[] =
        "{\"local_model\": \"caf\xe9\x80\", \"cloud_api_key\": \"sk-kept\", \"cloud_model\": \"m\xc3\"}";
    // sizeof counts the array's closing zero byte, so one is taken off to write only the JSON
    // text.
    ASSERT_TRUE (file.replaceWithData (bytes, sizeof (bytes) - 1));

    AiSettings s;
    EXPECT_TRUE (s.getUnreadableFile().reason.isEmpty()) << s.getUnreadableFile().reason;
    // The expected values hold the Unicode replacement character: two in place of the pair after
    // caf, one for the unfinished byte at the end of the model name.
    EXPECT_EQ (s.localModel, juce::String::fromUTF8 ("caf\xef\xbf\xbd\xef\xbf\xbd"));
    EXPECT_EQ (s.cloudModel, juce::String::fromUTF8 ("m\xef\xbf\xbd"));
    EXPECT_EQ (s.cloudApiKey, "sk-kept");
}

TEST (AiSettings, TwoUnreadableFilesInOneSecondAreBothKept)
{
    TemporaryHome home;
    writeSettingsFile ("{ first");
    // Each temporary instance loads, moves the bad file aside and reports where it went.
    const auto first = AiSettings().getUnreadableFile().movedTo;
    writeSettingsFile ("{ second");
    const auto second = AiSettings().getUnreadableFile().movedTo;
    // Two moves made back to back must get different names, or the second copy would overwrite the
    // first.
    EXPECT_NE (first, second);
    EXPECT_EQ (first.loadFileAsString(), "{ first");
    EXPECT_EQ (second.loadFileAsString(), "{ second");
}

TEST (AiSettings, PartialFileKeepsOtherDefaultsAndCloudWithoutKeyIsNotUsable)
{
    TemporaryHome home;
    // Only one key is present, so every other field keeps its default.
    writeSettingsFile ("{\"ai_provider\": \"cloud\"}");
    AiSettings s;
    EXPECT_EQ (s.aiProvider, "cloud");
    EXPECT_EQ (s.cloudModel, "llama-3.3-70b-versatile");
    EXPECT_EQ (s.autoPlayMode, 1);
    // The cloud provider is usable only with a key; local needs none, and any other provider name
    // is never usable.
    EXPECT_FALSE (AiSettings::isConfiguredForUse (s));

    s.cloudApiKey = "key";
    EXPECT_TRUE (AiSettings::isConfiguredForUse (s));
    s.aiProvider = "local";
    s.cloudApiKey = "";
    EXPECT_TRUE (AiSettings::isConfiguredForUse (s));
    s.aiProvider = "something else";
    EXPECT_FALSE (AiSettings::isConfiguredForUse (s));
}

// Settings that fail silently lose the user's choices at the next save: a value of the wrong type keeps its
// default and is named; a folder in the file's place leaves the run on defaults, said once, and is not a first
// launch.
TEST (AiSettings, WrongTypedValuesAndAFolderInPlaceOfTheFileAreNamedNotUsed)
{
    // Each case gives the file text or a folder, the wrong keys expected in the settings' own key
    // order rather than the file's, and whether the unreadable file is kept in place.
    const struct
    {
        const char* name;
        const char* fileText; // nullptr: a folder named settings.json
        const char* wrongKeys;
        bool kept;
    } cases[] = {
        { "every kind of wrong type",
          R"({"ai_provider": 5, "cloud_model": 4.5, "benchmark_run": "true", "benchmark_time": "2.5",
              "show_tooltips": 0, "show_visualizer": "no", "auto_play_mode": "2", "cloud_api_key": null,
              "local_model": "llama3"})",
          "ai_provider, cloud_api_key, cloud_model, benchmark_run, benchmark_time, auto_play_mode, show_tooltips, "
          "show_visualizer",
          false },
        { "the right types", R"({"ai_provider": "cloud", "benchmark_time": 3, "auto_play_mode": 2.0})", "", false },
        { "settings.json is a directory", nullptr, "", true },
    };

    // In the first case, strings, 0 and null are refused where a boolean, number or string
    // belongs; in the second, the integer 3 is accepted as a time and 2.0 as a mode.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TemporaryHome home;
        // Constructed before any file is written, so it holds the built-in defaults to compare
        // with.
        const AiSettings defaults;
        const auto file = AiSettings::getConfigFile();
        ASSERT_TRUE (file.getParentDirectory().createDirectory().wasOk());
        if (c.fileText != nullptr)
            ASSERT_TRUE (file.replaceWithText (c.fileText));
        else
            ASSERT_TRUE (file.createDirectory().wasOk());

        AiSettings settings;
        EXPECT_EQ (settings.getWrongTypedKeys().joinIntoString (", "), c.wrongKeys);
        for (const auto& key : settings.getWrongTypedKeys())
            EXPECT_TRUE (StartupDialogs::unreadableSettingsText (settings).contains (key));
        // Only the folder case keeps an unreadable file: a folder is left where it is, not moved
        // aside.
        EXPECT_EQ (settings.isUnreadableFileKept(), c.kept);

        if (juce::String (c.wrongKeys).isNotEmpty())
        {
            EXPECT_EQ (settings.aiProvider, defaults.aiProvider);
            EXPECT_EQ (settings.autoPlayMode, defaults.autoPlayMode);
            EXPECT_EQ (settings.showTooltips, defaults.showTooltips);
            EXPECT_EQ (settings.benchmarkTime, defaults.benchmarkTime);
            EXPECT_EQ (settings.localModel, "llama3") << "a readable key beside them is still read";

            // The next save replaces the wrong values, so the notice comes once.
            ASSERT_TRUE (settings.save());
            EXPECT_TRUE (AiSettings().getWrongTypedKeys().isEmpty());
        }
        if (c.kept)
        {
            // planFor decides the start-up dialogs; with a folder in the file's place, neither
            // onboarding nor the sharing notice is planned.
            const auto plan = StartupDialogs::planFor (settings);
            EXPECT_FALSE (plan.runOnboarding) << "not a first launch";
            EXPECT_FALSE (plan.showSharingNotice);
            EXPECT_TRUE (StartupDialogs::unreadableSettingsText (settings).contains ("folder"));
            // save fails instead of replacing the folder.
            EXPECT_FALSE (settings.save());
            EXPECT_TRUE (file.isDirectory()) << "the folder is left as it is";
        }
    }
}

TEST (AiSettings, AutoPlayModeOutsideItsThreeValuesLoadsAsOne)
{
    TemporaryHome home;
    // Huge numbers are range-checked before any integer conversion (which they would overflow).
    for (auto [stored, expected] : { std::pair{ "0", 0 },
                                     { "2", 2 },
                                     { "3", 1 },
                                     { "-1", 1 },
                                     { "99", 1 },
                                     { "2.5", 2 },
                                     { "1e300", 1 },
                                     { "-1e300", 1 },
                                     { "1e999", 1 } })
    {
        SCOPED_TRACE (stored);
        // Each value is written as the only key. 0 and 2 load as written and 2.5 drops its
        // fraction to 2, while 3, -1, 99 and the huge values load as 1, including 1e999, which is
        // beyond even a double's range.
        writeSettingsFile (juce::String ("{\"auto_play_mode\": ") + stored + "}");
        EXPECT_EQ (AiSettings().autoPlayMode, expected);
    }
}

TEST (AiSettings, PresetsCopyOnlyWhatTheTableGivesAndNeverTouchTheKey)
{
    TemporaryHome home;
    AiSettings s;
    s.cloudApiKey = "my-key";
    s.cloudModel = "my-model";

    // This preset's entry gives a base URL but no model, so the model typed earlier stays.
    s.setCloudPreset ("openrouter");
    EXPECT_EQ (s.cloudBaseUrl, "https://openrouter.ai/api/v1");
    EXPECT_EQ (s.cloudModel, "my-model");

    // custom changes only the preset id; the URL and model keep the previous preset's values.
    s.setCloudPreset ("custom");
    EXPECT_EQ (s.cloudPreset, "custom");
    EXPECT_EQ (s.cloudBaseUrl, "https://openrouter.ai/api/v1");
    EXPECT_EQ (s.cloudModel, "my-model");

    // This entry sets both the URL and the model, replacing the user's model.
    s.setCloudPreset ("anthropic");
    EXPECT_EQ (s.cloudBaseUrl, "<built-in>");
    EXPECT_EQ (s.cloudModel, "claude-3-5-sonnet-latest");

    // An unknown id is stored as given and changes nothing else; the key stays the same through
    // all four calls.
    s.setCloudPreset ("no-such-preset");
    EXPECT_EQ (s.cloudPreset, "no-such-preset");
    EXPECT_EQ (s.cloudBaseUrl, "<built-in>");
    EXPECT_EQ (s.cloudApiKey, "my-key");

    juce::StringArray ids;
    // The table order is fixed, and the joined ids must match this exact sequence.
    for (auto& preset : AiSettings::getCloudPresets())
        ids.add (preset.id);
    EXPECT_EQ (ids.joinIntoString (","), "groq,openai,openrouter,custom,anthropic,gemini");
}

TEST (AiSettings, BenchmarkRecommendsLocalUpToTenSeconds)
{
    TemporaryHome home;
    AiSettings s;
    for (auto [seconds, expected] :
         { std::pair{ -1.0, "cloud" }, { 0.0, "local" }, { 10.0, "local" }, { 10.5, "cloud" } })
    {
        // The same instance is reused, so each value overwrites the last. The limit is inclusive:
        // 0 and 10 s pick local, while 10.5 s and -1 pick cloud.
        s.setBenchmarkResult (seconds);
        EXPECT_EQ (s.aiProvider, expected) << seconds;
        // Each call marks the benchmark as run and keeps the time as given, even a negative one.
        EXPECT_TRUE (s.benchmarkRun);
        EXPECT_EQ (s.benchmarkTime, seconds);
    }
}

TEST (AiSettings, InstallIdIsCreatedAndSavedOnce)
{
    TemporaryHome home;
    AiSettings s;
    const auto id = s.getInstallId();
    // 36 characters, lowercase hex and dashes, with a dash after the first eight: the usual UUID
    // text form.
    EXPECT_EQ (id.length(), 36);
    EXPECT_TRUE (id.containsOnly ("0123456789abcdef-"));
    EXPECT_EQ (id.substring (8, 9), "-");
    EXPECT_EQ (AiSettings().installId, id) << "the first call saved it";

    // With the file deleted, the held id comes back from memory and nothing is saved.
    ASSERT_TRUE (AiSettings::getConfigFile().deleteFile());
    EXPECT_EQ (s.getInstallId(), id);
    EXPECT_FALSE (AiSettings::getConfigFile().exists()) << "a second call writes nothing";
}

TEST (AiSettings, FileHoldingTheKeyIsReadableByItsOwnerOnly)
{
    TemporaryHome home;
    // The file starts at mode 0644, so the save has to tighten an existing file's mode, not only
    // set one on creation.
    writeSettingsFile ("{}");
    ::chmod (AiSettings::getConfigFile().getFullPathName().toRawUTF8(), 0644);

    AiSettings s;
    s.cloudApiKey = "secret";
    ASSERT_TRUE (s.save());
    EXPECT_EQ (permissionsOf (AiSettings::getConfigFile()), 0600u);
}

// A write that stops half-way (here: the file-size limit cuts it off, as a full disk would) must leave the
// previous settings intact, not a truncated file, and no stray temporary file.
TEST (AiSettings, InterruptedSaveKeepsThePreviousFile)
{
    TemporaryHome home;
    AiSettings s;
    s.cloudApiKey = "old-key";
    ASSERT_TRUE (s.save());
    const auto before = AiSettings::getConfigFile().loadFileAsString();

    s.cloudApiKey = "new-key";
    // With RLIMIT_FSIZE at 64 bytes, any write past that size fails, and ignoring SIGXFSZ makes
    // the write return an error instead of the signal ending the process.
    rlimit original{};
    ASSERT_EQ (::getrlimit (RLIMIT_FSIZE, &original), 0);
    auto previousHandler = std::signal (SIGXFSZ, SIG_IGN);
    rlimit tiny = original;
    tiny.rlim_cur = 64;
    ASSERT_EQ (::setrlimit (RLIMIT_FSIZE, &tiny), 0);
    // Only the save runs under the cap; limit and handler are restored right after it, before any
    // check could stop the test with them still in place.
    const bool saved = s.save();
    ::setrlimit (RLIMIT_FSIZE, &original);
    std::signal (SIGXFSZ, previousHandler);

    EXPECT_FALSE (saved);
    // Both the file on disk and a fresh load still give the old key.
    EXPECT_EQ (AiSettings::getConfigFile().loadFileAsString(), before);
    EXPECT_EQ (AiSettings().cloudApiKey, "old-key");
    // Counting without and then with hidden files finds one file each time, so no temporary is
    // left, whether its name is hidden or not.
    EXPECT_EQ (home.tembraFolder().getNumberOfChildFiles (juce::File::findFiles | juce::File::ignoreHiddenFiles, "*"),
               1);
    EXPECT_EQ (home.tembraFolder().getNumberOfChildFiles (juce::File::findFiles, "*"), 1) << "no temporary left";
}

TEST (AiSettings, SaveReportsAFolderThatCannotBeCreated)
{
    TemporaryHome home;
    // A plain file sits at the folder's path, so the folder can't be made and save must return
    // false.
    ASSERT_TRUE (home.tembraFolder().getParentDirectory().createDirectory().wasOk());
    ASSERT_TRUE (home.tembraFolder().replaceWithText ("a file where the folder should be"));
    AiSettings s;
    EXPECT_FALSE (s.save());
}

TEST (AiSettings, TwoInstancesSharingTheFileKeepEachOthersChanges)
{
    // The app and a plugin (or two plugins) each hold the settings; each saves only what it changed itself.
    TemporaryHome home;
    // Both instances below load this file before either one saves.
    writeSettingsFile (R"({"ai_provider": "local", "show_tooltips": true, "visualizer_type": "waveform"})");
    AiSettings app;
    AiSettings plugin;

    app.aiProvider = "cloud";
    app.cloudApiKey = "gsk_key-typed-in-the-app";
    ASSERT_TRUE (app.save());

    // The plugin still holds provider local and no key from its load; saving everything it holds
    // would put those back over the app's choice.
    plugin.showTooltips = false;
    ASSERT_TRUE (plugin.save());
    app.visualizerType = "spectrum";
    ASSERT_TRUE (app.save());

    AiSettings reread;
    EXPECT_EQ (reread.aiProvider, "cloud") << "the plugin's save must not put back the provider it had read";
    EXPECT_EQ (reread.cloudApiKey, "gsk_key-typed-in-the-app");
    EXPECT_FALSE (reread.showTooltips) << "the app's second save must not put back the tooltips it had read";
    EXPECT_EQ (reread.visualizerType, "spectrum");
}
