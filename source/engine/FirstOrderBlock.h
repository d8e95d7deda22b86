#pragma once

#include "Biquad.h"

// Four floats the compiler keeps in one vector register.
using Float4 = float __attribute__ ((vector_size (16)));

inline Float4 splat (float v) noexcept { return Float4 { v, v, v, v }; }

// One first-order section y = b0 x + b1 x' - a1 y' four samples at a time: the four outputs
// are the inputs' part (no recurrence) plus the previous output times powers of the pole, so
// only one multiply-add per four samples waits on the one before.
struct FirstOrderBlock
{
    float b0, b1;
    Float4 fromU0, fromU1, fromU2, fromU3, fromPrevious;

    explicit FirstOrderBlock (const FirstOrderCoefficients& c)
        : b0 (c.b0), b1 (c.b1)
    {
        const float p = -c.a1, p2 = p * p, p3 = p2 * p, p4 = p3 * p;
        fromU0 = Float4 { 1.0f, p, p2, p3 };
        fromU1 = Float4 { 0.0f, 1.0f, p, p2 };
        fromU2 = Float4 { 0.0f, 0.0f, 1.0f, p };
        fromU3 = Float4 { 0.0f, 0.0f, 0.0f, 1.0f };
        fromPrevious = Float4 { p, p2, p3, p4 };
    }

    Float4 process (Float4 x, float& x1, float& y1) const noexcept
    {
        const Float4 previousX { x1, x[0], x[1], x[2] };
        const Float4 u = splat (b0) * x + splat (b1) * previousX;
        const Float4 inputs = (splat (u[0]) * fromU0 + splat (u[1]) * fromU1)
                              + (splat (u[2]) * fromU2 + splat (u[3]) * fromU3);
        const Float4 y = inputs + splat (y1) * fromPrevious;
        x1 = x[3];
        y1 = y[3];
        return y;
    }
};

// A first-order section over `length` samples in place, four at a time (the rest one by one).
inline void processFirstOrderBlock (const FirstOrderCoefficients& c, FirstOrderState& state, float* samples, int length) noexcept
{
    const FirstOrderBlock block (c);
    float x1 = state.x1, y1 = state.y1;
    int m = 0;
    for (; m + 4 <= length; m += 4)
    {
        const Float4 y = block.process (Float4 { samples[m], samples[m + 1], samples[m + 2], samples[m + 3] }, x1, y1);
        for (int k = 0; k < 4; ++k)
            samples[m + k] = y[k];
    }
    state = { x1, y1 };
    for (; m < length; ++m)
        samples[m] = processFirstOrder (c, state, samples[m]);
}
