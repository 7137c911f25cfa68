// A parameter file for tembra-render --params: read, checked against the catalogue and applied to a real tree.

#include "FuzzSupport.h"

#include "engine/ParameterAssignments.h"
#include "engine/TembraAudioProcessor.h"

namespace
{
void writeSeeds (const juce::File& folder)
{
    for (const auto& preset : FactoryPresets::buildAll())
        FuzzSupport::writeSeed (folder, "params-" + preset.fileName,
                                juce::JSON::toString (preset.patch["parameters"], false, 15));
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    FuzzSupport::initialise (writeSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static TembraAudioProcessor processor;
    static const auto file =
        juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("params.json");

    file.replaceWithData (data, size);
    std::vector<ParameterAssignment> assignments;
    if (ParameterAssignments::fromFile (file, assignments).wasOk())
        ParameterAssignments::apply (processor.apvts, assignments);
    return 0;
}
