#pragma once

// Four-point Catmull-Rom interpolation written as four weights of the fraction f in [0, 1):
// value = w[0] y[-1] + w[1] y[0] + w[2] y[1] + w[3] y[2].
inline void cubicWeights (float f, float (&w)[4]) noexcept
{
    const float f2 = f * f, f3 = f2 * f;
    w[0] = -0.5f * f + f2 - 0.5f * f3;
    w[1] = 1.0f - 2.5f * f2 + 1.5f * f3;
    w[2] = 0.5f * f + 2.0f * f2 - 1.5f * f3;
    w[3] = -0.5f * f2 + 0.5f * f3;
}
