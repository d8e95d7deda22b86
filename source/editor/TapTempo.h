#pragma once

#include <array>
#include <optional>

// The tempo a user taps: each tap a beat, the tempo the mean of the intervals between the last
// taps (up to eight); a pause of more than two seconds starts over.
class TapTempo
{
public:
    static constexpr double restartAfterMs = 2000.0;
    static constexpr int mostIntervals = 8;

    // A tap at `nowMs`; the tempo the taps so far give, from the second on.
    std::optional<double> tap (double nowMs);

private:
    std::array<double, mostIntervals + 1> times {};
    int count = 0;
};
