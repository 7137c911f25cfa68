#include "patches/FactoryPresets.h"

#include "engine/ParameterMetadata.h"
#include "patches/PatchFiles.h"
#include "patches/PatchFormat.h"

#include <map>

namespace FactoryPresets
{
namespace
{
const juce::String factoryStamp ("2026-03-26T00:00:00Z");

const juce::String welcomeText (
    "Welcome to Tembra! The synth that teaches you sound design using AI assistance.\n\n"
    "Describe a sound and Tembra will adjust the parameters to the left to show you how it is made.\n\n"
    "Then try asking questions like, \"What does the the LFO do in this sound?\", \"What makes this sound so "
    "bassy?\", or \"How can I transform this sound into a pluck?\"");

using Values = std::map<juce::String, juce::var>;

// One request and the assistant's answer. `changes` lists the parameters the answer set; the values come from
// the preset itself, so the conversation can never disagree with the sound it describes.
struct Exchange
{
    const char* time;
    const char* request;
    const char* replyTime;
    const char* reply;
    std::vector<const char*> changes;
    bool setsDemo = false;
};

struct Preset
{
    const char* fileName;
    const char* name;
    const char* demoId;
    Values values; // where the preset differs from Init
    std::vector<const char*> aiOwned;
    std::vector<const char*> userOwned;
    std::vector<Exchange> conversation;
};

// Init is the catalogue's defaults with the envelope and chorus settings a blank patch starts from.
Values initValues()
{
    Values values;
    for (const auto& id : PatchFormat::allParameterIds())
    {
        const auto& spec = *ParameterMetadata::findSpec (id);
        if (spec.kind == ParameterKind::choice)
            values[id] = PatchFormat::choiceParamToString (id, (int) spec.defaultValue);
        else if (spec.kind == ParameterKind::toggle)
            values[id] = spec.defaultValue >= 0.5f;
        else if (spec.kind == ParameterKind::integer)
            values[id] = (int) spec.defaultValue;
        else
            values[id] = PatchFormat::tidyNumber (spec.defaultValue);
    }
    values["filter_env_sustain"] = 0.0;
    values["chorus_rate"] = 0.5;
    values["chorus_depth"] = 0.3;
    return values;
}

juce::String chatText (const juce::String& id, const juce::var& value)
{
    const auto kind = ParameterMetadata::findSpec (id)->kind;
    if (kind == ParameterKind::choice)
        return value.toString();
    if (kind == ParameterKind::toggle)
        return (bool) value ? "true" : "false";
    if (id == "keyboard_octave")
        return juce::String ((int) value);
    return juce::String ((double) value, 2);
}

juce::var parametersObject (const Values& values, bool withEnvelopeTarget)
{
    auto* object = new juce::DynamicObject();
    for (const auto& id : PatchFormat::allParameterIds())
        if (withEnvelopeTarget || id != "filter_env_target")
            object->setProperty (id, values.at (id));
    return object;
}

juce::var message (const char* role, const juce::String& text, const char* time, juce::Array<juce::var> changes)
{
    auto* object = new juce::DynamicObject();
    object->setProperty ("role", role);
    object->setProperty ("text", text);
    object->setProperty ("timestamp", time);
    object->setProperty ("param_changes", changes);
    return object;
}

juce::var change (const juce::String& id, const juce::String& oldValue, const juce::String& newValue)
{
    auto* object = new juce::DynamicObject();
    object->setProperty ("paramName", id);
    object->setProperty ("oldValue", oldValue);
    object->setProperty ("newValue", newValue);
    return object;
}

juce::var promptEntry (const char* role, const juce::String& content)
{
    auto* object = new juce::DynamicObject();
    object->setProperty ("role", role);
    object->setProperty ("content", content);
    return object;
}

juce::var buildPatch (const Preset& preset)
{
    auto finalValues = initValues();
    for (const auto& [id, value] : preset.values)
    {
        jassert (finalValues.count (id) == 1);
        finalValues[id] = value;
    }

    // The conversation replays the preset: each answer moves its parameters from where the sound stood to where
    // the preset ends up.
    auto running = initValues();
    juce::Array<juce::var> chat, prompts;
    chat.add (message ("system", welcomeText, preset.conversation.front().time, {}));
    prompts.add (promptEntry ("assistant", welcomeText));
    for (const auto& exchange : preset.conversation)
    {
        juce::Array<juce::var> changes;
        for (const juce::String id : exchange.changes)
        {
            const auto before = chatText (id, running.at (id));
            const auto after = chatText (id, finalValues.at (id));
            if (before != after)
                changes.add (change (id, before, after));
            running[id] = finalValues.at (id);
        }
        if (exchange.setsDemo)
            changes.add (change ("demo_sequence", "", preset.demoId));

        chat.add (message ("user", exchange.request, exchange.time, {}));
        chat.add (message ("ai", exchange.reply, exchange.replyTime, changes));
        prompts.add (promptEntry ("user", exchange.request));
        prompts.add (promptEntry ("assistant", exchange.reply));
    }

    auto* owners = new juce::DynamicObject();
    for (const auto& id : PatchFormat::allParameterIds())
    {
        const auto isListed = [&id] (const std::vector<const char*>& ids) {
            return std::find_if (ids.begin(), ids.end(), [&id] (const char* other) { return id == other; }) !=
                   ids.end();
        };
        if (isListed (preset.aiOwned))
            owners->setProperty (id, "ai");
        else if (isListed (preset.userOwned))
            owners->setProperty (id, "user");
    }

    auto* patch = new juce::DynamicObject();
    patch->setProperty ("version", PatchFormat::formatVersion);
    patch->setProperty ("name", preset.name);
    patch->setProperty ("created", factoryStamp);
    patch->setProperty ("modified", factoryStamp);
    patch->setProperty ("parameters", parametersObject (finalValues, true));
    patch->setProperty ("_ownership", owners);
    patch->setProperty ("_locked", juce::Array<juce::var>());
    patch->setProperty ("prompt_history", prompts);
    patch->setProperty ("chat_history", chat);
    patch->setProperty ("demo_sequence", preset.demoId);
    return patch;
}

juce::var buildInitPatch()
{
    auto* patch = new juce::DynamicObject();
    patch->setProperty ("version", PatchFormat::formatVersion);
    patch->setProperty ("name", "Init");
    patch->setProperty ("created", factoryStamp);
    patch->setProperty ("modified", factoryStamp);
    patch->setProperty ("parameters", parametersObject (initValues(), false));
    patch->setProperty ("prompt_history", juce::Array<juce::var>());
    patch->setProperty ("demo_sequence", "");
    return patch;
}

// clang-format off
const std::vector<Preset>& presets()
{
    static const std::vector<Preset> list {
        { "acid_303.json", "Acid 303", "bass_acid_walk",
          { { "osc1_pitch", -12 }, { "filter_cutoff", 400.0 }, { "filter_resonance", 0.5 }, { "filter_drive", 0.4 },
            { "filter_env_decay", 0.5 }, { "filter_env_amount", 0.6 }, { "env_sustain", 0.0 },
            { "dist_enabled", true }, { "dist_amount", 0.3 }, { "polyphony", 1 }, { "portamento", 0.05 },
            { "keyboard_octave", 3 } },
          { "osc1_pitch", "filter_cutoff", "filter_resonance", "filter_drive", "filter_env_decay", "filter_env_amount",
            "env_sustain", "dist_enabled", "dist_amount", "polyphony", "portamento", "keyboard_octave" },
          { "filter_env_sustain" },
          { { "21:02", "squelchy acid bass like a 303", "21:02",
              "Acid bass starts from one saw an octave down, played one note at a time with a little glide between "
              "notes. The squelch is the filter: a low cutoff with strong resonance, opened briefly by the filter "
              "envelope on every note. Zero sustain makes each note a short, punchy blip.",
              { "osc1_pitch", "filter_cutoff", "filter_resonance", "filter_env_decay", "filter_env_amount",
                "env_sustain", "polyphony", "portamento", "keyboard_octave" }, true },
            { "21:04", "more grit please", "21:04",
              "Grit comes from driving the filter and adding distortion after it. Drive saturates the resonant peak, "
              "distortion adds harmonics to the whole sound, so the squelch now bites.",
              { "filter_drive", "dist_enabled", "dist_amount" } },
            { "21:05", "why does the filter envelope matter so much here?", "21:06",
              "Without it the cutoff would sit still at 400 Hz and every note would sound the same dull tone. The "
              "envelope sweeps the cutoff up at each note and lets it fall over half a second; with the high "
              "resonance that sweep is the 'wow' you hear. Try turning Filter Env Amount down to hear the squelch "
              "vanish.",
              {} } } },

        { "electric_piano.json", "Electric Piano", "keys_rhodes",
          { { "osc1_waveform", "sine" }, { "osc2_waveform", "triangle" }, { "osc2_pitch", 12 }, { "osc2_level", 0.25 },
            { "filter_cutoff", 3000.0 }, { "filter_env_sustain", 1.0 }, { "filter_env_amount", 0.35 },
            { "env_decay", 1.2 }, { "env_sustain", 0.1 }, { "velocity_to_amp", 0.6 }, { "velocity_to_filter", 0.4 },
            { "chorus_enabled", true }, { "chorus_rate", 0.57 }, { "chorus_depth", 0.33 }, { "keyboard_octave", 3 } },
          { "osc1_waveform", "osc2_waveform", "osc2_pitch", "osc2_level", "filter_cutoff", "filter_env_sustain",
            "filter_env_amount", "env_decay", "env_sustain", "velocity_to_amp", "chorus_enabled", "keyboard_octave" },
          { "velocity_to_filter", "chorus_rate", "chorus_depth" },
          { { "19:40", "a warm electric piano", "19:41",
              "An electric piano tone is mostly a pure sine with a quieter bright overtone an octave up. A long decay "
              "falling to a low sustain gives the bell-like fade of a struck tine, velocity makes soft notes quieter, "
              "and a gentle chorus adds the classic shimmer.",
              { "osc1_waveform", "osc2_waveform", "osc2_pitch", "osc2_level", "filter_cutoff", "filter_env_sustain",
                "filter_env_amount", "env_decay", "env_sustain", "velocity_to_amp", "chorus_enabled",
                "keyboard_octave" }, true } } },

        { "lush_pad.json", "Lush Pad", "pad_trance",
          { { "osc1_detune", -5.0 }, { "osc2_waveform", "triangle" }, { "osc2_pitch", 12 }, { "osc2_detune", 7.0 },
            { "osc2_level", 0.8 }, { "osc_mix", 0.6 }, { "noise_level", 0.1 }, { "filter_cutoff", 6000.0 },
            { "filter_env_attack", 1.0 }, { "filter_env_decay", 2.0 }, { "filter_env_sustain", 0.5 },
            { "filter_env_release", 3.0 }, { "filter_env_amount", -0.2 }, { "env_attack", 2.5 }, { "env_decay", 0.5 },
            { "env_sustain", 0.9 }, { "env_release", 6.0 }, { "lfo_rate", 0.5 }, { "lfo_depth", 0.1 },
            { "unison_voices", 5 }, { "unison_detune", 30.0 }, { "unison_spread", 0.8 }, { "chorus_enabled", true },
            { "reverb_enabled", true }, { "reverb_size", 0.8 }, { "reverb_mix", 0.5 } },
          { "osc1_waveform", "osc1_detune", "osc1_level", "osc2_waveform", "osc2_pitch", "osc2_detune", "osc2_level",
            "osc_mix", "noise_level", "filter_type", "filter_cutoff", "filter_resonance", "filter_env_attack",
            "filter_env_decay", "filter_env_sustain", "filter_env_release", "filter_env_amount", "env_attack",
            "env_decay", "env_sustain", "env_release", "lfo_rate", "lfo_depth", "lfo_waveform", "lfo_target",
            "unison_voices", "unison_detune", "unison_spread", "chorus_enabled", "reverb_enabled", "reverb_size" },
          { "reverb_mix" },
          { { "22:15", "a huge lush pad that slowly breathes", "22:16",
              "Lushness comes from many slightly different copies of the sound: two detuned oscillators, five unison "
              "voices spread across the stereo field, chorus on top. A slow attack and a long release let chords "
              "swell and fade, a slow LFO on the cutoff makes it breathe, and a large reverb puts it in a big room.",
              { "osc1_waveform", "osc1_detune", "osc1_level", "osc2_waveform", "osc2_pitch", "osc2_detune",
                "osc2_level", "osc_mix", "noise_level", "filter_type", "filter_cutoff", "filter_resonance",
                "filter_env_attack", "filter_env_decay", "filter_env_sustain", "filter_env_release",
                "filter_env_amount", "env_attack", "env_decay", "env_sustain", "env_release", "lfo_rate", "lfo_depth",
                "lfo_waveform", "lfo_target", "unison_voices", "unison_detune", "unison_spread", "chorus_enabled",
                "reverb_enabled", "reverb_size" }, true } } },

        { "pluck_bell.json", "Pluck Bell", "pluck_ascending_arp",
          { { "osc1_waveform", "triangle" }, { "osc2_waveform", "sine" }, { "osc2_pitch", 12 },
            { "filter_resonance", 0.2 }, { "filter_env_decay", 0.8 }, { "env_decay", 0.8 }, { "env_sustain", 0.0 },
            { "reverb_enabled", true }, { "reverb_size", 0.6 }, { "reverb_mix", 0.2 }, { "keyboard_octave", 3 } },
          { "osc1_waveform", "osc2_waveform", "osc2_pitch", "filter_cutoff", "filter_resonance", "filter_env_decay",
            "env_decay", "env_sustain", "reverb_enabled", "reverb_size", "keyboard_octave" },
          { "reverb_mix" },
          { { "18:20", "a bell-like pluck", "18:20",
              "Bells are made of pure tones: a triangle with a sine an octave above gives a clean, glassy body. With "
              "no sustain the note rings out and fades on its own, like a struck bar.",
              { "osc1_waveform", "osc2_waveform", "osc2_pitch", "filter_cutoff", "env_decay", "env_sustain",
                "keyboard_octave" }, true },
            { "18:22", "a bit more sparkle and some space around it", "18:22",
              "A little resonance lifts the frequencies around the cutoff, and a filter envelope that falls over 0.8 "
              "seconds makes the attack brighter than the tail. A medium reverb gives the bell a room to ring in.",
              { "filter_resonance", "filter_env_decay", "reverb_enabled", "reverb_size" } },
            { "18:24", "what makes it sound like a bell and not a piano?", "18:25",
              "Mostly the lack of sustain and the pure waveforms. A piano tone is rich in harmonics from the start; "
              "a bell is a few clean partials that die away evenly. Try switching Osc 1 to saw to hear it turn into "
              "something more piano-like.",
              {} } } },

        { "pwm_strings.json", "PWM Strings", "pad_slow_progression",
          { { "osc2_waveform", "saw" }, { "osc1_detune", -5.0 }, { "osc2_detune", 5.0 }, { "pulse_width", 0.35 },
            { "filter_cutoff", 3500.0 }, { "env_attack", 2.0 }, { "env_sustain", 0.8 }, { "env_release", 4.0 },
            { "lfo_rate", 5.0 }, { "lfo_depth", 0.04 }, { "lfo_target", "pitch" }, { "unison_voices", 5 },
            { "unison_detune", 25.0 }, { "chorus_enabled", true }, { "reverb_enabled", true } },
          { "osc1_waveform", "osc1_detune", "osc2_waveform", "osc2_detune", "osc_mix", "pulse_width", "filter_cutoff",
            "filter_resonance", "env_attack", "env_sustain", "lfo_rate", "lfo_depth", "lfo_waveform", "lfo_target",
            "unison_voices", "unison_detune", "chorus_enabled", "reverb_enabled" },
          { "env_release" },
          { { "20:05", "vintage string machine", "20:06",
              "String machines stack detuned saws so they beat against each other like a section of players. Five "
              "unison voices thicken that further, a slow attack lets the strings bow in, and a fast, shallow LFO "
              "on pitch adds vibrato. Chorus and reverb give the ensemble its width.",
              { "osc1_waveform", "osc1_detune", "osc2_waveform", "osc2_detune", "osc_mix", "pulse_width",
                "filter_cutoff", "filter_resonance", "env_attack", "env_sustain", "lfo_rate", "lfo_depth",
                "lfo_waveform", "lfo_target", "unison_voices", "unison_detune", "chorus_enabled",
                "reverb_enabled" }, true } } },

        { "reese_bass.json", "Reese Bass", "bass_sub_groove",
          { { "osc2_waveform", "saw" }, { "osc2_detune", 12.0 }, { "filter_cutoff", 800.0 },
            { "filter_resonance", 0.7 }, { "filter_env_amount", -0.5 }, { "env_attack", 0.005 }, { "env_decay", 0.1 },
            { "env_sustain", 0.7 }, { "env_release", 0.1 }, { "lfo_rate", 0.3 }, { "lfo_depth", 0.15 },
            { "dist_enabled", true }, { "dist_amount", 0.2 }, { "polyphony", 1 }, { "portamento", 0.05 },
            { "keyboard_octave", 2 } },
          { "osc1_waveform", "osc2_waveform", "osc2_detune", "osc_mix", "filter_type", "filter_cutoff",
            "filter_resonance", "filter_env_amount", "env_attack", "env_decay", "env_sustain", "env_release",
            "lfo_rate", "lfo_depth", "lfo_target", "dist_enabled", "dist_amount", "polyphony", "portamento",
            "keyboard_octave" },
          {},
          { { "23:10", "dark reese bass for drum and bass", "23:10",
              "A reese is two saws slightly out of tune with each other: their beating gives the slow, moving growl. "
              "The filter keeps it dark, one voice with a little glide keeps the bass line tight.",
              { "osc1_waveform", "osc2_waveform", "osc2_detune", "osc_mix", "filter_type", "filter_cutoff",
                "polyphony", "portamento", "keyboard_octave" }, true },
            { "23:12", "make it more aggressive", "23:12",
              "More resonance makes the filter sing at its cutoff, and a touch of distortion adds upper harmonics "
              "that cut through a mix.",
              { "filter_resonance", "dist_enabled", "dist_amount" } },
            { "23:14", "tighter, it feels sluggish", "23:15",
              "A near-instant attack and a short decay and release make every note start and stop on time; a "
              "negative filter envelope darkens the start of each note so the groove feels punchier.",
              { "filter_env_amount", "env_attack", "env_decay", "env_sustain", "env_release" } },
            { "23:17", "add some slow movement", "23:17",
              "A slow LFO on the cutoff opens and closes the filter a little every few seconds, so held notes "
              "evolve instead of sitting still.",
              { "lfo_rate", "lfo_depth", "lfo_target" } } } },

        { "smooth_rhodes_organ.json", "Smooth Rhodes Organ", "keys_rhodes",
          { { "osc1_waveform", "sine" }, { "osc2_waveform", "sine" }, { "osc2_pitch", 12 }, { "osc2_level", 0.6 },
            { "filter_cutoff", 12000.0 }, { "env_attack", 0.001 }, { "env_decay", 1.2 }, { "env_sustain", 1.0 },
            { "env_release", 0.05 }, { "lfo_rate", 0.5 }, { "lfo_depth", 0.1 }, { "velocity_to_amp", 0.6 },
            { "chorus_enabled", true }, { "chorus_rate", 0.45 } },
          { "osc1_waveform", "osc2_waveform", "osc2_pitch", "osc2_level", "osc_mix", "filter_type", "filter_cutoff",
            "filter_resonance", "env_attack", "env_decay", "env_sustain", "env_release", "lfo_rate", "lfo_depth",
            "lfo_waveform", "velocity_to_amp", "chorus_enabled" },
          { "chorus_rate" },
          { { "17:30", "something between a rhodes and an organ, smooth", "17:31",
              "Two sines an octave apart are the heart of both instruments. Full sustain gives the organ's steady "
              "hold, an instant attack and a quick release make it respond like keys, and velocity keeps some piano "
              "feel. A slow LFO and chorus add a gentle rotating-speaker movement.",
              { "osc1_waveform", "osc2_waveform", "osc2_pitch", "osc2_level", "osc_mix", "filter_type",
                "filter_cutoff", "filter_resonance", "env_attack", "env_decay", "env_sustain", "env_release",
                "lfo_rate", "lfo_depth", "lfo_waveform", "velocity_to_amp", "chorus_enabled" }, true } } },

        { "supersaw_lead.json", "Supersaw Lead", "lead_power",
          { { "osc2_waveform", "saw" }, { "osc1_detune", -8.0 }, { "osc2_detune", 8.0 }, { "filter_cutoff", 10000.0 },
            { "filter_resonance", 0.3 }, { "unison_voices", 5 }, { "unison_detune", 25.0 }, { "unison_spread", 0.7 },
            { "dist_enabled", true }, { "dist_amount", 0.3 }, { "polyphony", 1 }, { "portamento", 0.06 } },
          { "osc2_waveform", "osc1_detune", "osc2_detune", "filter_cutoff", "filter_resonance", "unison_voices",
            "unison_detune", "unison_spread", "dist_enabled", "dist_amount", "polyphony", "portamento" },
          {},
          { { "16:45", "big trance supersaw lead", "16:45",
              "A supersaw is many detuned saws at once: two oscillators pulled apart by 8 cents, each with five "
              "unison voices spread wide. A bright filter and some distortion make it cut through, and one voice "
              "with a short glide makes melodies slide like a lead should.",
              { "osc2_waveform", "osc1_detune", "osc2_detune", "filter_cutoff", "filter_resonance", "unison_voices",
                "unison_detune", "unison_spread", "dist_enabled", "dist_amount", "polyphony", "portamento" },
              true } } },

        { "thin_pulse_saw_bass.json", "Thin Pulse Saw Bass", "bass_sub_groove",
          { { "pulse_width", 0.1 }, { "osc2_waveform", "saw" }, { "osc2_detune", 12.0 }, { "filter_cutoff", 1200.0 },
            { "filter_resonance", 0.7 }, { "filter_drive", 0.4 }, { "dist_enabled", true }, { "dist_amount", 0.3 },
            { "polyphony", 1 }, { "portamento", 0.05 }, { "keyboard_octave", 2 } },
          { "osc1_waveform", "pulse_width", "osc2_waveform", "osc2_detune", "osc_mix", "filter_type", "filter_cutoff",
            "filter_resonance", "filter_drive", "dist_enabled", "dist_amount", "polyphony", "portamento",
            "keyboard_octave" },
          {},
          { { "15:20", "thin nasal bass with a pulse and a saw", "15:21",
              "A narrow pulse width takes the body out of a square wave and leaves a thin, nasal tone; a saw "
              "detuned against it adds movement. Resonance and drive on the filter give it bite, and one voice with "
              "a little glide keeps the bass line clean.",
              { "osc1_waveform", "pulse_width", "osc2_waveform", "osc2_detune", "osc_mix", "filter_type",
                "filter_cutoff", "filter_resonance", "filter_drive", "dist_enabled", "dist_amount", "polyphony",
                "portamento", "keyboard_octave" }, true } } },

        { "wobble_bass.json", "Wobble Bass", "bass_808",
          { { "osc2_waveform", "saw" }, { "osc2_detune", 20.0 }, { "filter_cutoff", 80.0 },
            { "filter_resonance", 0.9 }, { "filter_drive", 0.5 }, { "filter_env_amount", 0.8 }, { "lfo_rate", 5.0 },
            { "lfo_depth", 0.9 }, { "dist_enabled", true }, { "dist_amount", 0.5 }, { "polyphony", 1 },
            { "portamento", 0.1 }, { "keyboard_octave", 2 } },
          { "osc1_waveform", "osc2_waveform", "osc2_detune", "filter_type", "filter_cutoff", "filter_resonance",
            "filter_drive", "filter_env_amount", "lfo_depth", "lfo_waveform", "lfo_target", "dist_enabled",
            "dist_amount", "polyphony", "portamento", "keyboard_octave" },
          { "lfo_rate" },
          { { "00:30", "dubstep wobble bass", "00:31",
              "The wobble is an LFO sweeping the filter cutoff up and down. The cutoff sits very low so the LFO has "
              "room to open it, high resonance makes each sweep talk, and the LFO depth is almost at maximum.",
              { "osc1_waveform", "osc2_waveform", "osc2_detune", "filter_type", "filter_cutoff", "filter_resonance",
                "filter_env_amount", "lfo_depth", "lfo_waveform", "lfo_target", "polyphony", "portamento",
                "keyboard_octave" }, true },
            { "00:33", "dirtier", "00:33",
              "Drive pushes the filter into saturation and distortion adds harmonics after it, so the wobble growls "
              "instead of whistling.",
              { "filter_drive", "dist_enabled", "dist_amount" } } } },

        { "snare_hit.json", "Snare Hit", "perc_snare",
          { { "osc1_waveform", "sine" }, { "osc1_pitch", -5 }, { "osc2_pitch", -24 }, { "osc2_level", 0.0 },
            { "noise_level", 1.0 }, { "filter_cutoff", 4156.1 }, { "filter_resonance", 0.5 },
            { "filter_env_target", "pitch" }, { "filter_env_amount", 0.45 }, { "filter_env_decay", 0.062 },
            { "env_attack", 0.001 }, { "env_decay", 0.1 }, { "env_sustain", 0.0 }, { "reverb_enabled", true },
            { "reverb_size", 0.21 }, { "reverb_damping", 0.14 }, { "polyphony", 1 }, { "keyboard_octave", 2 } },
          { "osc1_waveform", "osc1_pitch", "osc2_pitch", "noise_level", "filter_env_target", "filter_env_amount",
            "env_sustain", "polyphony", "keyboard_octave" },
          { "osc2_level", "filter_cutoff", "filter_resonance", "filter_env_decay", "filter_env_sustain", "env_attack",
            "env_decay", "env_release", "chorus_rate", "chorus_depth", "reverb_enabled", "reverb_size",
            "reverb_damping" },
          { { "14:00", "a snare drum", "14:01",
              "A snare is a short tone for the drum's body plus a burst of noise for the wires. A sine pitched down "
              "gives the body, full noise gives the rattle, and the filter envelope aimed at pitch makes the tone "
              "drop quickly like a real drum head. No sustain, so every hit dies away.",
              { "osc1_waveform", "osc1_pitch", "osc2_pitch", "noise_level", "filter_env_target", "filter_env_amount",
                "env_sustain", "polyphony", "keyboard_octave" }, true },
            { "14:06", "how do I make it snappier?", "14:07",
              "Snap is all in the first 100 milliseconds: an instant attack, a short decay, and a short pitch drop. "
              "Try shortening Filter Env Decay and Amp Decay, and a small, damped reverb keeps the tail short.",
              {} } } },
    };
    return list;
}
// clang-format on
} // namespace

std::vector<PresetFile> buildAll()
{
    std::vector<PresetFile> files;
    files.push_back ({ "init.json", buildInitPatch() });
    for (const auto& preset : presets())
        files.push_back ({ preset.fileName, buildPatch (preset) });
    return files;
}

bool installInto (const juce::File& folder)
{
    if (!folder.isDirectory() && !folder.createDirectory().wasOk())
        return false;

    const auto marker = folder.getChildFile (".version");
    if (marker.existsAsFile() && marker.loadFileAsString().trim().getIntValue() >= currentSetVersion)
        return true;

    bool allWritten = true;
    for (const auto& file : buildAll())
        allWritten = PatchFiles::replaceWithTextAtomically (folder.getChildFile (file.fileName),
                                                            PatchFormat::toOneLineJson (file.patch)) &&
                     allWritten;

    return allWritten && PatchFiles::replaceWithTextAtomically (marker, juce::String (currentSetVersion));
}
} // namespace FactoryPresets
