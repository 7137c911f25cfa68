/*
 * Tests AIResponseHandler. parseResponse turns reply text into fields. applyParameters converts
 * and clamps values into the processor's parameter tree and returns the changes it made. Other
 * tests cover the chorus-rate cap and its log record, ensureEffectsEnabled switching on effects
 * whose settings changed, the choice-name lookups, and owners recorded inside an assistant change
 * scope.
 */
#include "ai/AIResponseHandler.h"
#include "diagnostics/SessionLogger.h"
#include "engine/DemoSequenceLibrary.h"
#include "engine/ParameterMetadata.h"
#include "engine/TembraAudioProcessor.h"
#include "state/ParameterEditScopes.h"
#include "state/ParameterStateManager.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
// Flags a non-object straight away, so a typo in a test's JSON shows up as its own failure rather
// than as a puzzling result further on.
juce::var json (const juce::String& text)
{
    auto parsed = juce::JSON::parse (text);
    EXPECT_TRUE (parsed.isObject()) << text;
    return parsed;
}

// Renders changes as "name:old->new" joined by spaces, so a whole expected result is one string
// and no changes is "".
juce::String describe (const std::vector<ParameterChange>& changes)
{
    juce::StringArray parts;
    for (auto& change : changes)
        parts.add (change.paramName + ":" + change.oldValue + "->" + change.newValue);
    return parts.joinIntoString (" ");
}

class ResponseHandlerTest : public ::testing::Test
{
protected:
    // Reads the plain parameter value, such as 20000 for the cutoff, rather than the normalised 0
    // to 1 value.
    float raw (const char* id) const { return processor.apvts.getRawParameterValue (id)->load(); }

    // Every case starts from defaults, so the expected old values are the catalogue defaults, such
    // as cutoff 8000 and osc mix 0.5.
    void resetToDefaults()
    {
        for (auto* parameter : processor.getParameters())
            parameter->setValueNotifyingHost (parameter->getDefaultValue());
    }

    TembraAudioProcessor processor;
    // Declared after processor, so it is built after the tree it writes into.
    AIResponseHandler handler{ processor.apvts };
};
} // namespace

TEST (ResponseParsing, RepliesAndTheirFields)
{
    // Taking the first known id gives the bare-object case a valid demo without naming a pattern.
    const auto knownDemo = DemoSequenceLibrary::getAllIds()[0];
    // Each row is one reply and the fields it should yield. The octave is -1 when none is
    // accepted: only 0 to 7 count, given as a number or numeric text. An unknown demo id goes to
    // rejectedDemoSequence while demoSequence stays empty. A missing, non-text, blank or
    // JSON-looking explanation becomes "Parameters updated.".
    const struct
    {
        const char* name;
        juce::String reply;
        bool success;
        juce::String explanation;
        int octave;
        juce::String demo, rejectedDemo;
        bool flagBug;
    } cases[] = {
        { "bare object",
          R"({"explanation":"  Darker now. ","parameters":{"filter_cutoff":900},"keyboard_octave":3,"demo_sequence":")" +
              knownDemo + R"(","flag_bug":true})",
          true, "Darker now.", 3, knownDemo, "", true },
        { "fenced with a language tag", "```json\n{\"explanation\":\"Fenced.\",\"keyboard_octave\":2}\n```", true,
          "Fenced.", 2, "", "", false },
        { "fenced without a tag", "  ```\n{\"explanation\":\"Plain fence.\"}\n```  ", true, "Plain fence.", -1, "", "",
          false },
        { "prose before the object", "Sure! Here it is: {\"explanation\":\"x\"}", false, "", -1, "", "", false },
        { "an array", "[1,2,3]", false, "", -1, "", "", false },
        { "empty", "", false, "", -1, "", "", false },
        { "explanation missing", "{}", true, "Parameters updated.", -1, "", "", false },
        { "explanation is an object", R"({"explanation":{"text":"hi"}})", true, "Parameters updated.", -1, "", "",
          false },
        { "explanation is JSON text", R"({"explanation":"{\"a\":1}"})", true, "Parameters updated.", -1, "", "",
          false },
        { "explanation only spaces", R"({"explanation":"   "})", true, "Parameters updated.", -1, "", "", false },
        { "octave 0", R"({"keyboard_octave":0})", true, "Parameters updated.", 0, "", "", false },
        { "octave 7", R"({"keyboard_octave":7})", true, "Parameters updated.", 7, "", "", false },
        { "octave 8", R"({"keyboard_octave":8})", true, "Parameters updated.", -1, "", "", false },
        { "octave -1", R"({"keyboard_octave":-1})", true, "Parameters updated.", -1, "", "", false },
        { "octave as text", R"({"keyboard_octave":"3"})", true, "Parameters updated.", 3, "", "", false },
        { "octave as a word", R"({"keyboard_octave":"high"})", true, "Parameters updated.", -1, "", "", false },
        { "octave overflowing", R"({"keyboard_octave":3.2e675})", true, "Parameters updated.", -1, "", "", false },
        { "unknown demo", R"({"demo_sequence":"no_such_pattern"})", true, "Parameters updated.", -1, "",
          "no_such_pattern", false },
        { "empty demo", R"({"demo_sequence":""})", true, "Parameters updated.", -1, "", "", false },
        { "flag_bug as text false", R"({"flag_bug":"false"})", true, "Parameters updated.", -1, "", "", false },
    };

    for (auto& testCase : cases)
    {
        SCOPED_TRACE (testCase.name);
        const auto response = AIResponseHandler::parseResponse (testCase.reply);
        // A failed parse must report the fixed parse_fail error and a void parameters value; only
        // successful parses are checked field by field.
        EXPECT_EQ (response.success, testCase.success);
        if (!testCase.success)
        {
            EXPECT_EQ (response.errorType, "parse_fail");
            EXPECT_EQ (response.errorMessage, "Invalid response format. Try rephrasing your request.");
            EXPECT_TRUE (response.parameters.isVoid());
            continue;
        }
        EXPECT_EQ (response.explanation, testCase.explanation);
        EXPECT_EQ (response.keyboardOctave, testCase.octave);
        EXPECT_EQ (response.demoSequence, testCase.demo);
        EXPECT_EQ (response.rejectedDemoSequence, testCase.rejectedDemo);
        EXPECT_EQ (response.flagBug, testCase.flagBug);
    }
}

TEST (ResponseParsing, ParametersAreKeptWhateverTheirType)
{
    // The parameters value is kept as parsed: an object keeps its key order, an array stays an
    // array, and a missing key stays void. Judging it is left to applyParameters.
    auto withObject = AIResponseHandler::parseResponse (R"({"parameters":{"osc_mix":0.2,"reverb_mix":0.4}})");
    ASSERT_TRUE (withObject.parameters.isObject());
    EXPECT_EQ (withObject.parameters.getDynamicObject()->getProperties().getName (0).toString(), "osc_mix");

    EXPECT_TRUE (AIResponseHandler::parseResponse (R"({"parameters":[1,2]})").parameters.isArray());
    EXPECT_TRUE (AIResponseHandler::parseResponse (R"({"explanation":"x"})").parameters.isVoid());
}

TEST_F (ResponseHandlerTest, ValuesAreConvertedAndClampedByTheCatalogue)
{
    // Each row is a parameters object and the changes it should report from defaults. Numbers are
    // clamped to the range (cutoff 20 to 20000). Text is read as a number even with spaces and a
    // unit. osc1_pitch 5.6 lands on 6. A value equal to the current one reports nothing. Choice
    // names match regardless of case and outer spaces. Only switches that actually change are
    // listed.
    const struct
    {
        const char* parameters;
        const char* expectedChanges;
    } cases[] = {
        { R"({"filter_cutoff":50000})", "filter_cutoff:8000.00->20000.00" },
        { R"({"filter_cutoff":-5})", "filter_cutoff:8000.00->20.00" },
        { R"({"filter_cutoff":"1200"})", "filter_cutoff:8000.00->1200.00" },
        { R"({"filter_cutoff":" 1200 Hz"})", "filter_cutoff:8000.00->1200.00" },
        { R"({"filter_cutoff":8000})", "" },
        // Two decimals would record a 1 ms attack as 0 and a 375 ms delay as 380.
        { R"({"env_attack":0.001,"delay_time":0.375})", "env_attack:0.01->0.001 delay_time:0.30->0.375" },
        { R"({"osc1_pitch":5.6})", "osc1_pitch:0.00->6.00" },
        { R"({"delay_feedback":2})", "delay_feedback:0.30->0.95" },
        { R"({"osc1_waveform":"saw"})", "" },
        { R"({"osc1_waveform":"square"})", "osc1_waveform:saw->square" },
        { R"({"osc2_waveform":" Triangle "})", "osc2_waveform:square->triangle" },
        { R"({"lfo_target":"pitch","filter_env_target":"both"})",
          "lfo_target:filter_cutoff->pitch filter_env_target:cutoff->both" },
        { R"({"dist_enabled":true,"chorus_enabled":false})", "dist_enabled:false->true" },
        { R"({"reverb_enabled":"true"})", "reverb_enabled:false->true" },
        { R"({"reverb_mix":0.5,"osc_mix":0.25,"filter_resonance":0.7})",
          "reverb_mix:0.30->0.50 osc_mix:0.50->0.25 filter_resonance:0.00->0.70" },
        // Things a reply cannot do: unknown identifiers, the demo pattern (not a parameter), names that are not
        // options, the LFO's pulse-width target, and values that are no number.
        { R"({"warmth":0.9,"demo_sequence":"pad_trance","osc1_waveform":"sawtooth","lfo_target":"pulse_width"})", "" },
        { R"({"filter_cutoff":"bright","osc_mix":null,"reverb_mix":true,"delay_mix":{"v":1},"portamento":[0.5]})", "" },
    };

    for (auto& testCase : cases)
    {
        SCOPED_TRACE (testCase.parameters);
        resetToDefaults();
        EXPECT_EQ (describe (handler.applyParameters (json (testCase.parameters))), testCase.expectedChanges);
    }

    // Reads the stored values back to show the reported changes were really written: cutoff 20000,
    // pitch 6, and osc2 waveform index 1 from an upper-case name.
    resetToDefaults();
    handler.applyParameters (json (R"({"filter_cutoff":50000,"osc1_pitch":5.6,"osc2_waveform":"TRIANGLE"})"));
    EXPECT_FLOAT_EQ (raw ("filter_cutoff"), 20000.0f);
    EXPECT_FLOAT_EQ (raw ("osc1_pitch"), 6.0f);
    EXPECT_FLOAT_EQ (raw ("osc2_waveform"), 1.0f);

    // Anything that is not an object yields no changes.
    EXPECT_TRUE (handler.applyParameters (juce::var ("not an object")).empty());
}

TEST_F (ResponseHandlerTest, NonFiniteValuesNeverReachAParameter)
{
    // JSON numbers too large for a double parse to infinity: they land on the range's ends.
    EXPECT_EQ (describe (handler.applyParameters (json (R"({"filter_cutoff":3.2e675,"osc_mix":-3.2e675})"))),
               "filter_cutoff:8000.00->20000.00 osc_mix:0.50->0.00");
    // An infinite value given as text is clamped the same way, so env_attack goes to the top of
    // its range, 5.
    EXPECT_EQ (describe (handler.applyParameters (json (R"({"env_attack":"1e999"})"))), "env_attack:0.01->5.00");

    // A NaN cannot come from JSON, but a caller may build one: it is no number and changes nothing.
    juce::DynamicObject::Ptr built (new juce::DynamicObject());
    // Built directly rather than parsed, so NaN and infinity reach the three-argument
    // applyParameters. That form takes the request text and an optional logger, null here.
    built->setProperty ("filter_resonance", std::numeric_limits<double>::quiet_NaN());
    built->setProperty ("master_volume", std::numeric_limits<double>::infinity());
    built->setProperty ("chorus_rate", std::numeric_limits<double>::infinity());
    // The NaN resonance reports no change. With "make it warble" as the request, the infinite
    // chorus rate goes to the range top of 5 rather than to the 1.5 cap.
    EXPECT_EQ (describe (handler.applyParameters (built.get(), "make it warble", nullptr)),
               "master_volume:0.75->1.00 chorus_rate:1.00->5.00");

    // A final sweep confirms that no parameter holds a non-finite value after all of this.
    for (auto* parameter : processor.getParameters())
        EXPECT_TRUE (std::isfinite (parameter->getValue())) << parameter->getName (64);
}

TEST_F (ResponseHandlerTest, OverFastChorusIsCappedUnlessAskedFor)
{
    // The logger writes under a temporary home, so the clamp record can be read back from its
    // file.
    TemporaryHome home;
    SessionLogger logger (home.tembraFolder().getChildFile ("sessions"), "install-1");

    // With "make it warble" as the request, the asked rate of 3.0 is applied, and the caller's
    // object still holds 3.0.
    auto asked = json (R"({"chorus_rate":3.0})");
    EXPECT_EQ (describe (handler.applyParameters (asked, "make it warble", &logger)), "chorus_rate:1.00->3.00");
    EXPECT_DOUBLE_EQ ((double) asked["chorus_rate"], 3.0);

    resetToDefaults();
    // Other request text caps the rate at 1.5 and writes the capped value back into the caller's
    // object. Other keys such as chorus_mix are applied as given.
    auto notAsked = json (R"({"chorus_rate":3.0,"chorus_mix":0.6})");
    EXPECT_EQ (describe (handler.applyParameters (notAsked, "warmer please", &logger)),
               "chorus_rate:1.00->1.50 chorus_mix:0.50->0.60");
    EXPECT_DOUBLE_EQ ((double) notAsked["chorus_rate"], 1.5); // the caller's object shows what was applied

    juce::StringArray lines;
    lines.addTokens (logger.getLogFile().loadFileAsString().trim(), "\n", "");
    // The log has two lines, and only the second is checked: it is the clamp record with the asked
    // and applied values.
    ASSERT_EQ (lines.size(), 2);
    const auto clamped = juce::JSON::parse (lines[1]);
    EXPECT_EQ (clamped["type"].toString(), "chorus_rate_clamped");
    EXPECT_DOUBLE_EQ ((double) clamped["ai_value"], 3.0);
    EXPECT_DOUBLE_EQ ((double) clamped["applied_value"], 1.5);

    resetToDefaults();
    // The cap also holds when the rate comes as text and no logger is passed.
    EXPECT_EQ (describe (handler.applyParameters (json (R"({"chorus_rate":"4"})"), "brighter", nullptr)),
               "chorus_rate:1.00->1.50");
}

TEST_F (ResponseHandlerTest, EffectsWhoseSettingsChangedAreSwitchedOnOnce)
{
    // Each row lists the changed ids, a switch already on, and the effects expected to be switched
    // on, in order of first mention and each only once. A changed setting turns its effect on.
    // Listing the switch itself does not. An effect already on is not reported. Ids of no effect,
    // such as filter_cutoff or "chorusy", do nothing.
    const struct
    {
        juce::StringArray ids;
        const char* alreadyOn;
        const char* expected;
    } cases[] = {
        { { "delay_time", "delay_mix" }, "", "delay" },
        { { "delay_enabled" }, "", "" },
        { { "delay_time" }, "delay_enabled", "" },
        { { "reverb_mix", "filter_cutoff", "dist_amount", "reverb_size" }, "", "reverb,dist" },
        { { "osc_mix", "chorusy" }, "", "" },
    };

    for (auto& testCase : cases)
    {
        SCOPED_TRACE (testCase.ids.joinIntoString (","));
        resetToDefaults();
        if (juce::String (testCase.alreadyOn).isNotEmpty())
            processor.apvts.getParameter (testCase.alreadyOn)->setValueNotifyingHost (1.0f);
        EXPECT_EQ (handler.ensureEffectsEnabled (testCase.ids).joinIntoString (","), testCase.expected);
    }

    // A reply that writes delay settings and switches delay off keeps delay off: the explicit switch wins.
    resetToDefaults();
    processor.apvts.getParameter ("delay_enabled")->setValueNotifyingHost (1.0f);
    auto reply = json (R"({"delay_enabled":false,"delay_time":0.5})");
    handler.applyParameters (reply);
    EXPECT_FLOAT_EQ (raw ("delay_enabled"), 0.0f);
    // With delay_enabled in the list, nothing is switched on, so the reply's explicit off stands.
    EXPECT_EQ (handler.ensureEffectsEnabled ({ "delay_enabled", "delay_time" }).joinIntoString (","), "");
    EXPECT_FLOAT_EQ (raw ("delay_enabled"), 0.0f);

    // A switch the caller may not change (locked, or outside the focus) stays off.
    resetToDefaults();
    // The predicate says which ids may be changed. Because reverb_enabled is refused, only chorus
    // is reported and reverb stays off.
    EXPECT_EQ (handler
                   .ensureEffectsEnabled ({ "reverb_mix", "chorus_rate" },
                                          [] (const juce::String& id) { return id != "reverb_enabled"; })
                   .joinIntoString (","),
               "chorus");
    EXPECT_FLOAT_EQ (raw ("reverb_enabled"), 0.0f);
}

TEST (ResponseParsing, ControlCharactersInTheReplyAreDroppedNotFatal)
{
    // Control characters, whether escaped or raw, are removed from the explanation, while newlines
    // are kept. An escaped backslash followed by u0000 is plain text, not an escape.
    const struct
    {
        const char* name;
        juce::String reply;
        juce::String explanation;
    } cases[] = {
        { "escaped NUL", R"({"explanation": "Warm\u0000er pad.", "parameters": {}})", "Warmer pad." },
        { "raw control character",
          juce::String ("{\"explanation\": \"Soft") + juce::String::charToString (0x07) + "er.\", \"parameters\": {}}",
          "Softer." },
        { "escaped escape character", R"({"explanation": "a\u001bb", "parameters": {}})", "ab" },
        { "line breaks stay", R"({"explanation": "one\ntwo\u000athree", "parameters": {}})", "one\ntwo\nthree" },
        { "an escaped backslash before u0000 is text", R"({"explanation": "path \\u0000", "parameters": {}})",
          "path \\u0000" },
    };
    // Every case must still parse: dropping a character never fails the reply.
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto response = AIResponseHandler::parseResponse (c.reply);
        ASSERT_TRUE (response.success);
        EXPECT_EQ (response.explanation, c.explanation);
    }
}

TEST (ResponseChoiceNames, AssistantNamesComeFromTheCatalogue)
{
    // For non-choice parameters, both lookups give empty or -1. For choices, every index whose
    // name matches the catalogue must map back to that same index.
    for (auto* definition : ParameterMetadata::allDefinitions())
    {
        if (definition->kind != ParameterKind::choice)
        {
            EXPECT_EQ (AIResponseHandler::choiceParamToString (definition->id, 0), "") << definition->id;
            EXPECT_EQ (AIResponseHandler::stringToChoiceParam (definition->id, "saw"), -1) << definition->id;
            continue;
        }
        for (int index = 0; index < definition->choiceNames().size(); ++index)
        {
            const auto name = AIResponseHandler::choiceParamToString (definition->id, index);
            if (name == definition->choiceNames()[index])
            {
                EXPECT_EQ (AIResponseHandler::stringToChoiceParam (definition->id, name), index) << definition->id;
            }
        }
    }

    // Out-of-range indices, negative ones included, give a fixed name per parameter: osc1 index 7
    // and osc2 index -1 both give "saw".
    const struct
    {
        const char* id;
        int index;
        const char* name;
    } outOfRange[] = {
        { "osc1_waveform", 7, "saw" },   { "osc2_waveform", -1, "saw" },       { "lfo_waveform", 4, "sine" },
        { "filter_type", 3, "lowpass" }, { "lfo_target", 3, "filter_cutoff" }, { "filter_env_target", 3, "cutoff" },
    };
    for (auto& testCase : outOfRange)
        EXPECT_EQ (AIResponseHandler::choiceParamToString (testCase.id, testCase.index), testCase.name) << testCase.id;

    // pulse_width is not an accepted LFO target name. Matching ignores case, so "BandPass" is 2.
    // An unknown id gives -1.
    EXPECT_EQ (AIResponseHandler::stringToChoiceParam ("lfo_target", "pulse_width"), -1);
    EXPECT_EQ (AIResponseHandler::stringToChoiceParam ("filter_type", "BandPass"), 2);
    EXPECT_EQ (AIResponseHandler::stringToChoiceParam ("unknown_param", "saw"), -1);
}

TEST_F (ResponseHandlerTest, ValuesAppliedInsideTheAssistantBracketBelongToTheAssistant)
{
    // The state manager records an owner for each parameter, and changes made while an
    // AssistantChangeScope is alive are attributed to the AI.
    ParameterStateManager state (processor.apvts);
    using Owner = ParameterStateManager::Owner;

    {
        const AssistantChangeScope assistantChanges (&state);
        auto reply = AIResponseHandler::parseResponse (
            R"({"explanation":"Echoes.","parameters":{"delay_time":0.5,"osc1_waveform":"square","osc_mix":0.5}})");
        handler.applyParameters (reply.parameters, "add echoes", nullptr);
        // The delay switch is turned on inside the scope too, so it is also owned by the AI.
        handler.ensureEffectsEnabled ({ "delay_time", "osc1_waveform", "osc_mix" });
    }

    EXPECT_EQ (state.getOwner ("delay_time"), Owner::AI);
    EXPECT_EQ (state.getOwner ("delay_enabled"), Owner::AI);
    EXPECT_EQ (state.getOwner ("osc1_waveform"), Owner::AI);
    EXPECT_EQ (state.getOwner ("osc_mix"), Owner::Default); // asked for the value it already had: not a change
    // A parameter the reply never mentioned keeps the default owner.
    EXPECT_EQ (state.getOwner ("filter_cutoff"), Owner::Default);
}
