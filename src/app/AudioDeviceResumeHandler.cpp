/*
 * Listens to the device manager's change broadcasts and tracks whether the current device is open
 * and playing. A stopped-to-running transition fires onDeviceResumed, and a device that disappears
 * while running triggers a restart of the last device. handleDeviceState applies the same
 * transition rule to a supplied value, and the static reprepareForCurrentDevice re-prepares a
 * processor under the audio callback lock.
 */
#include "app/AudioDeviceResumeHandler.h"

#include <juce_audio_processors/juce_audio_processors.h>

AudioDeviceResumeHandler::AudioDeviceResumeHandler (juce::AudioDeviceManager& manager) : deviceManager (manager)
{
    deviceManager.addChangeListener (this);
    listening = true;
}

AudioDeviceResumeHandler::~AudioDeviceResumeHandler()
{
    if (listening)
        deviceManager.removeChangeListener (this);
}

void AudioDeviceResumeHandler::changeListenerCallback (juce::ChangeBroadcaster*)
{
    auto* device = deviceManager.getCurrentAudioDevice();
    const bool running = device != nullptr && device->isOpen() && device->isPlaying();

    // The first notification only records the state, so a device that is already running at that
    // point never counts as a resume.
    if (!hasState)
    {
        lastRunning = running;
        hasState = true;
        return;
    }

    if (device == nullptr && lastRunning)
    {
        // The device vanished while playing. lastRunning stays set: the notification that follows the restart
        // is observed like any other.
        deviceManager.restartLastAudioDevice();
        return;
    }

    // std::exchange stores the new state and yields the old one, so only a false-to-true change
    // fires: observations false, true, true fire exactly once.
    const bool wasRunning = std::exchange (lastRunning, running);
    if (running && !wasRunning && onDeviceResumed)
        onDeviceResumed();
}

void AudioDeviceResumeHandler::handleDeviceState (bool running)
{
    const bool wasRunning = std::exchange (lastRunning, running);
    // The first call records the state without firing, because hadState was still false; as in the
    // listener path, a device already running on the first observation is not a resume.
    const bool hadState = std::exchange (hasState, true);
    if (running && hadState && !wasRunning && onDeviceResumed)
        onDeviceResumed();
}

bool AudioDeviceResumeHandler::reprepareForCurrentDevice (juce::AudioDeviceManager& manager,
                                                          juce::AudioProcessor& processor)
{
    auto* device = manager.getCurrentAudioDevice();
    if (device == nullptr)
        return false;

    const double sampleRate = device->getCurrentSampleRate();
    const int blockSize = device->getCurrentBufferSizeSamples();
    if (sampleRate <= 0.0 || blockSize <= 0)
        return false;

    {
        // The device keeps playing; without the lock the audio thread could be inside processBlock while the
        // voices and effects are being reset.
        const juce::ScopedLock audioCallback (manager.getAudioCallbackLock());
        processor.prepareToPlay (sampleRate, blockSize);
    }
    juce::Logger::writeToLog ("AudioDeviceResumeHandler: re-prepared DSP chain after device resume.");
    return true;
}
