#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

// Sound cards that exist only in this process. The real AudioDeviceManager opens, starts, stops and closes them
// exactly as it would a sound card; which cards are plugged in, what they offer, and when one pauses as a sleeping
// machine would, is up to the test. Each card offers the rates and buffer sizes it was made with; the last of each
// list is its default.
class FakeAudioDevice : public juce::AudioIODevice
{
public:
    FakeAudioDevice (const juce::String& deviceName, juce::Array<double> rates, juce::Array<int> bufferSizes) :
        juce::AudioIODevice (deviceName, "Fake"), sampleRates (std::move (rates)), blockSizes (std::move (bufferSizes)),
        sampleRate (sampleRates.getLast()), blockSize (blockSizes.getLast())
    {
    }

    juce::StringArray getOutputChannelNames() override { return { "Left", "Right" }; }
    juce::StringArray getInputChannelNames() override { return {}; }
    juce::Array<double> getAvailableSampleRates() override { return sampleRates; }
    juce::Array<int> getAvailableBufferSizes() override { return blockSizes; }
    int getDefaultBufferSize() override { return blockSizes.getLast(); }

    juce::String open (const juce::BigInteger&, const juce::BigInteger&, double rate, int block) override
    {
        // Like a card, it runs at what was asked only when it offers it, and at its default otherwise.
        sampleRate = sampleRates.contains (rate) ? rate : sampleRates.getLast();
        blockSize = blockSizes.contains (block) ? block : blockSizes.getLast();
        opened = true;
        return {};
    }
    void close() override { opened = playing = false; }
    bool isOpen() override { return opened; }
    void start (juce::AudioIODeviceCallback*) override { playing = opened; }
    void stop() override { playing = false; }
    bool isPlaying() override { return playing; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return blockSize; }
    double getCurrentSampleRate() override { return sampleRate; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return 3; }
    juce::BigInteger getActiveInputChannels() const override { return 0; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

    // What a machine going to sleep and waking up does to a device that stays open.
    void pause() { playing = false; }
    void resume() { playing = true; }

private:
    juce::Array<double> sampleRates;
    juce::Array<int> blockSizes;
    double sampleRate;
    int blockSize;
    bool opened = false, playing = false;
};

// The cards plugged in, as one device type named "Fake". `createdCount`, when given, counts the devices opened.
class FakeAudioDeviceType : public juce::AudioIODeviceType
{
public:
    explicit FakeAudioDeviceType (juce::StringArray outputNames, juce::Array<double> rates = { 44100.0, 48000.0 },
                                  juce::Array<int> bufferSizes = { 256, 512 }, int* createdCount = nullptr) :
        juce::AudioIODeviceType ("Fake"),
        names (std::move (outputNames)), sampleRates (std::move (rates)), blockSizes (std::move (bufferSizes)),
        created (createdCount)
    {
    }

    void scanForDevices() override {}
    juce::StringArray getDeviceNames (bool wantInputNames) const override
    {
        return wantInputNames ? juce::StringArray() : names;
    }
    int getDefaultDeviceIndex (bool) const override { return 0; }
    int getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const override
    {
        return device != nullptr && !asInput ? names.indexOf (device->getName()) : -1;
    }
    bool hasSeparateInputsAndOutputs() const override { return true; }
    juce::AudioIODevice* createDevice (const juce::String& outputName, const juce::String&) override
    {
        if (!names.contains (outputName))
            return nullptr;
        if (created != nullptr)
            ++*created;
        return new FakeAudioDevice (outputName, sampleRates, blockSizes);
    }

private:
    juce::StringArray names;
    juce::Array<double> sampleRates;
    juce::Array<int> blockSizes;
    int* created;
};
