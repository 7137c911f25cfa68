/*
 * Compares the PolyBLEP oscillator with naive waveforms by rendering both for the FFT length and
 * splitting their magnitude spectra into energy near harmonics of the fundamental and energy
 * elsewhere. The band-limited version must put more than 12 dB less of its energy off the
 * harmonics. A second test runs four waveform indices from 20 Hz to far above Nyquist. It checks
 * that every sample stays within ±2 and that the phase stays in [0, 1).
 */
#include "engine/PolyBLEPOscillator.h"
#include "support/SignalAnalysis.h"

#include <gtest/gtest.h>

namespace
{
constexpr double sampleRate = 44100.0;
// 1 << fftOrder = 32768 samples are rendered, the same length magnitudeSpectrum is given.
constexpr int fftOrder = 15;

std::vector<float> renderBandLimited (int waveform, double hz, double pulseWidth, int n)
{
    PolyBLEPOscillator osc;
    osc.sampleRate = sampleRate;
    osc.waveform = waveform;
    osc.pulseWidth = pulseWidth;
    osc.setFrequency (hz);
    std::vector<float> out ((size_t) n);
    for (auto& s : out)
        s = osc.nextSample();
    return out;
}

std::vector<float> renderNaive (int waveform, double hz, double pulseWidth, int n)
{
    std::vector<float> out ((size_t) n);
    double t = 0.0;
    for (auto& s : out)
    {
        // The saw falls from 1 to -1 over each cycle. The square is +1 while the phase is below
        // pulseWidth and -1 after it. Both have hard edges, which is what makes them alias.
        s = waveform == PolyBLEPOscillator::saw ? (float) (1.0 - 2.0 * t) : (t < pulseWidth ? 1.0f : -1.0f);
        t += hz / sampleRate;
        // Wraps the phase into [0, 1) with no band limiting, giving the reference amount of
        // aliasing.
        t -= std::floor (t);
    }
    return out;
}

// Share of the energy (in dB) that lies away from the harmonics of `hz`: what aliasing folded back.
double aliasingDb (const std::vector<float>& signal, double hz)
{
    const auto spectrum = SignalAnalysis::magnitudeSpectrum (signal.data(), fftOrder);
    const double binHz = SignalAnalysis::binFrequency (1, fftOrder, sampleRate);
    const double mainLobeHz = 5.0 * binHz; // Blackman-Harris main lobe and then some

    double harmonic = 0.0, elsewhere = 0.0;
    for (size_t bin = 0; bin < spectrum.size(); ++bin)
    {
        const double f = (double) bin * binHz;
        // Finds the nearest harmonic of hz to this bin. For example, with hz at 2793.83 a bin at
        // 5600 Hz rounds to harmonic 2 at 5587.66 Hz, which is 12.3 Hz away. It counts as harmonic
        // only within mainLobeHz.
        const double nearest = std::round (f / hz) * hz;
        const double energy = (double) spectrum[bin] * spectrum[bin];
        (std::abs (f - nearest) <= mainLobeHz ? harmonic : elsewhere) += energy; // DC counts as harmonic 0
    }
    // Returns the off-harmonic share in dB. A share of 0.001 gives -30 dB, and 0 dB would mean
    // every bit of energy is off the harmonics.
    return 10.0 * std::log10 (elsewhere / (harmonic + elsewhere));
}
} // namespace

TEST (PolyBLEPOscillator, HighSawAndSquareAliasFarLessThanNaiveWaveforms)
{
    struct Case
    {
        const char* name;
        int waveform;
        double pulseWidth;
    };
    const Case cases[] = {
        { "saw", PolyBLEPOscillator::saw, 0.5 },
        { "square", PolyBLEPOscillator::square, 0.5 },
        { "narrow pulse (falling edge at 0.1)", PolyBLEPOscillator::square, 0.1 },
    };
    const double hz = 2793.83; // F7: its aliases fall between its harmonics

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const double naive = aliasingDb (renderNaive (c.waveform, hz, c.pulseWidth, 1 << fftOrder), hz);
        const double smoothed = aliasingDb (renderBandLimited (c.waveform, hz, c.pulseWidth, 1 << fftOrder), hz);
        std::printf ("%s: naive %.1f dB, polyBLEP %.1f dB\n", c.name, naive, smoothed);
        // A 12 dB margin means the polyBLEP share must be below about a sixteenth of the naive
        // one, since 10^-1.2 ≈ 0.063.
        EXPECT_LT (smoothed, naive - 12.0);
    }
}

TEST (PolyBLEPOscillator, StaysBoundedAndInPhaseRangeAtAnyPitch)
{
    // Far above Nyquist (a high note plus the filter envelope's four octaves) nothing may run away.
    for (int waveform = 0; waveform < 4; ++waveform)
        for (double hz : { 20.0, 11025.0, 22050.0, 30000.0, 150000.0 })
        {
            PolyBLEPOscillator osc;
            osc.sampleRate = sampleRate;
            osc.waveform = waveform;
            // Above 22.05 kHz each sample advances the phase by more than half a cycle, and at 150
            // kHz by about 3.4 cycles. The phase assertion below needs the wrap to cope with that.
            osc.setFrequency (hz);
            float worst = 0.0f;
            for (int i = 0; i < 20000; ++i)
            {
                worst = std::max (worst, std::abs (osc.nextSample()));
                ASSERT_TRUE (osc.phase >= 0.0 && osc.phase < 1.0) << "waveform " << waveform << " at " << hz;
            }
            // The bound is 2 rather than 1, so overshoot near the corrected edges passes while
            // runaway values fail.
            EXPECT_LE (worst, 2.0f) << "waveform " << waveform << " at " << hz;
        }
}
