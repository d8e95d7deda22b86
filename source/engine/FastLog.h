#pragma once

#include <cstdint>
#include <cstring>

// ln x for a positive, normal x, without a call or a branch, so that loops over it vectorise:
// the exponent read from the float's bits, and ln m for the mantissa m in [sqrt(1/2), sqrt(2))
// from five terms of the series of 2 atanh ((m - 1) / (m + 1)). Its relative error stays below
// 2e-7, float rounding.
[[gnu::always_inline]] inline float fastLog (float x) noexcept
{
    constexpr std::int32_t rootHalfBits = 0x3f3504f3;  // sqrt(1/2) as a float's bits
    std::int32_t bits = 0;
    std::memcpy (&bits, &x, sizeof bits);
    const std::int32_t shifted = bits - rootHalfBits;
    const std::int32_t exponent = shifted >> 23;
    const std::int32_t mantissaBits = (shifted & 0x007fffff) + rootHalfBits;
    float m = 0.0f;
    std::memcpy (&m, &mantissaBits, sizeof m);
    const float t = (m - 1.0f) / (m + 1.0f), t2 = t * t;
    constexpr float ln2 = 0.693147180559945309f;
    return 2.0f * t * (1.0f + t2 * (1.0f / 3 + t2 * (1.0f / 5 + t2 * (1.0f / 7 + t2 * (1.0f / 9))))) + (float) exponent * ln2;
}
