#include "patches/FactoryPresets.h"

#include "core/EmbeddedResources.h"
#include "core/JsonValue.h"
#include "patches/PatchFiles.h"
#include "patches/PatchFormat.h"

namespace FactoryPresets
{
namespace
{
// "factory-presets.json" lists the set in install order; each entry names a patch file of
// resources/factory-presets/, written just as a saved patch is.
std::vector<PresetFile> readShippedSet()
{
    std::vector<PresetFile> files;
    const auto list = juce::JSON::parse (EmbeddedResources::getText ("factory-presets.json"));
    jassert (list.isArray());
    if (!list.isArray())
        return files;

    for (const auto& entry : *list.getArray())
    {
        const auto fileName = entry.toString();
        const auto patch = juce::JSON::parse (EmbeddedResources::getText (fileName));
        // The tests read every file and fail on a broken one; a build that slips through installs the rest.
        jassert (isJsonObject (patch));
        if (!isJsonObject (patch))
            continue;
        // The conversations were written once, at some hour of their author's day; shown beside the user's own
        // messages those times would be invented, so a factory chat shows none.
        if (auto* history = patch["chat_history"].getArray())
            for (auto& message : *history)
                if (auto* fields = message.getDynamicObject())
                    fields->removeProperty ("timestamp");
        files.push_back ({ fileName, patch });
    }
    return files;
}

const std::vector<PresetFile>& shippedSet()
{
    // Read once, on first use; a function-local static is built exactly once even when threads race for it.
    static const std::vector<PresetFile> set = readShippedSet();
    return set;
}
} // namespace

std::vector<PresetFile> buildAll()
{
    // Deep copies: a caller that edits its patch must not change what every later caller gets.
    std::vector<PresetFile> files;
    for (const auto& file : shippedSet())
        files.push_back ({ file.fileName, file.patch.clone() });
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
