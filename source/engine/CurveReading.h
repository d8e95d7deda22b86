#pragma once

#include <algorithm>

// The level a 128-point curve gives at a place along a chain (0 the first repeat, 1 the last),
// linearly interpolated between grid points. The engine and the repeat view both read curves
// through this one function, so a bar always shows exactly the level its repeat plays.
inline float curveValueAt (const float* curve, float position) noexcept
{
    constexpr int lastPoint = 127;
    const double u = std::clamp (position, 0.0f, 1.0f) * (double) lastPoint;
    const int j = std::min ((int) u, lastPoint - 1);
    return (float) (curve[j] + (curve[j + 1] - curve[j]) * (u - j));
}

// Where repeat `index` of a chain of `chainLength` sits along the curve.
inline float chainPosition (int index, int chainLength) noexcept
{
    return chainLength > 1 ? (float) index / (float) (chainLength - 1) : 0.0f;
}
