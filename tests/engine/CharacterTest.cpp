/*
 * Measures filter sections, per-mode colouring, tape modulation and the drive stage against known
 * gains and reference buffers. A profile made for one mode and rate steers the chunk functions and
 * the modulation, while running state lives in separate memories or objects. Comparisons therefore
 * start from fresh state or a reset, except in the drive test, which sends successive blocks
 * through one stage on purpose.
 */
#include "engine/CharacterProfile.h"
#include "engine/DriveStage.h"
#include "engine/TapeModulation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

namespace
{
// Evaluates the transfer function on the unit circle. The negative exponent makes z one sample of
// delay, so b1 and a1 take z, b2 and a2 take z squared, and the leading denominator coefficient
// counts as 1.
double magnitudeDb (const BiquadCoefficients<float>& c, double frequency, double fs)
{
    const auto z = std::polar (1.0, -2.0 * 3.14159265358979323846 * frequency / fs);
    const auto h = ((double) c.b0 + (double) c.b1 * z + (double) c.b2 * z * z) / (1.0 + (double) c.a1 * z + (double) c.a2 * z * z);
    return 20.0 * std::log10 (std::abs (h));
}
} // namespace

TEST (Character, AnalogBiquadDesigns)
{
    const double fs = 48000.0;
    struct Case { double a, b, c, f, q, probe, db; };
    // At its centre the peak's gain is the middle numerator coefficient times q: h / 0.13 * h *
    // 0.13 = h^2. With h = 10^0.17025 that is 20 * 0.3405 = 6.81 dB.
    const double h = std::pow (10.0, 0.17025);
    const Case cases[] = {
        { 1, 0, 0, 1000, 0.7071, 1000, -3.01 },     // high-pass corner
        { 0, 0, 1, 1000, 0.7071, 1000, -3.01 },     // low-pass corner
        { 0, 0, 1, 1000, 0.7071, 20, 0.0 },
        { 1, 0, 1, 5000, 2.0, 5000, -200.0 },       // notch: a true zero
        { 1, h / 0.13, 1, 395, h * 0.13, 395, 6.81 }, // peak gain h^2
    };
    for (const auto& c : cases)
    {
        const auto section = designAnalogBiquad (c.a, c.b, c.c, c.f, c.q, fs);
        const double db = magnitudeDb (section, c.probe, fs);
        // Rounded coefficients leave the notch at a very low but unpredictable level, so it gets a
        // bound instead of a tolerance; an exact zero gives minus infinity and passes too.
        if (c.db < -100.0)
            EXPECT_LT (db, -60.0);
        else
            EXPECT_NEAR (db, c.db, 0.02) << c.f;
    }

    // Corners above 0.49 of the rate are pulled down so the design stays stable.
    const auto high = designAnalogBiquad (0, 0, 1, 30000.0, 0.7, 22050.0);
    // a2 is the product of the two poles, so a magnitude of 1 or more would put a pole on or
    // outside the unit circle. The limit here is 0.49 * 22050 = 10804.5 Hz.
    EXPECT_LT (std::abs (high.a2), 1.0f);
}

TEST (Character, ProfilesAndColour)
{
    const auto tape = makeCharacterProfile (tapeMode, 48000.0);
    const auto analog = makeCharacterProfile (analogMode, 48000.0);
    const auto digital = makeCharacterProfile (digitalMode, 48000.0);
    EXPECT_TRUE (tape.enabled);
    EXPECT_EQ (tape.sectionCount, 8);
    EXPECT_DOUBLE_EQ (tape.modRate, 5.71);
    EXPECT_EQ (analog.modRate, 0.0);
    EXPECT_FALSE (digital.enabled);

    // The later-repeat pair: unity at low frequencies, the shelf gain at Nyquist.
    const auto& shelf = tape.highShelf;
    // In a first-order section z is 1 at DC and -1 at Nyquist, so the coefficients are added for
    // one gain and subtracted for the other.
    EXPECT_NEAR ((shelf.b0 + shelf.b1) / (1.0f + shelf.a1), 1.0f, 1.0e-5f);
    EXPECT_NEAR ((shelf.b0 - shelf.b1) / (1.0f - shelf.a1), 0.372f, 1.0e-4f);

    // Digital at full colour sounds like Tape; Tape at full colour is unfiltered; Analog is the average.
    constexpr int length = 200;
    std::vector<float> x (length), tapeOut (length), out (length), scratch (length);
    for (int i = 0; i < length; ++i)
        x[(size_t) i] = std::sin ((float) i * 0.3f) * 0.8f;

    CharacterMemory tapeMemory;
    applyCharacterToChunk (x.data(), tapeOut.data(), length, tapeMemory, 0, tape);

    const auto coloured = [&] (int index, int mode, float colour, const CharacterProfile& active)
    {
        // New memories per call keep one case's filter history out of the next, matching the fresh
        // tapeMemory behind the reference. The result is returned as a copy because the next call
        // overwrites out.
        CharacterMemory activeMemory, colourMemory;
        const std::vector<float> colours ((size_t) length, colour);
        applyCharacterAndColourToChunk (x.data(), out.data(), scratch.data(), length, activeMemory, colourMemory,
                                        index, mode, colour > 0.0f ? colours.data() : nullptr, active, tape);
        return out;
    };

    const auto digitalFull = coloured (0, digitalMode, 1.0f, digital);
    const auto tapeFull = coloured (0, tapeMode, 1.0f, tape);
    const auto analogFull = coloured (0, analogMode, 1.0f, analog);
    const auto digitalPlain = coloured (3, digitalMode, 0.0f, digital);
    for (size_t i = 0; i < (size_t) length; ++i)
    {
        EXPECT_NEAR (digitalFull[i], tapeOut[i], 1.0e-7f);
        EXPECT_NEAR (tapeFull[i], x[i], 1.0e-7f);
        EXPECT_NEAR (analogFull[i], 0.5f * (tapeOut[i] + x[i]), 1.0e-6f);
        EXPECT_EQ (digitalPlain[i], x[i]);
    }
}

TEST (Character, TapeNoiseIsNormalisedAndSeeded)
{
    const auto tape = makeCharacterProfile (tapeMode, 48000.0);
    TapeModulation modulation;
    modulation.measureNormaliser (tape, 48000.0);
    EXPECT_GT (modulation.noiseNormaliser(), 1.0f);

    auto run = [&]
    {
        // Without this the second run would carry on from the state the first one left after 1000
        // steps.
        modulation.reset();
        std::vector<double> offsets;
        for (int i = 0; i < 1000; ++i)
            offsets.push_back (modulation.next (tape, 48000.0).delayOffset);
        return offsets;
    };
    EXPECT_EQ (run(), run());

    const auto off = makeCharacterProfile (digitalMode, 48000.0);
    const auto step = modulation.next (off, 48000.0);
    EXPECT_EQ (step.delayOffset, 0.0);
    EXPECT_EQ (step.gain, 1.0f);
}

TEST (Drive, FadesInRampsOutAndRemovesDc)
{
    const double fs = 48000.0;
    DriveStage drive;
    drive.prepare (fs);

    // 2.5 % drive: half dry, half saturated once the ramp is through.
    std::vector<float> signal (4096, 0.0f);
    for (size_t i = 0; i < signal.size(); ++i)
        signal[i] = 0.3f * std::sin ((float) i * 0.05f);
    auto first = signal;
    float* channels[] = { first.data() };
    drive.process (channels, 1, 4096, 0.025f);
    auto second = signal;
    channels[0] = second.data();
    drive.process (channels, 1, 4096, 0.025f);
    double difference = 0.0;
    for (size_t i = 0; i < signal.size(); ++i)
        difference = std::max (difference, (double) std::abs (second[i] - signal[i]));
    EXPECT_GT (difference, 1.0e-4);

    // Silence at full drive settles to silence: the bias is compensated and blocked.
    DriveStage full;
    full.prepare (fs);
    std::vector<float> silence (48000, 0.0f);
    channels[0] = silence.data();
    full.process (channels, 1, 48000, 1.0f);
    EXPECT_LT (std::abs (silence.back()), 1.0e-4f);

    // Switching off still ramps down over that block, then the stage is bypassed.
    auto falling = signal;
    channels[0] = falling.data();
    drive.process (channels, 1, 4096, 0.0f);
    // The ramp starts from the 2.5 % held since the last block, so the first sample is still
    // altered; it reaches zero by the last one, which must match exactly.
    EXPECT_NE (falling[0], signal[0]);
    EXPECT_EQ (falling[4095], signal[4095]);
    auto untouched = signal;
    channels[0] = untouched.data();
    drive.process (channels, 1, 4096, 0.0f);
    EXPECT_EQ (untouched, signal);
}
