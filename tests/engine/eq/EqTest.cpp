#include "engine/eq/EqBand.h"
#include "engine/eq/EqSection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
EqBand band (int type, float freq, float gain, float q, int slope = 2)
{
    EqBand b;
    b.on = true;
    b.type = type;
    b.freq = freq;
    b.gain = gain;
    b.q = q;
    b.slope = slope;
    return b;
}

EqBandSet only (const EqBand& b)
{
    EqBandSet set {};
    set[0] = b;
    return set;
}

// Steady-state level of a sine through a running section, in dB.
double measuredGainDb (const EqBandSet& bands, double frequency, double fs)
{
    EqSection section;
    section.prepare (fs);
    const int length = (int) fs;  // one second: long enough to settle at the lowest test frequency
    std::vector<float> signal ((size_t) length);
    for (int i = 0; i < length; ++i)
        signal[(size_t) i] = (float) std::sin (2.0 * M_PI * frequency * i / fs);
    float* channels[] = { signal.data() };
    section.process (channels, 1, length, bands, true);

    double sum = 0.0;
    const int from = length / 2;
    for (int i = from; i < length; ++i)
        sum += (double) signal[(size_t) i] * signal[(size_t) i];
    return 10.0 * std::log10 (sum / (length - from) / 0.5);
}
} // namespace

TEST (Equaliser, ResponseTable)
{
    struct Case { const char* name; EqBandSet bands; double frequency, fs, db, tolerance; };
    const Case cases[] = {
        { "bell peak", only (band (bellBand, 1000, 12, 1)), 1000, 48000, 12.0, 0.005 },
        { "low cut corner", only (band (lowCutBand, 100, 0, 0.70710678f, 2)), 100, 48000, -3.01, 0.01 },
        { "low cut octave below", only (band (lowCutBand, 100, 0, 0.70710678f, 2)), 50, 48000, -24.1, 0.05 },
        { "48 dB cut", only (band (highCutBand, 1000, 0, 0.70710678f, 3)), 2000, 48000, -48.2, 0.3 },
        { "tilt far below", only (band (tiltShelfBand, 1000, 6, 0.7071f)), 20, 48000, -3.0, 0.1 },
        { "tilt far above", only (band (tiltShelfBand, 1000, 6, 0.7071f)), 20000, 48000, 3.0, 0.15 },
        { "notch", only (band (notchBand, 1000, 0, 2)), 1000, 48000, -240.0, 0.01 },
        { "band pass centre", only (band (bandPassBand, 3000, 0, 4)), 3000, 48000, 0.0, 0.001 },
        { "low shelf", only (band (lowShelfBand, 200, -9, 0.7071f)), 20, 48000, -9.0, 0.1 },
        { "high shelf", only (band (highShelfBand, 2000, 5, 0.7071f)), 20000, 48000, 5.0, 0.1 },
        { "nothing on", EqBandSet {}, 1000, 48000, 0.0, 0.0 },
        { "unknown type", only (band (9, 1000, 12, 1)), 1000, 48000, 0.0, 0.0 },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (eqResponseDb (c.bands, c.frequency, c.fs), c.db, c.tolerance) << c.name;
}

TEST (Equaliser, DesignLimitsAndSlopes)
{
    // 20 kHz at a 32 kHz rate is designed at 0.49 * 32000 = 15680 Hz.
    EqBandCoefficients high {}, limit {};
    designEqBand (band (bellBand, 20000, 6, 1), 32000, high);
    designEqBand (band (bellBand, 15680, 6, 1), 32000, limit);
    EXPECT_EQ (high[0].b0, limit[0].b0);
    EXPECT_EQ (high[0].a1, limit[0].a1);

    // 6 dB/oct ignores Q; the sections used follow the slope.
    EqBandCoefficients a {}, b {};
    EXPECT_EQ (designEqBand (band (lowCutBand, 300, 0, 0.3f, 0), 48000, a), 1);
    EXPECT_EQ (designEqBand (band (lowCutBand, 300, 0, 9.0f, 0), 48000, b), 1);
    EXPECT_EQ (a[0].b0, b[0].b0);
    EXPECT_EQ (a[0].a1, b[0].a1);
    EXPECT_EQ (designEqBand (band (highCutBand, 300, 0, 1, 1), 48000, a), 1);
    EXPECT_EQ (designEqBand (band (highCutBand, 300, 0, 1, 3), 48000, a), 4);
    EXPECT_EQ (designEqBand (band (tiltShelfBand, 300, 3, 1), 48000, a), 2);
    EXPECT_EQ (designEqBand (band (-1, 300, 3, 1), 48000, a), 0);
}

TEST (Equaliser, RunningSectionMatchesTheDisplayedResponse)
{
    const EqBandSet bands = { band (bellBand, 800, 9, 2), band (lowCutBand, 120, 0, 0.9f, 3),
                              band (highShelfBand, 6000, -6, 0.7f), band (tiltShelfBand, 2500, 4, 1),
                              band (notchBand, 11000, 0, 3), band (highCutBand, 15000, 0, 0.7071f, 1) };
    for (double frequency : { 60.0, 150.0, 500.0, 800.0, 2000.0, 5000.0, 9000.0, 14000.0 })
        EXPECT_NEAR (measuredGainDb (bands, frequency, 48000.0), eqResponseDb (bands, frequency, 48000.0), 0.1) << frequency;
}

TEST (Equaliser, FrequencyGlidesOnALogScale)
{
    // A high cut dragged from 100 Hz to 10 kHz while a 1 kHz tone plays: the tone comes
    // through at -3 dB once the running corner passes 1 kHz, the log midpoint, about 21 ms on.
    const double fs = 48000.0;
    EqSection section;
    section.prepare (fs);
    auto set = only (band (highCutBand, 100, 0, 0.70710678f, 1));
    std::vector<float> silence (32, 0.0f);
    float* channels[] = { silence.data() };
    section.process (channels, 1, 32, set, true);

    set[0].freq = 10000.0f;
    const int length = (int) (0.06 * fs);
    std::vector<float> tone ((size_t) length);
    for (int i = 0; i < length; ++i)
        tone[(size_t) i] = (float) std::sin (2.0 * M_PI * 1000.0 * i / fs);
    channels[0] = tone.data();
    section.process (channels, 1, length, set, true);

    // Peak of each 1 ms window (one period of the tone).
    const int window = (int) (0.001 * fs);
    double crossingMs = -1.0;
    for (int start = 0; start + window <= length && crossingMs < 0.0; start += window)
    {
        float peak = 0.0f;
        for (int i = start; i < start + window; ++i)
            peak = std::max (peak, std::abs (tone[(size_t) i]));
        if (peak >= 0.7071f)
            crossingMs = (start + window) * 1000.0 / fs;
    }
    EXPECT_NEAR (crossingMs, 21.0, 2.5);
}

// A +12 dB bell step on a 1 kHz tone: the glide takes as long whatever blocks the host sends,
// from one sample to 512 (hosts split blocks for sample-accurate automation).
TEST (Equaliser, GlideTakesTheSameTimeAtEveryBlockSize)
{
    const double fs = 48000.0;
    const auto ninetyPercentMs = [&] (int blockSize)
    {
        EqSection section;
        section.prepare (fs);
        auto set = only (band (bellBand, 1000, 0, 1));
        std::vector<float> silence (512, 0.0f);
        float* channels[] = { silence.data() };
        section.process (channels, 1, 512, set, true);

        set[0].gain = 12.0f;
        const int length = (int) (0.2 * fs);
        std::vector<float> tone ((size_t) length);
        for (int i = 0; i < length; ++i)
            tone[(size_t) i] = (float) std::sin (2.0 * M_PI * 1000.0 * i / fs);
        for (int start = 0; start < length; start += blockSize)
        {
            float* block[] = { tone.data() + start };
            section.process (block, 1, std::min (blockSize, length - start), set, true);
        }

        // The first 1 ms window (one period) whose peak is 90 % of the way up in dB.
        const int window = (int) (0.001 * fs);
        for (int start = 0; start + window <= length; start += window)
        {
            float peak = 0.0f;
            for (int i = start; i < start + window; ++i)
                peak = std::max (peak, std::abs (tone[(size_t) i]));
            if (20.0 * std::log10 (peak) >= 0.9 * 12.0)
                return (start + window) * 1000.0 / fs;
        }
        return -1.0;
    };

    const double reference = ninetyPercentMs (512);
    EXPECT_NEAR (reference, 71.0, 4.0);
    for (int blockSize : { 1, 4, 16, 32 })
        EXPECT_NEAR (ninetyPercentMs (blockSize), reference, 0.05 * reference) << blockSize;
}

TEST (Equaliser, TypeChangeRestartsTheBandFromSilence)
{
    EqSection section;
    section.prepare (48000.0);
    std::vector<float> loud (512, 1.0f);
    float* channels[] = { loud.data() };
    auto set = only (band (lowShelfBand, 200, 12, 0.7f));
    section.process (channels, 1, 512, set, true);

    // Disabled sections pass audio untouched but still track the bands.
    std::vector<float> untouched (64, 0.25f);
    channels[0] = untouched.data();
    section.process (channels, 1, 64, set, false);
    for (float v : untouched)
        EXPECT_EQ (v, 0.25f);

    // A band pass from cleared memories answers a zero input with exact zeros.
    set[0].type = bandPassBand;
    std::vector<float> silence (64, 0.0f);
    channels[0] = silence.data();
    section.process (channels, 1, 64, set, true);
    for (float v : silence)
        EXPECT_EQ (v, 0.0f);
}
