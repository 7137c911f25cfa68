#include "engine/DemoSequenceLibrary.h"

#include "core/EmbeddedResources.h"
#include "engine/DemoSequenceJson.h"

namespace
{
DemoSequenceLibrary::Registry buildRegistry()
{
    auto parsed = DemoSequenceJson::parse (EmbeddedResources::getText ("demo-sequences.json"),
                                           DemoSequenceLibrary::getSoundClasses());
    // The tests read the same file and fail on any fault; a build that slips through still plays every pattern
    // that reads cleanly.
    jassert (parsed.problems.isEmpty());

    DemoSequenceLibrary::Registry registry;
    registry.sequences = std::move (parsed.sequences);
    for (const auto& sequence : registry.sequences)
    {
        registry.pointers.push_back (&sequence);
        registry.ids.add (sequence.id);
    }
    return registry;
}
} // namespace

const DemoSequenceLibrary::Registry& DemoSequenceLibrary::getRegistry()
{
    // Read once, on first use, from whichever thread asks first (a function-local static is built exactly once
    // even when threads race). The audio thread never asks: the player only follows a pointer handed to it on
    // the message thread, which is then already built.
    static const Registry registry = buildRegistry();
    return registry;
}

const DemoSequence* DemoSequenceLibrary::getSequence (const juce::String& id)
{
    for (const auto* sequence : getRegistry().pointers)
        if (sequence->id == id)
            return sequence;
    return nullptr;
}

const std::vector<const DemoSequence*>& DemoSequenceLibrary::getAllSequences()
{
    return getRegistry().pointers;
}

const juce::StringArray& DemoSequenceLibrary::getAllIds()
{
    return getRegistry().ids;
}

std::vector<const DemoSequence*> DemoSequenceLibrary::getSequencesForClass (const juce::String& soundClass)
{
    std::vector<const DemoSequence*> matches;
    for (const auto* sequence : getRegistry().pointers)
        if (sequence->soundClass == soundClass)
            matches.push_back (sequence);
    return matches;
}

const juce::StringArray& DemoSequenceLibrary::getSoundClasses()
{
    static const juce::StringArray classes{ "bass", "pad", "lead", "pluck", "arp", "keys", "fx", "percussion" };
    return classes;
}
