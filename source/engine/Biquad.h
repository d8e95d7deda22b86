#pragma once

// One second-order section, normalised so that a0 = 1, run in transposed direct form II.
// The engine's character filters, its equalisers and the imager's low cut all use it.
template <typename Sample>
struct BiquadCoefficients
{
    Sample b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
};

template <typename Sample>
struct BiquadState
{
    Sample s1 = 0, s2 = 0;
};

template <typename Sample>
inline Sample processBiquad (const BiquadCoefficients<Sample>& c, BiquadState<Sample>& state, Sample x) noexcept
{
    const Sample y = c.b0 * x + state.s1;
    state.s1 = c.b1 * x - c.a1 * y + state.s2;
    state.s2 = c.b2 * x - c.a2 * y;
    return y;
}

// A first-order section: y = b0 x + b1 x' - a1 y'.
struct FirstOrderCoefficients
{
    float b0 = 1, b1 = 0, a1 = 0;
};

struct FirstOrderState
{
    float x1 = 0, y1 = 0;
};

inline float processFirstOrder (const FirstOrderCoefficients& c, FirstOrderState& state, float x) noexcept
{
    const float y = c.b0 * x + c.b1 * state.x1 - c.a1 * state.y1;
    state.x1 = x;
    state.y1 = y;
    return y;
}
