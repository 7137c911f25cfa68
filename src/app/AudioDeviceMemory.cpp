/*
 * Persists the audio device manager's state XML to a file in the user's application data folder
 * and reads it back only when its root tag is DEVICESETUP. It also compares the remembered output
 * device name with the device actually open, to word a notice for the user.
 */
#include "app/AudioDeviceMemory.h"

#include "core/AtomicFileWriter.h"

namespace AudioDeviceMemory
{
juce::File stateFile()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("Tembra")
        .getChildFile ("audio_device.xml");
}

std::unique_ptr<juce::XmlElement> load()
{
    const auto file = stateFile();
    if (!file.existsAsFile())
        return nullptr;
    auto xml = juce::parseXML (file);
    // A file that fails to parse or has a different root tag is treated like a missing one, so the
    // caller falls back to the default device.
    if (xml == nullptr || !xml->hasTagName ("DEVICESETUP"))
        return nullptr;
    return xml;
}

bool save (juce::AudioDeviceManager& deviceManager)
{
    const auto xml = deviceManager.createStateXml();
    if (xml == nullptr)
        return false;
    const auto file = stateFile();
    // The Tembra folder may not exist yet on a first run, so it is created before the atomic
    // write.
    file.getParentDirectory().createDirectory();
    return writePrivateFileAtomically (file, xml->toString());
}

juce::String fallbackNotice (const juce::XmlElement* remembered, juce::AudioDeviceManager& deviceManager)
{
    if (remembered == nullptr)
        return {};
    const auto wanted = remembered->getStringAttribute ("audioOutputDeviceName");
    if (wanted.isEmpty())
        return {};

    auto* device = deviceManager.getCurrentAudioDevice();
    if (device != nullptr && device->getName() == wanted)
        return {};
    // When no device is open at all there is no replacement to name, so this case gets its own
    // wording.
    if (device == nullptr)
        return "The audio device " + wanted.quoted() +
               " is not available, and no other device could be opened. Choose one in Settings > Audio.";
    return "The audio device " + wanted.quoted() + " is not available; Tembra plays through " +
           device->getName().quoted() + " instead. Choose another in Settings > Audio.";
}
} // namespace AudioDeviceMemory
