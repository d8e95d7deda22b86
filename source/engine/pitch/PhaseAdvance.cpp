#include "PhaseAdvance.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float pi = 3.14159265358979323846f;
constexpr float halfPi = 0.5f * pi;
constexpr float twoPi = 2.0f * pi;
constexpr float inverseTwoPi = 1.0f / twoPi;

// Bins are worked in runs this long: gathered into arrays on the stack, then computed in loops
// without a branch or a call, which the compiler vectorises.
constexpr int run = 64;

// floor for values far inside the int range, without a branch.
[[gnu::always_inline]] inline float floorOf (float x) noexcept
{
    const auto truncated = (float) (int) x;
    return truncated > x ? truncated - 1.0f : truncated;
}

// x wrapped into [-pi, pi].
[[gnu::always_inline]] inline float wrapped (float x) noexcept
{
    return x - twoPi * floorOf (x * inverseTwoPi + 0.5f);
}

// The angle of (x, y): a minimax polynomial for the arctangent on [0, 1] (error below 2e-8),
// unfolded into the other octants by selections rather than branches.
[[gnu::always_inline]] inline float angleOfParts (float x, float y) noexcept
{
    const float ax = std::abs (x), ay = std::abs (y);
    const float big = std::max (ax, ay), small = std::min (ax, ay);
    // Where both are zero, so is small, and the angle comes out 0.
    const float t = small / std::max (big, 1.0e-37f), t2 = t * t;
    float angle = t * (1.0f + t2 * (-0.3333314528f + t2 * (0.1999355085f + t2 * (-0.1420889944f + t2 * (0.1065626393f
                  + t2 * (-0.0752896400f + t2 * (0.0429096138f + t2 * (-0.0161657367f + t2 * 0.0028662257f))))))));
    angle = ay > ax ? halfPi - angle : angle;
    angle = x < 0.0f ? pi - angle : angle;
    return y < 0.0f ? -angle : angle;
}

// The turns a bin's own frequency makes over a hop, less whole ones; in double, so that high
// bins keep their precision.
[[gnu::always_inline]] inline float turnsOver (int bin, double hopOverFft) noexcept
{
    const double turns = bin * hopOverFft;
    return (float) (turns - (double) (int) turns);
}

// The offset from the turn of now against before: now times before's conjugate.
[[gnu::always_inline]] inline float offsetOf (float nx, float ny, float bx, float by, float binTurns) noexcept
{
    return wrapped (angleOfParts (nx * bx + ny * by, ny * bx - nx * by) - twoPi * binTurns);
}

// Series for sine and cosine on [-pi/2, pi/2] (error below 6e-8); outside it, the angle is
// folded in, where the sine keeps its value and the cosine changes sign.
[[gnu::always_inline]] inline void sineAndCosine (float angle, float& sine, float& cosine) noexcept
{
    const bool folded = std::abs (angle) > halfPi;
    const float y = folded ? (angle > 0.0f ? pi : -pi) - angle : angle;
    const float y2 = y * y;
    sine = y * (1.0f + y2 * (-1.0f / 6 + y2 * (1.0f / 120 + y2 * (-1.0f / 5040 + y2 * (1.0f / 362880 + y2 * (-1.0f / 39916800))))));
    const float c = 1.0f + y2 * (-0.5f + y2 * (1.0f / 24 + y2 * (-1.0f / 720 + y2 * (1.0f / 40320 + y2 * (-1.0f / 3628800 + y2 * (1.0f / 479001600))))));
    cosine = folded ? -c : c;
}
} // namespace

void turnOffsets (const std::complex<float>* turns, const int* bins, int count, double hopOverFft, float* offsets) noexcept
{
    for (int start = 0; start < count; start += run)
    {
        const int length = std::min (run, count - start);
        float binTurns[run];
        for (int i = 0; i < length; ++i)
            binTurns[i] = turnsOver (bins[start + i], hopOverFft);
        const std::complex<float>* turn = turns + start;
        for (int i = 0; i < length; ++i)
            offsets[start + i] = offsetOf (turn[i].real(), turn[i].imag(), 1.0f, 0.0f, binTurns[i]);
    }
}

void unitPhasors (const float* angles, int count, std::complex<float>* phasors) noexcept
{
    auto* out = reinterpret_cast<float*> (phasors);
    for (int i = 0; i < count; ++i)
    {
        float sine = 0.0f, cosine = 1.0f;
        sineAndCosine (angles[i], sine, cosine);
        out[2 * i] = cosine;
        out[2 * i + 1] = sine;
    }
}
