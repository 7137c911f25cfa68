/*
 * Tests PatchManager's saving, loading, dirty tracking and file-chooser flows through a PatchRig.
 * The rig bundles the processor, the parameter states and the conversation, and records chooser
 * requests, warnings and unsaved-changes questions. Direct calls (saveToFile, loadFromFile,
 * loadFromText) run at once. User commands (save, saveAs, saveAsCopy, load, init) may first ask an
 * unsaved-changes question and then open a chooser, which the test answers later with rig.choose.
 * Each test therefore controls the order in which a pending save or load completes. Each test
 * creates a TemporaryHome before touching any patch file.
 */
#include "engine/DemoSequenceLibrary.h"
#include "patches/PatchFiles.h"
#include "patches/PatchFixture.h"

#include <gtest/gtest.h>

namespace
{
using Owner = ParameterStateManager::Owner;
using Choice = PatchManager::UnsavedChoice;

// The user's patch folder; the Save and Load choosers are expected to start here.
juce::File patchFolder()
{
    return PatchFiles::getPatchesDirectory();
}

// Parses the written file so tests can check its members.
juce::var readJson (const juce::File& file)
{
    return juce::JSON::parse (file.loadFileAsString());
}

// The before and after values are text, such as "8000.00" to "1234.50".
ParameterChange change (const char* id, const char* before, const char* after)
{
    return { id, before, after };
}

TEST (PatchManager, SavedPatchComesBackWhole)
{
    TemporaryHome home;
    const auto file = patchFolder().getChildFile ("round trip.json");

    {
        PatchRig first;
        // setByAssistant makes a parameter AI-owned, while set makes it User-owned, as the owner
        // checks below expect.
        first.setByAssistant ("filter_cutoff", 1234.5f);
        first.setByAssistant ("osc2_waveform", 1.0f);
        first.set ("lfo_target", 3.0f);
        first.set ("reverb_enabled", 1.0f);
        first.set ("osc1_pitch", -12.0f);
        first.states.setLocked ("filter_cutoff", true);
        first.states.setLocked ("demo_sequence", true);
        first.processor.sequencePlayer.loadSequence (DemoSequenceLibrary::getSequence ("bass_acid_walk"));
        // The list mixes all four roles, including an error, so the test can check which messages
        // are rebuilt into the assistant history.
        first.conversation.messages = { ChatMessage::system ("welcome"), ChatMessage::user ("acid bass"),
                                        ChatMessage::ai ("Here it is.",
                                                         { change ("filter_cutoff", "8000.00", "1234.50") }),
                                        ChatMessage::error ("timed out") };

        ASSERT_TRUE (first.patches.saveToFile (file, first.conversation, true).wasOk());
        // The patch name is taken from the file name without its extension.
        EXPECT_EQ (first.patches.getName(), "round trip");
        EXPECT_FALSE (first.patches.isDirty());
    }

    PatchRig second;
    ASSERT_TRUE (second.patches.loadFromFile (file, second.conversation).wasOk());

    // Compared with a tolerance because the stored float need not return bit-exact.
    EXPECT_NEAR (second.real ("filter_cutoff"), 1234.5f, 0.05f);
    EXPECT_EQ (second.real ("osc2_waveform"), 1.0f);
    EXPECT_EQ (second.real ("lfo_target"), 3.0f) << "pulse_width must load back as pulse_width";
    EXPECT_EQ (second.real ("reverb_enabled"), 1.0f);
    EXPECT_EQ (second.real ("osc1_pitch"), -12.0f);

    EXPECT_EQ (second.states.getOwner ("filter_cutoff"), Owner::AI);
    EXPECT_EQ (second.states.getOwner ("osc2_waveform"), Owner::AI);
    EXPECT_EQ (second.states.getOwner ("lfo_target"), Owner::User);
    EXPECT_EQ (second.states.getOwner ("osc1_pitch"), Owner::User);
    // A parameter nobody touched stays Default-owned.
    EXPECT_EQ (second.states.getOwner ("env_attack"), Owner::Default);
    EXPECT_TRUE (second.states.isLocked ("filter_cutoff"));
    EXPECT_TRUE (second.states.isLocked ("demo_sequence"));
    EXPECT_FALSE (second.states.isLocked ("osc_mix"));

    ASSERT_NE (second.processor.sequencePlayer.getCurrentSequence(), nullptr);
    EXPECT_EQ (second.processor.sequencePlayer.getCurrentSequence()->id, "bass_acid_walk");
    // Loading a pattern must not start it playing.
    EXPECT_FALSE (second.processor.sequencePlayer.isPlaying()) << "a loaded pattern waits to be started";

    ASSERT_EQ (second.conversation.messages.size(), 4u);
    EXPECT_EQ (second.conversation.messages[1].role, ChatMessage::Role::User);
    EXPECT_EQ (second.conversation.messages[2].changes,
               std::vector<ParameterChange> ({ change ("filter_cutoff", "8000.00", "1234.50") }));
    EXPECT_EQ (second.conversation.messages[3].role, ChatMessage::Role::Error);
    // The assistant history is rebuilt from the chat alone: only the user message and the AI reply
    // count, and the system and error messages are dropped.
    ASSERT_EQ (second.conversation.assistantHistory.size(), 2u);
    EXPECT_EQ (second.conversation.assistantHistory[0].role, "user");
    EXPECT_EQ (second.conversation.assistantHistory[1].role, "assistant");
    EXPECT_EQ (second.conversation.assistantHistory[1].content, "Here it is.");

    EXPECT_EQ (second.patches.getName(), "round trip");
    EXPECT_EQ (second.patches.getCurrentFile(), file);
    EXPECT_FALSE (second.patches.isDirty());
    EXPECT_EQ (second.patches.getDisplayName(), "round trip");
}

TEST (PatchManager, FileHoldsTheDocumentedMembers)
{
    TemporaryHome home;
    PatchRig rig;
    rig.setByAssistant ("filter_cutoff", 500.0f);
    rig.conversation.messages = { ChatMessage::system ("welcome"), ChatMessage::user ("hi"),
                                  ChatMessage::error ("oops"), ChatMessage::ai ("hello", {}) };
    const auto file = patchFolder().getChildFile ("members.json");
    ASSERT_TRUE (rig.patches.saveToFile (file, rig.conversation, true).wasOk());

    const auto text = file.loadFileAsString();
    // The patch is written as compact JSON on one line, with no UTF-8 byte order mark at the
    // start.
    EXPECT_FALSE (text.containsChar ('\n')) << "a patch is one line of JSON";
    EXPECT_FALSE (text.startsWith ("\xef\xbb\xbf"));

    const auto patch = readJson (file);
    juce::StringArray keys;
    for (const auto& property : patch.getDynamicObject()->getProperties())
        keys.add (property.name.toString());
    // StringArray equality checks order, so the members must appear in exactly this sequence.
    EXPECT_EQ (keys, juce::StringArray ({ "version", "name", "created", "modified", "parameters", "_ownership",
                                          "_locked", "prompt_history", "chat_history" }))
        << "no demo_sequence member while the player has no pattern";
    EXPECT_EQ ((int) patch["version"], 2);
    // Only parameters with a non-default owner are written: here just the AI-set cutoff.
    EXPECT_EQ (patch["_ownership"].getDynamicObject()->getProperties().size(), 1);
    EXPECT_EQ (patch["_ownership"]["filter_cutoff"].toString(), "ai");

    // The messages are system, user, error, ai. The system message is written with the assistant
    // role, and the error is dropped, which leaves three entries.
    const auto* prompts = patch["prompt_history"].getArray();
    ASSERT_EQ (prompts->size(), 3) << "error messages are not part of the prompt history";
    EXPECT_EQ ((*prompts)[0]["role"].toString(), "assistant");
    EXPECT_EQ ((*prompts)[1]["role"].toString(), "user");
    EXPECT_EQ ((*prompts)[2]["role"].toString(), "assistant");
    EXPECT_EQ (patch["chat_history"].getArray()->size(), 4);

    EXPECT_EQ (patch["name"].toString(), "members");
    const auto modified = juce::Time::fromISO8601 (patch["modified"].toString());
    // The modified time must be within a minute of now.
    EXPECT_LT (std::abs ((juce::Time::getCurrentTime() - modified).inSeconds()), 60.0);
    EXPECT_TRUE (patch["modified"].toString().contains (".")) << "milliseconds are written";
}

TEST (PatchManager, HandWrittenFilesLoadWithSensibleDefaults)
{
    TemporaryHome home;
    PatchRig rig;
    // A lock and a message are set beforehand, so the test can see that loading replaces them.
    rig.states.setLocked ("osc_mix", true);
    rig.conversation.messages = { ChatMessage::user ("old") };

    const auto file = patchFolder().getChildFile ("hand.json");
    // This hand-written file omits _ownership, _locked and version, and holds text where numbers
    // belong. It has an out-of-range resonance and a chat list with a non-object and an unknown
    // role.
    file.replaceWithText (R"({"name": "", "parameters": {"filter_cutoff": 700, "osc1_waveform": "organ",
        "env_attack": "slow", "filter_resonance": 3.5}, "demo_sequence": "no_such_pattern",
        "prompt_history": [{"role": "user", "content": "ignored"}],
        "chat_history": [42, {"role": "ai", "text": "kept", "param_changes": "not a list"}, {"role": "robot"}]})");

    ASSERT_TRUE (rig.patches.loadFromFile (file, rig.conversation).wasOk());
    // An empty name falls back to "Untitled".
    EXPECT_EQ (rig.patches.getName(), "Untitled");
    EXPECT_NEAR (rig.real ("filter_cutoff"), 700.0f, 0.05f);
    EXPECT_EQ (rig.real ("osc1_waveform"), 2.0f) << "an unknown choice text leaves the saw as it was";
    EXPECT_NEAR (rig.real ("env_attack"), 0.01f, 1.0e-4f) << "a word is no number: the value stays";
    ASSERT_EQ (rig.warnings.size(), 1u);
    // Unreadable values and clamped values share one notice, in that order, separated by a blank
    // line.
    EXPECT_EQ (rig.warnings[0].second,
               "2 values could not be read and were left as they were: osc1_waveform, env_attack\n\n1 value was "
               "outside its range and was set to the nearest value it can take: filter_resonance");
    EXPECT_EQ (rig.real ("filter_resonance"), 1.0f) << "out-of-range numbers are clamped";
    // An unknown pattern id leaves no sequence loaded.
    EXPECT_EQ (rig.processor.sequencePlayer.getCurrentSequence(), nullptr);

    EXPECT_EQ (rig.states.getOwner ("filter_cutoff"), Owner::User)
        << "no _ownership: non-default values are the user's";
    // osc1_waveform kept its default value, so it stays Default even though the file named it.
    EXPECT_EQ (rig.states.getOwner ("osc1_waveform"), Owner::Default);
    EXPECT_EQ (rig.states.getOwner ("osc_mix"), Owner::Default);
    EXPECT_FALSE (rig.states.isLocked ("osc_mix")) << "no _locked: nothing is locked";

    // The number 42 is skipped. The "kept" entry loads with its invalid param_changes dropped, and
    // the second message is expected to carry the System role.
    ASSERT_EQ (rig.conversation.messages.size(), 2u) << "entries that are not objects are skipped";
    EXPECT_EQ (rig.conversation.messages[0].text, "kept");
    EXPECT_TRUE (rig.conversation.messages[0].changes.empty());
    EXPECT_EQ (rig.conversation.messages[1].role, ChatMessage::Role::System);
    // prompt_history is ignored: the assistant history comes from the chat, so it holds "kept",
    // not "ignored".
    ASSERT_EQ (rig.conversation.assistantHistory.size(), 1u);
    EXPECT_EQ (rig.conversation.assistantHistory[0].content, "kept");
}

// A patch from another machine whose texts were saved in a legacy encoding: the bytes that are not UTF-8 are
// replaced, so the name and the conversation load and show instead of breaking the strings that hold them.
TEST (PatchManager, BrokenUtf8InAPatchFileIsReplaced)
{
    TemporaryHome home;
    PatchRig rig;
    const auto file = patchFolder().getChildFile ("legacy.json");
    // The name and the chat text hold bytes that are not valid UTF-8.
    const char bytes[] = "{\"name\": \"Pad \xe9t\xe9\", \"parameters\": {\"filter_cutoff\": 700},"
                         " \"chat_history\": [{\"role\": \"ai\", \"text\": \"warm\xff\xfe pad\"}]}";
    ASSERT_TRUE (file.getParentDirectory().createDirectory().wasOk());
    // sizeof minus one leaves out the array's terminating NUL.
    ASSERT_TRUE (file.replaceWithData (bytes, sizeof (bytes) - 1));

    ASSERT_TRUE (rig.patches.loadFromFile (file, rig.conversation).wasOk());
    // Each invalid byte becomes one replacement character, so two bad bytes give two replacement
    // characters.
    EXPECT_EQ (rig.patches.getName(), juce::String::fromUTF8 ("Pad \xef\xbf\xbdt\xef\xbf\xbd"));
    EXPECT_NEAR (rig.real ("filter_cutoff"), 700.0f, 0.05f);
    ASSERT_EQ (rig.conversation.messages.size(), 1u);
    EXPECT_EQ (rig.conversation.messages[0].text, juce::String::fromUTF8 ("warm\xef\xbf\xbd\xef\xbf\xbd pad"));
}

// Hand-edited values are read the way tembra-render reads them; what cannot be read keeps its value, and one
// notice names every such value.
TEST (PatchManager, HandEditedValuesAreReadLikeTheRendererReadsThem)
{
    TemporaryHome home;
    PatchRig rig;
    // These starting values must survive unreadable inputs.
    rig.set ("reverb_enabled", 0.0f);
    rig.set ("osc1_waveform", 3.0f);

    const auto file = patchFolder().getChildFile ("edited.json");
    // The file mixes a long name, a name in capitals, an index as a number and as text, and switch
    // values as "yes", 1 and "True".
    file.replaceWithText (R"({"parameters": {"osc1_waveform": "sawtooth", "osc2_waveform": "SAW", "lfo_waveform": 2,
        "filter_type": "2", "reverb_enabled": "yes", "dist_enabled": 1, "chorus_enabled": "True"}})");
    ASSERT_TRUE (rig.patches.loadFromFile (file, rig.conversation).wasOk());

    EXPECT_EQ (rig.real ("osc1_waveform"), 3.0f) << "left as it was";
    EXPECT_EQ (rig.real ("osc2_waveform"), 2.0f) << "names in any case";
    EXPECT_EQ (rig.real ("lfo_waveform"), 2.0f) << "an index inside the list";
    EXPECT_EQ (rig.real ("filter_type"), 2.0f);
    EXPECT_EQ (rig.real ("reverb_enabled"), 0.0f) << "\"yes\" is not a switch value: still off";
    EXPECT_EQ (rig.real ("dist_enabled"), 1.0f);
    EXPECT_EQ (rig.real ("chorus_enabled"), 1.0f);
    // Only "sawtooth" and "yes" fail to read; the other five are accepted.
    EXPECT_EQ (rig.patches.getUnreadableValues(), juce::StringArray ({ "osc1_waveform", "reverb_enabled" }));
    ASSERT_EQ (rig.warnings.size(), 1u);
    EXPECT_EQ (rig.warnings[0].first, "Patch Loaded");
    EXPECT_EQ (rig.warnings[0].second,
               "2 values could not be read and were left as they were: osc1_waveform, reverb_enabled");

    // A clean file afterwards says nothing.
    file.replaceWithText (R"({"parameters": {"osc1_waveform": "sine"}})");
    // A clean load empties the unreadable list and adds no warning, so the count stays at one.
    ASSERT_TRUE (rig.patches.loadFromFile (file, rig.conversation).wasOk());
    EXPECT_TRUE (rig.patches.getUnreadableValues().isEmpty());
    EXPECT_EQ (rig.warnings.size(), 1u);
}

TEST (PatchManager, UnloadableFileIsReportedAndChangesNothing)
{
    TemporaryHome home;
    struct Case
    {
        const char* fileName;
        // The word "missing" is a marker: the test then writes no file at all.
        juce::String content; // "missing": the file does not exist
        const char* reason;
    };
    // Hostile files are generated: 100 KB of "[" once overflowed the parser's stack and took the session with it.
    const auto parametersWith = [] (const juce::String& value) { return "{\"parameters\": " + value + "}"; };
    // The limits checked here: nesting depth, even when the deep nesting sits inside "parameters";
    // file size (9 MB against the 8 MB limit); number length (30 digits against 18); and JSON that
    // is not an object with a "parameters" object.
    const Case cases[] = {
        { "missing.json", "missing", "The file does not exist." },
        { "deep.json", juce::String::repeatedString ("[", 100 * 1000), "It is nested too deeply" },
        { "deep-inside.json",
          parametersWith (juce::String::repeatedString ("{\"a\":", 40) + "1" + juce::String::repeatedString ("}", 40)),
          "It is nested too deeply" },
        { "huge.json", parametersWith ("\"" + juce::String::repeatedString ("x", 9 * 1024 * 1024) + "\""),
          "It is too large (9.0 MB; the limit is 8.0 MB)." },
        { "long-number.json", parametersWith ("{\"filter_cutoff\": 123456789012345678901234567890}"),
          "It holds a number with more than 18 digits." },
        { "empty.json", "", "The file is not a JSON patch." },
        { "garbage.json", "{\"name\": \"half", "The file is not a JSON patch." },
        { "array.json", "[1, 2, 3]", "The file is not a JSON patch." },
        { "no-parameters.json", "{\"name\": \"x\"}", "The file has no \"parameters\" object." },
        { "bad-parameters.json", "{\"parameters\": [1]}", "The file has no \"parameters\" object." },
    };

    for (const auto& c : cases)
    {
        // Each case gets a fresh rig bound to good.json. Its cutoff is moved from the saved 2000
        // to 3000, so it is dirty when the failing load starts.
        PatchRig rig;
        const auto good = patchFolder().getChildFile ("good.json");
        rig.set ("filter_cutoff", 2000.0f);
        ASSERT_TRUE (rig.patches.saveToFile (good, rig.conversation, true).wasOk());
        rig.set ("filter_cutoff", 3000.0f);
        rig.conversation.messages = { ChatMessage::user ("still here") };

        const auto bad = patchFolder().getChildFile (c.fileName);
        if (c.content != "missing")
            bad.replaceWithText (c.content);

        // The first load stops after the unsaved question, because the rig's initial answer opens
        // no chooser. Only after choosing discard does the second call open one.
        rig.patches.load (nullptr, rig.conversation);
        ASSERT_EQ (rig.unsavedQuestions, 1) << c.fileName;
        rig.unsavedAnswer = Choice::discard;
        rig.patches.load (nullptr, rig.conversation);
        ASSERT_EQ (rig.chooserRequests.size(), 1u);
        EXPECT_EQ (rig.chooserRequests[0].title, "Load Patch");
        EXPECT_FALSE (rig.chooserRequests[0].saving);
        rig.choose (bad);

        // A failure gives exactly one "Load Failed" warning naming both the path and the reason.
        ASSERT_EQ (rig.warnings.size(), 1u) << c.fileName;
        EXPECT_EQ (rig.warnings[0].first, "Load Failed");
        EXPECT_TRUE (rig.warnings[0].second.contains (bad.getFullPathName())) << rig.warnings[0].second;
        EXPECT_TRUE (rig.warnings[0].second.contains (c.reason)) << rig.warnings[0].second;

        // After the failed load nothing has changed: not the value, file, name, dirty flag or
        // chat.
        EXPECT_NEAR (rig.real ("filter_cutoff"), 3000.0f, 0.05f) << c.fileName;
        EXPECT_EQ (rig.patches.getCurrentFile(), good);
        EXPECT_EQ (rig.patches.getName(), "good");
        EXPECT_TRUE (rig.patches.isDirty());
        ASSERT_EQ (rig.conversation.messages.size(), 1u);
        EXPECT_EQ (rig.conversation.messages[0].text, "still here");
    }
}

TEST (PatchManager, AsteriskFollowsTheValuesOnly)
{
    TemporaryHome home;
    PatchRig rig;
    // The snapshot records the current values as the clean baseline for the asterisk.
    rig.patches.takeSnapshot();
    EXPECT_EQ (rig.patches.getDisplayName(), "Untitled");

    rig.set ("filter_cutoff", 1000.0f);
    EXPECT_EQ (rig.patches.getDisplayName(), "Untitled*");
    // Returning to the snapshot value clears the asterisk, so dirtiness compares values rather
    // than counting edits.
    rig.set ("filter_cutoff", 8000.0f);
    EXPECT_EQ (rig.patches.getDisplayName(), "Untitled");

    rig.states.setLocked ("filter_cutoff", true);
    rig.conversation.messages.push_back (ChatMessage::user ("more"));
    EXPECT_FALSE (rig.patches.isDirty()) << "chat, locks and owners do not make a patch dirty";
}

TEST (PatchManager, SaveAsChoosesAFileNameAndBindsThePatch)
{
    TemporaryHome home;
    struct Case
    {
        const char* chosen;
        const char* written;
    };
    // A bare name gets ".json" appended, while a name that already has an extension, even ".txt",
    // is kept as chosen.
    const Case cases[] = { { "bare", "bare.json" }, { "named.json", "named.json" }, { "notes.txt", "notes.txt" } };

    for (const auto& c : cases)
    {
        PatchRig rig;
        int changes = 0;
        rig.patches.onPatchChanged = [&changes] { ++changes; };
        rig.set ("filter_cutoff", 1500.0f);

        // With no bound file, save opens the Save As chooser. The saveAs that follows finds it
        // open and is ignored, so exactly one request is recorded.
        rig.patches.save (nullptr, rig.conversation); // an unnamed patch has nowhere to go yet
        rig.patches.saveAs (nullptr, rig.conversation);
        ASSERT_EQ (rig.chooserRequests.size(), 1u) << "a second Save As while the chooser is open is ignored";
        EXPECT_EQ (rig.chooserRequests[0].title, "Save Patch As...");
        EXPECT_TRUE (rig.chooserRequests[0].saving);
        EXPECT_EQ (rig.chooserRequests[0].startFolder, patchFolder());
        EXPECT_EQ (rig.chooserRequests[0].pattern, "*.json");
        EXPECT_EQ (rig.chooserRequests[0].proposedFileName, "") << "an untitled patch has no name to offer";

        rig.choose (patchFolder().getChildFile (c.chosen));
        const auto written = patchFolder().getChildFile (c.written);
        EXPECT_TRUE (written.existsAsFile()) << c.written;
        EXPECT_FALSE (rig.patches.isChooserOpen());
        EXPECT_EQ (rig.patches.getCurrentFile(), written);
        EXPECT_EQ (rig.patches.getDisplayName(), written.getFileNameWithoutExtension());
        // onPatchChanged fires once per completed Save As.
        EXPECT_EQ (changes, 1);
        EXPECT_TRUE (rig.warnings.empty());
        // No *.tmp file may be left in the folder after the write.
        EXPECT_TRUE (patchFolder().findChildFiles (juce::File::findFiles, false, "*.tmp").isEmpty());
    }
}

TEST (PatchManager, SaveAsCopyLeavesTheCurrentPatchAlone)
{
    TemporaryHome home;
    PatchRig rig;
    const auto original = patchFolder().getChildFile ("original.json");
    ASSERT_TRUE (rig.patches.saveToFile (original, rig.conversation, true).wasOk());
    rig.set ("filter_cutoff", 600.0f);

    rig.patches.saveAsCopy (nullptr, rig.conversation);
    ASSERT_EQ (rig.chooserRequests.size(), 1u);
    EXPECT_EQ (rig.chooserRequests[0].title, "Save Patch As Copy...");
    // The copy gets ".json" appended like a Save As, but the patch stays bound to original.json
    // and still dirty.
    rig.choose (patchFolder().getChildFile ("copy"));

    const auto copy = patchFolder().getChildFile ("copy.json");
    ASSERT_TRUE (copy.existsAsFile());
    EXPECT_NEAR ((double) readJson (copy)["parameters"]["filter_cutoff"], 600.0, 0.05);
    EXPECT_EQ (rig.patches.getCurrentFile(), original);
    EXPECT_EQ (rig.patches.getDisplayName(), "original*");
}

TEST (PatchManager, QuickSaveOverwritesTheBoundFileButNeverAFactoryPatch)
{
    TemporaryHome home;
    // Writes the factory presets so that acid_303.json exists to be loaded.
    PatchManager::installFactoryPresets();
    PatchRig rig;

    const auto factoryFile = PatchFiles::getFactoryPatchesDirectory().getChildFile ("acid_303.json");
    const auto factoryText = factoryFile.loadFileAsString();
    ASSERT_TRUE (rig.patches.loadFromFile (factoryFile, rig.conversation).wasOk());
    rig.set ("filter_cutoff", 5000.0f);
    // A patch loaded from the factory folder is never overwritten: save opens a chooser in the
    // user's folder, offering the patch name as the file name.
    rig.patches.save (nullptr, rig.conversation);
    ASSERT_EQ (rig.chooserRequests.size(), 1u) << "saving over a factory patch asks for a new file";
    EXPECT_EQ (factoryFile.loadFileAsString(), factoryText);
    EXPECT_EQ (rig.chooserRequests[0].startFolder, patchFolder()) << "in the user's folder, not the factory one";
    EXPECT_EQ (rig.chooserRequests[0].proposedFileName, "Acid 303.json") << "under the patch's own name";
    // An empty file answers the chooser as a cancel.
    rig.choose ({});
    EXPECT_TRUE (rig.patches.isDirty()) << "a cancelled chooser saves nothing";

    // Taking the proposal keeps the changed sound as the user's own patch of that name.
    rig.patches.save (nullptr, rig.conversation);
    ASSERT_EQ (rig.chooserRequests.size(), 2u);
    // Accepting the offered folder and name writes "Acid 303.json" and binds the patch to it.
    rig.choose (rig.chooserRequests[1].startFolder.getChildFile (rig.chooserRequests[1].proposedFileName));
    const auto kept = patchFolder().getChildFile ("Acid 303.json");
    ASSERT_TRUE (kept.existsAsFile());
    EXPECT_NEAR ((double) readJson (kept)["parameters"]["filter_cutoff"], 5000.0, 0.05);
    EXPECT_EQ (rig.patches.getCurrentFile(), kept);
    EXPECT_EQ (factoryFile.loadFileAsString(), factoryText);

    const auto mine = patchFolder().getChildFile ("mine.json");
    ASSERT_TRUE (rig.patches.saveToFile (mine, rig.conversation, true).wasOk());
    rig.set ("filter_cutoff", 4000.0f);
    // With a bound user file, save writes in place with no chooser, so the request count stays at
    // two. The name stored in the file comes from the file name.
    rig.patches.save (nullptr, rig.conversation);
    EXPECT_EQ (rig.chooserRequests.size(), 2u);
    EXPECT_FALSE (rig.patches.isDirty());
    EXPECT_NEAR ((double) readJson (mine)["parameters"]["filter_cutoff"], 4000.0, 0.05);
    EXPECT_EQ (readJson (mine)["name"].toString(), "mine");
}

TEST (PatchManager, NewPatchStartsBlank)
{
    TemporaryHome home;
    PatchRig rig;
    const auto file = patchFolder().getChildFile ("bound.json");
    ASSERT_TRUE (rig.patches.saveToFile (file, rig.conversation, true).wasOk());
    rig.processor.sequencePlayer.loadSequence (DemoSequenceLibrary::getSequence ("pad_trance"));
    rig.setByAssistant ("filter_cutoff", 300.0f);
    rig.states.setLocked ("osc_mix", true);
    rig.conversation.messages = { ChatMessage::user ("x"), ChatMessage::ai ("y", {}) };
    rig.conversation.assistantHistory = { { "user", "x" } };

    // The patch is dirty, and the rig's initial answer to the unsaved question leaves everything
    // as it was.
    rig.patches.init (nullptr, rig.conversation);
    EXPECT_EQ (rig.unsavedQuestions, 1);
    EXPECT_NEAR (rig.real ("filter_cutoff"), 300.0f, 0.05f) << "Cancel keeps everything";

    rig.unsavedAnswer = Choice::discard;
    rig.patches.init (nullptr, rig.conversation);
    // Every processor parameter is expected to be a RangedAudioParameter back at its default
    // value.
    for (auto* parameter : rig.processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        EXPECT_NEAR (ranged->getValue(), ranged->getDefaultValue(), 1.0e-5f) << ranged->getParameterID();
    }
    EXPECT_EQ (rig.patches.getDisplayName(), "Untitled");
    EXPECT_EQ (rig.patches.getCurrentFile(), juce::File());
    ASSERT_EQ (rig.conversation.messages.size(), 1u);
    EXPECT_EQ (rig.conversation.messages[0].role, ChatMessage::Role::System);
    EXPECT_TRUE (rig.conversation.assistantHistory.empty());
    EXPECT_EQ (rig.states.getOwner ("filter_cutoff"), Owner::Default);
    EXPECT_FALSE (rig.states.isLocked ("osc_mix"));
    // A new patch also clears the undo history.
    EXPECT_FALSE (rig.states.canUndo());
    EXPECT_EQ (rig.processor.sequencePlayer.getCurrentSequence()->id, "pad_trance") << "the demo pattern stays";
}

TEST (PatchManager, ChoosingSaveBeforeReplacingWaitsForTheSave)
{
    TemporaryHome home;
    PatchRig rig;
    rig.patches.takeSnapshot();
    rig.set ("filter_cutoff", 900.0f);
    // Answering save makes the replacing command wait until the save has finished.
    rig.unsavedAnswer = Choice::save;

    // Unnamed: the save needs a file first, and the new patch must not replace the sound before it is written.
    rig.patches.init (nullptr, rig.conversation);
    ASSERT_EQ (rig.chooserRequests.size(), 1u);
    EXPECT_NEAR (rig.real ("filter_cutoff"), 900.0f, 0.05f);
    rig.choose ({});
    EXPECT_NEAR (rig.real ("filter_cutoff"), 900.0f, 0.05f) << "a cancelled save cancels the new patch";

    // This time a file is chosen. kept.json is written with 900, then the new patch resets the
    // cutoff to its default of 8000.
    rig.patches.init (nullptr, rig.conversation);
    rig.choose (patchFolder().getChildFile ("kept"));
    EXPECT_NEAR ((double) readJson (patchFolder().getChildFile ("kept.json"))["parameters"]["filter_cutoff"], 900.0,
                 0.05);
    EXPECT_EQ (rig.patches.getDisplayName(), "Untitled");
    EXPECT_NEAR (rig.real ("filter_cutoff"), 8000.0f, 0.05f);

    // Bound: the quick save runs first, then the chooser for the patch to load.
    const auto bound = patchFolder().getChildFile ("bound.json");
    ASSERT_TRUE (rig.patches.saveToFile (bound, rig.conversation, true).wasOk());
    rig.set ("filter_cutoff", 444.0f);
    rig.patches.load (nullptr, rig.conversation);
    EXPECT_NEAR ((double) readJson (bound)["parameters"]["filter_cutoff"], 444.0, 0.05);
    EXPECT_EQ (rig.chooserRequests.size(), 3u);
    EXPECT_EQ (rig.chooserRequests.back().title, "Load Patch");
}
} // namespace

// A value far outside its range (a hostile or hand-edited file) is moved into it, and the one notice after loading
// says which, beside the values that could not be read at all.
TEST (PatchManager, ValuesMovedIntoTheirRangeAreNamedInTheOneNotice)
{
    // Each case gives the parameters and the exact notice expected; an empty notice means no
    // warning.
    const struct
    {
        const char* name;
        const char* parameters;
        const char* notice; // "" for no notice
    } cases[] = {
        { "+-1e308", R"({"filter_cutoff": 1e308, "osc1_level": -1e308, "env_attack": 0.5})",
          "2 values were outside their range and were set to the nearest values they can take: filter_cutoff, "
          "osc1_level" },
        { "a range's own ends", R"({"filter_cutoff": 20000, "osc1_level": 0})", "" },
        { "beside an unreadable value", R"({"osc1_waveform": "kazoo", "master_volume": 7})",
          "1 value could not be read and was left as it was: osc1_waveform\n\n1 value was outside its range and was "
          "set to the nearest value it can take: master_volume" },
    };

    for (const auto& c : cases)
    {
        // Labels any failure with the case name.
        SCOPED_TRACE (c.name);
        // A fresh home and rig per case keep files and warnings from leaking between cases.
        TemporaryHome home;
        PatchRig rig;
        const auto file = home.path().getChildFile ("odd.json");
        file.replaceWithText (juce::String ("{\"parameters\": ") + c.parameters + "}");

        ASSERT_TRUE (rig.patches.loadFromFile (file, rig.conversation).wasOk());
        // loadNotice returns the same text as the warning, or an empty string when nothing was
        // reported.
        EXPECT_EQ (rig.patches.loadNotice(), c.notice);
        EXPECT_EQ (rig.warnings.size(), juce::String (c.notice).isEmpty() ? 0u : 1u);
        if (!rig.warnings.empty())
        {
            EXPECT_EQ (rig.warnings[0].second, c.notice);
        }

        // The same text handed over by a plugin host gets the same notice.
        ASSERT_TRUE (rig.patches.loadFromText (file.loadFileAsString(), rig.conversation).wasOk());
        EXPECT_EQ (rig.patches.loadNotice(), c.notice);
    }
}
