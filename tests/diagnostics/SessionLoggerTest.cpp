/*
 * Checks the session log SessionLogger writes, one JSON object per line: each event starts with
 * "type" and "ts" followed by its own keys in a fixed order, values keep their JSON types, and a
 * float JSON cannot hold turns into null. Each logger starts its own session_<id>_<time>.jsonl
 * with session_start and ends it once with session_end, while a logger that waits for the user
 * holds earlier events and writes nothing until the first user action. Further cases cover a
 * deleted folder, many threads writing at once, keys that must be redacted and a folder that
 * cannot be written. The helpers read the file back: readLines splits it and insists on a trailing
 * newline, parseLine parses one line as an object, lastEvent returns the newest event and keysOf
 * lists an object's keys in stored order.
 */
#include "diagnostics/SessionLogger.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <set>
#include <thread>

namespace
{
// The logger creates this folder itself; the one-file-per-run test relies on it not existing
// beforehand.
juce::File sessionsFolder (const TemporaryHome& home)
{
    return home.tembraFolder().getChildFile ("sessions");
}

// Splitting on "\n" without quote characters, "a\nb\n" gives "a", "b" and an empty tail; the tail
// is what the check below expects and then drops.
juce::StringArray readLines (const juce::File& file)
{
    juce::StringArray lines;
    lines.addTokens (file.loadFileAsString(), "\n", "");
    // Every line ends with "\n", so the text splits into the lines plus one empty tail.
    EXPECT_TRUE (lines.size() == 0 || lines[lines.size() - 1].isEmpty()) << "the file does not end with a newline";
    // false removes only truly empty strings, so a line of spaces stays and then fails to parse
    // instead of vanishing.
    lines.removeEmptyStrings (false);
    return lines;
}

// Uses EXPECT, not ASSERT, because gtest's ASSERT macros only work in functions returning void; a
// failed parse still returns a void var.
juce::var parseLine (const juce::String& line)
{
    juce::var parsed;
    EXPECT_TRUE (juce::JSON::parse (line, parsed).wasOk()) << line;
    EXPECT_TRUE (parsed.isObject()) << line;
    return parsed;
}

// A missing or empty file gives a void var, so property lookups in the callers yield void instead
// of failing.
juce::var lastEvent (const SessionLogger& logger)
{
    auto lines = readLines (logger.getLogFile());
    return lines.isEmpty() ? juce::var() : parseLine (lines[lines.size() - 1]);
}

// Names come back in the order the properties were set, which is what lets the tests compare key
// order; anything other than an object gives an empty list.
juce::StringArray keysOf (const juce::var& object)
{
    juce::StringArray keys;
    if (auto* dynamicObject = object.getDynamicObject())
        for (auto& property : dynamicObject->getProperties())
            keys.add (property.name.toString());
    return keys;
}

// One number and one string, so a test can check each keeps its JSON type once written.
juce::var parametersObject()
{
    juce::DynamicObject::Ptr object (new juce::DynamicObject());
    object->setProperty ("filter_cutoff", 1200.0);
    object->setProperty ("osc1_waveform", "saw");
    return object.get();
}
} // namespace

// One logger runs every case in turn and only the newest line is read each time; session_end comes
// last because it finalises this logger.
TEST (SessionLogger, EveryEventWritesItsKeysInOrder)
{
    TemporaryHome home;
    SessionLogger logger (sessionsFolder (home), "install-1");

    struct Case
    {
        const char* type;
        std::function<void()> log;
        juce::StringArray keys;
    };
    const Case cases[] = {
        { "prompt_sent",
          [&] { logger.logPromptSent ("warm pad", PromptType::Creation, "pad", PromptType::Refinement); },
          { "prompt", "pathway", "category_override", "type_override" } },
        { "ai_response",
          [&]
          {
              // A change is a parameter name with old and new values as text.
              logger.logAIResponse ("warm pad", { { "filter_cutoff", "8000.00", "1200.00" } }, "Local (Ollama)",
                                    "Softer.", parametersObject(), PromptType::Creation);
          },
          { "prompt", "model", "prompt_type", "explanation", "parameters", "changes" } },
        { "manual_override", [&] { logger.logManualOverride ("osc_mix", 0.5f, 0.25f); }, { "param", "old", "new" } },
        { "effect_auto_enable", [&] { logger.logEffectAutoEnable ("delay"); }, { "effect" } },
        { "invalid_demo_sequence", [&] { logger.logInvalidDemoSequence ("no_such_pattern"); }, { "requested" } },
        { "patch_saved", [&] { logger.logPatchSaved ("Night Pad"); }, { "name" } },
        { "patch_loaded", [&] { logger.logPatchLoaded ("Night Pad"); }, { "name" } },
        { "effect_silent_output",
          [&] { logger.logEffectSilentOutput ("master_output", parametersObject()); },
          { "effect", "params" } },
        { "benchmark_result",
          [&] { logger.logBenchmarkResult ("gemma3:4b", 42.5, "Fast enough"); },
          { "model", "tokens_per_second", "details" } },
        { "bug_flag", [&] { logger.logBugFlag ("this is broken"); }, { "prompt" } },
        { "session_meta",
          [&] { logger.logSessionMeta ("cloud", "groq", "llama-3.3-70b-versatile"); },
          { "provider", "preset", "model" } },
        { "ai_error",
          [&] { logger.logAIError ("timeout", "Cloud API", "llama-3.3-70b-versatile", "Could not connect"); },
          { "cause", "provider", "model", "detail" } },
        { "chorus_rate_clamped", [&] { logger.logChorusRateClamped (3.0f, 1.5f); }, { "ai_value", "applied_value" } },
        { "upload_result",
          [&] { logger.logUploadResult (false, "https://diagnostics.example/", "HTTP 401"); },
          { "success", "endpoint", "error" } },
        { "session_end", [&] { logger.finalizeSession(); }, {} },
    };

    for (auto& testCase : cases)
    {
        SCOPED_TRACE (testCase.type);
        testCase.log();
        auto event = lastEvent (logger);
        auto expectedKeys = juce::StringArray ("type", "ts");
        expectedKeys.addArray (testCase.keys);
        // Comparing joined lists checks the order of the keys as well as the set.
        EXPECT_EQ (keysOf (event).joinIntoString (","), expectedKeys.joinIntoString (","));
        EXPECT_EQ (event["type"].toString(), testCase.type);
    }
}

TEST (SessionLogger, EventValuesHaveTheirJsonTypes)
{
    TemporaryHome home;
    SessionLogger logger (sessionsFolder (home), "install-1");

    // Two changes, so the array is shown to keep its order and each entry its three fields.
    logger.logAIResponse ("darker", { { "filter_cutoff", "8000.00", "1200.00" }, { "osc1_waveform", "square", "saw" } },
                          "Cloud API", "Darker now.", parametersObject(), PromptType::Refinement);
    auto response = lastEvent (logger);
    // The prompt type is written as its lower-case name, not as a number.
    EXPECT_EQ (response["prompt_type"].toString(), "refinement");
    EXPECT_EQ (response["parameters"]["osc1_waveform"].toString(), "saw");
    // The cutoff set as a double stays a JSON number, while the waveform stays a string.
    EXPECT_DOUBLE_EQ ((double) response["parameters"]["filter_cutoff"], 1200.0);
    ASSERT_EQ (response["changes"].size(), 2);
    EXPECT_EQ (keysOf (response["changes"][0]).joinIntoString (","), "param,old,new");
    EXPECT_EQ (response["changes"][1]["param"].toString(), "osc1_waveform");
    EXPECT_EQ (response["changes"][1]["old"].toString(), "square");
    EXPECT_EQ (response["changes"][1]["new"].toString(), "saw");

    logger.logManualOverride ("osc_mix", 0.5f, 0.25f);
    auto manual = lastEvent (logger);
    // A float argument reads back as a double, not as text.
    EXPECT_TRUE (manual["old"].isDouble());
    EXPECT_DOUBLE_EQ ((double) manual["new"], 0.25);

    logger.logUploadResult (true, "https://diagnostics.example/", "");
    // success is a JSON boolean, not the string "true".
    EXPECT_TRUE (lastEvent (logger)["success"].isBool());

    // A value JSON cannot carry becomes null instead of breaking the line.
    logger.logChorusRateClamped (std::numeric_limits<float>::infinity(), 1.5f);
    auto clamped = lastEvent (logger);
    // Infinity is written as null, which JUCE parses to a void var, and the line's other values
    // survive.
    EXPECT_TRUE (clamped["ai_value"].isVoid());
    EXPECT_DOUBLE_EQ ((double) clamped["applied_value"], 1.5);

    const auto ts = lastEvent (logger)["ts"].toString();
    // The timestamp must include a 'T' and a fractional part, and land within a minute of now,
    // which leaves room for a slow machine.
    EXPECT_TRUE (ts.containsChar ('T') && ts.containsChar ('.')) << ts;
    EXPECT_LT (std::abs ((juce::Time::fromISO8601 (ts) - juce::Time::getCurrentTime()).inSeconds()), 60.0) << ts;
}

TEST (SessionLogger, PromptOverridesAppearOnlyWhenChosen)
{
    TemporaryHome home;
    SessionLogger logger (sessionsFolder (home), "install-1");

    struct Case
    {
        PromptType type;
        const char* categoryOverride;
        std::optional<PromptType> typeOverride;
        const char* expectedKeys;
        const char* expectedPathway;
    };
    // An empty category and a missing type override leave their keys out; out-of-range values 7
    // and -1 fall back to "unknown" both as the pathway and as the override.
    const Case cases[] = {
        { PromptType::Question, "", std::nullopt, "type,ts,prompt,pathway", "question" },
        { PromptType::Creation, "bass", std::nullopt, "type,ts,prompt,pathway,category_override", "creation" },
        { PromptType::Refinement, "", PromptType::Acknowledgment, "type,ts,prompt,pathway,type_override",
          "refinement" },
        { static_cast<PromptType> (7), "", static_cast<PromptType> (-1), "type,ts,prompt,pathway,type_override",
          "unknown" },
    };

    for (auto& testCase : cases)
    {
        logger.logPromptSent ("text", testCase.type, testCase.categoryOverride, testCase.typeOverride);
        auto event = lastEvent (logger);
        EXPECT_EQ (keysOf (event).joinIntoString (","), testCase.expectedKeys);
        EXPECT_EQ (event["pathway"].toString(), testCase.expectedPathway);
        if (testCase.typeOverride.has_value())
        {
            // The expectation is built from promptTypeText itself, so the lines after the loop pin
            // that function's own output.
            EXPECT_EQ (event["type_override"].toString(), SessionLogger::promptTypeText (*testCase.typeOverride));
        }
    }
    EXPECT_EQ (SessionLogger::promptTypeText (PromptType::Acknowledgment), "acknowledgment");
    EXPECT_EQ (SessionLogger::promptTypeText (static_cast<PromptType> (-1)), "unknown");
}

TEST (SessionLogger, EachRunStartsItsOwnFile)
{
    TemporaryHome home;
    const auto folder = sessionsFolder (home); // does not exist yet: the logger creates it
    juce::File files[2];
    juce::String ids[2];
    for (int run = 0; run < 2; ++run)
    {
        // The logger leaves scope without finalizeSession, so the session_end checked below must
        // come from its destructor.
        SessionLogger logger (folder, "install-1");
        files[run] = logger.getLogFile();
        ids[run] = logger.getSessionId();

        // The first line of every file is session_start, with the session id matching
        // getSessionId.
        auto start = parseLine (readLines (files[run])[0]);
        EXPECT_EQ (keysOf (start).joinIntoString (","), "type,ts,session,os,install_id");
        EXPECT_EQ (start["type"].toString(), "session_start");
        EXPECT_EQ (start["session"].toString(), ids[run]);
        EXPECT_EQ (start["install_id"].toString(), "install-1");
        EXPECT_EQ (start["os"].toString(), juce::SystemStats::getOperatingSystemName());
    }

    EXPECT_NE (ids[0], ids[1]);
    EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, false, "*.jsonl").size(), 2);
    for (int run = 0; run < 2; ++run)
    {
        // "session_" + identifier + "_" + YYYYMMDD-HHMMSS + ".jsonl"
        const auto name = files[run].getFileName();
        EXPECT_EQ (ids[run].length(), 36);
        EXPECT_TRUE (name.startsWith ("session_" + ids[run] + "_")) << name;
        // The text after the last underscore and before the dot is the start time; for a made-up
        // "12345678-123456" that is 15 characters with '-' at index 8.
        const auto startTime = name.fromLastOccurrenceOf ("_", false, false).upToFirstOccurrenceOf (".", false, false);
        EXPECT_TRUE (startTime.length() == 15 && startTime[8] == '-' &&
                     startTime.removeCharacters ("-").containsOnly ("0123456789"))
            << name;
        EXPECT_TRUE (name.endsWith (".jsonl"));

        auto lines = readLines (files[run]);
        // Exactly two lines: nothing but the start and the end written on destruction.
        ASSERT_EQ (lines.size(), 2);
        EXPECT_EQ (parseLine (lines[1])["type"].toString(), "session_end");
    }
}

TEST (SessionLogger, FinalisingTwiceEndsTheSessionOnce)
{
    TemporaryHome home;
    SessionLogger logger (sessionsFolder (home), "install-1");
    logger.finalizeSession();
    logger.finalizeSession();
    auto lines = readLines (logger.getLogFile());
    // The second finalizeSession adds nothing: still only session_start and one session_end.
    ASSERT_EQ (lines.size(), 2);
    EXPECT_EQ (parseLine (lines[1])["type"].toString(), "session_end");
}

// A log that waits for the user (a plugin instance's) writes no file while only the program speaks (settings, the
// host's automation), and none at all if the user never acts; the user's first action starts it, with what was held
// before in front.
TEST (SessionLogger, ALogWaitingForTheUserStartsWithTheFirstActionAndKeepsWhatCameBefore)
{
    const std::pair<const char*, std::function<void (SessionLogger&)>> firstActions[] = {
        { "prompt_sent", [] (SessionLogger& l) { l.logPromptSent ("warm pad", PromptType::Creation, {}, {}); } },
        { "manual_override", [] (SessionLogger& l) { l.logManualOverride ("filter_cutoff", 8000.0f, 1234.0f); } },
        { "patch_saved", [] (SessionLogger& l) { l.logPatchSaved ("Mine"); } },
    };
    for (const auto& [type, act] : firstActions)
    {
        SCOPED_TRACE (type);
        TemporaryHome home;
        // This logger holds events until the user acts; the override flagged true counts as the
        // program's, so it is held too and no file exists yet.
        SessionLogger logger (sessionsFolder (home), "install-1", SessionLogger::Start::onFirstUserAction);
        logger.logSessionMeta ("local", "", "gemma3:4b");
        logger.logManualOverride ("filter_cutoff", 8000.0f, 500.0f, true);
        EXPECT_FALSE (logger.getLogFile().exists());

        act (logger);
        // FinalUpload::none asks for no upload while ending the session.
        logger.finalizeSession (SessionLogger::FinalUpload::none);
        juce::StringArray types;
        for (const auto& line : readLines (logger.getLogFile()))
            types.add (parseLine (line)["type"].toString());
        // The held events come out in their original order, after a session_start written only now
        // and before the user's first action.
        EXPECT_EQ (types.joinIntoString (","),
                   juce::String ("session_start,session_meta,manual_override,") + type + ",session_end");
    }

    TemporaryHome home;
    {
        SessionLogger untouched (sessionsFolder (home), "install-1", SessionLogger::Start::onFirstUserAction);
        untouched.logSessionMeta ("local", "", "gemma3:4b");
        // Being usable does not require a file; when the logger is destroyed with only program
        // events held, nothing is written at all.
        EXPECT_TRUE (untouched.isUsable());
    }
    EXPECT_EQ (sessionsFolder (home).getNumberOfChildFiles (juce::File::findFiles), 0);
}

TEST (SessionLogger, DeletedFileIsRecreatedWithTheNextLine)
{
    TemporaryHome home;
    SessionLogger logger (sessionsFolder (home), "install-1");
    logger.logPatchSaved ("Before");

    ASSERT_TRUE (sessionsFolder (home).deleteRecursively());
    // The next line recreates the folder and file, but only that line is in it: the earlier event
    // is gone and no new session_start is written.
    logger.logPatchLoaded ("After");

    auto lines = readLines (logger.getLogFile());
    ASSERT_EQ (lines.size(), 1);
    EXPECT_EQ (parseLine (lines[0])["name"].toString(), "After");
}

TEST (SessionLogger, ConcurrentWritersLoseAndInterleaveNothing)
{
    TemporaryHome home;
    SessionLogger logger (sessionsFolder (home), "install-1");

    constexpr int threadCount = 6;
    constexpr int linesPerThread = 150;
    // Every tenth line is longer than the stream's 16 KiB buffer, so it reaches the file in several writes:
    // another writer slipping in between would tear it.
    const auto padding = juce::String::repeatedString ("x", 20000);

    // Six threads write 150 lines each, 900 in all; with session_start the file must hold 901
    // lines.
    std::vector<std::thread> writers;
    for (int t = 0; t < threadCount; ++t)
        writers.emplace_back (
            [&, t]
            {
                for (int i = 0; i < linesPerThread; ++i)
                    logger.logBugFlag (juce::String (t) + ":" + juce::String (i) + ":" + (i % 10 == 0 ? padding : ""));
            });
    for (auto& writer : writers)
        writer.join();

    auto lines = readLines (logger.getLogFile());
    ASSERT_EQ (lines.size(), 1 + threadCount * linesPerThread);

    std::set<juce::String> seen;
    // Starts at 1 to skip session_start; a torn or merged line fails either the parse or the
    // three-part split.
    for (int i = 1; i < lines.size(); ++i)
    {
        auto event = parseLine (lines[i]);
        ASSERT_EQ (event["type"].toString(), "bug_flag") << lines[i].substring (0, 80);
        // Even a short line splits into three parts, the last one empty, because the text ends
        // with ":".
        auto parts = juce::StringArray::fromTokens (event["prompt"].toString(), ":", "");
        ASSERT_EQ (parts.size(), 3);
        seen.insert (parts[0] + ":" + parts[1]);
    }
    // The set of "thread:index" pairs must reach 900, so no line was lost or written twice.
    EXPECT_EQ ((int) seen.size(), threadCount * linesPerThread);
}

TEST (SessionLogger, NeverWritesAnApiKey)
{
    TemporaryHome home;
    const juce::String configuredKey = "my-custom-endpoint-key-0123456789";
    const juce::String groqKey = "gsk_" + juce::String::repeatedString ("A1b2", 10);
    const juce::String openAiKey = "sk-proj-" + juce::String::repeatedString ("Zz9_", 8);
    const juce::String googleKey = "AIzaSy" + juce::String::repeatedString ("Qw3-", 8);

    SessionLogger logger (sessionsFolder (home), "install-1");
    // Only the first key is handed to the logger; the other three must be caught without being
    // configured.
    logger.setSecretsToRedact ({ configuredKey, "" });

    // The key appears twice in one detail, and both copies must go.
    logger.logAIError ("api_error", "Cloud API", "gpt-4o-mini",
                       "Incorrect API key provided: " + configuredKey + ". Authorization: Bearer " + configuredKey);
    logger.logPromptSent ("my key is " + groqKey + ", make a bass", PromptType::Creation, "", std::nullopt);
    // The key sits inside a URL query; the parameters around it must stay in place.
    logger.logUploadResult (
        false, "https://generativelanguage.example/v1beta/models/gemini:generateContent?key=" + googleKey + "&alt=json",
        "connect failed");
    juce::DynamicObject::Ptr nested (new juce::DynamicObject());
    // A key nested in an array inside the parameters object, so redaction has to reach nested
    // values.
    nested->setProperty ("note", juce::Array<juce::var>{ juce::var ("x-api-key: " + openAiKey) });
    logger.logAIResponse ("p", {}, "Anthropic (Claude)", "Header x-goog-api-key=" + googleKey, nested.get(),
                          PromptType::Question);
    logger.finalizeSession();

    const auto text = logger.getLogFile().loadFileAsString();
    for (auto& key : { configuredKey, groqKey, openAiKey, googleKey })
        EXPECT_FALSE (text.contains (key)) << key;

    // What surrounds a key is kept, so the line still explains itself.
    EXPECT_TRUE (text.contains ("Incorrect API key provided: [redacted]")) << text;
    EXPECT_TRUE (text.contains ("?key=[redacted]&alt=json")) << text;
    EXPECT_TRUE (text.contains ("make a bass")) << text;
    // Every line still parses as JSON after the keys were replaced.
    for (auto& line : readLines (logger.getLogFile()))
        parseLine (line);
}

TEST (SessionLogger, UnwritableFolderKeepsTheLoggerSilent)
{
    TemporaryHome home;
    // A plain file where the folder's parent should be, so the folder cannot be created.
    const auto blocker = home.path().getChildFile ("not-a-folder");
    ASSERT_TRUE (blocker.replaceWithText ("a file where the folder should be"));

    SessionLogger logger (blocker.getChildFile ("sessions"), "install-1");
    EXPECT_FALSE (logger.isUsable());
    logger.logPatchSaved ("Nothing");
    logger.finalizeSession();
    // The calls write nothing, and the file standing in the way is left as it was.
    EXPECT_FALSE (logger.getLogFile().exists());
    EXPECT_TRUE (blocker.existsAsFile());
}
