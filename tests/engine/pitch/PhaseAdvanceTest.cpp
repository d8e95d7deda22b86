#include "engine/pitch/PhaseAdvance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <vector>

namespace
{
constexpr double pi = 3.14159265358979323846;

double wrapped (double phase)
{
    return phase - 2.0 * pi * std::floor (phase / (2.0 * pi) + 0.5);
}

// The distance of two angles around the circle.
double angleError (double a, double b)
{
    return std::abs (wrapped (a - b));
}

// Spectra of random phases and magnitudes over many decades, with a few silent bins: what
// frames hand the phase advance.
std::vector<std::complex<float>> randomBins (int count, unsigned seed)
{
    std::mt19937 random (seed);
    std::uniform_real_distribution<double> phase (-pi, pi), decades (-12.0, 3.0);
    std::vector<std::complex<float>> bins ((size_t) count);
    for (auto& bin : bins)
        bin = std::polar ((float) std::pow (10.0, decades (random)), (float) phase (random));
    bins[3] = bins[77] = {};
    return bins;
}
} // namespace

// The polynomial angle agrees with the library's over the whole circle, at any magnitude, on
// the axes and at zero. Bin 0 turns not at all of its own, so its offset is the angle turned.
TEST (PhaseAdvance, AngleMatchesTheLibraryEverywhere)
{
    const auto angleOf = [] (std::complex<float> z) { return frequencyOffset (z, { 1.0f, 0.0f }, 0, 0.25); };
    for (const float magnitude : { 1.0e-20f, 1.0f, 3.0e18f })
        for (int step = -1000; step <= 1000; ++step)
        {
            const double angle = pi * step / 1000.0;
            const auto z = std::polar (magnitude, (float) angle);
            ASSERT_LT (angleError (angleOf (z), std::atan2 (z.imag(), z.real())), 3.0e-7) << "at " << angle;
        }
    const std::vector<std::pair<std::complex<float>, double>> exact = {
        { { 0.0f, 0.0f }, 0.0 }, { { 1.0f, 0.0f }, 0.0 }, { { 0.0f, 1.0f }, 0.5 * pi }, { { -1.0f, 0.0f }, pi }, { { 0.0f, -1.0f }, -0.5 * pi },
    };
    for (const auto& [z, angle] : exact)
        EXPECT_LT (angleError (angleOf (z), angle), 1.0e-7) << z;
}

// Offsets and advanced phasors, worked in runs for gathered or consecutive bins, agree with the
// same quantities worked one bin at a time in double precision with the library's functions.
TEST (PhaseAdvance, BatchesMatchADoublePrecisionReference)
{
    constexpr int numBins = 1500;  // not a whole number of runs
    const auto now = randomBins (numBins, 1), before = randomBins (numBins, 2), sent = randomBins (numBins, 3);
    const double hopOverFft = 181.0 / 4410.0, synthesisHopOverFft = 720.0 / 4410.0;
    const float hopRatio = 720.0f / 181.0f;

    std::vector<int> gathered;
    for (int k = 5; k < numBins; k += 3)
        gathered.push_back (k);
    for (const bool consecutive : { true, false })
    {
        const int count = consecutive ? numBins : (int) gathered.size();
        const int* bins = consecutive ? nullptr : gathered.data();
        std::vector<float> offsets ((size_t) count);
        std::vector<std::complex<float>> phasors ((size_t) count);
        frequencyOffsets (now.data(), before.data(), bins, count, hopOverFft, offsets.data());
        advancedPhasors (offsets.data(), sent.data(), bins, count, synthesisHopOverFft, hopRatio, phasors.data());

        for (int i = 0; i < count; ++i)
        {
            const int k = consecutive ? i : gathered[(size_t) i];
            const auto turn = std::complex<double> (now[(size_t) k]) * std::conj (std::complex<double> (before[(size_t) k]));
            const double binTurns = k * hopOverFft - std::floor (k * hopOverFft);
            const double offset = wrapped (std::arg (turn) - 2.0 * pi * binTurns);
            ASSERT_LT (angleError (offsets[(size_t) i], offset), 2.0e-6) << "bin " << k;
            ASSERT_EQ (offsets[(size_t) i], frequencyOffset (now[(size_t) k], before[(size_t) k], k, hopOverFft)) << "bin " << k;

            if (sent[(size_t) k] == std::complex<float> {})
                continue;  // nothing was sent there: callers do not advance such a bin
            const double synthesisTurns = k * synthesisHopOverFft - std::floor (k * synthesisHopOverFft);
            const double advanced = std::arg (std::complex<double> (sent[(size_t) k])) + 2.0 * pi * synthesisTurns + offsets[(size_t) i] * hopRatio;
            ASSERT_NEAR (std::abs (phasors[(size_t) i]), 1.0, 1.0e-6) << "bin " << k;
            ASSERT_LT (angleError (std::arg (phasors[(size_t) i]), advanced), 4.0e-6) << "bin " << k;
        }
    }
}
