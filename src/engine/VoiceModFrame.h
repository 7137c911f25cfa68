#pragma once

#include <cstdint>

// Where a note stands in an envelope, by the times it started with. Carried in the frame as its integer value.
enum class EnvelopeStage : int32_t
{
    idle,
    attack,
    decay,
    sustain,
    release
};

// What the most recently started voice is doing, published by the processor after every block and copied by
// value into the visualizers. Plain data: no pointers, safe to copy between threads as a whole.
struct VoiceModFrame
{
    bool valid = false;
    float lfoAmount = 0.0f;
    int32_t lfoTarget = 0;
    float modulatedCutoffHz = 0.0f;
    float baseCutoffHz = 0.0f;
    int32_t ampStage = 0; // an EnvelopeStage
    int32_t filterStage = 0;
    float glideActive = 0.0f;
    float noteFrequencyHz = 0.0f;
    float fxInputRms = 0.0f;
    float fxPreReverbRms = 0.0f;
    float fxOutputRms = 0.0f;
};
