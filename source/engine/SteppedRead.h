#pragma once

#include "CubicRead.h"

#include <array>
#include <cmath>
#include <cstddef>

// The cubic reads of one chunk at a line's delay, worked out once for every repeat on that
// line: for each sample, how many whole samples back it reads and the four weights.
template <std::size_t capacity>
struct ReadSteps
{
    std::array<int, capacity> samplesBack {};
    std::array<std::array<float, capacity>, 4> weights {};

    void set (int m, double delay) noexcept
    {
        const int back = (int) std::ceil (delay);
        samplesBack[(size_t) m] = back;
        float w[4];
        cubicWeights ((float) (back - delay), w);
        for (size_t k = 0; k < 4; ++k)
            weights[k][(size_t) m] = w[k];
    }
};

// The cubic read around sample v of a circular segment, with precomputed weights.
inline float readStep (const float* segment, int length, int v, float w0, float w1, float w2, float w3) noexcept
{
    if (v >= 1 && v + 2 < length)
        return (w0 * segment[v - 1] + w1 * segment[v]) + (w2 * segment[v + 1] + w3 * segment[v + 2]);
    return (w0 * segment[v == 0 ? length - 1 : v - 1] + w1 * segment[v])
           + (w2 * segment[v + 1 >= length ? v + 1 - length : v + 1] + w3 * segment[v + 2 >= length ? v + 2 - length : v + 2]);
}

// Reads `length` samples of a circular segment: sample m is the cubic read around position
// first + m - samplesBack[m] (within one segment length either way). Four samples that read
// whole samples equally far back, away from the segment's ends, are read as one vector.
template <std::size_t capacity>
void readSteps (const float* segment, int segmentLength, int first, const ReadSteps<capacity>& steps, int length,
                float* out) noexcept
{
    using Float4 = float __attribute__ ((vector_size (16)));
    const auto load = [] (const float* p)
    {
        Float4 v;
        __builtin_memcpy (&v, p, sizeof (v));
        return v;
    };
    const auto positionOf = [&] (int m)
    {
        const int v = first + m - steps.samplesBack[(size_t) m];
        return v < 0 ? v + segmentLength : v >= segmentLength ? v - segmentLength : v;
    };
    const auto& w = steps.weights;
    const int* back = steps.samplesBack.data();

    int m = 0;
    for (; m + 4 <= length; m += 4)
    {
        const int v = positionOf (m);
        if (back[m] == back[m + 1] && back[m] == back[m + 2] && back[m] == back[m + 3] && v >= 1 && v + 5 < segmentLength)
        {
            const Float4 y = load (&w[0][(size_t) m]) * load (segment + v - 1) + load (&w[1][(size_t) m]) * load (segment + v)
                             + (load (&w[2][(size_t) m]) * load (segment + v + 1) + load (&w[3][(size_t) m]) * load (segment + v + 2));
            __builtin_memcpy (out + m, &y, sizeof (y));
            continue;
        }
        for (int k = m; k < m + 4; ++k)
            out[k] = readStep (segment, segmentLength, positionOf (k), w[0][(size_t) k], w[1][(size_t) k], w[2][(size_t) k], w[3][(size_t) k]);
    }
    for (; m < length; ++m)
        out[m] = readStep (segment, segmentLength, positionOf (m), w[0][(size_t) m], w[1][(size_t) m], w[2][(size_t) m], w[3][(size_t) m]);
}
