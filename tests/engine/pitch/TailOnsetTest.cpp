#include "engine/pitch/TailOnset.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
constexpr double pi = 3.14159265358979323846;
constexpr double rate = 48000.0;
constexpr int ringSize = 8192;

struct Partial
{
    double frequency, level, start;
    double octavesPerSecond = 0.0;  // a glide
};

// A ring holding a sum of decaying partials, each from its own start (in samples).
std::vector<float> ringOf (const std::vector<Partial>& partials)
{
    std::vector<float> ring (ringSize, 0.0f);
    for (const auto& p : partials)
    {
        double phase = 0.0;
        for (int i = (int) p.start; i < ringSize; ++i)
        {
            const double t = (i - p.start) / rate;
            phase += 2.0 * pi * p.frequency * std::pow (2.0, p.octavesPerSecond * t) / rate;
            ring[(size_t) i] += (float) (p.level * std::exp (-t / 0.4) * std::sin (phase));
        }
    }
    return ring;
}
} // namespace

// A note that starts while others ring is found to within a few samples. A tail that only
// changes smoothly (a fast glide) is not taken for one, nor is a note out of near silence,
// which is the other detector's.
TEST (TailOnset, FindsWhatTheTailCannotPredict)
{
    const int fitFrom = 512, searchFrom = 3072, searchTo = 6144, window = 48;
    std::vector<float> samples (ringSize), errors (ringSize);
    const auto find = [&] (const std::vector<Partial>& partials) {
        const auto ring = ringOf (partials);
        return firstUnpredicted (ring.data(), ringSize - 1, 0, fitFrom, searchFrom, searchTo, 1, window, samples.data(), errors.data());
    };

    const std::vector<Partial> ringing { { 220.0, 0.3, 0.0 }, { 440.0, 0.15, 0.0 }, { 660.0, 0.1, 0.0 } };
    auto withNote = ringing;
    withNote.push_back ({ 311.1, 0.2, 4500.0 });
    withNote.push_back ({ 622.2, 0.1, 4500.0 });
    EXPECT_NEAR (find (withNote), 4500, 4);
    EXPECT_EQ (find (ringing), -1);

    const double octaveIn125ms = 8.0;
    EXPECT_EQ (find ({ { 220.0, 0.3, 0.0, octaveIn125ms }, { 440.0, 0.1, 0.0, octaveIn125ms } }), -1) << "a glide";
    EXPECT_EQ (find ({ { 220.0, 0.0003, 0.0 }, { 311.1, 0.3, 4500.0 } }), -1) << "a note out of near silence";
}

// New energy is counted only where a bin grew by more than a little, and held back only
// where it more than doubled: in level, not in phase.
TEST (TailOnset, NewEnergyIsWhatGrew)
{
    const int used = 16;
    const std::vector<std::complex<float>> previous ((size_t) used, { 1.0f, 0.0f });
    std::vector<std::complex<float>> bins ((size_t) used, { 0.0f, 1.1f });  // power 1.21
    EXPECT_DOUBLE_EQ (newEnergyShare (bins.data(), previous, used), 0.0);
    holdBackNewEnergy (bins.data(), previous, used);
    EXPECT_FLOAT_EQ (std::abs (bins[0]), 1.1f);

    std::fill (bins.begin(), bins.end(), std::complex<float> { 0.0f, 3.0f });  // power 9
    EXPECT_NEAR (newEnergyShare (bins.data(), previous, used), 8.0 / 9.0, 1e-6);
    holdBackNewEnergy (bins.data(), previous, used);
    for (const auto bin : bins)
    {
        EXPECT_NEAR (std::abs (bin), 1.0f, 1e-6f);
        EXPECT_NEAR (std::arg (bin), 0.5 * pi, 1e-6);
    }
}
