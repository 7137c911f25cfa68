/*
 * Watches for digital silence at the output while an effect is on and voices have sounded
 * recently. update() runs on the audio thread: it adds up block lengths of such silence and, after
 * enough of it and no more than once a minute, parks a snapshot of the settings in a single slot.
 * takePendingReport() runs on the message thread: it copies the slot out and clears the atomic
 * flag that guards it. Report::toSettingsObject then turns the snapshot into a JSON object keyed
 * by parameter id.
 */
#include "engine/OutputSilenceWatchdog.h"

#include <cmath>

// Settings that had no tree parameter at construction are left out. Releasing the pointer hands
// the DynamicObject to the reference-counted var.
juce::var OutputSilenceWatchdog::Report::toSettingsObject() const
{
    auto object = std::make_unique<juce::DynamicObject>();
    for (size_t i = 0; i < reportedSettings.size(); ++i)
        if (present[i])
            object->setProperty (ParameterMetadata::definitionOf (reportedSettings[i]).id, values[i]);
    return juce::var (object.release());
}

OutputSilenceWatchdog::OutputSilenceWatchdog (juce::AudioProcessorValueTreeState& parameters)
{
    // A key whose id the tree lacks leaves a null pointer here. anyEffectOn skips it, and
    // parkReport marks it absent.
    for (size_t i = 0; i < reportedSettings.size(); ++i)
        settings[i] = parameters.getRawParameterValue (ParameterMetadata::definitionOf (reportedSettings[i]).id);
}

void OutputSilenceWatchdog::reset() noexcept
{
    silentSeconds = 0.0;
    // A huge value means no voice has sounded yet, so silence before the first note never counts.
    secondsSinceVoiceActive = 1.0e9;
}

void OutputSilenceWatchdog::update (const juce::AudioBuffer<float>& output, bool anyVoiceActive,
                                    double sampleRate) noexcept
{
    // A zero-length block or an unknown rate adds no time, so both counters are left exactly as
    // they were.
    if (sampleRate <= 0.0 || output.getNumSamples() <= 0)
        return;

    const double blockSeconds = output.getNumSamples() / sampleRate;
    // Example: at 48 kHz a 480-sample block is 0.01 s, so about 50 voiceless blocks pass the 0.5 s
    // grace and silence stops counting.
    secondsSinceVoiceActive = anyVoiceActive ? 0.0 : secondsSinceVoiceActive + blockSeconds;

    // A finished tail fading into silence is normal; only silence while notes sound (or just stopped) counts.
    const bool suspicious = anyEffectOn() && isDigitalSilence (output);
    // Audible output, every switch off, or a voice gap beyond the grace all restart the silence
    // count from zero.
    if (!suspicious || secondsSinceVoiceActive > voiceGraceSeconds)
    {
        silentSeconds = 0.0;
        return;
    }

    silentSeconds += blockSeconds;
    // It needs 2 s of unbroken suspicious silence, about 200 blocks of 0.01 s.
    if (silentSeconds < secondsBeforeReport)
        return;

    // Unsigned difference: stays right when the millisecond counter wraps after 49 days.
    const juce::uint32 now = clock();
    // The first report skips the minute check because hasReported is still false.
    if (hasReported && now - lastReportMs < minimumMsBetweenReports)
        return;

    parkReport();
    lastReportMs = now;
    hasReported = true;
    // After a report, a further one needs both another 2 s of silence and the minute to pass.
    silentSeconds = 0.0;
}

std::optional<OutputSilenceWatchdog::Report> OutputSilenceWatchdog::takePendingReport()
{
    if (!reportPending.load (std::memory_order_acquire))
        return std::nullopt;

    // The copy is taken before the flag is cleared, so parkReport cannot refill the slot while it
    // is being read.
    Report report = pendingReport;
    reportPending.store (false, std::memory_order_release);
    return report;
}

bool OutputSilenceWatchdog::isDigitalSilence (const juce::AudioBuffer<float>& output) noexcept
{
    const int channels = output.getNumChannels();
    // No channels, or a buffer flagged as cleared, counts as silence without reading any samples.
    if (channels <= 0 || output.hasBeenCleared())
        return true;

    double sumOfSquares = 0.0;
    for (int ch = 0; ch < channels; ++ch)
    {
        const float* data = output.getReadPointer (ch);
        for (int i = 0; i < output.getNumSamples(); ++i)
            sumOfSquares += (double) data[i] * (double) data[i];
    }
    // update() has already rejected empty blocks, so the divisor is positive. The 1e-6 threshold
    // is -120 dB.
    const auto rms = (float) std::sqrt (sumOfSquares / ((double) output.getNumSamples() * channels));
    return rms < silenceThreshold;
}

bool OutputSilenceWatchdog::anyEffectOn() const noexcept
{
    // The first numEffectSwitches entries are the four switches, and a switch reads as on above
    // 0.5, as in ParameterHandle::isOn.
    for (size_t i = 0; i < numEffectSwitches; ++i)
        if (settings[i] != nullptr && settings[i]->load() > 0.5f)
            return true;
    return false;
}

void OutputSilenceWatchdog::parkReport() noexcept
{
    // If the message thread has not collected the previous report yet, that one still stands for this event.
    if (reportPending.load (std::memory_order_acquire))
        return;

    // These plain writes become visible to the message thread through the release store below and
    // the acquire load in takePendingReport.
    for (size_t i = 0; i < settings.size(); ++i)
    {
        pendingReport.present[i] = settings[i] != nullptr;
        pendingReport.values[i] = settings[i] != nullptr ? settings[i]->load() : 0.0f;
    }
    reportPending.store (true, std::memory_order_release);
}
