#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

// Where a note arrives in `x` (the note alone, or what adding it to a phrase changes in a
// shifter's output), near sample `expected`: where its power, averaged over one `period` of
// the note so that the waveform's shape does not count, first reaches half of what the ideal
// note `ideal` holds 5 to 40 ms after its own onset `idealOnset`. Returns the middle of that
// period, or 40 ms after `expected` if it never does.
inline double noteArrival (const std::vector<float>& x, double expected, const std::vector<float>& ideal, double idealOnset,
                           double period, double sr)
{
    const auto window = (size_t) std::max (1.0, period * sr);
    const auto powerAt = [&] (const std::vector<float>& s, size_t i)
    {
        double e = 0.0;
        for (size_t j = i; j < i + window && j < s.size(); ++j)
            e += (double) s[j] * s[j];
        return e / (double) window;
    };
    std::vector<double> held;
    for (auto i = (size_t) (idealOnset + 0.005 * sr); i < (size_t) (idealOnset + 0.04 * sr); i += window / 4 + 1)
        held.push_back (powerAt (ideal, i));
    std::nth_element (held.begin(), held.begin() + (long) held.size() / 2, held.end());
    const double half = 0.5 * held[held.size() / 2];
    for (auto i = (size_t) std::max (0.0, expected - 0.03 * sr); i < (size_t) (expected + 0.04 * sr); ++i)
        if (powerAt (x, i) >= half)
            return (double) i + 0.5 * (double) window;
    return expected + 0.04 * sr;
}
