#pragma once

#include "midi/FakeMidiDevices.h"
#include "midi/MidiManager.h"
#include "support/MessagePump.h"
#include "support/TemporaryHome.h"

#include "engine/TembraAudioProcessor.h"

#include <gtest/gtest.h>

#include <thread>

// A real processor, a MIDI manager on a fake device list and its settings file in a temporary HOME.
class MidiManagerFixture : public ::testing::Test
{
protected:
    ~MidiManagerFixture() override
    {
        manager.reset();
        // Let posted steps run while the processor they may touch still exists.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    }

    MidiManager& makeManager()
    {
        manager = std::make_unique<MidiManager> (processor.apvts, devices.makePort(), &synth, settingsFile);
        manager->onMappingLearned = [this] (int controller, const juce::String& id) {
            learned.push_back ({ controller, id });
        };
        return *manager;
    }

    void writeSettingsText (const juce::String& text)
    {
        settingsFile.getParentDirectory().createDirectory();
        ASSERT_TRUE (settingsFile.replaceWithText (text));
    }

    void writeMappings (const std::map<int, juce::String>& mappings)
    {
        writeSettingsText (juce::JSON::toString (MidiMappingsFile::toJson ({ mappings, {} })));
    }

    std::map<int, juce::String> mappingsInFile() const { return MidiMappingsFile::read (settingsFile).ccMappings; }

    // Controllers arrive on the MIDI input thread, as from a device.
    void moveController (int controller, int value)
    {
        std::thread midiThread ([this, controller, value] { manager->handleCC (controller, value); });
        midiThread.join();
    }

    // Moves the controller while `id` waits for it, and lets the posted learn step run.
    void learn (const juce::String& id, int controller)
    {
        manager->startLearn (id);
        const auto before = learned.size();
        moveController (controller, 64);
        ASSERT_TRUE (pumpMessagesUntil ([&] { return learned.size() > before; }));
    }

    float normalisedValue (const juce::String& id) { return processor.apvts.getParameter (id)->getValue(); }

    TemporaryHome home;
    TembraAudioProcessor processor;
    FakeMidiDevices devices;
    CountingMidiCallback synth;
    juce::File settingsFile = home.tembraFolder().getChildFile ("midi_mappings.json");
    std::unique_ptr<MidiManager> manager;
    std::vector<std::pair<int, juce::String>> learned;
};
