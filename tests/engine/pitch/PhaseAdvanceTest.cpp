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
    const auto angleOf = [] (std::complex<float> z)
    {
        const int bin = 0;
        float offset = 0.0f;
        turnOffsets (&z, &bin, 1, 0.25, &offset);
        return offset;
    };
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

// Offsets and phasors, worked in runs, agree with the same quantities worked one bin at a time
// in double precision with the library's functions.
TEST (PhaseAdvance, BatchesMatchADoublePrecisionReference)
{
    constexpr int numBins = 1500;  // not a whole number of runs
    const auto now = randomBins (numBins, 1), before = randomBins (numBins, 2);
    const double hopOverFft = 720.0 / 2880.0 + 1.0e-3;

    std::vector<int> bins;
    std::vector<std::complex<float>> turns;
    for (int k = 5; k < numBins; k += 3)
    {
        bins.push_back (k);
        turns.push_back (now[(size_t) k] * std::conj (before[(size_t) k]));
    }
    const auto count = (int) bins.size();
    std::vector<float> offsets ((size_t) count);
    turnOffsets (turns.data(), bins.data(), count, hopOverFft, offsets.data());
    for (int i = 0; i < count; ++i)
    {
        const int k = bins[(size_t) i];
        const auto turn = std::complex<double> (now[(size_t) k]) * std::conj (std::complex<double> (before[(size_t) k]));
        const double binTurns = k * hopOverFft - std::floor (k * hopOverFft);
        const double offset = wrapped (std::arg (turn) - 2.0 * pi * binTurns);
        if (std::norm (turns[(size_t) i]) > 0.0f && std::isnormal (std::norm (turns[(size_t) i])))
            ASSERT_LT (angleError (offsets[(size_t) i], offset), 2.0e-6) << "bin " << k;
    }

    std::vector<float> angles;
    for (int step = -1000; step <= 1000; ++step)
        angles.push_back ((float) (pi * step / 1000.0));
    std::vector<std::complex<float>> phasors (angles.size());
    unitPhasors (angles.data(), (int) angles.size(), phasors.data());
    for (size_t i = 0; i < angles.size(); ++i)
    {
        ASSERT_NEAR (std::abs (phasors[i]), 1.0, 1.0e-6) << angles[i];
        ASSERT_LT (angleError (std::arg (phasors[i]), angles[i]), 4.0e-7) << angles[i];
    }
}
