#include "midi/MidiManager.h"

#include "core/DiagnosticLine.h"

#include <algorithm>

MidiManager::MidiManager (juce::AudioProcessorValueTreeState& parameters, juce::AudioDeviceManager& deviceManager,
                          juce::MidiInputCallback* callback) :
    MidiManager (parameters, makeDeviceManagerPort (deviceManager), callback)
{
}

MidiManager::MidiManager (juce::AudioProcessorValueTreeState& parameters, std::unique_ptr<MidiDevicePort> devicePort,
                          juce::MidiInputCallback* callback, juce::File file) :
    apvts (parameters),
    devices (std::move (devicePort)), midiCallback (callback), settingsFile (std::move (file))
{
    jassert (devices != nullptr);
    load();
    // Nothing is opened here: the main component opens the remembered devices once it is ready for their MIDI.
    knownDevices = devices->availableDevices();
}

MidiManager::~MidiManager()
{
    // Every change is written when it is made; what is left is a learn whose save had not run yet, or a save
    // that failed. Nobody is left to tell about a failure now.
    bool pending = false;
    {
        const juce::ScopedLock sl (lock);
        pending = unsavedChanges;
    }
    if (pending)
        writeSettings();
}

void MidiManager::load()
{
    auto stored = MidiMappingsFile::read (settingsFile);
    {
        const juce::ScopedLock sl (lock);
        for (auto& [controller, paramId] : stored.ccMappings)
            ccMappings[controller] = paramId;
    }
    for (auto& identifier : stored.enabledDeviceIds)
        if (std::find (enabledDeviceIds.begin(), enabledDeviceIds.end(), identifier) == enabledDeviceIds.end())
            enabledDeviceIds.push_back (identifier);
}

//======================================================================================================================
void MidiManager::handleCC (int controller, int value)
{
    if (controller < 0 || controller > 127)
        return;

    juce::String mappedParamId;
    {
        const juce::ScopedLock sl (lock);
        if (learningParamId.isNotEmpty())
        {
            const auto paramId = learningParamId;
            ccMappings.erase (controller);
            // One controller per parameter: the parameter's earlier controller lets go of it.
            const auto previous = std::find_if (ccMappings.begin(), ccMappings.end(),
                                                [&paramId] (const auto& entry) { return entry.second == paramId; });
            if (previous != ccMappings.end())
                ccMappings.erase (previous);
            ccMappings[controller] = paramId;
            learningParamId.clear();
            unsavedChanges = true;

            // The file is the message thread's. The message that completed the learn only picks the controller;
            // its value is not applied.
            juce::MessageManager::callAsync (
                [self = selfReference, controller, paramId]
                {
                    if (auto* manager = self.get())
                        manager->finishLearn (controller, paramId);
                });
            return;
        }

        const auto mapping = ccMappings.find (controller);
        if (mapping == ccMappings.end())
            return;
        mappedParamId = mapping->second;
    }

    // Written here on the MIDI input thread; the parameter state manager hands the change to the message thread
    // and records it there as the user's.
    if (auto* parameter = apvts.getParameter (mappedParamId))
        parameter->setValueNotifyingHost ((float) juce::jlimit (0, 127, value) / 127.0f);
}

void MidiManager::finishLearn (int controller, const juce::String& paramId)
{
    save();
    if (onMappingLearned)
        onMappingLearned (controller, paramId);
}

void MidiManager::startLearn (const juce::String& paramId)
{
    juce::String previous;
    {
        const juce::ScopedLock sl (lock);
        previous = learningParamId;
        learningParamId = paramId;
    }
    // Told outside the lock, so the MIDI thread never waits for the interface to redraw.
    if (previous.isNotEmpty() && previous != paramId && onLearnTargetReplaced)
        onLearnTargetReplaced (previous);
}

void MidiManager::cancelLearn()
{
    const juce::ScopedLock sl (lock);
    learningParamId.clear();
}

bool MidiManager::isLearning() const
{
    const juce::ScopedLock sl (lock);
    return learningParamId.isNotEmpty();
}

juce::String MidiManager::getLearningParameterId() const
{
    const juce::ScopedLock sl (lock);
    return learningParamId;
}

bool MidiManager::hasMapping (const juce::String& paramId) const
{
    const juce::ScopedLock sl (lock);
    return std::any_of (ccMappings.begin(), ccMappings.end(),
                        [&paramId] (const auto& entry) { return entry.second == paramId; });
}

std::map<int, juce::String> MidiManager::getAllMappings() const
{
    const juce::ScopedLock sl (lock);
    return ccMappings;
}

void MidiManager::clearMapping (const juce::String& paramId)
{
    {
        const juce::ScopedLock sl (lock);
        const auto mapping = std::find_if (ccMappings.begin(), ccMappings.end(),
                                           [&paramId] (const auto& entry) { return entry.second == paramId; });
        if (mapping == ccMappings.end())
            return;
        ccMappings.erase (mapping);
        unsavedChanges = true;
    }
    save();
    if (onMappingsCleared)
        onMappingsCleared();
}

void MidiManager::clearController (int controller)
{
    {
        const juce::ScopedLock sl (lock);
        if (ccMappings.erase (controller) == 0)
            return;
        unsavedChanges = true;
    }
    save();
    if (onMappingsCleared)
        onMappingsCleared();
}

void MidiManager::clearAllMappings()
{
    {
        const juce::ScopedLock sl (lock);
        ccMappings.clear();
        unsavedChanges = true;
    }
    save();
    if (onMappingsCleared)
        onMappingsCleared();
}

//======================================================================================================================
bool MidiManager::isDeviceEnabled (const juce::String& identifier) const
{
    return std::find (enabledDeviceIds.begin(), enabledDeviceIds.end(), identifier) != enabledDeviceIds.end();
}

bool MidiManager::isKnown (const juce::String& identifier) const
{
    return std::any_of (knownDevices.begin(), knownDevices.end(),
                        [&identifier] (const auto& device) { return device.identifier == identifier; });
}

bool MidiManager::enableDevice (const juce::String& identifier)
{
    // Enabling comes first: the device manager ignores a callback for a device that is not open.
    devices->setDeviceEnabled (identifier, true);
    if (midiCallback != nullptr)
        devices->addCallback (identifier, midiCallback);
    if (!isDeviceEnabled (identifier))
        enabledDeviceIds.push_back (identifier);
    save();

    const bool open = devices->isDeviceEnabled (identifier);
    if (!open)
        writeDiagnosticLine ("MidiManager: MIDI input " + identifier + " could not be opened");
    return open;
}

void MidiManager::disableDevice (const juce::String& identifier)
{
    if (midiCallback != nullptr)
        devices->removeCallback (identifier, midiCallback);
    devices->setDeviceEnabled (identifier, false);
    enabledDeviceIds.erase (std::remove (enabledDeviceIds.begin(), enabledDeviceIds.end(), identifier),
                            enabledDeviceIds.end());
    save();
}

void MidiManager::openRememberedDevices()
{
    for (const auto& identifier : enabledDeviceIds)
        devices->setDeviceEnabled (identifier, true);
    if (midiCallback != nullptr)
        for (const auto& device : knownDevices)
            devices->addCallback (device.identifier, midiCallback);
}

void MidiManager::detachCallback()
{
    if (midiCallback == nullptr)
        return;
    // Also the devices that went away or are remembered but absent: a registration outlives an unplugged device.
    juce::StringArray identifiers;
    for (const auto& device : knownDevices)
        identifiers.addIfNotAlreadyThere (device.identifier);
    for (const auto& device : devices->availableDevices())
        identifiers.addIfNotAlreadyThere (device.identifier);
    for (const auto& identifier : enabledDeviceIds)
        identifiers.addIfNotAlreadyThere (identifier);
    for (const auto& identifier : identifiers)
        devices->removeCallback (identifier, midiCallback);
}

void MidiManager::checkForDeviceChanges()
{
    const auto current = devices->availableDevices();

    for (const auto& device : current)
    {
        // A device plugged in that the user never switched on stays closed.
        if (isKnown (device.identifier) || !isDeviceEnabled (device.identifier))
            continue;
        devices->setDeviceEnabled (device.identifier, true);
        // Registering again replaces the earlier registration, so a replugged device is not heard twice.
        if (midiCallback != nullptr)
            devices->addCallback (device.identifier, midiCallback);
    }

    for (const auto& device : knownDevices)
    {
        const bool stillThere =
            std::any_of (current.begin(), current.end(),
                         [&device] (const auto& present) { return present.identifier == device.identifier; });
        // It stays remembered, so it opens again when it comes back.
        if (!stillThere)
            devices->setDeviceEnabled (device.identifier, false);
    }

    knownDevices = current;
}

//======================================================================================================================
bool MidiManager::writeSettings()
{
    MidiSettings snapshot;
    {
        const juce::ScopedLock sl (lock);
        snapshot.ccMappings = ccMappings;
        unsavedChanges = false;
    }
    snapshot.enabledDeviceIds = enabledDeviceIds;

    // Written outside the lock: a file write (and its flush to disk) must not hold up the MIDI thread.
    if (MidiMappingsFile::write (settingsFile, snapshot))
        return true;

    const juce::ScopedLock sl (lock);
    unsavedChanges = true;
    return false;
}

bool MidiManager::save()
{
    if (writeSettings())
        return true;
    writeDiagnosticLine ("MidiManager: could not write " + settingsFile.getFullPathName());
    if (onSaveFailed)
        onSaveFailed (describeSaveFailure (settingsFile));
    return false;
}

juce::String MidiManager::describeSaveFailure (const juce::File& file)
{
    return "Tembra could not save your MIDI settings to:\n" + file.getFullPathName() +
           "\n\nYour MIDI mappings and devices keep working until Tembra closes, but may not be remembered next time.";
}
