#pragma once

#include "engine/HalfBandResampler.h"

#include <array>

// An eighth-order elliptic low-pass for a signal at twice the base rate, for both channels of a pair at once:
// flat (0.1 dB) up to 0.44 of the base rate, 60 dB down from half the base rate. The half-band filter that
// brings a shaper's output back to the base rate lets through a sliver just above the base Nyquist frequency,
// which folds to just below it; a hard-driven saturator puts a harmonic there often enough that aliasing
// measured up to Nyquist hits 35 dB. This filter runs first, so nothing is left in that sliver to fold.
class SteepBandEdge
{
public:
    void reset() noexcept
    {
        for (auto& s : state)
            s = {};
    }

    // One point of each channel: lanes { left, right, unused, unused }.
    HalfBand::Lanes process (HalfBand::Lanes x) noexcept
    {
        for (size_t s = 0; s < sections.size(); ++s)
        {
            const auto& c = sections[s];
            auto& z = state[s];
            // Transposed direct form II: the state holds what the section still owes the next two points.
            const HalfBand::Lanes y = splat (c.b0) * x + z.first;
            z.first = splat (c.b1) * x - splat (c.a1) * y + z.second;
            z.second = splat (c.b2) * x - splat (c.a2) * y;
            x = y;
        }
        return x;
    }

private:
    struct Section
    {
        float b0, b1, b2, a1, a2;
    };
    struct State
    {
        HalfBand::Lanes first{}, second{};
    };

    static HalfBand::Lanes splat (float v) noexcept { return HalfBand::Lanes{ v, v, v, v }; }

    // Designed as ellip(8, 0.1 dB, 60 dB, 0.44 of the doubled rate's Nyquist frequency), as second-order sections.
    static constexpr std::array<Section, 4> sections{ {
        { 1.826176025e-02f, 3.175610322e-02f, 1.826176025e-02f, -8.608098999e-01f, 2.545778658e-01f },
        { 1.0f, 7.120813331e-01f, 1.0f, -6.222696709e-01f, 5.360249181e-01f },
        { 1.0f, 1.598364495e-01f, 1.0f, -4.171371656e-01f, 7.915458814e-01f },
        { 1.0f, -2.891790096e-02f, 1.0f, -3.303420684e-01f, 9.429665245e-01f },
    } };

    std::array<State, 4> state{};
};
