#include "engine/pitch/PitchShifterBank.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
constexpr double pi = 3.14159265358979323846;
// An odd chunk, so that shifters start at every place between a reduced rate's samples.
constexpr int chunk = 61;

struct Feed
{
    int semitones;
    double frequency;
    // The chunks of [from, to) in which it is fed.
    std::vector<std::pair<int, int>> runs;
};

bool fedIn (const Feed& feed, int chunkIndex)
{
    return std::any_of (feed.runs.begin(), feed.runs.end(),
                        [&] (const auto& run) { return chunkIndex >= run.first && chunkIndex < run.second; });
}

// The left output of a bank fed sines (left channel only) as the feeds say.
std::vector<float> play (const std::vector<Feed>& feeds, int chunks, double rate)
{
    PitchShifterBank bank;
    bank.prepare (rate);
    std::vector<float> left ((size_t) (chunks * chunk)), right (left.size());
    for (int k = 0; k < chunks; ++k)
    {
        const int start = k * chunk;
        for (const auto& feed : feeds)
        {
            if (! fedIn (feed, k))
                continue;
            float* input = bank.input (feed.semitones, 0);
            for (int m = 0; m < chunk; ++m)
                input[m] += (float) (0.5 * std::sin (2.0 * pi * feed.frequency * (start + m) / rate));
        }
        float* wet[] = { left.data(), right.data() };
        bank.renderChunk (wet, 2, start, chunk);
    }
    return left;
}

double amplitudeAt (const std::vector<float>& x, size_t from, size_t length, double frequency, double rate)
{
    double re = 0.0, im = 0.0, weights = 0.0;
    for (size_t i = 0; i < length; ++i)
    {
        const double w = 0.5 - 0.5 * std::cos (2.0 * pi * (double) i / (double) length);
        re += w * x[from + i] * std::cos (2.0 * pi * frequency * (double) (from + i) / rate);
        im += w * x[from + i] * std::sin (2.0 * pi * frequency * (double) (from + i) / rate);
        weights += w;
    }
    return 2.0 * std::hypot (re, im) / weights;
}
} // namespace

// Shifters that start at any point, stop, and start again are heard exactly as each would be
// alone, on time, at their level, and with their tails in full. At high rates their outputs are
// summed at the reduced rate and brought back up once.
TEST (PitchShifterBank, ShiftersStartingAnywhereAddUpAsEachAloneWithTheirTails)
{
    for (const double rate : { 48000.0, 192000.0 })
    {
        SCOPED_TRACE (rate);
        const int chunks = (int) (1.2 * rate) / chunk;
        const int firstEnd = 3 + (int) (0.2 * rate) / chunk;
        const int second = (int) (0.6 * rate) / chunk + 1;  // after the first burst has rung out
        const Feed steady { 12, 1000.0, { { 0, chunks } } };
        const Feed bursts { -7, 3000.0, { { 3, firstEnd }, { second, chunks } } };
        const auto both = play ({ steady, bursts }, chunks, rate), first = play ({ steady }, chunks, rate),
                   other = play ({ bursts }, chunks, rate);

        double error = 0.0;
        for (size_t i = 0; i < both.size(); ++i)
            error = std::max (error, (double) std::abs (both[i] - first[i] - other[i]));
        EXPECT_LT (error, 1.0e-5);

        PitchShifterBank bank;
        bank.prepare (rate);
        const auto latency = (size_t) bank.latency();
        const double down = 3000.0 * std::pow (2.0, -7.0 / 12.0);
        for (const auto& run : bursts.runs)
        {
            const auto arrival = (size_t) (run.first * chunk) + latency;
            SCOPED_TRACE (run.first * chunk);
            ASSERT_TRUE (rate < 88200.0 || run.first * chunk % 4 != 0);
            // Nothing comes before its time, give or take the attack's lead-in of a millisecond
            // and the reach of the rate's filters.
            double early = 0.0;
            for (size_t i = arrival - (size_t) (0.05 * rate); i < arrival - (size_t) (0.002 * rate); ++i)
                early = std::max (early, (double) std::abs (other[i]));
            EXPECT_LT (early, 1.0e-5);
            const size_t steadyPart = arrival + (size_t) (0.05 * rate);
            EXPECT_NEAR (amplitudeAt (other, steadyPart, 8192, down, rate), 0.5, 0.03);
            EXPECT_LT (amplitudeAt (other, steadyPart, 8192, 3000.0, rate), 0.001);
        }

        // The first burst's shifter stops before the second starts it again, and by then its
        // tail has died away: it is not cut off.
        const auto quietFrom = (size_t) (second * chunk) + latency - (size_t) (0.05 * rate);
        size_t last = 0;
        for (size_t i = (size_t) (firstEnd * chunk); i < quietFrom; ++i)
            if (other[i] != 0.0f)
                last = i;
        ASSERT_LT (last, quietFrom - (size_t) (0.05 * rate));
        double atStop = 0.0;
        for (size_t i = last - (size_t) (0.001 * rate); i <= last; ++i)
            atStop = std::max (atStop, (double) std::abs (other[i]));
        EXPECT_LT (atStop, 1.0e-4);
    }
}
