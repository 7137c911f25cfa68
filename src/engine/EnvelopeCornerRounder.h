#pragma once

#include <cmath>

// Rounds the corners of the amplitude envelope: where the attack starts and peaks, where the key goes up and where
// the release ends. A straight-line envelope bends there with a sudden change of slope, and at the fastest attack
// (1 ms) that bend is a click of its own. Two one-pole stages of a fraction of a millisecond turn each bend into a
// smooth curve, so a bend's spectrum falls away twice as steeply, while even the fastest attack keeps its timing.
class EnvelopeCornerRounder
{
public:
    static constexpr double timeConstantSeconds = 0.0001;

    void setSampleRate (double sampleRate) noexcept
    {
        coefficient = (float) (1.0 - std::exp (-1.0 / (timeConstantSeconds * sampleRate)));
    }

    void reset() noexcept { first = second = 0.0f; }

    float process (float level) noexcept
    {
        first += coefficient * (level - first);
        second += coefficient * (first - second);
        return second;
    }

    // Below -100 dB: the envelope has finished, and stopping the note here cannot be heard.
    bool isSilent() const noexcept { return first < 1.0e-5f && second < 1.0e-5f; }

private:
    float coefficient = 1.0f;
    float first = 0.0f, second = 0.0f;
};
