#pragma once

// How far every modulation reaches, and the fixed ranges and times of the voice and the effects. The assistant's
// prompts quote these numbers to the model, so what it is told and what it hears cannot drift apart.
namespace SoundRanges
{
// The pitch wheel at either end.
constexpr float pitchBendSemitones = 2.0f;

// The LFO at depth 1, per target.
constexpr float lfoCutoffOctaves = 2.0f;
constexpr float lfoPitchSemitones = 2.0f;
constexpr float lfoMixDepth = 1.0f;
constexpr float lfoPulseWidthDepth = 0.4f;

// Where a modulated pulse width stops: beyond these the square all but vanishes.
constexpr float minPulseWidth = 0.01f;
constexpr float maxPulseWidth = 0.99f;

// The mod envelope at amount 1, and velocity 1 with velocity_to_filter at 1.
constexpr float envelopeCutoffOctaves = 4.0f;
constexpr float envelopePitchSemitones = 48.0f;
constexpr float velocityCutoffOctaves = 4.0f;

// Gain into the voice's saturator at filter_drive 1 is 1 + this; into the distortion at amount 1, 1 + this.
constexpr float filterDriveGain = 5.0f;
constexpr float distortionDriveGain = 10.0f;

// filter_resonance 0..1 spans the filter's Q from a gentle slope to a whistle.
constexpr float minResonanceQ = 0.5f;
constexpr float maxResonanceQ = 10.0f;

constexpr float resonanceToQ (float resonance) noexcept
{
    return minResonanceQ + (maxResonanceQ - minResonanceQ) * resonance;
}

// Levels, mixes and drives glide over this long, so a turned knob never clicks.
constexpr double smoothingSeconds = 0.02;

// A new delay time cross-fades from the old echo over this long; the delay line holds the longest delay.
constexpr double delayCrossFadeSeconds = 0.03;
constexpr double longestDelaySeconds = 2.0;
} // namespace SoundRanges
