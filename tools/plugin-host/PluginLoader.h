#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

enum class PluginFormatKind
{
    vst3,
    lv2,
    unknown
};

// Which format a bundle is, from its folder name (Tembra.vst3, Tembra.lv2).
PluginFormatKind formatOfBundle (const juce::File& bundle);
juce::String formatName (PluginFormatKind kind);

// The shared object inside a bundle that the host ends up loading; an empty File when there is none.
juce::File binaryInBundle (const juce::File& bundle);

// Loads plugin bundles by path with the framework's VST3 and LV2 hosting. Keep the loader alive while any instance
// it made lives: the LV2 instances read the loader's plugin catalogue.
class PluginLoader
{
public:
    PluginLoader();
    ~PluginLoader();

    struct Result
    {
        std::unique_ptr<juce::AudioPluginInstance> instance;
        juce::String error; // empty on success
    };

    Result load (const juce::File& bundle, double sampleRate, int blockSize);

private:
    Result loadVst3 (const juce::File& bundle, double sampleRate, int blockSize);
    Result loadLv2 (const juce::File& bundle, double sampleRate, int blockSize);
    Result instantiate (juce::AudioPluginFormat& format, const juce::String& identifier, double sampleRate,
                        int blockSize);

    juce::VST3PluginFormat vst3;
    std::unique_ptr<juce::LV2PluginFormat> lv2; // made on first use: it scans the standard LV2 folders
    juce::StringArray lv2FoldersRead;
};
