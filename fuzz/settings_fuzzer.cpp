// settings.json as a user might leave it after editing by hand: loaded, and when unreadable moved aside (the
// moved file is removed again so the folder does not fill up over a million runs).

#include "FuzzSupport.h"

#include "ai/AiSettings.h"

namespace
{
void writeSeeds (const juce::File& folder)
{
    const juce::String home = juce::File::createTempFile ("tembra-fuzz-seed-home").getFullPathName();
    ::setenv ("HOME", home.toRawUTF8(), 1);

    AiSettings defaults;
    defaults.save();
    FuzzSupport::writeSeed (folder, "settings-defaults.json", AiSettings::getConfigFile().loadFileAsString());

    AiSettings configured;
    configured.setCloudPreset ("anthropic");
    configured.aiProvider = "cloud";
    configured.cloudApiKey = "sk-ant-example";
    configured.setBenchmarkResult (12.5);
    configured.autoPlayMode = 2;
    configured.getInstallId();
    FuzzSupport::writeSeed (folder, "settings-cloud.json", AiSettings::getConfigFile().loadFileAsString());

    juce::File (home).deleteRecursively();
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    FuzzSupport::initialise (writeSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto file = AiSettings::getConfigFile();
    static const bool folderMade = file.getParentDirectory().createDirectory().wasOk();
    (void) folderMade;

    file.replaceWithData (data, size);
    AiSettings settings;
    if (settings.getUnreadableFile().movedTo != juce::File())
        settings.getUnreadableFile().movedTo.deleteFile();
    return 0;
}
