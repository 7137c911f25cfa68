#include "HostCommands.h"

#include "AllocatorLinks.h"
#include "FormatChecks.h"
#include "HostReport.h"
#include "HostedParameters.h"
#include "NoteRender.h"
#include "PluginLoader.h"

#include "engine/ParameterMetadata.h"
#include "engine/ParameterValueConversion.h"
#include "support/AllocationCounter.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

namespace
{
constexpr float silentBelow = 1.0e-4f;
constexpr int automationEverySamples = 256; // a dense automation curve, whatever the block size

juce::var factsToVar (const SoundFacts& facts, double sampleRate)
{
    auto* object = new juce::DynamicObject();
    object->setProperty ("rate", sampleRate);
    object->setProperty ("fundamental_hz", facts.fundamentalHz);
    object->setProperty ("peak", facts.peak);
    object->setProperty ("rms", facts.rms);
    object->setProperty ("finite", facts.finite);
    return juce::var (object);
}

void checkSound (Report& report, const SoundFacts& facts, const juce::String& what)
{
    if (!facts.finite)
        report.fail (what + ": the output holds NaN or infinite samples");
    else if (facts.peak < silentBelow)
        report.fail (what + ": the output is silent");
    else if (facts.fundamentalHz <= 0.0)
        report.fail (what + ": no fundamental found");
}

// A plain sine, so the pitch reads cleanly: the init sound blends a saw and a square.
bool applyMeasuringVoice (Report& report, juce::AudioPluginInstance& instance)
{
    const auto* waveform = ParameterMetadata::findDefinition ("osc1_waveform");
    const auto sine = ParameterValueConversion::choiceIndexOf (waveform->choiceNames(), "sine");
    for (const auto& [id, value] : { std::pair<const char*, float>{ "osc1_waveform", (float) sine.value_or (0) },
                                     std::pair<const char*, float>{ "osc2_level", 0.0f } })
    {
        const auto error = HostedParameters::setRaw (instance, id, value);
        if (error.isNotEmpty())
        {
            report.fail (error);
            return false;
        }
    }
    return true;
}

std::unique_ptr<juce::AudioPluginInstance> loadOrReport (Report& report, PluginLoader& loader,
                                                         const HostOptions& options, double sampleRate)
{
    auto loaded = loader.load (options.plugin, sampleRate, options.blockSize);
    if (loaded.instance == nullptr)
        report.fail (loaded.error);
    return std::move (loaded.instance);
}

juce::MemoryBlock stateOf (juce::AudioPluginInstance& instance)
{
    juce::MemoryBlock state;
    instance.getStateInformation (state);
    return state;
}

// measure: middle C at each rate in turn on one instance, re-prepared between the rates as a host does when the
// project's rate changes.
void measure (Report& report, const HostOptions& options)
{
    PluginLoader loader;
    auto instance = loadOrReport (report, loader, options, options.rates.front());
    if (instance == nullptr || !applyMeasuringVoice (report, *instance))
        return;

    juce::Array<juce::var> renders;
    for (double rate : options.rates)
    {
        prepareInstance (*instance, rate, options.blockSize);
        const auto audio = renderMiddleC ({ instance.get() }, rate, options.blockSize, options.seconds);
        const auto facts = ::measure (audio.front());
        renders.add (factsToVar (facts, rate));
        checkSound (report, facts, juce::String (rate) + " Hz");
    }
    report.set ("block", options.blockSize);
    report.set ("renders", renders);
}

// two-instances: two instances side by side; one is tuned up a fifth, the other must keep its sound and state.
void twoInstances (Report& report, const HostOptions& options)
{
    constexpr float fifth = 7.0f;
    const double rate = options.rates.front();
    PluginLoader loader;
    auto tuned = loadOrReport (report, loader, options, rate);
    auto untouched = loadOrReport (report, loader, options, rate);
    if (tuned == nullptr || untouched == nullptr || !applyMeasuringVoice (report, *tuned) ||
        !applyMeasuringVoice (report, *untouched))
        return;

    std::vector<juce::AudioPluginInstance*> both{ tuned.get(), untouched.get() };
    for (auto* instance : both)
        prepareInstance (*instance, rate, options.blockSize);
    renderMiddleC (both, rate, options.blockSize, 0.05, false); // hands both instances their settings
    // Values a host hands over on its audio thread reach the instrument's records a moment later, on the plugin's
    // message thread; the state to compare against is the one after that.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (400);

    const auto valuesBefore = HostedParameters::snapshot (*untouched);
    const auto stateBefore = stateOf (*untouched);
    if (const auto error = HostedParameters::setRaw (*tuned, "osc1_pitch", fifth); error.isNotEmpty())
        return report.fail (error);

    const auto audio = renderMiddleC (both, rate, options.blockSize, options.seconds);
    const auto tunedFacts = ::measure (audio[0]);
    const auto untouchedFacts = ::measure (audio[1]);
    checkSound (report, tunedFacts, "the tuned instance");
    checkSound (report, untouchedFacts, "the untouched instance");

    juce::MessageManager::getInstance()->runDispatchLoopUntil (400);
    const bool valuesKept = HostedParameters::snapshot (*untouched) == valuesBefore;
    const bool stateKept = stateOf (*untouched) == stateBefore;
    if (!valuesKept)
        report.fail ("the untouched instance's parameters changed");
    if (!stateKept)
        report.fail ("the untouched instance's state changed");

    report.set ("block", options.blockSize);
    report.set ("tuned", factsToVar (tunedFacts, rate));
    report.set ("untouched", factsToVar (untouchedFacts, rate));
    report.set ("tuned_osc1_pitch", HostedParameters::getRaw (*tuned, "osc1_pitch"));
    report.set ("untouched_osc1_pitch", HostedParameters::getRaw (*untouched, "osc1_pitch"));
    report.set ("untouched_parameters_kept", valuesKept);
    report.set ("untouched_state_kept", stateKept);
}

char* volatile keptAllocation = nullptr;
void* volatile keptMalloc = nullptr;

// The allocation counter's own proof: an allocation made on purpose on the rendering thread is seen.
size_t deliberateAllocationsSeen()
{
    size_t seen = 0;
    std::thread renderingThread (
        [&seen]
        {
            ScopedAllocationCounter counter;
            // Kept where the compiler cannot see them unused, or it may leave both allocations out.
            keptAllocation = new char[64];
            keptAllocation[0] = 1;
            void* viaMalloc = std::malloc (32);
            keptMalloc = viaMalloc;
            seen = counter.count();
            delete[] keptAllocation;
            std::free (keptMalloc);
        });
    renderingThread.join();
    return seen;
}

struct AllocationPhase
{
    const char* name;
    double rate;
    int announcedBlock;
    std::vector<int> blockSizes; // played in turn, none larger than announced
};

struct AllocationCount
{
    size_t allocations = 0;
    size_t growingBlocks = 0; // blocks longer than the one before them
};

// A busy second on one thread, as on a host's long-lived audio thread: notes at odd offsets, pitch bend, a
// controller and automation of the filter every 256 samples. It plays twice and only the second time is counted:
// the first warms up everything that grows once, the plugin's and the framework's hosting queues alike, and the
// thread-local data of the loaded library (the VST3 wrapper keeps some for parameter changes), for which the C
// library allocates once per thread.
AllocationCount allocationsWhilePlaying (juce::AudioPluginInstance& instance, juce::AudioProcessorParameter* automated,
                                         const AllocationPhase& phase)
{
    prepareInstance (instance, phase.rate, phase.announcedBlock);

    const auto busySamples = (int) phase.rate;
    std::vector<int> sizes;
    for (int done = 0; done < busySamples; done += sizes.back())
        sizes.push_back (phase.blockSizes[sizes.size() % phase.blockSizes.size()]);

    std::vector<juce::MidiBuffer> midi (sizes.size());
    for (size_t i = 0; i < sizes.size(); ++i)
    {
        midi[i].ensureSize (512);
        const int last = sizes[i] - 1;
        if (i % 40 == 3)
            midi[i].addEvent (juce::MidiMessage::noteOn (1, 48 + (int) (i % 24), 0.7f), juce::jmin (17, last));
        if (i % 40 == 23)
            midi[i].addEvent (juce::MidiMessage::noteOff (1, 48 + (int) ((i - 20) % 24)), juce::jmin (5, last));
        if (i % 50 == 7)
            midi[i].addEvent (juce::MidiMessage::pitchWheel (1, 8192 + (int) (i % 4000)), 0);
        if (i % 60 == 11)
            midi[i].addEvent (juce::MidiMessage::controllerEvent (1, 1, (int) (i % 128)), 0);
    }
    auto warmMidi = midi; // the hosting may empty the buffers it was handed

    // Sized by setSize, as every later resize is: the constructor's own sizing leaves a few bytes less room, and the
    // first resize would then reallocate inside the counted second.
    juce::AudioBuffer<float> buffer;
    buffer.setSize (juce::jmax (2, instance.getTotalNumOutputChannels()), phase.announcedBlock);

    const auto playBusySecond = [&] (std::vector<juce::MidiBuffer>& events)
    {
        int played = 0, lastAutomated = -automationEverySamples;
        for (size_t i = 0; i < sizes.size(); ++i)
        {
            if (automated != nullptr && played - lastAutomated >= automationEverySamples)
            {
                automated->setValue ((float) (i % 100) / 100.0f);
                lastAutomated = played;
            }
            buffer.setSize (buffer.getNumChannels(), sizes[i], false, false, true);
            buffer.clear();
            instance.processBlock (buffer, events[i]);
            played += sizes[i];
        }
    };

    AllocationCount result;
    for (size_t i = 0; i < sizes.size(); ++i)
        if (sizes[i] > sizes[i == 0 ? sizes.size() - 1 : i - 1])
            ++result.growingBlocks;

    // While the warm second plays, the message thread stands still on purpose, so the queues the hosting keeps for
    // it grow to a whole second's worth; it empties them before the counted second starts and keeps them empty.
    enum Stage
    {
        warming,
        warm,
        drained,
        counted
    };
    std::atomic<int> stage{ warming };
    std::thread renderingThread (
        [&]
        {
            playBusySecond (warmMidi);
            stage = warm;
            while (stage != drained)
                std::this_thread::yield();
            ScopedAllocationCounter counter;
            playBusySecond (midi);
            result.allocations = counter.count();
            stage = counted;
        });
    while (stage == warming)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    stage = drained;
    while (stage != counted)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    renderingThread.join();
    return result;
}

// alloc: the plugin's processBlock, reached through its format's wrapper, must not allocate.
void allocations (Report& report, const HostOptions& options)
{
    const auto deliberate = deliberateAllocationsSeen();
    report.set ("self_check_allocations", (int) deliberate);
    if (deliberate < 2)
        report.fail ("the allocation counter missed a deliberate allocation");

    PluginLoader loader;
    auto instance = loadOrReport (report, loader, options, 44100.0);
    if (instance == nullptr || !applyMeasuringVoice (report, *instance))
        return;

    const auto binding = inspectAllocatorLinks (binaryInBundle (options.plugin));
    report.set ("plugin_allocator_slots", binding.references);
    report.set ("plugin_allocator_slots_counted", binding.boundToCounter);
    if (!binding.objectFound)
        report.fail ("the plugin's shared object is not loaded in the host");
    else if (binding.references == 0 || binding.boundToCounter != binding.references)
        report.fail ("the plugin's allocator calls bypass the counter: " + binding.elsewhere.joinIntoString (", "));

    // Fixed block sizes (one sample, the announced size, 4096) and, as hosts that split blocks at automation or loop
    // points do, sizes that change from block to block.
    auto* automated = HostedParameters::find (*instance, "filter_cutoff");
    const AllocationPhase phases[] = { { "fixed", 44100.0, 512, { 512 } },
                                       { "fixed", 44100.0, 512, { 1 } },
                                       { "fixed", 48000.0, 4096, { 4096 } },
                                       { "varying", 44100.0, 512, { 512, 1, 64, 7, 333, 512 } },
                                       { "varying", 48000.0, 4096, { 4096, 1, 4096, 64 } } };
    juce::Array<juce::var> counted;
    for (const auto& phase : phases)
    {
        const auto found = allocationsWhilePlaying (*instance, automated, phase);
        auto* entry = new juce::DynamicObject();
        entry->setProperty ("blocks", phase.name);
        entry->setProperty ("rate", phase.rate);
        entry->setProperty ("announced_block", phase.announcedBlock);
        entry->setProperty ("first_block", phase.blockSizes.front());
        entry->setProperty ("allocations", (int) found.allocations);
        entry->setProperty ("growing_blocks", (int) found.growingBlocks);
        counted.add (juce::var (entry));

        // With changing sizes, Debian's framework 7.0.5 LV2 wrapper regrows its own buffer (one allocation) whenever
        // a block is longer than the one before; anything beyond that is the plugin's.
        const auto explained = juce::String (phase.name) == "varying" ? found.growingBlocks : 0;
        if (found.allocations > explained)
            report.fail (juce::String ((int) found.allocations) + " allocations while playing " + phase.name +
                         " blocks from " + juce::String (phase.blockSizes.front()) + " at " +
                         juce::String (phase.rate) + " Hz");
    }
    report.set ("phases", counted);
}
} // namespace

juce::var runHostCommand (const HostOptions& options)
{
    Report report (options);
    if (options.command == "measure")
        measure (report, options);
    else if (options.command == "two-instances")
        twoInstances (report, options);
    else if (options.command == "alloc")
        allocations (report, options);
    else if (options.command == "churn")
        churn (report, options);
    else if (options.command == "choices")
        choices (report, options);
    else if (options.command == "values")
        valuesShown (report, options);
    else if (options.command == "steps")
        steps (report, options);
    else
        report.fail ("unknown command '" + options.command + "'");
    return report.finish();
}

const juce::Array<juce::var>& failuresOf (const juce::var& report)
{
    static const juce::Array<juce::var> none;
    const auto* list = report["failures"].getArray();
    return list != nullptr ? *list : none;
}
