#pragma once

#include <algorithm>
#include <cmath>

// The Kaiser window at x in [-1, 1] (1 at the centre, x = 0) for the shape `beta`: the window of
// the windowed-sinc filters, where beta sets how far down the stop band lies (about
// 0.1102 * (attenuation in dB - 8.7) for 50 dB or more).
inline double kaiserWindow (double x, double beta) noexcept
{
    // The modified Bessel function of the first kind, order 0, by its series.
    const auto besselI0 = [] (double v) {
        double sum = 1.0, term = 1.0;
        for (int k = 1; k < 50 && term > 1.0e-12 * sum; ++k)
        {
            term *= (v / (2.0 * k)) * (v / (2.0 * k));
            sum += term;
        }
        return sum;
    };
    return besselI0 (beta * std::sqrt (std::max (0.0, 1.0 - x * x))) / besselI0 (beta);
}
