#pragma once

#include "midi/MidiDevicePort.h"
#include "midi/MidiMappingsFile.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <map>
#include <memory>
#include <vector>

// Connects hardware MIDI to the synth: one controller (CC) number drives one parameter, MIDI learn binds the
// next controller that moves to the parameter the user picked, and the input devices the user switched on are
// remembered across runs and reopened when they are plugged back in.
//
// Threads: handleCC runs on the MIDI input thread; everything else belongs to the message thread. The mappings
// and the learn target are shared between the two under `lock`, which is held only for short copies and never
// while a file is written or a callback runs. The audio thread never comes here.
class MidiManager
{
public:
    MidiManager (juce::AudioProcessorValueTreeState& parameters, juce::AudioDeviceManager& deviceManager,
                 juce::MidiInputCallback* midiCallback);
    // Any device list (tests stand in one of their own) and any settings file.
    MidiManager (juce::AudioProcessorValueTreeState& parameters, std::unique_ptr<MidiDevicePort> devices,
                 juce::MidiInputCallback* midiCallback, juce::File settingsFile = MidiMappingsFile::defaultLocation());
    ~MidiManager();

    // Message thread, after a learn has completed and the settings were saved (or failed to save).
    std::function<void (int controller, const juce::String& paramId)> onMappingLearned;
    // Message thread, when learning moves from one parameter to another.
    std::function<void (const juce::String& previousParamId)> onLearnTargetReplaced;
    // Message thread, after a mapping was removed.
    std::function<void()> onMappingsCleared;
    // Message thread, with a sentence for the user, when the settings could not be written. What was changed
    // keeps working until Tembra closes.
    std::function<void (const juce::String& message)> onSaveFailed;

    //==================================================================================================================
    // Controllers and learning.

    // MIDI input thread: completes a waiting learn, or moves the parameter this controller is mapped to.
    void handleCC (int controller, int value);

    void startLearn (const juce::String& paramId);
    void cancelLearn();
    bool isLearning() const;
    juce::String getLearningParameterId() const;

    bool hasMapping (const juce::String& paramId) const;
    std::map<int, juce::String> getAllMappings() const;
    // Removes the lowest controller mapped to this parameter; writes the file only when one was removed.
    void clearMapping (const juce::String& paramId);
    // Removes exactly this controller's mapping (a parameter may answer to several controllers).
    void clearController (int controller);
    void clearAllMappings();

    //==================================================================================================================
    // Input devices.

    // The MIDI inputs present at the last check.
    juce::Array<juce::MidiDeviceInfo> getAvailableDevices() const { return knownDevices; }
    std::vector<juce::String> getEnabledDeviceIds() const { return enabledDeviceIds; }
    bool isDeviceEnabled (const juce::String& identifier) const;
    // Remembers the device and opens it; returns whether it is open now (it may be unplugged or busy).
    bool enableDevice (const juce::String& identifier);
    void disableDevice (const juce::String& identifier);

    // Start-up: opens the remembered devices, then registers the callback for every device present.
    void openRememberedDevices();
    // Shut-down: no device calls the callback after this returns.
    void detachCallback();
    // Four times a second: opens remembered devices that were plugged in, closes those that went away.
    void checkForDeviceChanges();

    //==================================================================================================================
    // Writes the settings file now; false (and onSaveFailed) when it could not be written.
    bool save();

    static juce::String describeSaveFailure (const juce::File& settingsFile);

private:
    void load();
    bool writeSettings();
    void finishLearn (int controller, const juce::String& paramId);
    bool isKnown (const juce::String& identifier) const;

    juce::AudioProcessorValueTreeState& apvts;
    std::unique_ptr<MidiDevicePort> devices;
    juce::MidiInputCallback* midiCallback = nullptr;
    const juce::File settingsFile;

    juce::CriticalSection lock;
    std::map<int, juce::String> ccMappings; // guarded by lock
    juce::String learningParamId;           // guarded by lock
    bool unsavedChanges = false;            // guarded by lock

    std::vector<juce::String> enabledDeviceIds;
    juce::Array<juce::MidiDeviceInfo> knownDevices;

    // A learn completed on the MIDI thread is saved on the message thread; the app may close before that step
    // runs, so the step holds a weak reference. Created here, because creating it lazily from the MIDI thread
    // would race with the message thread.
    JUCE_DECLARE_WEAK_REFERENCEABLE (MidiManager)
    juce::WeakReference<MidiManager> selfReference{ this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiManager)
};
