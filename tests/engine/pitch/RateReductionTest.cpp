#include "engine/pitch/RateReduction.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
constexpr double pi = 3.14159265358979323846;

// The signal taken down and back up, in calls of uneven length as a host's blocks come.
std::vector<float> throughReduction (RateReduction& reduction, const std::vector<float>& input)
{
    std::vector<float> output (input.size()), reduced (512);
    const int lengths[] = { 512, 1, 77, 300, 2 };
    for (size_t start = 0, call = 0; start < input.size(); ++call)
    {
        const int n = (int) std::min<size_t> ((size_t) lengths[call % 5], input.size() - start);
        const int count = reduction.reduce (0, input.data() + start, n, reduced.data());
        reduction.restore (0, reduced.data(), count, output.data() + start, n);
        start += (size_t) n;
    }
    return output;
}

std::vector<float> tones (const std::vector<double>& frequencies, double rate, size_t length)
{
    std::vector<float> x (length);
    for (size_t i = 0; i < length; ++i)
        for (const double f : frequencies)
            x[i] += (float) (0.3 * std::sin (2.0 * pi * f * (double) i / rate));
    return x;
}
} // namespace

// The audible band comes back exactly as it went, one fixed delay later; what lies where the
// reduced rate would fold it back into the band is taken out first.
TEST (RateReduction, KeepsTheBandAndDropsWhatWouldFold)
{
    for (const double rate : { 88200.0, 96000.0, 176400.0, 192000.0, 384000.0 })
    {
        SCOPED_TRACE (rate);
        RateReduction reduction;
        constexpr int padding = 3;
        reduction.prepare (rate, 512, padding);
        EXPECT_EQ (reduction.factor(), rate > 300000.0 ? 8 : rate > 150000.0 ? 4 : 2);
        const auto length = (size_t) (0.1 * rate);
        const auto band = tones ({ 100.0, 1000.0, 10000.0, 19500.0 }, rate, length);
        const auto out = throughReduction (reduction, band);
        const auto delay = (size_t) (reduction.delay() + padding);
        double error = 0.0;
        for (size_t i = length / 2; i < length; ++i)
            error = std::max (error, (double) std::abs (out[i] - band[i - delay]));
        EXPECT_LT (20.0 * std::log10 (error / 1.2), -70.0) << "the band, " << delay << " samples later";

        reduction.reset();
        const double reducedRate = rate / reduction.factor();
        const auto folding = tones ({ reducedRate - 18000.0 }, rate, length);
        const auto left = throughReduction (reduction, folding);
        double peak = 0.0;
        for (size_t i = length / 2; i < length; ++i)
            peak = std::max (peak, (double) std::abs (left[i]));
        EXPECT_LT (20.0 * std::log10 (peak / 0.3), -75.0) << "what would fold to 18 kHz";
    }
}

// Reductions started at different points of one clock make their reduced samples at the same
// instants: summed and brought back up by one, they give the sum of their signals, each one
// fixed delay later. The later one joins where the clock is at no multiple of the factor; so
// does the one bringing the sum up, in the second run (as after a silence).
TEST (RateReduction, StartedAnywhereOnOneClockTheySumAndComeBackUpAsOne)
{
    for (const auto& [rate, restoringFromLate] : { std::pair { 88200.0, false }, std::pair { 192000.0, false },
                                                    std::pair { 384000.0, false }, std::pair { 192000.0, true },
                                                    std::pair { 384000.0, true } })
    {
        SCOPED_TRACE (rate);
        SCOPED_TRACE (restoringFromLate);
        constexpr int padding = 3;
        RateReduction early, late, restoring;
        early.prepare (rate, 512, padding);
        late.prepare (rate, 512, padding);
        restoring.prepare (rate, 512, 0);
        const auto length = (size_t) (0.1 * rate);
        const auto a = tones ({ 100.0, 10000.0 }, rate, length), b = tones ({ 1000.0, 19500.0 }, rate, length);

        // One past a multiple of every factor. From there on the calls are whole multiples of
        // the factor, which would keep a start misplaced by a few samples misplaced for good.
        const std::int64_t lateStart = 512 + 1;
        const int lengths[] = { 512, 1, 64, 256, 8, 128, 32 };
        std::vector<float> out (length), reducedEarly (512), reducedLate (512);
        for (size_t start = 0, call = 0; start < length; ++call)
        {
            const int n = (int) std::min<size_t> ((size_t) lengths[call < 2 ? call : 2 + (call - 2) % 5], length - start);
            const int count = early.reduce (0, a.data() + start, n, reducedEarly.data());
            ASSERT_EQ (count, restoring.reducedCount ((std::int64_t) start, n));
            if ((std::int64_t) start == lateStart)
            {
                late.startAt (lateStart);
                if (restoringFromLate)
                    restoring.startAt (lateStart);
            }
            if (restoringFromLate)
                std::fill (reducedEarly.begin(), reducedEarly.end(), 0.0f);
            if ((std::int64_t) start >= lateStart)
            {
                ASSERT_EQ (late.reduce (0, b.data() + start, n, reducedLate.data()), count);
                for (int i = 0; i < count; ++i)
                    reducedEarly[(size_t) i] += reducedLate[(size_t) i];
            }
            // The second run's bringing up starts with the late one: before, it is not called.
            if (! restoringFromLate || (std::int64_t) start >= lateStart)
                restoring.restore (0, reducedEarly.data(), count, out.data() + start, n);
            start += (size_t) n;
        }
        const auto delay = (size_t) (early.delay() + padding);
        double error = 0.0;
        for (size_t i = length / 2; i < length; ++i)
        {
            const float fromEarly = restoringFromLate ? 0.0f : a[i - delay];
            error = std::max (error, (double) std::abs (out[i] - fromEarly - b[i - delay]));
        }
        EXPECT_LT (20.0 * std::log10 (error / 1.2), -70.0);
    }
}
