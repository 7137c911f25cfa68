/*
 * Turns a bundle path into a running plugin instance. load checks that the bundle is a folder and
 * picks the format from its extension. VST3 instances are looked up by the bundle path. LV2
 * instances need the plugin URI from manifest.ttl, and the bundle's parent folder is scanned once
 * into the LV2 format, which is created on first use. Both paths end in instantiate, which builds
 * the first description the format reports. Every failure returns a null instance with an error
 * text.
 */
#include "PluginLoader.h"

PluginFormatKind formatOfBundle (const juce::File& bundle)
{
    if (bundle.hasFileExtension ("vst3"))
        return PluginFormatKind::vst3;
    if (bundle.hasFileExtension ("lv2"))
        return PluginFormatKind::lv2;
    return PluginFormatKind::unknown;
}

juce::String formatName (PluginFormatKind kind)
{
    switch (kind)
    {
        case PluginFormatKind::vst3:
            return "vst3";
        case PluginFormatKind::lv2:
            return "lv2";
        case PluginFormatKind::unknown:
            break;
    }
    return "unknown";
}

juce::File binaryInBundle (const juce::File& bundle)
{
    // Searches the bundle recursively for .so files; none or more than one match both give an
    // empty File.
    const auto found = bundle.findChildFiles (juce::File::findFiles, true, "*.so");
    return found.size() == 1 ? found.getFirst() : juce::File();
}

namespace
{
// The plugin URI an LV2 bundle's manifest declares: the subject of its "a lv2:Plugin" statement.
juce::String lv2UriFromManifest (const juce::File& bundle)
{
    const auto manifest = bundle.getChildFile ("manifest.ttl").loadFileAsString();
    for (int at = manifest.indexOf ("lv2:Plugin"); at >= 0; at = manifest.indexOf (at + 1, "lv2:Plugin"))
    {
        // The token right before "lv2:Plugin" must be a standalone "a". For "<urn:example> a
        // lv2:Plugin", before is "<urn:example> a" and the subject becomes "urn:example".
        const auto before = manifest.substring (0, at).trimEnd();
        if (!before.endsWith (" a") && !before.endsWith ("\ta") && !before.endsWith ("\na"))
            continue;
        const auto subjectEnd = before.lastIndexOfChar ('>');
        // The subject is the text between the last '<' and '>' before the "a"; the check below
        // skips the statement when either bracket is missing.
        const auto subjectStart = before.substring (0, subjectEnd).lastIndexOfChar ('<');
        if (subjectStart >= 0 && subjectEnd > subjectStart)
            return before.substring (subjectStart + 1, subjectEnd);
    }
    return {};
}
} // namespace

PluginLoader::PluginLoader() = default;
PluginLoader::~PluginLoader() = default;

PluginLoader::Result PluginLoader::load (const juce::File& bundle, double sampleRate, int blockSize)
{
    if (!bundle.isDirectory())
        return { nullptr, "no plugin bundle at " + bundle.getFullPathName() };
    switch (formatOfBundle (bundle))
    {
        case PluginFormatKind::vst3:
            return loadVst3 (bundle, sampleRate, blockSize);
        case PluginFormatKind::lv2:
            return loadLv2 (bundle, sampleRate, blockSize);
        case PluginFormatKind::unknown:
            break;
    }
    return { nullptr, "not a .vst3 or .lv2 bundle: " + bundle.getFullPathName() };
}

PluginLoader::Result PluginLoader::loadVst3 (const juce::File& bundle, double sampleRate, int blockSize)
{
    return instantiate (vst3, bundle.getFullPathName(), sampleRate, blockSize);
}

PluginLoader::Result PluginLoader::loadLv2 (const juce::File& bundle, double sampleRate, int blockSize)
{
    const auto uri = lv2UriFromManifest (bundle);
    if (uri.isEmpty())
        return { nullptr, "the bundle's manifest.ttl names no lv2:Plugin" };
    if (lv2 == nullptr)
        lv2 = std::make_unique<juce::LV2PluginFormat>();
    // LV2 hosts find bundles by the folder that holds them; reading a folder twice would load its bundles twice.
    const auto folder = bundle.getParentDirectory().getFullPathName();
    // lv2FoldersRead lasts as long as the loader, so two bundles in one folder cause only one
    // scan.
    if (!lv2FoldersRead.contains (folder))
    {
        lv2->searchPathsForPlugins (juce::FileSearchPath (folder), false, false);
        lv2FoldersRead.add (folder);
    }
    return instantiate (*lv2, uri, sampleRate, blockSize);
}

PluginLoader::Result PluginLoader::instantiate (juce::AudioPluginFormat& format, const juce::String& identifier,
                                                double sampleRate, int blockSize)
{
    juce::OwnedArray<juce::PluginDescription> found;
    // For VST3 the identifier is the bundle's full path; for LV2 it is the URI taken from the
    // manifest.
    format.findAllTypesForFile (found, identifier);
    if (found.isEmpty())
        return { nullptr, format.getName() + " found no plugin in " + identifier };

    juce::String error;
    // When the format reports several descriptions, only the first is instantiated.
    auto instance = format.createInstanceFromDescription (*found.getFirst(), sampleRate, blockSize, error);
    if (instance == nullptr)
        return { nullptr, "could not instantiate " + identifier + ": " + error };
    return { std::move (instance), {} };
}
