/*
 * Renders each visualiser display offscreen and checks what it paints. Samples go into a display's
 * engine, timerCallback takes up the new frame, and paintOnly draws the component into an image
 * whose pixels are compared with the panel background. The checks cover spectrum placement and
 * level ballistics, owner colours on the trace, sonogram scrolling, scope triggering, stereo
 * stripes, the meta-waveform's columns, and the expanded window's mode box and close request.
 */
#include "visualizers/ExpandedVisualizerWindow.h"
#include "visualizers/FrequencyDisplay.h"
#include "visualizers/MetaWaveformDisplay.h"
#include "visualizers/ScopeDisplay.h"
#include "visualizers/SonogramDisplay.h"
#include "visualizers/StereoScopeDisplay.h"

#include "support/PaintedImage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
std::vector<float> sine (int count, double hz, double sampleRate, float amplitude = 1.0f)
{
    std::vector<float> samples ((size_t) count);
    for (int i = 0; i < count; ++i)
        samples[(size_t) i] =
            amplitude * (float) std::sin (2.0 * juce::MathConstants<double>::pi * hz * i / sampleRate);
    return samples;
}

juce::Image paintOnly (juce::Component& component)
{
    // The image starts fully transparent, so only what the component paints appears.
    juce::Image image (juce::Image::ARGB, component.getWidth(), component.getHeight(), true);
    juce::Graphics g (image);
    component.paintEntireComponent (g, true);
    return image;
}

bool differs (juce::Colour a, juce::Colour b)
{
    // Pixels differ only when their summed RGB distance exceeds 24, so faint shades close to the
    // background do not count.
    return std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen()) +
               std::abs (a.getBlue() - b.getBlue()) >
           24;
}

// The top-most painted row and the mean x of the trace pixels in it.
juce::Point<float> highestTracePoint (const juce::Image& image, juce::Colour background)
{
    for (int y = 0; y < image.getHeight(); ++y)
    {
        float sum = 0.0f;
        int count = 0;
        // The outermost columns are skipped, so an edge drawn at either side is not mistaken for
        // the trace.
        for (int x = 1; x < image.getWidth() - 1; ++x)
            if (differs (image.getPixelAt (x, y), background))
            {
                sum += (float) x;
                ++count;
            }
        if (count > 0)
            return { sum / (float) count, (float) y };
    }
    return { -1.0f, -1.0f };
}

// For 1000 Hz at width 802: (3 - 1.301) / 3 = 0.566 of 800 pixels, plus 1, gives about x 454.
float expectedX (double hz, float width)
{
    // The plot spans the display less one pixel each side, 20 Hz to 20 kHz on a log scale.
    return 1.0f + (float) ((std::log10 (hz) - std::log10 (20.0)) / 3.0) * (width - 2.0f);
}
} // namespace

class SpectrumAtDeviceRate : public ::testing::TestWithParam<double>
{
};

// A 1 kHz tone peaks at the 1 kHz position whatever the device's rate: the axis uses the rate the device runs at.
TEST_P (SpectrumAtDeviceRate, OneKilohertzPeaksAtTheOneKilohertzPosition)
{
    const auto rate = GetParam();
    FrequencyDisplay display;
    display.setBounds (0, 0, 802, 202);
    // The rate is set before the frame is computed because the bin-to-frequency mapping depends on
    // it; a 1 kHz tone falls in a different bin at 44100 Hz than at 48000 Hz.
    display.sampleRate.store (rate);
    const auto tone = sine (2048, 1000.0, rate);
    display.engine.pushSamples (tone.data(), 2048);
    display.timerCallback();

    const auto peak = highestTracePoint (paintOnly (display), Theme::panel);
    EXPECT_NEAR (peak.x, expectedX (1000.0, 802.0f), 3.0f) << "at " << rate << " Hz";
    EXPECT_LT (peak.y, 20.0f) << "a full-scale tone reaches the top";
}

INSTANTIATE_TEST_SUITE_P (Rates, SpectrumAtDeviceRate, ::testing::Values (44100.0, 48000.0));

TEST (FrequencyDisplay, DecibelsMapMinusHundredToBottomAndZeroToTop)
{
    // A tone centred on bin 64 with amplitude 0.01 reads exactly -40 dB: 60 % of the way up.
    FrequencyDisplay display;
    display.setBounds (0, 0, 402, 102);
    // 64 * 48000 / 2048 = 1500 Hz puts the tone on bin 64's centre, so no loss between bins lowers
    // the reading.
    const auto tone = sine (2048, 64.0 * 48000.0 / 2048.0, 48000.0, 0.01f);
    display.engine.pushSamples (tone.data(), 2048);
    display.timerCallback();
    EXPECT_NEAR (display.getLevels()[64], -40.0f, 0.1f);

    const auto peak = highestTracePoint (paintOnly (display), Theme::panel);
    // The plot is 100 pixels high inside one-pixel margins; -40 dB lies 0.4 down from the top, at
    // y 1 + 40.
    EXPECT_NEAR (peak.y, 1.0f + 100.0f * 0.4f, 2.0f);
}

TEST (FrequencyDisplay, LevelsFallThreeDecibelsPerIdleTickAndFifteenPercentPerSilentFrame)
{
    FrequencyDisplay display;
    const auto bin = 64;
    const auto tone = sine (2048, bin * 48000.0 / 2048.0, 48000.0);
    display.engine.pushSamples (tone.data(), 2048);
    display.timerCallback();
    const auto start = display.getLevels()[bin];
    ASSERT_NEAR (start, 0.0f, 0.1f);

    // Not fed: 3 dB per tick, 0 dB reaches the floor after 34 ticks and stays there.
    for (int tick = 1; tick <= 33; ++tick)
        display.timerCallback();
    // After 33 idle ticks the level is -99 dB, still above the floor; the 34th would take it to
    // -102, and it lands on -100 instead.
    EXPECT_GT (display.getLevels()[bin], -100.0f);
    display.timerCallback();
    EXPECT_EQ (display.getLevels()[bin], -100.0f);

    // Fed silence instead: each frame closes 15 % of the distance to the floor.
    FrequencyDisplay fed;
    fed.engine.pushSamples (tone.data(), 2048);
    fed.timerCallback();
    const std::vector<float> silence (2048, 0.0f);
    fed.engine.pushSamples (silence.data(), 2048);
    fed.timerCallback();
    // With a start near 0 dB this gives about -15 dB, far below the -3 dB of an idle tick, so a
    // silent frame is handled as input and not as a missing frame.
    EXPECT_NEAR (fed.getLevels()[bin], start * 0.85f - 100.0f * 0.15f, 0.2f);
}

TEST (FrequencyDisplay, TraceTakesTheFilterOwnersColourAboveALowPassCutoff)
{
    FrequencyDisplay display;
    display.setBounds (0, 0, 602, 122);
    display.snapshot.cutoffHz = 1000.0f;
    display.snapshot.filterColour = Theme::accentViolet;
    display.snapshot.oscColour = Theme::accentGreen;

    // Broadband noise puts the trace across the whole axis.
    juce::Random random (7);
    // A fixed seed makes the noise, and so the painted trace, identical on every run.
    std::vector<float> noise (2048);
    for (auto& s : noise)
        s = random.nextFloat() * 2.0f - 1.0f;
    display.engine.pushSamples (noise.data(), 2048);
    display.timerCallback();
    const auto image = paintOnly (display);

    const auto x500 = (int) expectedX (300.0, 602.0f);
    const auto x4k = (int) expectedX (4000.0, 602.0f);
    // The bounds at 300 Hz and 4 kHz keep both counted regions well clear of the 1000 Hz cutoff.
    const juce::Rectangle<int> below (1, 0, x500, 122), above (x4k, 0, 600 - x4k, 122);
    EXPECT_GT (PaintedImage::countHue (image, Theme::accentGreen, below), 20);
    EXPECT_EQ (PaintedImage::countHue (image, Theme::accentViolet, below), 0);
    EXPECT_GT (PaintedImage::countHue (image, Theme::accentViolet, above), 20);
    EXPECT_EQ (PaintedImage::countHue (image, Theme::accentGreen, above), 0);
}

TEST (SonogramDisplay, NewColumnsEnterAtTheRightAndScrollLeft)
{
    SonogramDisplay display;
    display.setBackgroundColour (Theme::panel);
    display.setBounds (0, 0, 40, 120);
    ASSERT_TRUE (display.getImage().isValid());

    const FrequencyAxis axis{ 48000.0 };
    int rowOf1k = 0;
    // Rows run from high frequencies at the top downward, so this keeps the last row still at or
    // above 1 kHz.
    for (int row = 0; row < 120; ++row)
        if (SonogramDisplay::frequencyForRow (row, 120, axis) >= 1000.0)
            rowOf1k = row;

    const auto tone = sine (2048, 1000.0, 48000.0);
    display.engine.pushSamples (tone.data(), 2048);
    display.timerCallback();
    const auto& image = display.getImage();
    // The newest column is drawn at the right edge, x 39 of 40.
    EXPECT_GT (image.getPixelAt (39, rowOf1k).getBrightness(), 0.9f) << "loud: towards white";
    EXPECT_LT (image.getPixelAt (39, 5).getBrightness(), 0.2f) << "nothing near 15 kHz: the dark base";
    EXPECT_EQ (image.getPixelAt (38, rowOf1k), Theme::panel) << "older columns are still background";

    const std::vector<float> silence (2048, 0.0f);
    display.engine.pushSamples (silence.data(), 2048);
    display.timerCallback();
    // A new frame, even a silent one, shifts the picture one column left and paints its own column
    // at x 39.
    EXPECT_GT (display.getImage().getPixelAt (38, rowOf1k).getBrightness(), 0.9f) << "scrolled one to the left";
    EXPECT_LT (display.getImage().getPixelAt (39, rowOf1k).getBrightness(), 0.2f);

    display.timerCallback(); // no new frame: nothing moves
    EXPECT_GT (display.getImage().getPixelAt (38, rowOf1k).getBrightness(), 0.9f);
}

TEST (SonogramDisplay, RowsSpanTheAxisEvenWhenTwoPixelsHigh)
{
    const FrequencyAxis at48{ 48000.0 }, at32{ 32000.0 };
    // Row 0 is the top of the axis and the last row 20 Hz, so two rows are the two ends; at 32000
    // Hz the top drops to 16000 Hz.
    EXPECT_NEAR (SonogramDisplay::frequencyForRow (0, 2, at48), 20000.0, 0.01);
    EXPECT_NEAR (SonogramDisplay::frequencyForRow (1, 2, at48), 20.0, 0.01);
    EXPECT_NEAR (SonogramDisplay::frequencyForRow (0, 100, at32), 16000.0, 0.01) << "Nyquist below 20 kHz";
    EXPECT_NEAR (SonogramDisplay::frequencyForRow (99, 100, at32), 20.0, 0.01);
    // magnitudeToColour runs from a dark base at 0 through the cyan accent at 0.7 to white at 1.
    EXPECT_EQ (SonogramDisplay::magnitudeToColour (0.0f), juce::Colour (0xFF131820));
    EXPECT_EQ (SonogramDisplay::magnitudeToColour (0.7f), Theme::accentCyan);
    EXPECT_EQ (SonogramDisplay::magnitudeToColour (1.0f), juce::Colours::white);
}

TEST (ScopeDisplay, StartsAtTheRisingZeroCrossingInTheEnvelopeStagesColour)
{
    ScopeDisplay display;
    display.setBounds (0, 0, 402, 102);
    display.snapshot.attackColour = Theme::accentGreen;
    // ampStage 1 selects the attack colour for the trace.
    display.ampStage = 1;
    // Starts falling, so the first rising crossing is half a period in.
    const auto wave = sine (1024, -120.0, 48000.0, 0.9f);
    display.engine.pushSamples (wave.data(), 1024);
    display.timerCallback();
    const auto image = paintOnly (display);

    EXPECT_GT (PaintedImage::countHue (image, Theme::accentGreen), 100);
    // The trace begins at mid-height, rising: the pixels near the left edge sit around the centre line.
    const auto leftEdge = image.getClippedImage ({ 1, 0, 2, 102 });
    int lowest = -1, highest = 1000;
    for (int y = 0; y < 102; ++y)
        if (differs (leftEdge.getPixelAt (0, y), Theme::panel))
        {
            highest = std::min (highest, y);
            lowest = std::max (lowest, y);
        }
    EXPECT_NEAR ((highest + lowest) / 2.0f, 51.0f, 3.0f);
}

TEST (StereoScopeDisplay, DrawsOnlyTheOwnersWhoseShareCounts)
{
    StereoScopeDisplay display;
    display.setBounds (0, 0, 122, 122);
    // A mono tone: a vertical line through the centre.
    const auto wave = sine (1024, 300.0, 48000.0, 0.8f);
    display.engine.pushSamples (wave.data(), wave.data(), 1024);
    display.timerCallback();

    display.snapshot.defaultShare = 0.998f;
    display.snapshot.aiShare = 0.001f;
    display.snapshot.userShare = 0.001f;
    auto image = paintOnly (display);
    EXPECT_GT (PaintedImage::countHue (image, Theme::accentCyan), 30);
    EXPECT_EQ (PaintedImage::countHue (image, Theme::accentViolet), 0);

    // Half the parameters the assistant's: the centre of the picture falls in its stripe.
    display.snapshot.defaultShare = 0.25f;
    // With no user share the assistant holds three quarters of the stripe pattern, so the middle
    // of the picture lands in violet.
    display.snapshot.aiShare = 0.75f;
    display.snapshot.userShare = 0.0f;
    image = paintOnly (display);
    EXPECT_GT (PaintedImage::countHue (image, Theme::accentViolet), 30);
}

TEST (MetaWaveformDisplay, ANarrowDisplayShowsSixteenColumnsAtLeastAPixelWide)
{
    MetaWaveformDisplay display;
    // 12 pixels leave 10 inside the edges for 16 slots of 256 samples, so each x from 1 to 10 must
    // show a column.
    display.setBounds (0, 0, 12, 40);
    std::vector<float> loud (256 * 16);
    // Alternating ±0.9 gives every slot the same tall bar.
    for (size_t i = 0; i < loud.size(); ++i)
        loud[i] = (i % 2 == 0) ? 0.9f : -0.9f;
    display.engine.pushSamples (loud.data(), (int) loud.size(), {});
    const auto image = paintOnly (display);
    for (int x = 1; x <= 10; ++x)
        EXPECT_TRUE (differs (image.getPixelAt (x, 20), Theme::panel)) << "column at x " << x;
    EXPECT_FALSE (differs (image.getPixelAt (5, 0), Theme::panel)) << "bars stop short of the edge";

    // A glide marks the bottom in the portamento owner's colour.
    MetaWaveformDisplay gliding;
    gliding.setBounds (0, 0, 40, 40);
    gliding.snapshot.portamentoColour = Theme::accentViolet;
    VoiceModFrame frame;
    frame.glideActive = 1.0f;
    const std::vector<float> quiet (256 * 40, 0.0f);
    // 40 slots of silence, each carrying glideActive, fill a 40-pixel-wide display.
    gliding.engine.pushSamples (quiet.data(), (int) quiet.size(), frame);
    EXPECT_GT (PaintedImage::countHue (paintOnly (gliding), Theme::accentViolet), 20);
}

TEST (ExpandedVisualizerWindow, ModeBoxNamesTheModesByTheirKeys)
{
    ExpandedVisualizerWindow window (false);
    std::vector<juce::String> picked;
    window.onModeSelected = [&] (const juce::String& key) { picked.push_back (key); };
    auto& box = window.getContent().getModeBox();
    // The box starts on id 1; ids 1 to 5 map to the waveform, spectrum, scope, spectrogram and
    // stereo keys.
    EXPECT_EQ (box.getSelectedId(), 1);
    for (int id : { 3, 2, 4, 5, 1 })
        box.setSelectedId (id, juce::sendNotificationSync);
    EXPECT_EQ (picked, (std::vector<juce::String>{ "scope", "spectrum", "spectrogram", "stereo", "waveform" }));
    // Item index 2 is the third entry, id 3, which the keys above show to be the scope.
    EXPECT_EQ (box.getItemText (2), "Oscilloscope");

    bool closeAsked = false;
    window.onCloseRequested = [&] { closeAsked = true; };
    window.closeButtonPressed();
    EXPECT_TRUE (closeAsked);
}
