#include "FormatChecks.h"

#include "HostedParameters.h"
#include "HostedState.h"
#include "NoteRender.h"

#include "engine/ParameterMetadata.h"
#include "engine/ParameterValueConversion.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <thread>

namespace
{
constexpr double churnRate = 48000.0;
constexpr int churnBlock = 256;
constexpr int churnBlocksPerCycle = 24; // about an eighth of a second of a held note
#if TEMBRA_SANITIZED_BUILD
constexpr double churnDeadlineSeconds = 1500.0; // a sanitizer slows every cycle several times over
#else
constexpr double churnDeadlineSeconds = 240.0; // inside the test runner's five minutes: a hang reports itself
#endif
// The rate and block size of the checks that compare values rather than sound.
constexpr double checkRate = 48000.0;
constexpr int checkBlock = 256;

std::unique_ptr<juce::AudioPluginInstance> loadInstance (Report& report, PluginLoader& loader,
                                                         const HostOptions& options, double rate, int block)
{
    auto loaded = loader.load (options.plugin, rate, block);
    if (loaded.instance == nullptr)
        report.fail (loaded.error);
    return std::move (loaded.instance);
}

// A few blocks without a note: the host hands over what it set, the plugin answers with what it reports, and the
// messages either side sends on its message thread are delivered.
void settle (juce::AudioPluginInstance& instance, double rate, int block)
{
    prepareInstance (instance, rate, block);
    renderMiddleC ({ &instance }, rate, block, 0.05, false);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
}

// One instance at the checks' rate, past its first blocks; nullptr once its failure is reported.
std::unique_ptr<juce::AudioPluginInstance> loadSettled (Report& report, PluginLoader& loader,
                                                        const HostOptions& options)
{
    auto instance = loadInstance (report, loader, options, checkRate, checkBlock);
    if (instance != nullptr)
        settle (*instance, checkRate, checkBlock);
    return instance;
}

// A sound far from the defaults, as a user would leave it: what the states in these checks hold.
void shapeASound (Report& report, juce::AudioPluginInstance& instance)
{
    for (const auto& [id, raw] :
         { std::pair<const char*, float>{ "osc1_pitch", 7.0f }, std::pair<const char*, float>{ "filter_type", 2.0f },
           std::pair<const char*, float>{ "unison_voices", 3.0f },
           std::pair<const char*, float>{ "delay_enabled", 1.0f } })
        if (const auto error = HostedParameters::setRaw (instance, id, raw); error.isNotEmpty())
            report.fail (error);
    // The cutoff's skewed range is not the host's linear one in every format: set it by its normalised value.
    if (auto* cutoff = HostedParameters::find (instance, "filter_cutoff"))
        cutoff->setValue (0.37f);
}

//==============================================================================
// The parameter as the LV2 bundle's Turtle describes it to a host.
struct TurtleParameter
{
    float minimum = 0.0f, maximum = 1.0f;
    std::vector<std::pair<juce::String, float>> points; // label, value
};

std::optional<TurtleParameter> turtleParameter (const juce::File& bundle, const juce::String& id)
{
    const auto turtle = bundle.getChildFile ("dsp.ttl").loadFileAsString();
    const auto start = turtle.indexOf ("plug:" + id + "\n");
    if (start < 0)
        return std::nullopt;
    const auto end = turtle.indexOf (start, " .\n");
    const auto block = turtle.substring (start, end < 0 ? turtle.length() : end);

    const auto numberAfter = [&block] (const juce::String& key)
    { return block.fromFirstOccurrenceOf (key, false, false).trimStart().getFloatValue(); };
    TurtleParameter parameter;
    parameter.minimum = numberAfter ("lv2:minimum");
    parameter.maximum = numberAfter ("lv2:maximum");
    for (int at = block.indexOf ("rdfs:label \""); at >= 0; at = block.indexOf (at + 1, "rdfs:label \""))
    {
        if (!block.substring (0, at).contains ("lv2:scalePoint"))
            continue;
        const auto label = block.substring (at + 12).upToFirstOccurrenceOf ("\"", false, false);
        const auto value = block.substring (at).fromFirstOccurrenceOf ("rdf:value", false, false).trimStart();
        parameter.points.emplace_back (label, value.getFloatValue());
    }
    return parameter;
}

// The parameter's value in its own units as the host holds it: an LV2 host maps the Turtle's range linearly, a VST3
// host holds the plugin's own normalised value.
std::optional<float> hostRealValue (juce::AudioPluginInstance& instance, const HostOptions& options,
                                    const ParameterDefinition& definition)
{
    auto* parameter = HostedParameters::find (instance, definition.id);
    if (parameter == nullptr)
        return std::nullopt;
    if (formatOfBundle (options.plugin) == PluginFormatKind::lv2)
    {
        const auto turtle = turtleParameter (options.plugin, definition.id);
        if (!turtle)
            return std::nullopt;
        return turtle->minimum + parameter->getValue() * (turtle->maximum - turtle->minimum);
    }
    return ParameterValueConversion::rangeOf (definition).convertFrom0to1 (parameter->getValue());
}

// The parameter's value in its own units as the plugin holds it, from the patch its state is.
std::optional<float> pluginRealValue (const juce::var& patch, const ParameterDefinition& definition)
{
    const auto value = patch["parameters"][juce::Identifier (definition.id)];
    if (value.isVoid())
        return std::nullopt;
    if (definition.kind == ParameterKind::choice)
    {
        const auto index = ParameterValueConversion::choiceIndexOf (definition.choiceNames(), value.toString());
        return index ? std::optional<float> ((float) *index) : std::nullopt;
    }
    if (value.isBool())
        return (bool) value ? 1.0f : 0.0f;
    return (float) value;
}

//==============================================================================
struct ChurnOutcome
{
    std::atomic<int> cyclesDone{ 0 };
    std::atomic<bool> finished{ false };
    juce::StringArray failures; // the churning thread's until `finished`
};

// One cycle: made, restored, checked, played, ended, all on the calling thread.
void churnOnce (int cycle, PluginLoader& loader, const HostOptions& options, const juce::MemoryBlock& state,
                const juce::MemoryBlock& pluginState, ChurnOutcome& outcome)
{
    const auto failed = [&] (const juce::String& what)
    {
        if (outcome.failures.size() < 20)
            outcome.failures.add ("cycle " + juce::String (cycle) + ": " + what);
    };

    auto loaded = loader.load (options.plugin, churnRate, churnBlock);
    if (loaded.instance == nullptr)
        return failed (loaded.error);
    auto& instance = *loaded.instance;
    instance.setStateInformation (state.getData(), (int) state.getSize());
    juce::MemoryBlock saved;
    instance.getStateInformation (saved);
    if (HostedState::pluginPartOf (saved) != pluginState)
        failed ("saved another state than it was given");
    {
        // The framework's LV2 host makes the plugin's instance afresh in prepareToPlay while its message thread may
        // be posting values to the old one, so its wrapper is prepared and ended with that thread held still. The
        // plugin has a message thread of its own that this lock does not touch: it is still made, played and ended
        // on this thread while its own thread runs.
        const juce::MessageManagerLock hostMessageThread;
        prepareInstance (instance, churnRate, churnBlock);
    }

    juce::AudioBuffer<float> buffer (juce::jmax (2, instance.getTotalNumOutputChannels()), churnBlock);
    juce::MidiBuffer midi;
    float peak = 0.0f;
    bool finite = true;
    // Played in real time with the host's automation moving a value every block, so the instance's own work on
    // its message thread (recording what the automation changed) is under way whenever the instance ends.
    auto* automated = HostedParameters::find (instance, "filter_resonance");
    const auto blockTime = std::chrono::microseconds ((long) (1.0e6 * churnBlock / churnRate));
    auto due = std::chrono::steady_clock::now();
    for (int block = 0; block < churnBlocksPerCycle; ++block)
    {
        buffer.clear();
        midi.clear();
        if (block == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.8f), 0);
        if (automated != nullptr)
            automated->setValue ((float) ((cycle + block) % 10) / 10.0f);
        instance.processBlock (buffer, midi);
        due += blockTime;
        std::this_thread::sleep_until (due);
        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            for (int i = 0; i < churnBlock; ++i)
                finite = finite && std::isfinite (buffer.getSample (channel, i));
        peak = juce::jmax (peak, buffer.getMagnitude (0, churnBlock));
    }
    if (!finite)
        failed ("the output holds NaN or infinite samples");
    else if (peak < 1.0e-4f)
        failed ("the output is silent");

    const juce::MessageManagerLock hostMessageThread;
    instance.releaseResources();
    loaded.instance.reset();
}
} // namespace

void churn (Report& report, const HostOptions& options)
{
    const int cycles = options.cycles;
    PluginLoader loader;
    auto player = loadInstance (report, loader, options, churnRate, churnBlock);
    auto shaped = loadInstance (report, loader, options, churnRate, churnBlock);
    if (player == nullptr || shaped == nullptr)
        return;

    // The state every churned instance restores: a shaped sound, saved once the instance has taken it in.
    shapeASound (report, *shaped);
    settle (*shaped, churnRate, churnBlock);
    juce::MemoryBlock state;
    shaped->getStateInformation (state);
    const auto pluginState = HostedState::pluginPartOf (state);
    shaped->releaseResources();
    shaped.reset();

    // The instance that plays throughout, as another track of the project would.
    prepareInstance (*player, churnRate, churnBlock);
    std::atomic<bool> stopPlaying{ false };
    std::atomic<int> playedBlocks{ 0 };
    std::atomic<bool> playerFinite{ true };
    std::thread audioThread (
        [&]
        {
            juce::AudioBuffer<float> buffer (juce::jmax (2, player->getTotalNumOutputChannels()), churnBlock);
            juce::MidiBuffer midi;
            while (!stopPlaying)
            {
                buffer.clear();
                midi.clear();
                if (playedBlocks % 200 == 0)
                    midi.addEvent (juce::MidiMessage::noteOn (1, 48 + playedBlocks % 24, 0.7f), 0);
                if (playedBlocks % 200 == 150)
                    midi.addEvent (juce::MidiMessage::allNotesOff (1), 0);
                player->processBlock (buffer, midi);
                for (int i = 0; i < churnBlock; ++i)
                    if (!std::isfinite (buffer.getSample (0, i)))
                        playerFinite = false;
                ++playedBlocks;
                std::this_thread::sleep_for (std::chrono::microseconds (500));
            }
        });

    ChurnOutcome outcome;
    std::thread churningThread (
        [&]
        {
            for (int cycle = 0; cycle < cycles; ++cycle)
            {
                churnOnce (cycle, loader, options, state, pluginState, outcome);
                ++outcome.cyclesDone;
            }
            outcome.finished = true;
        });

    // The host's message thread keeps handling messages, as a host's does; it is also where this host makes
    // instances for another thread. A churn that stops moving is a hang: reported, and the process ends.
    const auto started = juce::Time::getMillisecondCounterHiRes();
    while (!outcome.finished)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        const auto seconds = (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0;
        if (seconds > churnDeadlineSeconds)
        {
            report.set ("cycles_done", outcome.cyclesDone.load());
            report.fail ("hang: " + juce::String (outcome.cyclesDone.load()) + " of " + juce::String (cycles) +
                         " cycles done after " + juce::String (seconds, 0) + " s");
            std::cout << juce::JSON::toString (report.finish(), true) << std::endl;
            std::_Exit (1);
        }
    }
    churningThread.join();
    stopPlaying = true;
    audioThread.join();

    report.set ("cycles", cycles);
    report.set ("cycles_done", outcome.cyclesDone.load());
    report.set ("seconds", (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0);
    report.set ("player_blocks", playedBlocks.load());
    for (const auto& failure : outcome.failures)
        report.fail (failure);
    if (!playerFinite)
        report.fail ("the instance playing throughout put out NaN or infinite samples");
    if (playedBlocks == 0)
        report.fail ("the instance playing throughout never played");
    player->releaseResources();
}

void choices (Report& report, const HostOptions& options)
{
    if (formatOfBundle (options.plugin) != PluginFormatKind::lv2)
        return report.fail ("choices reads an LV2 bundle's Turtle");
    PluginLoader loader;
    auto instance = loadSettled (report, loader, options);
    if (instance == nullptr)
        return;

    juce::Array<juce::var> checked;
    for (const auto* definition : ParameterMetadata::treeDefinitions())
    {
        if (definition->kind != ParameterKind::choice)
            continue;
        const auto turtle = turtleParameter (options.plugin, definition->id);
        auto* parameter = HostedParameters::find (*instance, definition->id);
        if (!turtle || parameter == nullptr)
        {
            report.fail (juce::String (definition->id) + ": not in the bundle or not shown by the host");
            continue;
        }
        for (const auto& label : definition->choiceNames())
        {
            const auto point = std::find_if (turtle->points.begin(), turtle->points.end(),
                                             [&label] (const auto& p) { return p.first.equalsIgnoreCase (label); });
            if (point == turtle->points.end())
            {
                report.fail (juce::String (definition->id) + ": the Turtle has no scale point \"" + label + "\"");
                continue;
            }
            // What an LV2 host does with the value it read: sends it, in the Turtle's range.
            parameter->setValue ((point->second - turtle->minimum) / (turtle->maximum - turtle->minimum));
            settle (*instance, checkRate, checkBlock);
            const auto held = HostedState::patchOf (*instance)["parameters"][juce::Identifier (definition->id)];
            auto* entry = new juce::DynamicObject();
            entry->setProperty ("parameter", definition->id);
            entry->setProperty ("label", label);
            entry->setProperty ("host_value", point->second);
            entry->setProperty ("plugin_holds", held);
            checked.add (juce::var (entry));
            if (!held.toString().equalsIgnoreCase (label))
                report.fail (juce::String (definition->id) + ": the host set \"" + label + "\" (" +
                             juce::String (point->second) + "), the plugin holds \"" + held.toString() + "\"");
        }
    }
    report.set ("choices", checked);
    instance->releaseResources();
}

void valuesShown (Report& report, const HostOptions& options)
{
    PluginLoader loader;
    auto shaped = loadInstance (report, loader, options, checkRate, checkBlock);
    auto fresh = loadInstance (report, loader, options, checkRate, checkBlock);
    if (shaped == nullptr || fresh == nullptr)
        return;

    const auto compare = [&] (juce::AudioPluginInstance& instance, const juce::String& when)
    {
        const auto patch = HostedState::patchOf (instance);
        int compared = 0;
        for (const auto* definition : ParameterMetadata::treeDefinitions())
        {
            const auto host = hostRealValue (instance, options, *definition);
            const auto plugin = pluginRealValue (patch, *definition);
            if (!host || !plugin)
            {
                report.fail (when + ": " + definition->id + " cannot be read on both sides");
                continue;
            }
            ++compared;
            const auto tolerance = 1.0e-3f * juce::jmax (1.0f, std::abs (definition->end - definition->start));
            if (std::abs (*host - *plugin) > tolerance)
                report.fail (when + ": the host shows " + definition->id + " = " + juce::String (*host) +
                             ", the plugin holds " + juce::String (*plugin));
        }
        return compared;
    };

    settle (*fresh, checkRate, checkBlock);
    report.set ("compared_after_instantiation", compare (*fresh, "after instantiation"));

    shapeASound (report, *shaped);
    settle (*shaped, checkRate, checkBlock);
    juce::MemoryBlock state;
    shaped->getStateInformation (state);
    fresh->setStateInformation (state.getData(), (int) state.getSize());
    settle (*fresh, checkRate, checkBlock);
    report.set ("compared_after_restore", compare (*fresh, "after a restore"));
    report.set ("filter_cutoff_shown",
                hostRealValue (*fresh, options, *ParameterMetadata::findDefinition ("filter_cutoff")).value_or (-1.0f));
    shaped->releaseResources();
    fresh->releaseResources();
}

void steps (Report& report, const HostOptions& options)
{
    PluginLoader loader;
    auto instance = loadSettled (report, loader, options);
    if (instance == nullptr)
        return;

    juce::Array<juce::var> checked;
    for (const auto* definition : ParameterMetadata::treeDefinitions())
    {
        if (definition->kind != ParameterKind::integer)
            continue;
        auto* parameter = HostedParameters::find (*instance, definition->id);
        if (parameter == nullptr)
        {
            report.fail (juce::String (definition->id) + ": not shown by the host");
            continue;
        }
        const auto expectedSteps = (int) std::lround (definition->end - definition->start) + 1;
        // A tenth of the way up lies between two steps of every one of these ranges: the plugin takes a step.
        parameter->setValue (0.1f);
        settle (*instance, checkRate, checkBlock);

        auto* entry = new juce::DynamicObject();
        entry->setProperty ("parameter", definition->id);
        entry->setProperty ("discrete", parameter->isDiscrete());
        entry->setProperty ("steps", parameter->getNumSteps());
        entry->setProperty ("set", 0.1);
        checked.add (juce::var (entry));

        if (!parameter->isDiscrete() || parameter->getNumSteps() != expectedSteps)
            report.fail (juce::String (definition->id) + " tells the host it has " +
                         juce::String (parameter->getNumSteps()) + " steps (discrete: " +
                         (parameter->isDiscrete() ? "yes" : "no") + "), not " + juce::String (expectedSteps));
        const auto held = pluginRealValue (HostedState::patchOf (*instance), *definition);
        if (!held || std::abs (*held - std::round (*held)) > 1.0e-6f)
            report.fail (juce::String (definition->id) + ": the plugin holds no whole number");
    }
    report.set ("stepped", checked);
    instance->releaseResources();
}
