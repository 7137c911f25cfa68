/*
 * Builds a preview request from a sound's parameter values and renders it on a processor made
 * through OfflineProcessor. The held part comes from the amp envelope's attack and decay. The tail
 * comes from its release plus the reverb and delay tails. Held part and tail together stay within
 * longestSeconds. The rendered audio is then measured, with the measurement told where the played
 * part ends.
 */
#include "render/PatchPreview.h"

#include "render/OfflineProcessor.h"
#include "render/ThreadCpuClock.h"

#include "engine/TembraAudioProcessor.h"

#include <cmath>
#include <memory>

namespace PatchPreview
{
namespace
{
// The held part lasts through attack and decay plus a moment of sustain, but never so long that no room is left
// to hear the release.
constexpr double sustainMoment = 0.2;
constexpr double shortestHold = 0.3;
constexpr double longestHold = 5.0;
constexpr double releaseMargin = 0.2;
constexpr double reverbTailPerSize = 4.0; // the reverb rings about this many seconds at full size
constexpr double longestDelayTail = 4.0;

float valueOf (const std::vector<ParameterAssignment>& sound, const char* id)
{
    // Searching from the back makes the last assignment for an id win, as when the assignments are
    // applied in order. An id the sound does not assign reads as its default.
    for (auto it = sound.rbegin(); it != sound.rend(); ++it)
        if (it->definition != nullptr && juce::String (it->definition->id) == id)
            return it->rawValue;
    const auto* definition = ParameterMetadata::findDefinition (id);
    jassert (definition != nullptr);
    return definition != nullptr ? definition->defaultValue : 0.0f;
}

bool isOn (const std::vector<ParameterAssignment>& sound, const char* id)
{
    // A switch counts as on above 0.5.
    return valueOf (sound, id) > 0.5f;
}

double effectsTailSeconds (const std::vector<ParameterAssignment>& sound)
{
    double tail = 0.0;
    if (isOn (sound, "reverb_enabled"))
        tail = juce::jmax (tail, 0.5 + reverbTailPerSize * valueOf (sound, "reverb_size"));
    if (isOn (sound, "delay_enabled"))
    {
        // Repeats until the echoes are 60 dB down.
        const double feedback = juce::jlimit (0.01, 0.95, (double) valueOf (sound, "delay_feedback"));
        // The clamp keeps the logarithm finite and negative. A feedback of 0.5 gives 1 + 3 / 0.301
        // ≈ 10.97 repeats, which at a delay_time of 0.3 makes about 3.29 s, under the 4 s cap. A
        // feedback of 0.01 gives 2.5 repeats.
        const double repeats = 1.0 + 3.0 / -std::log10 (feedback);
        tail = juce::jmax (tail, juce::jmin (longestDelayTail, repeats * valueOf (sound, "delay_time")));
    }
    return tail;
}
} // namespace

int noteForOctave (int keyboardOctave)
{
    // Octave 4 gives 60, octave -1 gives 0, and the result is clamped to the MIDI range 0..127.
    return juce::jlimit (0, 127, 12 * (keyboardOctave + 1));
}

RenderRequest requestFor (const std::vector<ParameterAssignment>& sound, int note, double sampleRate)
{
    RenderRequest request;
    request.parameters = sound;
    request.notes = { note };
    request.velocity = noteVelocity;
    request.sampleRate = sampleRate;

    const double envelope = valueOf (sound, "env_attack") + valueOf (sound, "env_decay");
    // An attack of 0.1 and a decay of 0.3 hold for 0.6 s. A very short envelope is raised to 0.3
    // s, and a long one stops at 5 s.
    request.holdSeconds = juce::jlimit (shortestHold, longestHold, envelope + sustainMoment);
    const double release = valueOf (sound, "env_release") + releaseMargin + effectsTailSeconds (sound);
    // A release of 1.0 plus the 0.2 margin plus a 2.5 s reverb makes a 3.7 s tail. The cap here is
    // 8 − 0.6 = 7.4 s, so the whole preview never passes longestSeconds.
    request.tailSeconds = juce::jmin (release, longestSeconds - request.holdSeconds);
    return request;
}

Result renderAndMeasure (const std::vector<ParameterAssignment>& sound, int note, double sampleRate)
{
    const auto cpuBefore = threadCpuSeconds();
    auto processor = OfflineProcessor::make();
    // A null processor means the thread is being stopped, so the default Result comes back with
    // rendered still false.
    if (processor == nullptr)
        return {};

    const auto request = requestFor (sound, note, sampleRate);
    juce::AudioBuffer<float> audio (2, (int) OfflineRenderer::lengthInSamples (request));
    int written = 0;
    const auto statistics =
        OfflineRenderer::render (*processor, request,
                                 [&] (const juce::AudioBuffer<float>& block)
                                 {
                                     for (int channel = 0; channel < 2; ++channel)
                                         audio.copyFrom (channel, written, block, channel, 0, block.getNumSamples());
                                     written += block.getNumSamples();
                                 });
    OfflineProcessor::end (std::move (processor));

    Result result;
    result.rendered = true;
    result.limiterReductionDb = statistics.limiterReductionDb;
    result.figures = SoundMeasurement::measure (audio, sampleRate, (int) OfflineRenderer::playedSamples (request));
    // The time counts from before the processor was made, so making it, rendering, ending it and
    // measuring are all included.
    result.cpuSeconds = threadCpuSeconds() - cpuBefore;
    return result;
}
} // namespace PatchPreview
