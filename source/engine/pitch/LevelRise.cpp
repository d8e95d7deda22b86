/*
 * Finds where a sound starts and how quickly it rises in a ring buffer addressed by absolute
 * sample position. strongestRise() slides two neighbouring spans along a stretch and compares
 * their mean power, while halfRisen() scans windows after a given start. Both read the ring
 * through powerAt() and change nothing.
 */
#include "LevelRise.h"

#include <algorithm>

namespace
{
// The mask wraps the absolute position, so the ring's size must be a power of two.
double powerAt (const float* ring, std::int64_t mask, std::int64_t position) noexcept
{
    const double value = ring[(std::uint64_t) position & (std::uint64_t) mask];
    return value * value;
}
} // namespace

LevelRise strongestRise (const float* ring, std::int64_t mask, std::int64_t first, int length, int from, int span,
                         double edgeRatio) noexcept
{
    const auto power = [&] (int m) { return powerAt (ring, mask, first + m); };
    // Half the length at most, so there is room for a full span before the first position. The
    // stretch needs at least two samples for these limits to hold.
    span = std::clamp (span, 1, length / 2);
    from = std::clamp (from, span, length - 1);

    double total = 0.0, before = 0.0, after = 0.0;
    for (int m = 0; m < length; ++m)
        total += power (m);
    for (int m = from - span; m < from; ++m)
        before += power (m);
    for (int m = from; m < std::min (length, from + span); ++m)
        after += power (m);
    // Power this far below the stretch's mean counts as silence.
    const double silence = 1.0e-9 * total / length + 1.0e-30;

    LevelRise best { from, 0.0 };
    for (int m = from; m < length; ++m)
    {
        // Near the end the sum covers fewer samples, so it is divided by their actual number: at
        // position 95 of 100 with a span of 10, by 5.
        const int following = std::min (span, length - m);
        const double ratio = (after / following) / (before / span + silence);
        if (ratio >= best.ratio && (following == span || ratio >= edgeRatio))
            best = { m, ratio };
        // Running sums: clamped, since rounding could leave a silent span slightly negative.
        before = std::max (0.0, before + power (m) - power (m - span));
        after = std::max (0.0, after - power (m) + (m + span < length ? power (m + span) : 0.0));
    }
    return best;
}

int halfRisen (const float* ring, std::int64_t mask, std::int64_t first, int length, int from, int reach, int window) noexcept
{
    // At least 1, or the loops below would not advance.
    window = std::max (1, window);
    const int end = std::min (length, from + reach);
    const auto windowPower = [&] (int start)
    {
        double sum = 0.0;
        for (int m = start; m < std::min (end, start + window); ++m)
            sum += powerAt (ring, mask, first + m);
        return sum;
    };
    // Two passes over the same windows: with powers 1, 3, 8 and 6 the limit is 4, and the third
    // window's start is returned. A silent stretch returns its first.
    double loudest = 0.0;
    for (int start = from; start < end; start += window)
        loudest = std::max (loudest, windowPower (start));
    for (int start = from; start < end; start += window)
        if (windowPower (start) >= 0.5 * loudest)
            return start;
    return from;
}
