// A parameter file for tembra-render --params: read through the renderer's own command line, checked against the
// catalogue and applied to a real tree.

#include "FuzzSupport.h"

#include "engine/TembraAudioProcessor.h"
#include "render/RenderCommandLine.h"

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
    RenderCommandLine::Command command;
    const juce::StringArray arguments{ "--params", file.getFullPathName(), "--notes", "60", "--hold", "1", "-o",
                                       "out.wav" };
    if (RenderCommandLine::parse (arguments, command).wasOk())
        ParameterAssignments::apply (processor.apvts, command.request.parameters);
    return 0;
}
