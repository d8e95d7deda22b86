#pragma once

#include <cstdint>

// Where the level of a stretch of samples rises most: the position from which the mean power
// of the `span` samples after it most exceeds the mean power of the `span` samples before it.
struct LevelRise
{
    int position = 0;    // from the stretch's first sample
    double ratio = 0.0;  // mean power after over mean power before
};

// Searches positions [from, length) of the `length` samples that start at `first` in a ring
// of floats indexed by absolute sample count (`mask` is the ring's size minus one). Near the
// end, fewer than `span` samples follow a position: such a position counts only with a ratio
// of at least `edgeRatio`, a step out of silence, since a short span of a sounding signal
// rises and falls with its waveform. Where rises tie, the latest wins, so a step out of
// silence is found at its first sample rather than up to `span` before it.
LevelRise strongestRise (const float* ring, std::int64_t mask, std::int64_t first, int length, int from, int span,
                         double edgeRatio) noexcept;

// Where a sound that starts at `from` has risen halfway: the first window of `window` samples,
// within `reach` samples of `from`, that holds half the power of the loudest window there. A
// plucked note has risen halfway at once; a swell some way into its rise.
int halfRisen (const float* ring, std::int64_t mask, std::int64_t first, int length, int from, int reach, int window) noexcept;
