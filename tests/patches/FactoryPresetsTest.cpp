/*
 * Tests the factory patch set end to end. `installFactoryPresets` writes the set into the factory
 * folder under a temporary HOME, and each file is checked against a table of expected values,
 * owner counts, request counts and demo pattern. Each file is then loaded through a PatchRig to
 * confirm the synth's parameters, the conversation and the demo sequence take those values. Other
 * tests cover Init's exact contents, the `.version` marker that decides whether installed files
 * are rewritten, and that every file in the source tree names only real parameters, in-range
 * values, known owners and replies that agree with the stored values.
 */
#include "patches/FactoryPresets.h"
#include "chat/ChatPanel.h"
#include "engine/DemoSequenceLibrary.h"
#include "engine/ParameterMetadata.h"
#include "patches/PatchFiles.h"
#include "patches/PatchFixture.h"
#include "patches/PatchFormat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace
{
using Values = std::map<juce::String, juce::var>;

// The blank patch every factory patch starts from, exactly as the Init file must hold it.
const Values initValues{
    { "osc1_waveform", "saw" },
    { "osc1_pitch", 0 },
    { "osc1_detune", 0.0 },
    { "osc1_level", 1.0 },
    { "osc2_waveform", "square" },
    { "osc2_pitch", 0 },
    { "osc2_detune", 0.0 },
    { "osc2_level", 0.5 },
    { "osc_mix", 0.5 },
    { "noise_level", 0.0 },
    { "pulse_width", 0.5 },
    { "filter_type", "lowpass" },
    { "filter_cutoff", 8000.0 },
    { "filter_resonance", 0.0 },
    { "filter_drive", 0.0 },
    { "filter_env_attack", 0.01 },
    { "filter_env_decay", 0.3 },
    { "filter_env_sustain", 0.0 },
    { "filter_env_release", 0.5 },
    { "filter_env_amount", 0.0 },
    { "env_attack", 0.01 },
    { "env_decay", 0.3 },
    { "env_sustain", 0.7 },
    { "env_release", 0.5 },
    { "lfo_rate", 1.0 },
    { "lfo_depth", 0.0 },
    { "lfo_waveform", "sine" },
    { "lfo_target", "filter_cutoff" },
    { "velocity_to_amp", 0.0 },
    { "velocity_to_filter", 0.0 },
    { "unison_voices", 1 },
    { "unison_detune", 0.0 },
    { "unison_spread", 0.5 },
    { "dist_enabled", false },
    { "dist_amount", 0.0 },
    { "chorus_enabled", false },
    { "chorus_rate", 0.5 },
    { "chorus_depth", 0.3 },
    { "chorus_mix", 0.5 },
    { "delay_enabled", false },
    { "delay_time", 0.3 },
    { "delay_feedback", 0.3 },
    { "delay_mix", 0.3 },
    { "reverb_enabled", false },
    { "reverb_size", 0.5 },
    { "reverb_damping", 0.5 },
    { "reverb_mix", 0.3 },
    { "master_volume", 0.75 },
    { "master_tuning", 440.0 },
    { "polyphony", 8 },
    { "portamento", 0.0 },
    { "keyboard_octave", 4 },
};

// The expected shape of one installed factory patch. Its values are given only where they differ
// from Init, and its conversation is sized by the number of user requests.
struct FactoryRow
{
    const char* fileName;
    const char* name;
    const char* demoId;
    Values telling; // every other value is Init's
    // Counts of "ai" and "user" entries in `_ownership`, and the number of user requests. The chat
    // holds 1 + 2 × requests messages, e.g. 7 for Acid 303.
    int aiOwners, userOwners, requests;
};

// clang-format off
const FactoryRow factoryTable[] = {
    { "acid_303.json", "Acid 303", "bass_acid_walk",
      { { "osc1_pitch", -12 }, { "filter_cutoff", 400.0 }, { "filter_resonance", 0.5 }, { "filter_drive", 0.4 },
        { "filter_env_decay", 0.5 }, { "filter_env_amount", 0.6 }, { "env_sustain", 0.0 }, { "dist_enabled", true },
        { "dist_amount", 0.3 }, { "polyphony", 1 }, { "portamento", 0.05 }, { "keyboard_octave", 3 } },
      12, 1, 3 },
    { "electric_piano.json", "Electric Piano", "keys_rhodes",
      { { "osc1_waveform", "sine" }, { "osc2_waveform", "triangle" }, { "osc2_pitch", 12 }, { "osc2_level", 0.25 },
        { "filter_cutoff", 3000.0 }, { "filter_env_sustain", 1.0 }, { "filter_env_amount", 0.35 },
        { "env_decay", 1.2 }, { "env_sustain", 0.1 }, { "velocity_to_amp", 0.6 }, { "velocity_to_filter", 0.4 },
        { "chorus_enabled", true }, { "chorus_rate", 0.57 }, { "chorus_depth", 0.33 }, { "keyboard_octave", 3 } },
      12, 3, 1 },
    { "lush_pad.json", "Lush Pad", "pad_trance",
      { { "osc1_detune", -5.0 }, { "osc2_waveform", "triangle" }, { "osc2_pitch", 12 }, { "osc2_detune", 7.0 },
        { "osc2_level", 0.8 }, { "osc_mix", 0.6 }, { "noise_level", 0.1 }, { "filter_cutoff", 6000.0 },
        { "filter_env_attack", 1.0 }, { "filter_env_decay", 2.0 }, { "filter_env_sustain", 0.5 },
        { "filter_env_release", 3.0 }, { "filter_env_amount", -0.2 }, { "env_attack", 2.5 }, { "env_decay", 0.5 },
        { "env_sustain", 0.9 }, { "env_release", 6.0 }, { "lfo_rate", 0.5 }, { "lfo_depth", 0.1 },
        { "unison_voices", 5 }, { "unison_detune", 30.0 }, { "unison_spread", 0.8 }, { "chorus_enabled", true },
        { "reverb_enabled", true }, { "reverb_size", 0.8 }, { "reverb_mix", 0.5 } },
      31, 1, 1 },
    { "pluck_bell.json", "Pluck Bell", "pluck_ascending_arp",
      { { "osc1_waveform", "triangle" }, { "osc2_waveform", "sine" }, { "osc2_pitch", 12 },
        { "filter_resonance", 0.2 }, { "filter_env_decay", 0.8 }, { "env_decay", 0.8 }, { "env_sustain", 0.0 },
        { "reverb_enabled", true }, { "reverb_size", 0.6 }, { "reverb_mix", 0.2 }, { "keyboard_octave", 3 } },
      11, 1, 3 },
    { "pwm_strings.json", "PWM Strings", "pad_slow_progression",
      { { "osc2_waveform", "saw" }, { "osc1_detune", -5.0 }, { "osc2_detune", 5.0 }, { "pulse_width", 0.35 },
        { "filter_cutoff", 3500.0 }, { "env_attack", 2.0 }, { "env_sustain", 0.8 }, { "env_release", 4.0 },
        { "lfo_rate", 5.0 }, { "lfo_depth", 0.04 }, { "lfo_target", "pitch" }, { "unison_voices", 5 },
        { "unison_detune", 25.0 }, { "chorus_enabled", true }, { "reverb_enabled", true } },
      18, 1, 1 },
    { "reese_bass.json", "Reese Bass", "bass_sub_groove",
      { { "osc2_waveform", "saw" }, { "osc2_detune", 12.0 }, { "filter_cutoff", 800.0 }, { "filter_resonance", 0.7 },
        { "filter_env_amount", -0.5 }, { "env_attack", 0.005 }, { "env_decay", 0.1 }, { "env_sustain", 0.7 },
        { "env_release", 0.1 }, { "lfo_rate", 0.3 }, { "lfo_depth", 0.15 }, { "dist_enabled", true },
        { "dist_amount", 0.2 }, { "polyphony", 1 }, { "portamento", 0.05 }, { "keyboard_octave", 2 } },
      20, 0, 4 },
    { "smooth_rhodes_organ.json", "Smooth Rhodes Organ", "keys_rhodes",
      { { "osc1_waveform", "sine" }, { "osc2_waveform", "sine" }, { "osc2_pitch", 12 }, { "osc2_level", 0.6 },
        { "filter_cutoff", 12000.0 }, { "env_attack", 0.001 }, { "env_decay", 1.2 }, { "env_sustain", 1.0 },
        { "env_release", 0.05 }, { "lfo_rate", 0.5 }, { "lfo_depth", 0.1 }, { "velocity_to_amp", 0.6 },
        { "chorus_enabled", true }, { "chorus_rate", 0.45 } },
      17, 1, 1 },
    { "supersaw_lead.json", "Supersaw Lead", "lead_power",
      { { "osc2_waveform", "saw" }, { "osc1_detune", -8.0 }, { "osc2_detune", 8.0 }, { "filter_cutoff", 10000.0 },
        { "filter_resonance", 0.3 }, { "unison_voices", 5 }, { "unison_detune", 25.0 }, { "unison_spread", 0.7 },
        { "dist_enabled", true }, { "dist_amount", 0.3 }, { "polyphony", 1 }, { "portamento", 0.06 } },
      12, 0, 1 },
    { "thin_pulse_saw_bass.json", "Thin Pulse Saw Bass", "bass_sub_groove",
      { { "pulse_width", 0.1 }, { "osc2_waveform", "saw" }, { "osc2_detune", 12.0 }, { "filter_cutoff", 1200.0 },
        { "filter_resonance", 0.7 }, { "filter_drive", 0.4 }, { "dist_enabled", true }, { "dist_amount", 0.3 },
        { "polyphony", 1 }, { "portamento", 0.05 }, { "keyboard_octave", 2 } },
      14, 0, 1 },
    { "wobble_bass.json", "Wobble Bass", "bass_808",
      { { "osc2_waveform", "saw" }, { "osc2_detune", 20.0 }, { "filter_cutoff", 80.0 }, { "filter_resonance", 0.9 },
        { "filter_drive", 0.5 }, { "filter_env_amount", 0.8 }, { "lfo_rate", 5.0 }, { "lfo_depth", 0.9 },
        { "dist_enabled", true }, { "dist_amount", 0.5 }, { "polyphony", 1 }, { "portamento", 0.1 },
        { "keyboard_octave", 2 } },
      16, 1, 2 },
    { "snare_hit.json", "Snare Hit", "perc_snare",
      { { "osc1_waveform", "sine" }, { "osc1_pitch", -5 }, { "osc2_pitch", -24 }, { "osc2_level", 0.0 },
        { "noise_level", 1.0 }, { "filter_cutoff", 4156.1 }, { "filter_resonance", 0.5 },
        { "filter_env_target", "pitch" }, { "filter_env_amount", 0.45 }, { "filter_env_decay", 0.062 },
        { "env_attack", 0.001 }, { "env_decay", 0.1 }, { "env_sustain", 0.0 }, { "reverb_enabled", true },
        { "reverb_size", 0.21 }, { "reverb_damping", 0.14 }, { "polyphony", 1 }, { "keyboard_octave", 2 } },
      9, 13, 2 },
};
// clang-format on

juce::File factoryFolder()
{
    // The installed factory folder, which resolves under whichever TemporaryHome is alive.
    return PatchFiles::getFactoryPatchesDirectory();
}

// The tree's raw value a file value stands for.
float rawValueOf (const juce::String& id, const juce::var& value)
{
    // Turns a file value into the raw value the parameter tree holds. Choice names become their
    // index through PatchFormat, bools become 1 or 0, and numbers pass through; e.g. `true` gives
    // 1.0f.
    if (value.isString())
        return (float) PatchFormat::stringToChoiceParam (id, value.toString());
    if (value.isBool())
        return (bool) value ? 1.0f : 0.0f;
    return (float) (double) value;
}

// Counts `_ownership` entries whose value is `owner`; `ownership` must be an object, since its
// dynamic object is dereferenced.
int countOwners (const juce::var& ownership, const char* owner)
{
    int count = 0;
    for (const auto& property : ownership.getDynamicObject()->getProperties())
        count += property.value.toString() == owner ? 1 : 0;
    return count;
}

TEST (FactoryPresets, EveryFactoryPatchLoadsAsDescribed)
{
    // A fresh HOME, so the install writes a clean factory folder.
    TemporaryHome home;
    PatchManager::installFactoryPresets();

    for (const auto& row : factoryTable)
    {
        SCOPED_TRACE (row.fileName);
        const auto file = factoryFolder().getChildFile (row.fileName);
        const auto patch = juce::JSON::parse (file.loadFileAsString());
        ASSERT_TRUE (patch.isObject());
        // Each installed file is written on a single line.
        EXPECT_FALSE (file.loadFileAsString().containsChar ('\n'));

        juce::StringArray keys;
        for (const auto& property : patch.getDynamicObject()->getProperties())
            keys.add (property.name.toString());
        // Keys must appear in exactly this order, and none may be extra or missing.
        EXPECT_EQ (keys, juce::StringArray ({ "version", "name", "created", "modified", "parameters", "_ownership",
                                              "_locked", "prompt_history", "chat_history", "demo_sequence" }));
        // One more parameter than Init's 52; Init leaves out filter_env_target.
        EXPECT_EQ (patch["parameters"].getDynamicObject()->getProperties().size(), 53);
        EXPECT_EQ (countOwners (patch["_ownership"], "ai"), row.aiOwners);
        EXPECT_EQ (countOwners (patch["_ownership"], "user"), row.userOwners);
        // The total equals ai + user, so no owner other than those two appears.
        EXPECT_EQ (patch["_ownership"].getDynamicObject()->getProperties().size(), row.aiOwners + row.userOwners);

        // The conversation: the welcome, then request and reply in turn, mirrored in the prompt history.
        const auto& chat = *patch["chat_history"].getArray();
        ASSERT_EQ (chat.size(), 1 + 2 * row.requests);
        EXPECT_EQ (chat[0]["text"].toString(), ChatPanel::createWelcomeMessage().text);
        EXPECT_EQ (chat[0]["role"].toString(), "system");
        // After the welcome, odd positions are the user's requests and even positions the replies.
        for (int i = 1; i < chat.size(); ++i)
            EXPECT_EQ (chat[i]["role"].toString(), i % 2 == 1 ? "user" : "ai");
        EXPECT_EQ (patch["prompt_history"].getArray()->size(), chat.size());
        bool demoAnnounced = false;
        // Every message must carry a `param_changes` array, since it is dereferenced. At least one
        // change must name the row's demo id.
        for (const auto& message : chat)
            for (const auto& change : *message["param_changes"].getArray())
                demoAnnounced = demoAnnounced || change["newValue"].toString() == row.demoId;
        EXPECT_TRUE (demoAnnounced) << "a reply names the demo pattern it picked";

        PatchRig rig;
        ASSERT_TRUE (rig.patches.loadFromFile (file, rig.conversation).wasOk());
        EXPECT_EQ (rig.patches.getDisplayName(), row.name);
        ASSERT_NE (rig.processor.sequencePlayer.getCurrentSequence(), nullptr);
        EXPECT_EQ (rig.processor.sequencePlayer.getCurrentSequence()->id, row.demoId);
        EXPECT_EQ ((int) rig.conversation.messages.size(), 1 + 2 * row.requests);
        // The assistant history leaves out the welcome: only the 2 × requests exchanged messages.
        EXPECT_EQ ((int) rig.conversation.assistantHistory.size(), 2 * row.requests);

        for (const auto& id : PatchFormat::allParameterIds())
        {
            const auto told = row.telling.find (id);
            // The table's value if it gives one; otherwise "cutoff" for filter_env_target, which
            // Init does not hold; otherwise Init's value.
            const auto expected = told != row.telling.end()   ? told->second
                                  : id == "filter_env_target" ? juce::var ("cutoff")
                                                              : initValues.at (id);
            // Compared in raw form within 0.001, so choice names and bools are checked by their
            // index or 0/1.
            EXPECT_NEAR (rig.real (id), rawValueOf (id, expected), 0.001f) << id;
        }
    }
}

TEST (FactoryPresets, InitHoldsExactlyTheBlankPatch)
{
    TemporaryHome home;
    PatchManager::installFactoryPresets();
    const auto init = juce::JSON::parse (factoryFolder().getChildFile ("init.json").loadFileAsString());

    juce::StringArray keys;
    for (const auto& property : init.getDynamicObject()->getProperties())
        keys.add (property.name.toString());
    // Init has no `_ownership`, `_locked` or `chat_history`.
    EXPECT_EQ (keys, juce::StringArray ({ "version", "name", "created", "modified", "parameters", "prompt_history",
                                          "demo_sequence" }));
    EXPECT_EQ ((int) init["version"], 2);
    EXPECT_EQ (init["name"].toString(), "Init");
    EXPECT_EQ (init["created"].toString(), "2026-03-26T00:00:00Z");
    EXPECT_EQ (init["modified"].toString(), "2026-03-26T00:00:00Z");
    EXPECT_EQ (init["prompt_history"].getArray()->size(), 0);
    EXPECT_TRUE (init["demo_sequence"].isString());
    // The demo is an empty string, not missing or null; loading it leaves no sequence selected.
    EXPECT_EQ (init["demo_sequence"].toString(), "");

    const auto& parameters = init["parameters"].getDynamicObject()->getProperties();
    EXPECT_EQ (parameters.size(), 52);
    // Init holds 52 values and leaves filter_env_target to the catalogue.
    EXPECT_FALSE (parameters.contains ("filter_env_target"));
    for (const auto& [id, value] : initValues)
    {
        ASSERT_TRUE (parameters.contains (id)) << id;
        // Names and bools must match exactly; numbers must match within 1e-9.
        if (value.isString() || value.isBool())
            EXPECT_EQ (parameters[id], value) << id;
        else
            EXPECT_NEAR ((double) parameters[id], (double) value, 1.0e-9) << id;
    }

    // Where Init differs from the catalogue's defaults, those values become the user's on loading.
    PatchRig rig;
    ASSERT_TRUE (rig.patches.loadFromFile (factoryFolder().getChildFile ("init.json"), rig.conversation).wasOk());
    juce::StringArray userOwned;
    for (const auto& id : PatchFormat::allParameterIds())
        if (rig.states.getOwner (id) != ParameterStateManager::Owner::Default)
            userOwned.add (id);
    // In `allParameterIds` order: the only three values where Init departs from the catalogue.
    EXPECT_EQ (userOwned, juce::StringArray ({ "filter_env_sustain", "chorus_rate", "chorus_depth" }));
    EXPECT_EQ (rig.processor.sequencePlayer.getCurrentSequence(), nullptr);
}

TEST (FactoryPresets, VersionMarkerDecidesWhetherFilesAreRewritten)
{
    struct Case
    {
        const char* marker; // null: no marker file
        bool rewritten;
    };
    // Marker text at a distance from the current set version; e.g. an offset of -1 gives the
    // previous version number.
    const auto version = [] (int offset) { return juce::String (FactoryPresets::currentSetVersion + offset); };
    // The newer marker is padded with a space and a newline, so the marker's number is read with
    // surrounding whitespace ignored.
    const auto older = version (-1), current = version (0), newer = " " + version (1) + "\n";
    // Rewriting happens for a missing marker, an older version or unreadable text; a current or
    // newer marker leaves the files alone.
    const Case cases[] = { { nullptr, true },
                           { older.toRawUTF8(), true },
                           { "junk", true },
                           { current.toRawUTF8(), false },
                           { newer.toRawUTF8(), false } };

    for (const auto& c : cases)
    {
        TemporaryHome home;
        PatchManager::installFactoryPresets();
        const auto marker = factoryFolder().getChildFile (".version");
        // The first install writes the marker as exactly the current version.
        EXPECT_EQ (marker.loadFileAsString(), current);

        const auto edited = factoryFolder().getChildFile ("lush_pad.json");
        edited.replaceWithText ("{\"parameters\": {}}");
        // One file is overwritten and another deleted, so a rewrite shows both as restoring
        // content and as restoring a file.
        factoryFolder().getChildFile ("wobble_bass.json").deleteFile();
        if (c.marker == nullptr)
            marker.deleteFile();
        else
            marker.replaceWithText (c.marker);

        PatchManager::installFactoryPresets();
        EXPECT_EQ (edited.loadFileAsString() != "{\"parameters\": {}}", c.rewritten) << (c.marker ? c.marker : "none");
        EXPECT_EQ (factoryFolder().getChildFile ("wobble_bass.json").existsAsFile(), c.rewritten);
        // Without a rewrite, the deleted file stays gone, so the folder holds one fewer than the
        // full set.
        EXPECT_EQ (factoryFolder().findChildFiles (juce::File::findFiles, false, "*.json").size(),
                   (int) FactoryPresets::buildAll().size() - (c.rewritten ? 0 : 1));
    }
}
// Int, int64 or double; a bool is not a number here, so `true` cannot pass as 1.
bool isNumber (const juce::var& value)
{
    return value.isInt() || value.isInt64() || value.isDouble();
}

// Whether a patch file's value is one the parameter can take, in the form a saved patch writes it.
bool holdsValueInRange (const ParameterDefinition& definition, const juce::var& value)
{
    // A choice must be one of its names as text; a toggle must be a bool; an integer must be a
    // whole number and then falls through to the range check shared with floats. E.g. 3.5 is
    // refused for an integer, while 3.0 passes if it lies within start..end.
    switch (definition.kind)
    {
        case ParameterKind::choice:
            return value.isString() && definition.choiceNames().contains (value.toString());
        case ParameterKind::toggle:
            return value.isBool();
        case ParameterKind::integer:
            if (!isNumber (value) || std::floor ((double) value) != (double) value)
                return false;
            [[fallthrough]];
        case ParameterKind::floating:
            // In single precision, as the synth holds it: a file's 0.001 is the range's own 0.001f.
            return isNumber (value) && (float) (double) value >= definition.start &&
                   (float) (double) value <= definition.end;
        case ParameterKind::notInTree:
            break;
    }
    return false;
}

// The shipped patch files are data a person edits by hand: each must name only the synth's parameters, with values
// they can take, owners Tembra knows, a demo pattern that exists, and a conversation that agrees with the sound.
TEST (FactoryPresets, EveryShippedFileMatchesTheCatalogue)
{
    // Every factory patch as built from the shipped files, each with its file name and parsed
    // patch.
    const auto files = FactoryPresets::buildAll();

    // The set's list and its folder agree: no file is left out, and none is listed that failed to read.
    juce::StringArray listed, inFolder;
    for (const auto& file : files)
        listed.add (file.fileName);
    // The source tree's resource folder, located through TEMBRA_SOURCE_DIR, not the installed
    // copy.
    for (const auto& file : juce::File (TEMBRA_SOURCE_DIR "/resources/factory-presets")
                                .findChildFiles (juce::File::findFiles, false, "*.json"))
        inFolder.add (file.getFileName());
    EXPECT_EQ (listed[0], "init.json");
    listed.sort (false);
    // Both lists are sorted before comparing, since the folder's listing has no set order; the
    // check above fixed Init as first in the build order.
    inFolder.sort (false);
    EXPECT_EQ (listed, inFolder);

    for (const auto& file : files)
    {
        SCOPED_TRACE (file.fileName);
        auto* parameters = file.patch["parameters"].getDynamicObject();
        ASSERT_NE (parameters, nullptr);
        for (const auto& [name, value] : parameters->getProperties())
        {
            const auto* definition = ParameterMetadata::findDefinition (name.toString());
            // The name must be a known parameter that lives in the tree.
            ASSERT_TRUE (definition != nullptr && definition->isInTree()) << name.toString() << " is not a parameter";
            EXPECT_TRUE (holdsValueInRange (*definition, value)) << name.toString() << " = " << value.toString();
        }

        // Ownership is optional, since Init has none. Each owned name must be a parameter the
        // patch holds, owned by "ai" or "user".
        if (auto* owners = file.patch["_ownership"].getDynamicObject())
            for (const auto& [name, owner] : owners->getProperties())
            {
                EXPECT_TRUE (parameters->hasProperty (name)) << name.toString();
                EXPECT_TRUE (owner.toString() == "ai" || owner.toString() == "user") << name.toString();
            }

        const auto demoId = file.patch["demo_sequence"].toString();
        // An empty demo id is allowed, as in Init; any other must exist in the library.
        EXPECT_TRUE (demoId.isEmpty() || DemoSequenceLibrary::getSequence (demoId) != nullptr) << demoId;

        // Every change a reply announces lands on the value the patch holds.
        if (const auto* chat = file.patch["chat_history"].getArray())
            for (const auto& message : *chat)
                for (const auto& change : *message["param_changes"].getArray())
                {
                    const auto id = change["paramName"].toString();
                    const auto announced = change["newValue"].toString();
                    // A demo change is checked against the patch's `demo_sequence`, not against
                    // its parameters.
                    if (id == "demo_sequence")
                    {
                        EXPECT_EQ (announced, demoId);
                        continue;
                    }
                    ASSERT_TRUE (parameters->hasProperty (id)) << id;
                    const auto value = parameters->getProperty (id);
                    // Announcements are text: bools must read "true" or "false", names must match
                    // exactly, and numbers must be within 0.005, e.g. "0.57" against a stored
                    // 0.57.
                    if (value.isBool())
                        EXPECT_EQ (announced, (bool) value ? "true" : "false") << id;
                    else if (value.isString())
                        EXPECT_EQ (announced, value.toString()) << id;
                    else
                        EXPECT_NEAR (announced.getDoubleValue(), (double) value, 0.005) << id;
                }
    }
}
} // namespace

// A factory conversation was written at some hour of its author's day; beside the user's own messages that time
// would be invented.
TEST (FactoryPresets, FactoryChatsCarryNoTimes)
{
    for (const auto& file : FactoryPresets::buildAll())
    {
        const auto* history = file.patch["chat_history"].getArray();
        if (history == nullptr)
            continue; // the blank patch has no conversation
        for (const auto& message : *history)
        {
            // No message in any shipped conversation carries a "timestamp".
            EXPECT_FALSE (message.hasProperty ("timestamp")) << file.fileName;
        }
    }
}
