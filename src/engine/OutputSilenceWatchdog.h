#pragma once

#include "engine/ParameterMetadata.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <optional>

// Notices the failure in which notes are playing, an effect is on, and yet the output is digital silence (for
// example an effect setting or the master volume that swallows everything). The audio thread only counts and,
// at most once a minute, parks a fixed-size snapshot of the effect settings; the message thread picks it up
// with takePendingReport() and does the logging, so the audio thread never allocates or touches a file.
class OutputSilenceWatchdog
{
public:
    // The settings a report carries, in the order they are written (the four effect switches come first).
    static constexpr std::array<ParameterKey, 11> reportedSettings{
        ParameterKey::distEnabled, ParameterKey::chorusEnabled, ParameterKey::delayEnabled, ParameterKey::reverbEnabled,
        ParameterKey::chorusMix,   ParameterKey::chorusRate,    ParameterKey::delayMix,     ParameterKey::delayTime,
        ParameterKey::reverbMix,   ParameterKey::reverbSize,    ParameterKey::masterVolume
    };

    static constexpr size_t numEffectSwitches = 4;

    struct Report
    {
        std::array<float, reportedSettings.size()> values{};
        std::array<bool, reportedSettings.size()> present{};

        // A JSON object with each present setting under its identifier, in the order above.
        juce::var toSettingsObject() const;
    };

    using MillisecondClock = juce::uint32 (*)();

    static constexpr double silenceThreshold = 1.0e-6;
    static constexpr double secondsBeforeReport = 2.0;
    static constexpr double voiceGraceSeconds = 0.5;
    static constexpr juce::uint32 minimumMsBetweenReports = 60000;

    explicit OutputSilenceWatchdog (juce::AudioProcessorValueTreeState& parameters);

    // Forget accumulated silence and voice activity (on every prepare).
    void reset() noexcept;

    // Audio thread, once per finished block: no allocation, no lock.
    void update (const juce::AudioBuffer<float>& output, bool anyVoiceActive, double sampleRate) noexcept;

    // Message thread: the report parked by the audio thread, if any; taking it frees the slot.
    std::optional<Report> takePendingReport();
    bool hasPendingReport() const noexcept { return reportPending.load (std::memory_order_acquire); }

    // Lets tests step through minutes without waiting for them.
    void setClock (MillisecondClock newClock) noexcept { clock = newClock; }

private:
    static bool isDigitalSilence (const juce::AudioBuffer<float>& output) noexcept;
    bool anyEffectOn() const noexcept;
    void parkReport() noexcept;

    std::array<std::atomic<float>*, reportedSettings.size()> settings{};

    double silentSeconds = 0.0;
    double secondsSinceVoiceActive = 1.0e9;
    juce::uint32 lastReportMs = 0;
    bool hasReported = false;
    MillisecondClock clock = &juce::Time::getMillisecondCounter;

    // Single slot, single writer (audio thread) and single reader (message thread): the writer fills it only
    // while the flag is clear, the reader clears the flag only after copying it out.
    Report pendingReport;
    std::atomic<bool> reportPending{ false };
};
